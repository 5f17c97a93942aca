#pragma once

// Geometry of the temperature chart of the PDF report: the frame and plot
// rectangle, the value axes and their ticks, the alarm-threshold band, and
// the plotter that turns values into averaged points, time labels and
// session markers. Pure computations; TMakePdf draws what they return.

#include "model/VialtoDataStruct.h"
#include "reports/PdfGeometry.h"

#include <QDateTime>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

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
constexpr double FlagMarkHeight = 8; // as on the screen's chart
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

struct TAxisTick
{
    double y;
    double value;
};
// Ticks from the plot bottom while they stay below the plot top.
QVector<TAxisTick> AxisTicks(const TPdfAxis &scaledAxis, const TChartFrame &frame);

// Alarm thresholds of the alarm models, from the settings image.
struct TChartAlarm
{
    bool high = false; // timeUp set
    double highValue = 0;
    bool low = false; // timeDown set
    double lowValue = 0;
};
TChartAlarm ChartAlarmFor(const VialtoDataStruct::SettingsStruct::TSettings &settings, quint32 model);

// The band between the thresholds, clipped to the plot; drawn only when it
// is not empty and at least one threshold is set.
struct TAlarmBand
{
    double upper = 0, lower = 0;
    bool visible = false;
};
TAlarmBand AlarmBand(const TChartAlarm &alarm, const TPdfAxis &scaledAxis, const TChartFrame &frame);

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

// The horizontal scale: plotted points are averages of groupSize values; a
// time label every labelEvery values. Zero counts and intervals and label
// steps shorter than the interval still give a positive step and spacing.
struct TChartScale
{
    double xStep = 0;
    int groupSize = 1;
    int labelEvery = 1;
    double labelSpacing = 0;
};
TChartScale ChartScaleFor(quint32 count, double plotWidth, quint32 interval, int labelStep);

// The text is centred in an 80-point box under its grid line; near the
// plot's right end the box moves left so that the text stays in the frame.
struct TTimeLabel
{
    double x;
    QString text;  // "hh:mm", with "\ndd.MM.yy" when the day changed
    bool gridLine; // not on the axis itself
    double boxLeft;
};

// What a value is besides its number.
struct TChartValueFlags
{
    bool sensorError = false; // no temperature: a gap in the curve
    bool lowBattery = false;  // measured: on the curve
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

// Flagged values of one plotted group, marked on the time axis as the
// screen's chart marks them.
struct TFlagMarks
{
    double x;
    bool sensorError;
    bool lowBattery;
};

// What one value adds to the chart.
struct TChartStep
{
    std::optional<TTimeLabel> label;
    std::optional<QPointF> point;         // none for a group of sensor errors only
    std::optional<QLineF> segment;        // from the previous point
    std::optional<TSessionMarker> marker; // only when its row fits within the plot
    std::optional<TFlagMarks> flags;
};

// Follows the values of one chart in time order. A plotted point is the
// mean of the measured values of its group: sensor errors carry no
// temperature and are left out, and a group of sensor errors only is a gap.
// Times are the logger's calendar fields and are only formatted.
class TChartPlotter
{
public:
    using LabelWidthFunction = std::function<double(const QString &)>;

    TChartPlotter() = default;
    // labelWidth measures one line of a session label.
    TChartPlotter(const TChartFrame &frame, const QVector<TPdfAxis> &scaledAxes, const TChartScale &scale,
                  quint32 valueCount, double fontSize, double markerTop, LabelWidthFunction labelWidth);

    TChartStep Add(int axisIndex, double value, TChartValueFlags flags, int session, const QDateTime &time);

    double LabelRowTop(int row) const;

private:
    std::optional<TTimeLabel> TimeLabel(const QDateTime &time);
    std::optional<TSessionMarker> SessionMarker(double x, int session, const QDateTime &time);
    double LabelWidth(const QString &text) const;

    TChartFrame frame;
    QVector<TPdfAxis> axes;
    TChartScale scale;
    quint32 valueCount = 0;
    double fontSize = 0;
    double markerTop = 0;
    LabelWidthFunction labelWidth;

    quint32 groupStart = 0;
    int groupCount = 0;
    int groupMeasured = 0; // values of the group with a temperature
    double groupSum = 0;
    bool groupSensorError = false, groupLowBattery = false;
    std::optional<QPointF> lastPoint; // none after a gap
    QDateTime lastLabelDate;
    int lastSession = -1;
    int sessionRow = 0;
    double lastLabelRight = 0;
};
