#include "reports/PdfChart.h"

#include "model/ModelCodes.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

TChartFrame ChartFrame(double titleBottom, int axisCount)
{
    TChartFrame frame;
    frame.frameTop = titleBottom;
    frame.frameBottom = titleBottom - PdfChart::FrameHeight;
    frame.plotBottom = frame.frameBottom + PdfChart::FrameToPlot;
    frame.plotTop = frame.plotBottom + PdfChart::PlotHeight;
    frame.plotWidth = PdfPage::UsableWidth - PdfChart::AxisSpacing * axisCount - PdfChart::AxisSpacing;
    frame.plotLeft = AxisX(axisCount - 1);
    return frame;
}

double AxisX(int axisIndex)
{
    return PdfPage::LeftMargin + 20 + PdfChart::AxisSpacing * (axisIndex + 1);
}

double AxisTitleBaseline(int axisIndex, double descent)
{
    // Tick labels are right-aligned between the axis and AxisSpacing left of it.
    return AxisX(axisIndex) - PdfChart::AxisSpacing - descent;
}

TPdfAxis ScaledAxis(TPdfAxis axis)
{
    if (!(axis.range > 0) || !std::isfinite(axis.range))
        axis.range = 1;
    if (!(axis.step > 0) || !std::isfinite(axis.step))
        axis.step = axis.range;
    if (!std::isfinite(axis.minimum))
        axis.minimum = 0;
    axis.scale = PdfChart::PlotHeight / axis.range;
    return axis;
}

QVector<TAxisTick> AxisTicks(const TPdfAxis &scaledAxis, const TChartFrame &frame)
{
    QVector<TAxisTick> ticks;
    // Divided last, so that a tick landing on the plot top lands there exactly.
    double t = 0;
    for (double y = frame.plotBottom; y < frame.plotTop;
         y = frame.plotBottom + t * PdfChart::PlotHeight / scaledAxis.range) {
        ticks.append({y, scaledAxis.minimum + t});
        t += scaledAxis.step;
    }
    return ticks;
}

TChartAlarm ChartAlarmFor(const VialtoDataStruct::SettingsStruct::TSettings &settings, quint32 model)
{
    TChartAlarm alarm;
    if (!IsModelIn(model, AlarmModelsMask))
        return alarm;
    alarm.high = settings.alarm.timeUp != 0;
    alarm.highValue = double(settings.alarm.alarmHigh);
    alarm.low = settings.alarm.timeDown != 0;
    alarm.lowValue = double(settings.alarm.alarmLow);
    return alarm;
}

TAlarmBand AlarmBand(const TChartAlarm &alarm, const TPdfAxis &scaledAxis, const TChartFrame &frame)
{
    const auto lineY = [&](double value) {
        return (value - scaledAxis.minimum) * scaledAxis.scale + frame.plotBottom;
    };
    TAlarmBand band;
    band.upper = alarm.high ? std::min(frame.plotTop, lineY(alarm.highValue)) : frame.plotTop;
    band.lower = alarm.low ? std::max(frame.plotBottom, lineY(alarm.lowValue)) : frame.plotBottom;
    band.visible = (alarm.high || alarm.low) && band.upper > band.lower && band.lower < frame.plotTop &&
                   band.upper > frame.plotBottom;
    return band;
}

QVector<TAlarmLabel> AlarmLabels(const TChartAlarm &alarm, const TPdfAxis &scaledAxis,
                                 const TChartFrame &frame, double fontSize)
{
    using Place = TAlarmLabel::Place;
    const auto placeOf = [&scaledAxis](double value) {
        if (value > double(scaledAxis.minimum) + double(scaledAxis.range))
            return Place::TopEdge;
        return value < double(scaledAxis.minimum) ? Place::BottomEdge : Place::AtLine;
    };
    const Place high = alarm.high ? placeOf(alarm.highValue) : Place::AtLine;
    const Place low = alarm.low ? placeOf(alarm.lowValue) : Place::AtLine;
    const TAlarmBand band = AlarmBand(alarm, scaledAxis, frame);
    const double bottomEdgeTop = frame.plotBottom + 2 * PdfChart::FlagMarkHeight + 1.5 * fontSize;

    QVector<TAlarmLabel> labels;
    if (alarm.high) {
        if (high == Place::TopEdge)
            labels.append({true, high, frame.plotTop});
        else if (high == Place::BottomEdge)
            labels.append({true, high, bottomEdgeTop + (low == Place::BottomEdge ? fontSize : 0)});
        else if (band.visible)
            labels.append({true, high, band.upper});
    }
    if (alarm.low) {
        if (low == Place::TopEdge)
            labels.append({false, low, frame.plotTop - (high == Place::TopEdge ? fontSize : 0)});
        else if (low == Place::BottomEdge)
            labels.append({false, low, bottomEdgeTop});
        else if (band.visible)
            labels.append({false, low, band.lower + 1.5 * fontSize});
    }
    return labels;
}

double SessionMarkerTop(const TChartFrame &frame, const QVector<TAlarmLabel> &alarmLabels, double fontSize)
{
    double top = frame.plotTop;
    for (const TAlarmLabel &label : alarmLabels) {
        if (label.place == TAlarmLabel::Place::TopEdge)
            top = std::min(top, label.top - fontSize);
    }
    return top - PdfChart::TickLength;
}

TChartScale ChartScaleFor(quint32 count, double plotWidth, quint32 interval, int labelStep)
{
    TChartScale scale;
    const quint32 values = std::max(count, 1u);
    scale.xStep = plotWidth / values;
    // A chart used before its frame exists has no width: one group of all.
    const double perPoint = plotWidth > 0 ? values / plotWidth : values;
    scale.groupSize = int(std::clamp(perPoint, 1.0, double(values)));
    scale.labelEvery = std::max(1, int(std::max(labelStep, 0) / std::max(interval, 1u)));
    scale.labelSpacing = scale.labelEvery * scale.xStep;
    return scale;
}

TChartPlotter::TChartPlotter(const TChartFrame &frame, const QVector<TPdfAxis> &scaledAxes,
                             const TChartScale &scale, quint32 valueCount, double fontSize, double markerTop,
                             LabelWidthFunction labelWidth)
    : frame(frame), axes(scaledAxes), scale(scale), valueCount(valueCount), fontSize(fontSize),
      markerTop(markerTop), labelWidth(std::move(labelWidth)), lastLabelDate(DeviceTimeToDateTime(0))
{
}

double TChartPlotter::LabelRowTop(int row) const
{
    return markerTop - 3 * fontSize * (row - 1);
}

TChartStep TChartPlotter::Add(int axisIndex, double value, TChartValueFlags flags, int session,
                              const QDateTime &time)
{
    TChartStep step;
    if (axisIndex < 0 || axisIndex >= axes.size() || quint64(groupStart) + scale.groupSize > valueCount)
        return step;
    const quint32 index = groupStart + quint32(groupCount);
    if (index % quint32(scale.labelEvery) == 0)
        step.label = TimeLabel(time);
    if (session != lastSession)
        step.marker = SessionMarker(frame.plotLeft + index * scale.xStep, session, time);

    if (groupCount == 0) {
        groupSum = 0;
        groupMeasured = 0;
        groupSensorError = groupLowBattery = false;
    }
    if (flags.sensorError) {
        groupSensorError = true;
    } else {
        groupSum += (value - axes[axisIndex].minimum) * axes[axisIndex].scale;
        ++groupMeasured;
    }
    groupLowBattery = groupLowBattery || flags.lowBattery;
    if (++groupCount < scale.groupSize)
        return step;

    const double x = groupStart * scale.xStep + frame.plotLeft;
    if (groupMeasured > 0) {
        const QPointF point(x, frame.plotBottom + groupSum / groupMeasured);
        // The axis ends are whole degrees, so a value may sit exactly on an edge
        // (up to rounding); only a value beyond one breaks the curve.
        const auto inside = [this](double y) {
            constexpr double Rounding = 1e-6;
            return y >= frame.plotBottom - Rounding && y <= frame.plotTop + Rounding;
        };
        if (lastPoint && inside(lastPoint->y()) && inside(point.y()))
            step.segment = QLineF(*lastPoint, point);
        step.point = point;
    }
    lastPoint = step.point;
    if (groupSensorError || groupLowBattery)
        step.flags = TFlagMarks{x, groupSensorError, groupLowBattery};

    groupCount = 0;
    groupStart += quint32(scale.groupSize);
    return step;
}

std::optional<TTimeLabel> TChartPlotter::TimeLabel(const QDateTime &time)
{
    const quint32 index = groupStart + quint32(groupCount);
    const double x = frame.plotLeft + (index / quint32(scale.labelEvery)) * scale.labelSpacing;
    QString text = time.toString("hh:mm");
    if (time.date() > lastLabelDate.date())
        text += time.toString("\ndd.MM.yy");
    lastLabelDate = time;
    const double frameRight = PdfPage::LeftMargin + PdfPage::UsableWidth;
    const double boxLeft = std::min(x - PdfChart::TimeLabelWidth / 2, frameRight - PdfChart::TimeLabelWidth);
    return TTimeLabel{x, text, x > frame.plotLeft, boxLeft};
}

double TChartPlotter::LabelWidth(const QString &text) const
{
    double width = 0;
    for (const QString &line : text.split('\n'))
        width = std::max(width, labelWidth ? labelWidth(line) : 0.0);
    return width;
}

std::optional<TSessionMarker> TChartPlotter::SessionMarker(double x, int session, const QDateTime &time)
{
    lastSession = session;
    const QString text = QCoreApplication::translate("TMakePdf", "Сессия №%1\n%2")
                             .arg(session)
                             .arg(time.toString("dd.MM.yy hh:mm"));
    const double width = LabelWidth(text);
    const double plotRight = frame.plotLeft + frame.plotWidth;
    const bool rightAligned = x - width >= frame.plotLeft;
    const double left = std::max(frame.plotLeft, std::min(rightAligned ? x - width : x, plotRight - width));

    // A label that would cover the previous one goes a row lower.
    const int row = sessionRow == 0 || left > lastLabelRight ? 1 : sessionRow + 1;
    sessionRow = row;
    lastLabelRight = left + width;
    if (LabelRowTop(row + 1) < frame.plotBottom + 2 * PdfChart::FlagMarkHeight)
        return std::nullopt;
    return TSessionMarker{x, row, session > 1, row > 1, text, left, width, rightAligned};
}
