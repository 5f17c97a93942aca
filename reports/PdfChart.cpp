/*
 * Turns chart points, thresholds and an axis into page coordinates, in points with y growing
 * upwards, and draws nothing itself. The frame comes first, then the axis, which must pass through
 * ScaledAxis before ticks, bands, labels or the curve are computed, as they multiply by its scale.
 * The time scale gives the x for the curve, session markers and time labels. Label placement comes
 * last: AlarmLabels gives tops that SessionMarkerTop uses to push session labels down, and
 * ThresholdLabels needs the finished curve and the boxes already taken. The functions keep no
 * state between calls, so the caller must pass the same frame, scale and font size throughout.
 */
#include "reports/PdfChart.h"

#include "model/DeviceTime.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

// FrameToPlot cancels out of the top edge, so the plot top lies 16 points below titleBottom. The
// plot's right end lies 20 points inside the frame for any axisCount, because AxisX adds 20 and
// the width gives up one extra AxisSpacing.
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

// Axis 0 stands 60 points right of the margin and each further axis 40 more. The last axis is also
// the plot's left edge, as ChartFrame takes it from here.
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
    // Written as a negated comparison so that NaN is caught too. The range is settled before the
    // step, which falls back to it, and a positive step is what lets the loop in AxisTicks end.
    if (!(axis.range > 0) || !std::isfinite(axis.range))
        axis.range = 1;
    if (!(axis.step > 0) || !std::isfinite(axis.step))
        axis.step = axis.range;
    if (!std::isfinite(axis.minimum))
        axis.minimum = 0;
    axis.scale = PdfChart::PlotHeight / axis.range;
    return axis;
}

// Call this before ScaledAxis: it changes the range but leaves scale alone. An axis from 0 to 10
// with a range threshold at 12.5 grows to 14 (13 rounded up, plus 1) and gets a step of 2.
TPdfAxis AxisHoldingRanges(TPdfAxis axis, const QVector<ChartThreshold> &thresholds)
{
    double low = axis.minimum, high = double(axis.minimum) + double(axis.range);
    for (const ChartThreshold &threshold : thresholds) {
        // Alarm thresholds do not widen the axis; AlarmLabels writes them at an edge when they lie
        // beyond it.
        if (threshold.range == 0)
            continue;
        low = std::min(low, std::floor(threshold.celsius) - 1);
        high = std::max(high, std::ceil(threshold.celsius) + 1);
    }
    // Both sides come from the same double arithmetic, so the exact comparison is reliable. An
    // axis that already has room keeps the caller's step.
    if (low == double(axis.minimum) && high == double(axis.minimum) + double(axis.range))
        return axis;
    axis.minimum = float(low);
    axis.range = float(high - low);
    axis.step = std::ceil(axis.range / 10);
    return axis;
}

QVector<TAxisTick> AxisTicks(const TPdfAxis &scaledAxis, const TChartFrame &frame)
{
    QVector<TAxisTick> ticks;
    // Divided last, so that a tick landing on the plot top lands there exactly.
    double t = 0;
    // A tick on the plot top itself is left out: a range of 10 with a step of 2 gives 0, 2, 4, 6
    // and 8. The height is worked out from t each time, so rounding does not add up in y.
    for (double y = frame.plotBottom; y < frame.plotTop;
         y = frame.plotBottom + t * PdfChart::PlotHeight / scaledAxis.range) {
        ticks.append({y, scaledAxis.minimum + t});
        t += scaledAxis.step;
    }
    return ticks;
}

TChartAlarm ChartAlarmOf(const QVector<ChartThreshold> &thresholds)
{
    TChartAlarm alarm;
    // If several alarm thresholds share a side, the last one in the list wins.
    for (const ChartThreshold &threshold : thresholds) {
        if (threshold.range != 0)
            continue;
        (threshold.above ? alarm.high : alarm.low) = true;
        (threshold.above ? alarm.highValue : alarm.lowValue) = threshold.celsius;
    }
    return alarm;
}

// A missing limit leaves that side of the band at the plot edge. The upper line is not held above
// the plot bottom, so upper may end below lower; use the two heights only when visible is set.
TAlarmBand AlarmBand(const ChartBand &limits, const TPdfAxis &scaledAxis, const TChartFrame &frame)
{
    const auto lineY = [&](double value) {
        return (value - scaledAxis.minimum) * scaledAxis.scale + frame.plotBottom;
    };
    TAlarmBand band;
    band.upper = limits.hasUpper ? std::min(frame.plotTop, lineY(limits.upper)) : frame.plotTop;
    band.lower = limits.hasLower ? std::max(frame.plotBottom, lineY(limits.lower)) : frame.plotBottom;
    band.visible = !limits.IsEmpty() && band.upper > band.lower && band.lower < frame.plotTop &&
                   band.upper > frame.plotBottom;
    return band;
}

QVector<TAlarmLabel> AlarmLabels(const TChartAlarm &alarm, const TPdfAxis &scaledAxis,
                                 const TChartFrame &frame, double fontSize)
{
    using Place = TAlarmLabel::Place;
    const auto placeOf = [&scaledAxis](double value) {
        // Strict comparisons: a threshold exactly on an axis end still counts as within the axis
        // and is not marked as off scale.
        if (value > double(scaledAxis.minimum) + double(scaledAxis.range))
            return Place::TopEdge;
        return value < double(scaledAxis.minimum) ? Place::BottomEdge : Place::AtLine;
    };
    const Place high = alarm.high ? placeOf(alarm.highValue) : Place::AtLine;
    const Place low = alarm.low ? placeOf(alarm.lowValue) : Place::AtLine;
    ChartBand limits;
    limits.hasUpper = alarm.high;
    limits.upper = alarm.highValue;
    limits.hasLower = alarm.low;
    limits.lower = alarm.lowValue;
    const TAlarmBand band = AlarmBand(limits, scaledAxis, frame);
    // Top of the lowest label at the bottom edge, high enough to leave both stacked flag marks
    // free beneath it.
    const double bottomEdgeTop = frame.plotBottom + 2 * FlagMarkHeight + 1.5 * fontSize;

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

// With both labels at the top edge and font size 10, the low one's top is 10 below the plot top,
// so markers start 24 below it: 20 for the labels and 4 for TickLength. Without such labels only
// the 4 remain.
double SessionMarkerTop(const TChartFrame &frame, const QVector<TAlarmLabel> &alarmLabels, double fontSize)
{
    double top = frame.plotTop;
    for (const TAlarmLabel &label : alarmLabels) {
        if (label.place == TAlarmLabel::Place::TopEdge)
            top = std::min(top, label.top - fontSize);
    }
    return top - PdfChart::TickLength;
}

TTimeScale TimeScaleFor(const QVector<ChartPoint> &points, const TChartFrame &frame)
{
    TTimeScale scale;
    scale.plotLeft = frame.plotLeft;
    scale.plotWidth = frame.plotWidth;
    // The default span of 0 to 1 stays, so X still divides by a nonzero number.
    if (points.isEmpty())
        return scale;
    // The extremes are searched for rather than taken from the ends, so the points need not be in
    // time order.
    const auto [earliest, latest] =
        std::minmax_element(points.cbegin(), points.cend(),
                            [](const ChartPoint &a, const ChartPoint &b) { return a.time < b.time; });
    scale.from = earliest->time;
    scale.to = std::max(latest->time, scale.from + 60);
    return scale;
}

QVector<TTimeLabel> TimeLabels(const TTimeScale &scale)
{
    // The plot width in whole label widths, so 450 points allow 5 ticks; a very narrow plot still
    // asks for one.
    const int maxTicks = std::max(1, int(scale.plotWidth / PdfChart::TimeLabelWidth));
    const bool days = TimeTickStep(scale.from, scale.to, maxTicks) >= 86400;
    const double frameRight = PdfPage::LeftMargin + PdfPage::UsableWidth;
    QVector<TTimeLabel> labels;
    QDate lastDate;
    for (double tick : TimeTicks(scale.from, scale.to, maxTicks)) {
        const QDateTime time = DeviceTimeToDateTime(DeviceTime(tick));
        QString text = time.toString(days ? "dd.MM.yy" : "hh:mm");
        // lastDate starts as an invalid date, so the first label carries its date too, and later
        // ones only where the day changes.
        if (!days && time.date() != lastDate)
            text += time.toString("\ndd.MM.yy");
        lastDate = time.date();
        const double x = scale.X(tick);
        // A tick at the plot's right end is 20 points from the frame edge, while half a box needs
        // 40; the box then moves left by 20 and no longer centres on x.
        const double boxLeft =
            std::min(x - PdfChart::TimeLabelWidth / 2, frameRight - PdfChart::TimeLabelWidth);
        labels.append({x, text, x > scale.plotLeft, boxLeft});
    }
    return labels;
}

// Strict comparisons: boxes that only share an edge do not meet, so labels may stand directly
// against each other.
bool TBox::Meets(const TBox &other) const
{
    return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
}

// Liang-Barsky: the part of the segment left after clipping to each side.
bool TBox::Meets(const QLineF &segment) const
{
    // Each index is one side in the order left, right, bottom, top. A negative p means the segment
    // runs inwards across that side, a positive one outwards; q is negative when the start lies
    // outside it.
    const double p[4] = {-segment.dx(), segment.dx(), -segment.dy(), segment.dy()};
    const double q[4] = {segment.x1() - left, right - segment.x1(), segment.y1() - bottom,
                         top - segment.y1()};
    double enter = 0, leave = 1;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, so there is no crossing to compute: the whole segment is either
        // outside it or not limited by it. This also avoids dividing by zero and handles a segment
        // of no length as a point.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        // For a box from 0 to 10 and a segment from (-5, 5) to (5, 5), enter becomes 0.5 and leave
        // stays 1, so they meet. Equality passes, so touching a side counts, unlike between two
        // boxes.
        if (enter > leave)
            return false;
    }
    return true;
}

namespace {
// One plotted column of one session.
struct TColumn
{
    double x = 0;
    double sum = 0; // of the measured values' heights above the plot bottom
    int measured = 0;
    bool sensorError = false, lowBattery = false;
};

// Needs index below end. Takes the run of points whose x has the same whole part, so 100.2 and
// 100.9 share a column and 101.0 starts the next, and leaves index at the first point not taken.
TColumn CollectColumn(const QVector<ChartPoint> &points, int &index, int end, const TPdfAxis &axis,
                      const TTimeScale &scale)
{
    TColumn column;
    column.x = scale.X(points[index].time);
    const double first = std::floor(column.x);
    for (; index < end && std::floor(scale.X(points[index].time)) == first; ++index) {
        const ChartPoint &point = points[index];
        // Read before the sensor error skips the rest, so a point with both faults sets both
        // flags.
        column.lowBattery = column.lowBattery || point.lowBattery;
        if (point.sensorError) {
            column.sensorError = true;
            continue;
        }
        column.sum += (point.celsius - double(axis.minimum)) * axis.scale;
        ++column.measured;
    }
    return column;
}
} // namespace

TChartCurve ChartCurve(const QVector<ChartPoint> &points, const TPdfAxis &scaledAxis,
                       const TChartFrame &frame, const TTimeScale &scale)
{
    // The axis ends are whole degrees, so a value may sit exactly on an edge
    // (up to rounding); only a value beyond one breaks the line.
    constexpr double Rounding = 1e-6;
    const auto inside = [&frame](double y) {
        return y >= frame.plotBottom - Rounding && y <= frame.plotTop + Rounding;
    };
    TChartCurve curve;
    QPolygonF line;
    // A single point between two breaks makes no line and is dropped, though its column's flags
    // are kept.
    const auto endLine = [&curve, &line] {
        if (line.size() >= 2)
            curve.lines.append(line);
        line.clear();
    };
    for (const ChartSession &session : ChartSessions(points)) {
        // Ends the previous session's line before any point of the next is added, so no line
        // bridges the gap between sessions.
        endLine();
        for (int index = session.begin; index < session.end;) {
            const TColumn column = CollectColumn(points, index, session.end, scaledAxis, scale);
            if (column.sensorError || column.lowBattery)
                curve.flags.append({column.x, column.sensorError, column.lowBattery});
            // Two values at heights 80 and 100 plus a sensor error plot at 90. With nothing
            // measured the height is only a filler, as the next test then breaks the line instead
            // of using it.
            const double y = frame.plotBottom + (column.measured > 0 ? column.sum / column.measured : 0);
            if (column.measured == 0 || !inside(y))
                endLine();
            else
                line.append(QPointF(column.x, y));
        }
    }
    endLine();
    return curve;
}

// Reserves the height of both marks even when only one flag is set.
TBox FlagMarksBox(const TFlagMarks &marks, const TChartFrame &frame)
{
    const double halfWidth = FlagMarkWidth / 2.0;
    return {marks.x - halfWidth, frame.plotBottom, marks.x + halfWidth,
            frame.plotBottom + 2 * FlagMarkHeight};
}

// Rows are three font sizes apart: at size 10 a two-line label is 24 points tall, which leaves 6
// before the next row.
double SessionRowTop(double markerTop, double fontSize, int row)
{
    return markerTop - 3 * fontSize * (row - 1);
}

double LabelLineHeight(double fontSize)
{
    return 1.2 * fontSize;
}

TBox SessionLabelBox(const TSessionMarker &marker, double markerTop, double fontSize)
{
    const double top = SessionRowTop(markerTop, fontSize, marker.row);
    return {marker.labelLeft, top - 2 * LabelLineHeight(fontSize), marker.labelLeft + marker.labelWidth, top};
}

namespace {
double WidestLine(const QString &text, const LabelWidthFunction &textWidth)
{
    double width = 0;
    // Without a measuring function the width is 0.
    for (const QString &line : text.split('\n'))
        width = std::max(width, textWidth ? textWidth(line) : 0.0);
    return width;
}
} // namespace

QVector<TSessionMarker> SessionMarkers(const QVector<ChartPoint> &points, const TChartFrame &frame,
                                       const TTimeScale &scale, double fontSize, double markerTop,
                                       const LabelWidthFunction &labelWidth)
{
    QVector<TSessionMarker> markers;
    const double plotRight = frame.plotLeft + frame.plotWidth;
    int lastRow = 0;
    double lastLabelRight = 0;
    for (const ChartSession &session : ChartSessions(points)) {
        const ChartPoint &first = points[session.begin];
        const double x = scale.X(first.time);
        const QString text =
            QCoreApplication::translate("TMakePdf", "Сессия №%1\n%2")
                .arg(first.session)
                .arg(DeviceTimeToDateTime(DeviceTime(first.time)).toString("dd.MM.yy hh:mm"));
        const double width = WidestLine(text, labelWidth);
        const bool rightAligned = x - width >= frame.plotLeft;
        // The plot's left edge is applied last, so a label wider than the plot starts there and
        // runs over on the right.
        const double left =
            std::max(frame.plotLeft, std::min(rightAligned ? x - width : x, plotRight - width));

        // A label that would cover the previous one goes a row lower.
        const int row = lastRow == 0 || left > lastLabelRight ? 1 : lastRow + 1;
        // Recorded even when the marker is then left out, so the next label is still compared with
        // it and does not jump back to a row it would overlap.
        lastRow = row;
        lastLabelRight = left + width;
        // The top of the row beneath stands for the bottom of this one, including the gap between
        // rows.
        if (SessionRowTop(markerTop, fontSize, row + 1) < frame.plotBottom + 2 * FlagMarkHeight)
            continue;
        markers.append({x, row, first.session > 1, row > 1, text, left, width, rightAligned});
    }
    return markers;
}

namespace {
// A label to place: its text and the tops it may take, its own side first.
struct TLabelRequest
{
    QString text;
    QVector<double> tops;
};

QString AlarmLabelText(const TAlarmLabel &label, const TChartAlarm &alarm)
{
    // QT_TRANSLATE_NOOP marks the literals for the translation tools; the lookup happens below,
    // once the variant is chosen.
    const char *text =
        label.high
            ? (label.OffScale()
                   ? QT_TRANSLATE_NOOP("TMakePdf", "Верхний порог сигнализации: %1°C (вне шкалы)")
                   : QT_TRANSLATE_NOOP("TMakePdf", "Верхний порог сигнализации: %1°C"))
            : (label.OffScale() ? QT_TRANSLATE_NOOP("TMakePdf", "Нижний порог сигнализации: %1°C (вне шкалы)")
                                : QT_TRANSLATE_NOOP("TMakePdf", "Нижний порог сигнализации: %1°C"));
    return QCoreApplication::translate("TMakePdf", text)
        .arg(label.high ? alarm.highValue : alarm.lowValue, 0, 'f', 1);
}

// The top of a one-line box just above or just below a line.
double TopAbove(double lineY, double fontSize)
{
    // The box ends 1 point above the line, and TopBelow starts one 1 point under it.
    return lineY + LabelLineHeight(fontSize) + 1;
}

double TopBelow(double lineY)
{
    return lineY - 1;
}

QVector<TLabelRequest> LabelRequests(const QVector<ChartThreshold> &thresholds, const TPdfAxis &axis,
                                     const TChartFrame &frame, double fontSize)
{
    QVector<TLabelRequest> requests;
    const TChartAlarm alarm = ChartAlarmOf(thresholds);
    const auto lineY = [&](double celsius) {
        return (celsius - double(axis.minimum)) * axis.scale + frame.plotBottom;
    };
    // Alarm labels are requested first, so they are placed first and the range labels have to
    // avoid them. One at an edge has a single top and can only move sideways.
    for (const TAlarmLabel &label : AlarmLabels(alarm, axis, frame, fontSize)) {
        TLabelRequest request{AlarmLabelText(label, alarm), {label.top}};
        // At its line the high label hangs below it and the low one stands above it.
        if (!label.OffScale())
            request.tops << (label.high ? TopAbove(lineY(alarm.highValue), fontSize)
                                        : TopBelow(lineY(alarm.lowValue)));
        requests.append(request);
    }
    for (const ChartThreshold &threshold : thresholds) {
        if (threshold.range == 0)
            continue;
        const double y = lineY(threshold.celsius);
        const QString text = QCoreApplication::translate("TMakePdf", "Диапазон %1: %2 °C")
                                 .arg(threshold.range)
                                 .arg(threshold.celsius, 0, 'f', 1);
        // On the side of the violation first.
        requests.append({text, threshold.above ? QVector<double>{TopAbove(y, fontSize), TopBelow(y)}
                                               : QVector<double>{TopBelow(y), TopAbove(y, fontSize)}});
    }
    return requests;
}
} // namespace

namespace {
// Where a label may go along its line: the middle first (where the eye
// looks), then the ends, then between.
constexpr double Along[] = {0.5, 0, 1, 0.25, 0.75, 0.125, 0.875, 0.375, 0.625};

// With a little air around the text, so that the curve does not touch it.
int Crossings(const TBox &box, const TChartCurve &curve)
{
    constexpr double Air = 3;
    const TBox aired{box.left - Air, box.bottom - Air, box.right + Air, box.top + Air};
    int crossings = 0;
    for (const QPolygonF &line : curve.lines)
        for (int i = 1; i < line.size(); ++i)
            crossings += aired.Meets(QLineF(line[i - 1], line[i]));
    return crossings;
}

bool MeetsAny(const TBox &box, const QVector<TBox> &taken)
{
    return std::any_of(taken.cbegin(), taken.cend(), [&box](const TBox &other) { return box.Meets(other); });
}
} // namespace

// taken comes by value and grows with each label placed, so later labels avoid earlier ones while
// the caller's list stays as it was.
QVector<TThresholdLabel> ThresholdLabels(const QVector<ChartThreshold> &thresholds,
                                         const TPdfAxis &scaledAxis, const TChartFrame &frame,
                                         double fontSize, const TChartCurve &curve, QVector<TBox> taken,
                                         const LabelWidthFunction &textWidth)
{
    QVector<TThresholdLabel> labels;
    const double height = LabelLineHeight(fontSize);
    for (const TLabelRequest &request : LabelRequests(thresholds, scaledAxis, frame, fontSize)) {
        // Limited to the plot width so that the free space shared out by Along is never negative.
        const double width = std::min(WidestLine(request.text, textWidth), frame.plotWidth);
        TBox best;
        std::pair<bool, int> bestCost{true, std::numeric_limits<int>::max()};
        for (double top : request.tops) {
            // A side that does not fit in the plot's height is skipped; the small tolerance
            // accepts a top that should equal the plot top but is off by rounding.
            if (top > frame.plotTop + 1e-6 || top - height < frame.plotBottom)
                continue;
            for (double along : Along) {
                const double left = frame.plotLeft + along * (frame.plotWidth - width);
                const TBox box{left, top - height, left + width, top};
                // Pairs compare their first member first, so a free place with 7 crossings beats
                // an overlapping one with none. If every place overlaps, the one with the fewest
                // crossings is used.
                const std::pair<bool, int> cost{MeetsAny(box, taken), Crossings(box, curve)};
                // Strictly less, so among equal costs the earliest tried stays: the preferred
                // side, then the middle.
                if (cost < bestCost) {
                    bestCost = cost;
                    best = box;
                }
            }
        }
        // The count still has its starting value only if no top fitted, since any place tried
        // costs less.
        if (bestCost.second == std::numeric_limits<int>::max()) {
            // No room inside the plot (a flat axis): where the line put it.
            const double left = frame.plotLeft + (frame.plotWidth - width) / 2;
            best = {left, request.tops.first() - height, left + width, request.tops.first()};
        }
        labels.append({request.text, best});
        taken.append(best);
    }
    return labels;
}
