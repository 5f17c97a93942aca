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
                             const TChartScale &scale, quint32 valueCount, double fontSize,
                             LabelWidthFunction labelWidth)
    : frame(frame), axes(scaledAxes), scale(scale), valueCount(valueCount), fontSize(fontSize),
      labelWidth(std::move(labelWidth)), lastLabelDate(DeviceTimeToDateTime(0))
{
}

double TChartPlotter::LabelRowTop(int row) const
{
    return frame.plotBottom - PdfChart::TickLength - 3 * fontSize * row;
}

TChartStep TChartPlotter::Add(int axisIndex, double value, int session, const QDateTime &time)
{
    TChartStep step;
    if (axisIndex < 0 || axisIndex >= axes.size() || quint64(groupStart) + scale.groupSize > valueCount)
        return step;
    if ((groupStart + groupCount) % quint32(scale.labelEvery) == 0)
        step.label = TimeLabel(time);

    if (groupCount == 0)
        groupSum = 0;
    groupSum += (value - axes[axisIndex].minimum) * axes[axisIndex].scale;
    if (++groupCount < scale.groupSize)
        return step;

    const QPointF point(groupStart * scale.xStep + frame.plotLeft, frame.plotBottom + groupSum / groupCount);
    const auto inside = [this](double y) { return y > frame.plotBottom && y < frame.plotTop; };
    if (groupStart != 0 && inside(lastY) && inside(point.y()))
        step.segment = QLineF(lastX, lastY, point.x(), point.y());
    lastX = point.x();
    lastY = point.y();
    step.point = point;
    if (session != lastSession)
        step.marker = SessionMarker(point.x(), session, time);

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
    return TTimeLabel{x, text, x > frame.plotLeft};
}

std::optional<TSessionMarker> TChartPlotter::SessionMarker(double x, int session, const QDateTime &time)
{
    lastSession = session;
    const QString text = QCoreApplication::translate("TMakePdf", "Сессия №%1\n%2")
                             .arg(session)
                             .arg(time.toString("dd.MM.yy hh:mm"));
    const double width = labelWidth ? labelWidth(QString(text).replace('\n', ' ')) : 0;
    const int row = x - width > lastSessionX ? 1 : sessionRow + 1;
    sessionRow = row;
    lastSessionX = x;
    if (!(LabelRowTop(row + 1) > PdfPage::BottomMargin))
        return std::nullopt;
    return TSessionMarker{x, row, session > 1, row > 1, text, width};
}
