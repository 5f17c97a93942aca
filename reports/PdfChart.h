#pragma once

// Geometry of the temperature chart of the PDF report: the frame and plot
// rectangle, the value axes and their ticks, the threshold band, the time
// axis, each session's line with its marker, and where the labels go. Pure
// computations; TPdfChartRenderer draws what they return.

#include "reports/ChartGeometry.h"
#include "reports/ChartMarks.h"
#include "reports/PdfGeometry.h"

#include <QDateTime>
#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

#include <functional>

// One value axis and the colour of its curve.
struct TPdfAxis
{
    QString name; // drawn vertically beside the axis
    float red = 0, green = 0, blue = 0;
    float range = 1;   // value span (degC) of the plot height
    float step = 1;    // tick spacing in value units
    float minimum = 0; // value at the bottom of the plot
    double scale = 0;  // points per value unit, set by the chart
};

namespace PdfChart {
constexpr double FrameHeight = PdfPage::Height * 0.5;
constexpr double FrameToPlot = 50; // room below the plot for time labels
constexpr double PlotHeight = FrameHeight - FrameToPlot - 16;
constexpr double AxisSpacing = 40;
constexpr double TickLength = 4;
constexpr double TimeLabelWidth = 80;
} // namespace PdfChart

struct TChartFrame
{
    double frameBottom = 0, frameTop = 0; // the frame spans the usable width
    double plotLeft = 0, plotBottom = 0, plotTop = 0, plotWidth = 0;
};

// The frame hangs below titleBottom (the chart title band's bottom); the
// plot leaves one 40-point strip per axis on its left.
TChartFrame ChartFrame(double titleBottom, int axisCount);
double AxisX(int axisIndex);
// The baseline of an axis title drawn reading upwards: in the strip left of
// the tick labels (glyphs stand left of the baseline, descenders right of it),
// so that the title never covers a tick label. descent is positive.
double AxisTitleBaseline(int axisIndex, double descent);

// The axis with its scale set. A range that is not positive (a flat
// temperature) becomes one degree and a step that is not positive becomes
// the range, so that scale and ticks stay finite.
TPdfAxis ScaledAxis(TPdfAxis axis);

// The axis widened, where needed, to hold every profile range's threshold
// with a degree of room, so that each range's line is drawn.
TPdfAxis AxisHoldingRanges(TPdfAxis axis, const QVector<ChartThreshold> &thresholds);

struct TAxisTick
{
    double y;
    double value;
};
// Ticks from the plot bottom while they stay below the plot top.
QVector<TAxisTick> AxisTicks(const TPdfAxis &scaledAxis, const TChartFrame &frame);

// The alarm thresholds (range 0) among a logger's limits.
struct TChartAlarm
{
    bool high = false; // timeUp set
    double highValue = 0;
    bool low = false; // timeDown set
    double lowValue = 0;
};
TChartAlarm ChartAlarmOf(const QVector<ChartThreshold> &thresholds);

// Where no threshold is violated, clipped to the plot; drawn only when it is
// not empty and at least one threshold is set.
struct TAlarmBand
{
    double upper = 0, lower = 0;
    bool visible = false;
};
TAlarmBand AlarmBand(const ChartBand &limits, const TPdfAxis &scaledAxis, const TChartFrame &frame);

// Where a threshold is written. A threshold within the axis is written at its
// line while the band shows; one beyond the axis always, at the edge it lies
// beyond and marked as off scale, so that the edge is not read as its value.
// Labels at one edge stack, the high threshold's above the low one's; at the
// bottom edge they stand above the flag marks.
struct TAlarmLabel
{
    enum class Place
    {
        AtLine,
        TopEdge,
        BottomEdge
    };
    bool high;
    Place place;
    double top; // of its one-line rectangle, centred across the plot

    bool OffScale() const { return place != Place::AtLine; }
};
QVector<TAlarmLabel> AlarmLabels(const TChartAlarm &alarm, const TPdfAxis &scaledAxis,
                                 const TChartFrame &frame, double fontSize);
// Session markers hang below the plot top and below the threshold labels
// written at the top edge.
double SessionMarkerTop(const TChartFrame &frame, const QVector<TAlarmLabel> &alarmLabels, double fontSize);

// The time axis: x proportional to the logger's clock across the whole
// chart, so that every session and every period shares one scale. A span
// of no length still gets one minute, so that x stays finite.
struct TTimeScale
{
    double from = 0, to = 1; // logger seconds at the plot's left and right ends
    double plotLeft = 0, plotWidth = 0;

    double X(double time) const { return plotLeft + (time - from) / (to - from) * plotWidth; }
};
TTimeScale TimeScaleFor(const QVector<ChartPoint> &points, const TChartFrame &frame);

// A label at each round calendar time (minutes, hours or days by the span),
// at least a label's width apart. The text is centred in an 80-point box
// under its grid line; near the plot's right end the box moves left so that
// the text stays in the frame.
struct TTimeLabel
{
    double x;
    QString text;  // "hh:mm", with "\ndd.MM.yy" under the first of a day; "dd.MM.yy" for steps of days
    bool gridLine; // not on the axis itself
    double boxLeft;
};
QVector<TTimeLabel> TimeLabels(const TTimeScale &scale);

// A rectangle on the page, y upwards.
struct TBox
{
    double left = 0, bottom = 0, right = 0, top = 0;

    bool Meets(const TBox &other) const;
    bool Meets(const QLineF &segment) const;
};

// The start of a session: a line at its first value and a label in a row
// hanging from the top of the plot. The label ends at the line, or starts
// there where it would stick out left of the plot.
struct TSessionMarker
{
    double x;
    int row;           // label row from the plot top, 1 = first
    bool dashedLine;   // sessions after the first
    bool connector;    // rows below the first hang from the first row
    QString text;      // "Сессия №%1\n%2" with the session's first time
    double labelLeft;  // the label lies in [labelLeft, labelLeft + labelWidth]
    double labelWidth; // of its widest line
    bool rightAligned; // its lines end at x
};

// Flagged values of one plotted column, marked on the time axis as the
// screen's chart marks them.
struct TFlagMarks
{
    double x;
    bool sensorError;
    bool lowBattery;
};

// Each session's values as lines of their own. A plotted point is the mean
// of the measured values of one session within one point of width (sensor
// errors carry no temperature and are left out) at the x of the first of
// them; a column of sensor errors only, a value beyond the axis and the end
// of a session break the line.
struct TChartCurve
{
    QVector<QPolygonF> lines; // two points or more each
    QVector<TFlagMarks> flags;
};
// Both marks of a column, stacked on the time axis.
TBox FlagMarksBox(const TFlagMarks &marks, const TChartFrame &frame);
TChartCurve ChartCurve(const QVector<ChartPoint> &points, const TPdfAxis &scaledAxis,
                       const TChartFrame &frame, const TTimeScale &scale);

// Session markers left to right; labels of sessions starting close together
// go a row lower, and a marker whose row would reach the flag marks is left
// out. labelWidth measures one line of a label.
using LabelWidthFunction = std::function<double(const QString &)>;
QVector<TSessionMarker> SessionMarkers(const QVector<ChartPoint> &points, const TChartFrame &frame,
                                       const TTimeScale &scale, double fontSize, double markerTop,
                                       const LabelWidthFunction &labelWidth);
double SessionRowTop(double markerTop, double fontSize, int row);
TBox SessionLabelBox(const TSessionMarker &marker, double markerTop, double fontSize);

// A threshold's label: the alarm thresholds' (range 0) and the switched-on
// profile ranges'. Each goes where it meets no label placed before it and
// crosses the curve least, along its line on its own side first, then on
// the other; an alarm label beyond the axis stays at the edge AlarmLabels
// gave it.
struct TThresholdLabel
{
    QString text;
    TBox box; // one line, the text left-aligned in it
};
QVector<TThresholdLabel> ThresholdLabels(const QVector<ChartThreshold> &thresholds,
                                         const TPdfAxis &scaledAxis, const TChartFrame &frame,
                                         double fontSize, const TChartCurve &curve, QVector<TBox> taken,
                                         const LabelWidthFunction &textWidth);
// The height of a label's box of one line.
double LabelLineHeight(double fontSize);
