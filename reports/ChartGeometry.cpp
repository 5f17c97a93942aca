/*
 * Turns archive readings into the numbers a chart is drawn from: points, axis ranges, ticks,
 * polylines, marks and label boxes; nothing here paints. ChartPoints comes first, because the
 * functions that work session by session rely on its order: a session's points lie together and
 * ascend in time. ChartSessions cuts that array into index ranges for them. FullChartRange,
 * ZoomTime and Panned yield a visible range, and ChartMapping ties it to a plot rectangle for the
 * conversion to pixels. The finished lines feed CurveColumns, by which PlaceThresholdLabels finds
 * the places the curve crosses least.
 */
#include "reports/ChartGeometry.h"

#include "model/ModelCodes.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

using namespace VialtoDataStruct;

namespace {
constexpr double MinCelsiusSpan = 2.0;
constexpr double MinTimeSpan = 120.0;
constexpr double MarginShare = 0.1;
constexpr double MinZoomSpan = 60.0;

// Logger-clock steps that read well on a time axis, in seconds.
constexpr double TimeSteps[] = {60,      120,     300,      600,      900,      1800,     3600,    7200,
                                10800,   21600,   43200,    86400,    172800,   604800,   1209600, 2419200,
                                4838400, 9676800, 19353600, 31536000, 63072000, 157680000};

// Extends [from, to] to a span of at least minSpan, about its centre, then by the margin.
void Widen(double &from, double &to, double minSpan)
{
    // A single reading or a constant temperature has a span of 0, which would make ChartMapping
    // divide by zero. With a minimum of 2, the range 4 to 5 becomes 3.5 to 5.5, and the margin
    // then makes it 3.3 to 5.7.
    if (to - from < minSpan) {
        const double centre = (from + to) / 2;
        from = centre - minSpan / 2;
        to = centre + minSpan / 2;
    }
    const double margin = (to - from) * MarginShare;
    from -= margin;
    to += margin;
}

constexpr double SessionLabelOffset = 3; // between a session's mark and its label
constexpr double SessionLabelGap = 8;

// Within one session's run, which is in time order.
int FirstAtOrAfter(const QVector<ChartPoint> &points, const ChartSession &session, double time)
{
    // The result is an index into the whole array, not into the session. It equals session.end
    // when all of the session's points are earlier, so callers must check before reading the
    // point.
    return int(std::lower_bound(points.begin() + session.begin, points.begin() + session.end, time,
                                [](const ChartPoint &p, double t) { return p.time < t; }) -
               points.begin());
}

int NearestInSession(const QVector<ChartPoint> &points, const ChartSession &session, double time)
{
    const int after = FirstAtOrAfter(points, session, time);
    if (after == session.begin)
        return after;
    if (after == session.end)
        return after - 1;
    // A tie goes to the earlier point: for points at 100 and 200, a time of 150 picks the one at
    // 100.
    return points[after].time - time < time - points[after - 1].time ? after : after - 1;
}

// One pixel column's values of one unbroken run, reduced to four.
class ColumnBucket
{
public:
    // The count doubles as the state: 0 means no column is open. FlushInto resets it, so after a
    // sensor error even a point in the same column starts a new bucket instead of joining the old
    // one.
    bool IsEmpty() const { return count == 0; }
    bool Holds(int column) const { return count > 0 && column == this->column; }
    void Start(int column, const QPointF &point)
    {
        this->column = column;
        count = 1;
        first = low = high = last = point;
        lowIndex = highIndex = 0;
    }
    void Add(const QPointF &point)
    {
        // Screen y grows downwards: the lowest temperature has the largest y.
        if (point.y() > low.y()) {
            low = point;
            lowIndex = count;
        }
        if (point.y() < high.y()) {
            high = point;
            highIndex = count;
        }
        last = point;
        ++count;
    }
    void FlushInto(QPolygonF &line)
    {
        // The four points go out in time order, so the drawn line keeps the shape of the data.
        // Screen y values 5, 2, 7, 9, 4 become 5, 2, 9, 4: the extremes survive and the 7 is
        // dropped. Equal neighbours are skipped, so a bucket with one point gives one vertex.
        const auto append = [&line](const QPointF &point) {
            if (line.isEmpty() || line.last() != point)
                line << point;
        };
        append(first);
        append(lowIndex <= highIndex ? low : high);
        append(lowIndex <= highIndex ? high : low);
        append(last);
        count = 0;
    }

private:
    int column = 0, count = 0, lowIndex = 0, highIndex = 0;
    QPointF first, low, high, last;
};

// The session's decimated lines, appended; a sensor error breaks a line.
void AppendSessionEnvelope(const QVector<ChartPoint> &points, const ChartSession &session,
                           const ChartMapping &mapping, QVector<QPolygonF> &lines)
{
    // One point on either side of the visible time is included, so that the line runs in and out
    // across the plot's edges instead of stopping at the first and last visible reading. Both ends
    // are clamped to the session, which keeps neighbouring sessions out.
    const int begin = std::max(session.begin, FirstAtOrAfter(points, session, mapping.Range().timeFrom) - 1);
    const int end = std::min(session.end, FirstAtOrAfter(points, session, mapping.Range().timeTo) + 1);
    QPolygonF line;
    ColumnBucket bucket;
    const auto endLine = [&] {
        if (!bucket.IsEmpty())
            bucket.FlushInto(line);
        // A line needs two vertices, so a reading standing alone between two sensor errors adds
        // none.
        if (line.size() > 1)
            lines.append(line);
        line.clear();
    };
    for (int i = begin; i < end; ++i) {
        const ChartPoint &point = points[i];
        if (point.sensorError) {
            endLine();
            continue;
        }
        const QPointF at(mapping.X(point.time), mapping.Y(point.celsius));
        const int column = int(std::floor(at.x()));
        if (bucket.Holds(column)) {
            bucket.Add(at);
            continue;
        }
        if (!bucket.IsEmpty())
            bucket.FlushInto(line);
        bucket.Start(column, at);
    }
    endLine();
}

// Slot order is time order but for where the memory wrapped: the ascending
// runs are merged pairwise, in linear time for the usual one or two runs.
void SortByTime(QVector<ChartPoint> &points)
{
    if (points.size() < 2)
        return;
    const auto earlier = [](const ChartPoint &a, const ChartPoint &b) { return a.time < b.time; };
    // Holds the start of each ascending run, closed by the end of the data, so n runs make n + 1
    // entries. The pointers stay valid because the vector is neither resized nor copied while they
    // are in use.
    QVector<ChartPoint *> runs{points.begin()};
    for (ChartPoint *p = points.begin() + 1; p < points.end(); ++p)
        if (earlier(*p, *(p - 1)))
            runs << p;
    runs << points.end();
    while (runs.size() > 2) {
        QVector<ChartPoint *> merged;
        for (int i = 0; i + 2 < runs.size(); i += 2) {
            std::inplace_merge(runs[i], runs[i + 1], runs[i + 2], earlier);
            merged << runs[i];
        }
        // An even number of entries means an odd number of runs, the last of which found no
        // partner and is carried to the next pass. Three runs make four entries: the first two
        // merge, the third is carried, and two runs remain. The merge is stable, so readings with
        // equal times keep their slot order.
        if (runs.size() % 2 == 0)
            merged << runs[runs.size() - 2];
        merged << points.end();
        runs = merged;
    }
}
} // namespace

bool ChartRange::operator==(const ChartRange &other) const
{
    return timeFrom == other.timeFrom && timeTo == other.timeTo && celsiusFrom == other.celsiusFrom &&
           celsiusTo == other.celsiusTo;
}

QVector<ChartPoint> ChartPoints(const QVector<ArchiveValue> &values, const QSet<quint32> &hiddenSessions)
{
    // Readings of hidden sessions are dropped here, so later steps that work on these points,
    // including the automatic range, do not see them.
    QVector<ChartPoint> points;
    points.reserve(values.size());
    for (const ArchiveValue &value : values)
        if (!hiddenSessions.contains(value.session))
            points.append(
                {double(value.time), value.celsius, value.session, value.sensorError, value.lowBattery});
    SortByTime(points);
    // Gathered by session in the order the sessions first appear in time; a
    // counting sort keeps each session's time order. Sessions that do not
    // overlap in time are gathered already.
    QHash<quint32, int> order;
    // The rank of a point is the place of its session in the order of first appearance. The hash
    // is consulted only where the session changes from one point to the next.
    QVector<int> rank(points.size());
    int *ranks = rank.data();
    const ChartPoint *point = points.constData();
    int runs = 0;
    for (int i = 0; i < points.size(); ++i) {
        if (i > 0 && point[i].session == point[i - 1].session) {
            ranks[i] = ranks[i - 1];
            continue;
        }
        ++runs;
        auto it = order.find(point[i].session);
        if (it == order.end())
            it = order.insert(point[i].session, order.size());
        ranks[i] = *it;
    }
    // As many runs as distinct sessions means that no session is interrupted by another, and the
    // copy can be spared.
    if (runs == order.size())
        return points;
    QVector<int> next(order.size() + 1, 0);
    for (int r : qAsConst(rank))
        ++next[r + 1];
    // After the sum, next[r] is the first free place of rank r. Ranks 0, 1, 0 give the counts 0,
    // 2, 1 and the sums 0, 2, 3, so the points go to places 0, 2 and 1: the first session fills 0
    // and 1, the second takes 2.
    std::partial_sum(next.begin(), next.end(), next.begin());
    QVector<ChartPoint> grouped(points.size());
    for (int i = 0; i < points.size(); ++i)
        grouped[next[ranks[i]]++] = point[i];
    return grouped;
}

QVector<ChartSession> ChartSessions(const QVector<ChartPoint> &points)
{
    // The ranges are half-open, begin included and end not, and never empty. A session whose
    // points were not contiguous would come out as several ranges, hence the grouping in
    // ChartPoints.
    QVector<ChartSession> sessions;
    for (int i = 0; i < points.size(); ++i) {
        if (i == 0 || points[i].session != points[i - 1].session)
            sessions.append({i, i + 1});
        else
            sessions.last().end = i + 1;
    }
    return sessions;
}

QVector<ChartThreshold> ChartThresholds(const SettingsStruct::TSettings &settings, quint32 model)
{
    // The number is 0 for the two alarm limits and counts from 1 for the profile's ranges. Ranges
    // that are off keep their place in the count: if only the third is on, its number is 3. A
    // model in neither mask gets an empty list.
    QVector<ChartThreshold> thresholds;
    if (IsModelIn(model, AlarmModelsMask)) {
        // A threshold without a time limit does not raise a violation.
        if (settings.alarm.timeUp != 0)
            thresholds.append({double(settings.alarm.alarmHigh), 0, true});
        if (settings.alarm.timeDown != 0)
            thresholds.append({double(settings.alarm.alarmLow), 0, false});
    } else if (IsModelIn(model, ProfileModelsMask)) {
        for (int i = 0; i < ProfileRangeCount; ++i) {
            const ProfileRange &range = settings.profile.range[i];
            if (range.duration != 0)
                thresholds.append({double(range.threshold), i + 1, bool(range.flags & ProfileRangeAbove)});
        }
    }
    return thresholds;
}

ChartBand ThresholdBand(const QVector<ChartThreshold> &thresholds)
{
    // The tightest limits win: upper thresholds of 25 and 8 give 8, lower ones of 2 and -5 give 2.
    // A side without a threshold is told by its flag, not by its value, as 0 is an ordinary
    // temperature.
    ChartBand band;
    for (const ChartThreshold &threshold : thresholds) {
        if (threshold.above) {
            band.upper = band.hasUpper ? std::min(band.upper, threshold.celsius) : threshold.celsius;
            band.hasUpper = true;
        } else {
            band.lower = band.hasLower ? std::max(band.lower, threshold.celsius) : threshold.celsius;
            band.hasLower = true;
        }
    }
    return band;
}

ChartRange FullChartRange(const QVector<ChartPoint> &points, const QVector<ChartThreshold> &thresholds)
{
    ChartRange range;
    if (points.isEmpty())
        return range;
    range.timeFrom = std::numeric_limits<double>::max();
    range.timeTo = std::numeric_limits<double>::lowest();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const ChartPoint &point : points) {
        range.timeFrom = std::min(range.timeFrom, point.time);
        range.timeTo = std::max(range.timeTo, point.time);
        // A sensor error still happened at a time, so it extends the time axis, but its
        // temperature is no measurement and must not stretch the other one.
        if (point.sensorError)
            continue;
        low = std::min(low, point.celsius);
        high = std::max(high, point.celsius);
    }
    // Thresholds take part so that their lines are on the chart even when the readings stay far
    // from them.
    for (const ChartThreshold &threshold : thresholds) {
        low = std::min(low, threshold.celsius);
        high = std::max(high, threshold.celsius);
    }
    if (low > high)
        low = high = 0; // only sensor errors: any temperature axis will do
    range.celsiusFrom = low;
    range.celsiusTo = high;
    Widen(range.timeFrom, range.timeTo, MinTimeSpan);
    Widen(range.celsiusFrom, range.celsiusTo, MinCelsiusSpan);
    return range;
}

ChartMapping::ChartMapping(const ChartRange &range, const QRectF &plot) : range(range), plot(plot) {}

// Linear, without clamping: times outside the range land outside the plot, which the envelope
// needs for its points beyond the edges. The range must have a non-zero span. Y works alike but
// counts from the bottom, as screen y grows downwards.
double ChartMapping::X(double time) const
{
    return plot.left() + (time - range.timeFrom) / (range.timeTo - range.timeFrom) * plot.width();
}

double ChartMapping::Y(double celsius) const
{
    return plot.bottom() -
           (celsius - range.celsiusFrom) / (range.celsiusTo - range.celsiusFrom) * plot.height();
}

// Time and Celsius invert X and Y, for example for a cursor position; they divide by the plot's
// size, so the plot must not be empty.
double ChartMapping::Time(double x) const
{
    return range.timeFrom + (x - plot.left()) / plot.width() * (range.timeTo - range.timeFrom);
}

double ChartMapping::Celsius(double y) const
{
    return range.celsiusFrom + (plot.bottom() - y) / plot.height() * (range.celsiusTo - range.celsiusFrom);
}

QVector<QPolygonF> EnvelopeLines(const QVector<ChartPoint> &points, const ChartMapping &mapping)
{
    QVector<QPolygonF> lines;
    // Sessions are handled separately so that no line joins the end of one to the start of the
    // next.
    for (const ChartSession &session : ChartSessions(points))
        AppendSessionEnvelope(points, session, mapping, lines);
    return lines;
}

QVector<double> FlagColumns(const QVector<ChartPoint> &points, const ChartMapping &mapping,
                            bool ChartPoint::*flag)
{
    QVector<double> columns;
    for (const ChartSession &session : ChartSessions(points)) {
        for (int i = FirstAtOrAfter(points, session, mapping.Range().timeFrom);
             i < session.end && points[i].time <= mapping.Range().timeTo; ++i) {
            if (!(points[i].*flag))
                continue;
            const double column = std::floor(mapping.X(points[i].time));
            // Within a session the columns do not decrease, so comparing with the last one is
            // enough to drop repeats early and keep the list short.
            if (columns.isEmpty() || columns.last() != column)
                columns.append(column);
        }
    }
    // Sessions that overlap in time mark the same columns.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

QVector<ChartSessionMark> SessionMarks(const QVector<ChartPoint> &points, const ChartMapping &mapping,
                                       const std::function<double(quint32 session)> &labelWidth, int rowCount)
{
    QVector<ChartSessionMark> marks;
    for (const ChartSession &session : ChartSessions(points)) {
        const double time = points[session.begin].time;
        // Only sessions that begin inside the visible time get a mark; one that is already running
        // at the left edge has none. Row -1 stands for a mark without a label.
        if (time >= mapping.Range().timeFrom && time <= mapping.Range().timeTo)
            marks.append({session.begin, mapping.X(time), -1, 0});
    }
    std::stable_sort(marks.begin(), marks.end(),
                     [](const ChartSessionMark &a, const ChartSessionMark &b) { return a.x < b.x; });
    // Each row is filled left to right; a label takes the first row where
    // the previous label has ended.
    QVector<double> rowEnds(std::max(0, rowCount), std::numeric_limits<double>::lowest());
    // Take labels 40 wide and marks at 100, 120 and 148, with room to the right. The first label
    // starts at 103 and blocks row 0 up to 151, gap included. The second would start at 123 and
    // goes to row 1. The third starts at 151 and fits row 0 again. A label that would overrun the
    // right edge is put left of its mark.
    for (ChartSessionMark &mark : marks) {
        const double width = labelWidth(points[mark.point].session);
        const bool fitsRight = mark.x + SessionLabelOffset + width <= mapping.Plot().right();
        const double left = fitsRight ? mark.x + SessionLabelOffset : mark.x - SessionLabelOffset - width;
        const auto free =
            std::find_if(rowEnds.begin(), rowEnds.end(), [left](double end) { return end <= left; });
        // With no free row the mark stays, but without its label; with a rowCount of 0 or less
        // this happens to all of them.
        if (free == rowEnds.end())
            continue;
        mark.row = int(free - rowEnds.begin());
        mark.labelLeft = left;
        *free = left + width + SessionLabelGap;
    }
    return marks;
}

QVector<double> CelsiusTicks(double from, double to, int maxTicks)
{
    QVector<double> ticks;
    if (!(to > from) || maxTicks < 1)
        return ticks;
    const double rough = (to - from) / maxTicks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // This default serves the case where the rough step exceeds 5 times the power. From 2 to 25
    // with 6 ticks the rough step is 3.83 and the power 1, so the step is 5 and the ticks are 5,
    // 10, 15, 20 and 25. Both ends can carry a tick, so there may be one more than maxTicks.
    double step = power * 10;
    for (double factor : {1.0, 2.0, 5.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    // Repeated addition gathers rounding errors: the tolerance keeps a last tick that overshoots
    // the end by a hair, and a tick that should be zero is set to exactly 0 so that it is not
    // labelled as a tiny or negative number.
    for (double tick = std::ceil(from / step) * step; tick <= to + step * 1e-9; tick += step)
        ticks.append(std::abs(tick) < step * 1e-9 ? 0.0 : tick);
    return ticks;
}

double TimeTickStep(double from, double to, int maxTicks)
{
    // A day of 86400 seconds with 6 ticks asks for 14400 and gets the next listed step, 21600.
    // Beyond the longest listed step, the result is a whole multiple of it.
    const double rough = (to - from) / std::max(1, maxTicks);
    for (double step : TimeSteps)
        if (step >= rough)
            return step;
    return std::ceil(rough / TimeSteps[std::size(TimeSteps) - 1]) * TimeSteps[std::size(TimeSteps) - 1];
}

QVector<double> TimeTicks(double from, double to, int maxTicks)
{
    QVector<double> ticks;
    if (!(to > from) || maxTicks < 1)
        return ticks;
    const double step = TimeTickStep(from, to, maxTicks);
    // Ticks lie on multiples of the step counted from zero on the logger's clock, not from the
    // left edge, so they stay with their times while the chart is panned.
    for (double tick = std::ceil(from / step) * step; tick <= to; tick += step)
        ticks.append(tick);
    return ticks;
}

int NearestPoint(const QVector<ChartPoint> &points, double time, double celsius)
{
    constexpr double None = std::numeric_limits<double>::infinity();
    int recording = -1, nearest = -1;
    // Two candidates are kept: among sessions running at the given time the closest temperature
    // wins, and only if none is running does the closest time decide. Pairs compare their second
    // value on a tie.
    std::pair<double, double> recordingKey{None, None}, nearestKey{None, None};
    for (const ChartSession &session : ChartSessions(points)) {
        const int index = NearestInSession(points, session, time);
        const ChartPoint &point = points[index];
        const double timeDistance = std::abs(point.time - time);
        const std::pair<double, double> byTime{timeDistance, point.time};
        if (nearest < 0 || byTime < nearestKey) {
            nearest = index;
            nearestKey = byTime;
        }
        if (time < points[session.begin].time || time > points[session.end - 1].time)
            continue;
        // With an infinite distance a sensor error loses to any running session that has a real
        // reading, yet can still be chosen when there is nothing else.
        const std::pair<double, double> byValue{point.sensorError ? None : std::abs(point.celsius - celsius),
                                                timeDistance};
        if (recording < 0 || byValue < recordingKey) {
            recording = index;
            recordingKey = byValue;
        }
    }
    // Both are -1 only when there are no points at all.
    return recording >= 0 ? recording : nearest;
}

ChartRange ZoomTime(const ChartRange &range, double anchor, double factor)
{
    const double span = std::max(MinZoomSpan, (range.timeTo - range.timeFrom) * factor);
    // The anchor keeps its relative place. Zooming 0 to 1000 about 250 by 0.5 gives a span of 500
    // and a share of 0.25, hence 125 to 625, where 250 is again a quarter of the way in. The
    // temperature range is left alone.
    const double share = (anchor - range.timeFrom) / (range.timeTo - range.timeFrom);
    ChartRange zoomed = range;
    zoomed.timeFrom = anchor - share * span;
    zoomed.timeTo = zoomed.timeFrom + span;
    return zoomed;
}

ChartRange Panned(const ChartRange &range, double dTime, double dCelsius)
{
    return {range.timeFrom + dTime, range.timeTo + dTime, range.celsiusFrom + dCelsius,
            range.celsiusTo + dCelsius};
}

CurveColumns::CurveColumns(const QVector<QPolygonF> &lines, const QRectF &plot)
    : first(int(std::floor(plot.left()))),
      reach(std::max(0, int(std::ceil(plot.right())) - first),
            {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()})
{
    // Columns begin with top above bottom in value, an inverted extent that overlaps no box, so
    // columns the curve never visits count as uncrossed. The size of reach is computed from first,
    // which therefore has to be declared before it in the class.
    for (const QPolygonF &line : lines)
        for (int i = 1; i < line.size(); ++i)
            add(line[i - 1], line[i]);
}

// Each column the segment passes gets the y of the segment where it enters
// and leaves that column.
void CurveColumns::add(const QPointF &a, const QPointF &b)
{
    const QPointF &left = a.x() <= b.x() ? a : b;
    const QPointF &right = a.x() <= b.x() ? b : a;
    const double dx = right.x() - left.x();
    const auto yAt = [&](double x) {
        return dx > 0 ? left.y() + (x - left.x()) / dx * (right.y() - left.y()) : left.y();
    };
    const int from = std::max(first, int(std::floor(left.x())));
    const int to = std::min(first + reach.size() - 1, int(std::floor(right.x())));
    // A segment from (10.5, 0) to (12.5, 20) reaches y 0 to 5 in column 10, 5 to 15 in column 11
    // and 15 to 20 in column 12. Columns outside the plot were cut off by the bounds above.
    for (int column = from; column <= to; ++column) {
        const double y0 = yAt(std::max(left.x(), double(column)));
        // For a vertical segment yAt knows only one end, so the other end's y is taken directly;
        // without it the column would get a single point instead of the full height.
        const double y1 = dx > 0 ? yAt(std::min(right.x(), column + 1.0)) : right.y();
        Reach &r = reach[column - first];
        r.top = std::min({r.top, y0, y1});
        r.bottom = std::max({r.bottom, y0, y1});
    }
}

int CurveColumns::Crossed(const QRectF &box) const
{
    const int from = std::max(first, int(std::floor(box.left())));
    const int to = std::min(first + reach.size(), int(std::ceil(box.right())));
    int crossed = 0;
    for (int column = from; column < to; ++column) {
        const Reach &r = reach[column - first];
        // The curve and the box meet in a column when their vertical extents overlap, and touching
        // counts. The comparison adds 1 or 0.
        crossed += r.top <= box.bottom() && r.bottom >= box.top();
    }
    return crossed;
}

namespace {
constexpr double ThresholdLabelGap = 2;   // between a threshold line and its label
constexpr double ThresholdLabelInset = 4; // between the plot's left or right edge and a label
// Between labels side by side, as between session labels, so that two texts never read as one.
constexpr double LabelSpacing = SessionLabelGap;

// The positions along the label's line, in the order of preference.
QVector<QRectF> ThresholdLabelPositions(const ThresholdLabel &label, const QRectF &plot)
{
    const QSizeF size = label.size;
    const double firstLeft = plot.left() + ThresholdLabelInset;
    const double lastLeft = plot.right() - ThresholdLabelInset - size.width();
    // Half a label at a time, and at least one pixel so that the loop below advances even for a
    // label without width.
    const double step = std::max(1.0, size.width() / 2);
    QVector<QRectF> positions;
    for (bool above : {label.above, !label.above}) {
        const double top = above ? label.y - ThresholdLabelGap - size.height() : label.y + ThresholdLabelGap;
        // For a plot from 0 to 100 and a label 40 wide, the lefts are 4, 24, 44 and 56: the last
        // step would reach 64 and is pulled back to the rightmost place. The label's own side of
        // the line is tried in full before the other.
        for (double left = firstLeft; left < lastLeft + step; left += step)
            positions.append(QRectF(QPointF(std::min(left, lastLeft), top), size));
    }
    return positions;
}
} // namespace

QVector<QRectF> PlaceThresholdLabels(const QVector<ThresholdLabel> &labels, QVector<QRectF> taken,
                                     const QRectF &plot, const CurveColumns &curve)
{
    const auto isFree = [&](const QRectF &box) {
        // Only the sides are widened, so labels above one another may sit close while those next
        // to each other keep their distance.
        const QRectF spaced = box.adjusted(-LabelSpacing, 0, LabelSpacing, 0);
        return plot.contains(box) && std::none_of(taken.begin(), taken.end(),
                                                  [&](const QRectF &t) { return t.intersects(spaced); });
    };
    QVector<QRectF> placed;
    for (const ThresholdLabel &label : labels) {
        QRectF best;
        int bestCrossed = std::numeric_limits<int>::max();
        if (label.y >= plot.top() && label.y <= plot.bottom()) {
            for (const QRectF &box : ThresholdLabelPositions(label, plot)) {
                // A box that is not free gets the best count so far and so fails the strict
                // comparison below. That comparison also keeps the earlier, preferred position
                // when two are crossed equally often.
                const int crossed = isFree(box) ? curve.Crossed(box) : bestCrossed;
                if (crossed < bestCrossed) {
                    best = box;
                    bestCrossed = crossed;
                }
            }
        }
        // One entry is added per label, in the order given, so callers can match them by index; a
        // null rectangle means that the label found no place or its line is outside the plot.
        // Placed boxes join the taken ones, so earlier labels have the first choice.
        placed.append(best);
        if (!best.isNull())
            taken.append(best);
    }
    return placed;
}
