#pragma once

// The arithmetic of the on-screen temperature chart, apart from the widget:
// which values are drawn, the decimated line of a time range, the axis ticks,
// the threshold band and the value nearest to the mouse. Times are
// logger-clock seconds (DeviceTime) held as doubles so that zooming between
// two values keeps its fractions.

#include "model/ArchiveValues.h"
#include "model/VialtoDataStruct.h"

#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QVector>

#include <functional>

struct ChartPoint
{
    double time;
    double celsius;
    quint32 session;
    bool sensorError; // no temperature: drawn as a gap and a mark
    bool lowBattery;  // measured, so drawn, and marked
};

// The values grouped by session, leaving out the hidden sessions: the
// sessions in the order of their first values' times, each session's values
// in time order (after the memory wrapped, slot order is not time order;
// equal times keep slot order). The whole list is not in time order: a
// logger whose clock was set back between two sessions records sessions that
// overlap in time, and each is drawn as a line of its own.
QVector<ChartPoint> ChartPoints(const QVector<ArchiveValue> &values, const QSet<quint32> &hiddenSessions);

// One session's run of ChartPoints: points[begin, end).
struct ChartSession
{
    int begin;
    int end;
};
QVector<ChartSession> ChartSessions(const QVector<ChartPoint> &points);

struct ChartRange
{
    double timeFrom = 0, timeTo = 0;
    double celsiusFrom = 0, celsiusTo = 0;

    bool IsEmpty() const { return !(timeTo > timeFrom && celsiusTo > celsiusFrom); }
    bool operator==(const ChartRange &other) const;
};

// One limit of the logger's settings: an alarm threshold (range 0) or the
// threshold of a profile range 1..8 that is switched on.
struct ChartThreshold
{
    double celsius;
    int range;
    bool above; // a violation lies above it
};
QVector<ChartThreshold> ChartThresholds(const VialtoDataStruct::SettingsStruct::TSettings &settings,
                                        quint32 model);

// Where no threshold is violated: below the lowest upper limit and above the
// highest lower limit; an open side has no limit.
struct ChartBand
{
    bool hasUpper = false, hasLower = false;
    double upper = 0, lower = 0;
    bool IsEmpty() const { return !hasUpper && !hasLower; }
};
ChartBand ThresholdBand(const QVector<ChartThreshold> &thresholds);

// Every point and threshold with a margin; a flat or single value still
// spans two degrees and two minutes. Values with a sensor error carry no
// temperature and count for the time only.
ChartRange FullChartRange(const QVector<ChartPoint> &points, const QVector<ChartThreshold> &thresholds);

// The linear map between a range and the plot rectangle (up is warmer).
class ChartMapping
{
public:
    ChartMapping(const ChartRange &range, const QRectF &plot);
    double X(double time) const;
    double Y(double celsius) const;
    double Time(double x) const;
    double Celsius(double y) const;
    const ChartRange &Range() const { return range; }
    const QRectF &Plot() const { return plot; }

private:
    ChartRange range;
    QRectF plot;
};

// The drawn lines, one or more per session (a sensor error breaks a line),
// session after session: in each pixel column at most the first, lowest,
// highest and last value of the session, in time order, so that each line
// fills exactly the envelope the session's full line would fill. Only the
// values inside the time range and one neighbour on each side count.
QVector<QPolygonF> EnvelopeLines(const QVector<ChartPoint> &points, const ChartMapping &mapping);

// The x of each pixel column inside the plot holding a value with the flag,
// left to right.
QVector<double> FlagColumns(const QVector<ChartPoint> &points, const ChartMapping &mapping,
                            bool ChartPoint::*flag);

// The start of a session inside the time range: a mark at its first value
// and a label beside it (on its left where the plot ends on its right), in
// a row below the plot top. Labels of sessions starting close together go
// into lower rows so that none covers another; when all rows are taken
// there, the label is left out (row -1) until a zoom makes room.
struct ChartSessionMark
{
    int point; // the session's first value
    double x;
    int row;
    double labelLeft;
};
// Left to right; labelWidth gives the width of a session's label.
QVector<ChartSessionMark> SessionMarks(const QVector<ChartPoint> &points, const ChartMapping &mapping,
                                       const std::function<double(quint32 session)> &labelWidth,
                                       int rowCount);

// Round tick values within [from, to]: steps of 1, 2 or 5 tenths of a power
// of ten for temperatures; for times whole minutes, hours or days that fall
// on the logger clock's round times; at most maxTicks of them.
QVector<double> CelsiusTicks(double from, double to, int maxTicks);
QVector<double> TimeTicks(double from, double to, int maxTicks);
// The step TimeTicks chose, in seconds (label format depends on it).
double TimeTickStep(double from, double to, int maxTicks);

// The index of the point the cursor names; -1 for none. Each session offers
// its value nearest to the time (the earlier one on a tie). Among sessions
// recorded at that time the one whose temperature is nearest to celsius
// wins (a sensor error has none, so it comes last); when no session was
// recording then, the value nearest in time (the earlier one on a tie).
int NearestPoint(const QVector<ChartPoint> &points, double time, double celsius);

// The range zoomed by factor about the time anchor (factor < 1 zooms in),
// no narrower than minSpan seconds.
ChartRange ZoomTime(const ChartRange &range, double anchor, double factor);
// The range moved by the given time and temperature.
ChartRange Panned(const ChartRange &range, double dTime, double dCelsius);

// How far the drawn lines reach up and down in each pixel column of the
// plot, to tell how many columns of a label the curve would run through.
// Sessions overlapping in time share a column's reach.
class CurveColumns
{
public:
    CurveColumns(const QVector<QPolygonF> &lines, const QRectF &plot);
    int Crossed(const QRectF &box) const;

private:
    struct Reach
    {
        double top, bottom;
    };
    void add(const QPointF &a, const QPointF &b);

    int first; // the pixel column of reach[0]
    QVector<Reach> reach;
};

// A threshold's label: the y of its line, the side it prefers (above the line
// for an upper limit) and the size of its text.
struct ThresholdLabel
{
    double y;
    bool above;
    QSizeF size;
};

// Where each threshold label goes, in order, beside its line inside the
// plot: among the positions along the line (from the left edge rightwards,
// on the preferred side, then on the other) that keep clear of the labels
// already taken or placed, the one the curve crosses least, the first on a
// tie. A label with no such position, or whose line is out of sight, is left
// out (an empty rectangle) until a zoom or a larger window makes room.
QVector<QRectF> PlaceThresholdLabels(const QVector<ThresholdLabel> &labels, QVector<QRectF> taken,
                                     const QRectF &plot, const CurveColumns &curve);
