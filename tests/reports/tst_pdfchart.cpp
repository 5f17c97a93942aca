/*
 * Checks the geometry of the PDF temperature chart as plain numbers: frame, axes, curve, flag
 * marks, time labels, session markers and thresholds. Small helpers build chart points or archive
 * values. The time scale is computed from those points first, and curve and markers are then
 * placed on it, because both need its x positions. Expected coordinates are worked out by hand
 * from the constants for a frame with one axis, with y growing upwards. A slot ending in _data
 * supplies the rows that the slot of the same name fetches. The tests share only constants, so
 * they can run in any order.
 */
#include "model/ModelCodes.h"
#include "reports/PdfChart.h"
#include "reports/PdfChartData.h"

#include <QTest>

// QTest columns below hold vectors of these types, and a QVector can be stored in a column only
// when its element type is known to the meta-type system. The declarations have to stand at global
// scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(ChartThreshold)
Q_DECLARE_METATYPE(ChartPoint)
Q_DECLARE_METATYPE(TBox)

#include <cmath>
#include <cstring>

namespace {
// Below the chart title band of a fresh page: 1360 - (18 + 5).
constexpr double TitleBottom = 1337;
constexpr double PlotLeft = 110, PlotRight = 930, PlotBottom = 682, PlotTop = 1321;
constexpr double FontSize = 16;
// Session markers hang 4 points below the plot top, one row every 3 lines.
constexpr double MarkerTop = PlotTop - 4;
constexpr double LabelWidth = 100; // every line of a session label

// One axis, so the plot starts at PlotLeft. With two axes it would start at 150, and the x values
// expected by the tests would no longer hold.
const TChartFrame Frame = ChartFrame(TitleBottom, 1);

// The axis has to go through ScaledAxis, which supplies the points per degree in `scale`. Bad
// ranges and steps are passed on unchecked, because degenerateAxisStaysFinite feeds them in on
// purpose.
TPdfAxis Axis(float minimum, float range, float step)
{
    TPdfAxis axis;
    axis.name = "T";
    axis.minimum = minimum;
    axis.range = range;
    axis.step = step;
    return ScaledAxis(axis);
}

// Logger seconds of 01.03.2024 08:00.
const double Start = QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();

// count values of one session, `minutes` apart from `from`.
QVector<ChartPoint> Series(int count, double celsius, quint32 session = 1, int minutes = 10,
                           double from = Start)
{
    // The last value lies (count - 1) * minutes after `from`, so a series of n + 1 values is
    // needed to span n periods. Neither flag is set.
    QVector<ChartPoint> points;
    for (int i = 0; i < count; ++i)
        points.append({from + double(i) * minutes * 60, celsius, session, false, false});
    return points;
}

// "0:5 0:154.7e 10:6b": values of session 1 at the given minutes from the
// start; e marks a sensor error, b a low battery.
QVector<ChartPoint> Flagged(const QString &pattern)
{
    QVector<ChartPoint> points;
    for (const QString &token : pattern.split(' ')) {
        const QStringList parts = token.split(':');
        QString number = parts[1];
        number.remove('e').remove('b');
        points.append({Start + parts[0].toDouble() * 60, number.toDouble(), 1, token.contains('e'),
                       token.contains('b')});
    }
    return points;
}

// For example 5 degrees lie at 682 + 5 * 63.9 = 1001.5. Nothing is clipped here, so a value beyond
// the axis gives a y outside the plot.
double YOf(double celsius) // on the axis 0..10
{
    return PlotBottom + celsius * 63.9;
}

// `points` joins the lines end to end. Its index matches the index of the input values only if no
// value was dropped or averaged with a neighbour, so tests compare the sizes before they compare
// by index.
struct Plot
{
    TTimeScale scale;
    TChartCurve curve;
    QVector<QPointF> points; // of every line
};

// Scale and curve are made from the same values and the same frame. A scale taken from other
// values would shift every x that the tests compute from the first and last time.
Plot Run(const QVector<ChartPoint> &points, const TPdfAxis &axis = Axis(0, 10, 1))
{
    Plot plot;
    plot.scale = TimeScaleFor(points, Frame);
    plot.curve = ChartCurve(points, axis, Frame, plot.scale);
    // QPolygonF is itself a vector of points, so this appends the points of the line one after the
    // other.
    for (const QPolygonF &line : plot.curve.lines)
        plot.points << line;
    return plot;
}

// Without threshold labels the markers begin at MarkerTop. The width function returns the same 100
// points for every text, which lets the tests state exact label positions without a font.
QVector<TSessionMarker> Markers(const QVector<ChartPoint> &points)
{
    return SessionMarkers(points, Frame, TimeScaleFor(points, Frame), FontSize,
                          SessionMarkerTop(Frame, {}, FontSize), [](const QString &) { return LabelWidth; });
}

// The thresholds as the chart takes them from a settings image.
QVector<ChartThreshold> Thresholds(quint32 model, int timeUp, int timeDown, float high, float low)
{
    // The structure is cleared before the alarm fields are filled in, because a local one may hold
    // arbitrary bytes. Clearing it afterwards would wipe the values. A time of 0 switches the
    // threshold of that side off, as the rows with only one threshold show.
    VialtoDataStruct::SettingsStruct::TSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.alarm.alarmHigh = high;
    settings.alarm.alarmLow = low;
    settings.alarm.timeUp = timeUp;
    settings.alarm.timeDown = timeDown;
    return ChartThresholds(settings, model);
}

// The braces clear the fields that are not set here, so a value starts without flags. The session
// is 1 throughout, and callers that need another session or a flag set it afterwards.
ArchiveValue Archived(int slot, DeviceTime time, double celsius)
{
    ArchiveValue value{};
    value.slot = slot;
    value.session = 1;
    value.time = time;
    value.celsius = celsius;
    return value;
}

// Text widths of the report font, roughly: half the font size a character.
double RoughWidth(const QString &text)
{
    // At font size 16 this is 8 points a character. "Диапазон 1: 9.6 °C" has 18 characters and so
    // counts as 144 points.
    return text.size() * FontSize / 2;
}

// The small tolerance is for edges that result from adding a width or height to a position, where
// rounding can carry them just past the limit.
bool InsidePlot(const TBox &box)
{
    return box.left >= PlotLeft - 1e-9 && box.right <= PlotRight + 1e-9 && box.bottom >= PlotBottom &&
           box.top <= PlotTop + 1e-9;
}
} // namespace

// The test runner calls each private slot as a test, once for every row if a matching _data slot
// exists. A new slot therefore runs without being registered anywhere.
class TestPdfChart : public QObject
{
    Q_OBJECT
private slots:
    void frame_data()
    {
        // The second axis takes 40 points from the left of the plot, while the right edge stays
        // put: 110 + 820 = 150 + 780 = 930.
        QTest::addColumn<int>("axes");
        QTest::addColumn<double>("plotLeft");
        QTest::addColumn<double>("plotWidth");
        QTest::newRow("one axis") << 1 << 110.0 << 820.0;
        QTest::newRow("two axes") << 2 << 150.0 << 780.0;
    }

    void frame()
    {
        QFETCH(int, axes);
        QFETCH(double, plotLeft);
        QFETCH(double, plotWidth);
        // The vertical limits don't depend on the number of axes. The plot begins 16 points below
        // the frame top, and its bottom leaves 50 points of the frame free below it.
        const TChartFrame frame = ChartFrame(TitleBottom, axes);
        QCOMPARE(frame.frameTop, 1337.0);
        QCOMPARE(frame.frameBottom, 632.0);
        QCOMPARE(frame.plotBottom, 682.0);
        QCOMPARE(frame.plotTop, 1321.0);
        QCOMPARE(frame.plotLeft, plotLeft);
        QCOMPARE(frame.plotWidth, plotWidth);
    }

    void ticks()
    {
        const TPdfAxis axis = Axis(-10, 30, 5);
        // 30 degrees share the 639 points of plot height, which gives 21.3 points a degree.
        QCOMPARE(axis.scale, 639.0 / 30);
        const QVector<TAxisTick> ticks = AxisTicks(axis, ChartFrame(TitleBottom, 1));
        QCOMPARE(ticks.size(), 6); // -10 .. 15; 20 would sit on the plot top
        QCOMPARE(ticks.first().y, 682.0);
        QCOMPARE(ticks.last().value, 15.0);
    }

    void degenerateAxisStaysFinite_data()
    {
        // Each row gives a range or step that would lead to a division by zero, an endless row of
        // ticks or a coordinate that is not a number if it were used as it is.
        QTest::addColumn<float>("range");
        QTest::addColumn<float>("step");
        QTest::newRow("zero range and step") << 0.f << 0.f;
        QTest::newRow("negative range") << -3.f << 1.f;
        QTest::newRow("zero step") << 10.f << 0.f;
        QTest::newRow("not a number") << float(NAN) << float(NAN);
    }

    void degenerateAxisStaysFinite()
    {
        QFETCH(float, range);
        QFETCH(float, step);
        const TPdfAxis axis = Axis(4, range, step);
        QVERIFY(std::isfinite(axis.scale) && axis.scale > 0);
        const QVector<TAxisTick> ticks = AxisTicks(axis, Frame);
        // At least one tick has to remain, and the upper limit shows that a step of zero or NaN
        // was replaced by one of sensible size.
        QVERIFY(!ticks.isEmpty() && ticks.size() <= 11);
        const Plot plot = Run(Series(3, 4.5), axis);
        // The axis starts at 4 and the values are 4.5, so all three are drawn only if the range
        // put in place of a bad one reaches at least half a degree up.
        QCOMPARE(plot.points.size(), 3);
        for (const QPointF &p : plot.points)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    // x stands for the logger's time on one scale across the whole chart,
    // whatever the sessions' periods, gaps and overlaps.
    void xIsProportionalToTime_data()
    {
        QTest::addColumn<QVector<ChartPoint>>("points");
        QTest::addColumn<int>("lines");

        // The first session ends at minute 990 and the second runs from 1000 to 1295. Even its 5
        // minute period is 820 * 5 / 1295, about 3.2 points, so no two values share a column.
        QTest::newRow("periods of 10 and 5 minutes")
            << (Series(100, 5, 1, 10) + Series(60, 6, 2, 5, Start + 1000 * 60)) << 2;
        QTest::newRow("a day's gap between sessions")
            << (Series(50, 5, 1, 10) + Series(50, 6, 2, 10, Start + 2 * 86400)) << 2;
        // The clock was set back: the second session overlaps the first in time.
        QTest::newRow("overlapping sessions")
            << (Series(100, 5, 1, 10) + Series(100, 7, 2, 10, Start + 300 * 60)) << 2;
        // 200 values are always 820 / 199, about 4.1 points apart, whatever the period. The
        // expected x positions are therefore the same for all of these rows.
        for (int minutes = 1; minutes <= 255; ++minutes)
            QTest::addRow("period of %d minutes", minutes) << Series(200, 5, 1, minutes) << 1;
    }

    void xIsProportionalToTime()
    {
        QFETCH(QVector<ChartPoint>, points);
        QFETCH(int, lines);
        const Plot plot = Run(points);
        // Each session is a line of its own, even where its times overlap those of another.
        QCOMPARE(plot.curve.lines.size(), lines);
        // Every value of these is a point of its own: more than a point apart.
        QCOMPARE(plot.points.size(), points.size());
        // The ends of the scale are searched for over all values, because overlapping sessions
        // don't have to list their times in order.
        double from = points.first().time, to = from;
        for (const ChartPoint &point : points) {
            from = std::min(from, point.time);
            to = std::max(to, point.time);
        }
        // The flattened points keep the order of the input, since the sessions are listed one
        // after the other and none of the values is dropped.
        for (int i = 0; i < points.size(); ++i)
            QVERIFY(
                qFuzzyCompare(plot.points[i].x(), PlotLeft + (points[i].time - from) / (to - from) * 820));
        // Time labels on the same scale, at round minutes, a label's width apart.
        const QVector<TTimeLabel> labels = TimeLabels(plot.scale);
        // With fewer than two labels the check of their distance in the loop would never run.
        QVERIFY(labels.size() >= 2);
        for (int i = 0; i < labels.size(); ++i) {
            // This turns the label's x back into seconds. The result may miss the full minute by
            // rounding only, hence the tolerance of a thousandth of a second.
            const double time = from + (labels[i].x - PlotLeft) / 820 * (to - from);
            QVERIFY2(std::abs(time - std::round(time / 60) * 60) < 1e-3, qPrintable(labels[i].text));
            // A label begins with the time and may carry the date on a second line, so only its
            // start is compared. Labels in steps of days show the date alone.
            QVERIFY(labels[i].text.startsWith(
                        DeviceTimeToDateTime(DeviceTime(std::lround(time))).toString("hh:mm")) ||
                    labels[i].text ==
                        DeviceTimeToDateTime(DeviceTime(std::lround(time))).toString("dd.MM.yy"));
            // Both ends of the plot are allowed, because a round time can fall exactly on the
            // first or last value.
            QVERIFY(labels[i].x >= PlotLeft && labels[i].x <= PlotRight);
            if (i > 0)
                QVERIFY(labels[i].x - labels[i - 1].x >= 80 - 1e-9);
        }
    }

    // A label at each round time; the date under the first label of a day,
    // and only the date for steps of days.
    void timeLabels_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<QStringList>("texts");
        // The chart runs from 08:00 to 20:00 of the next day. Three hours would be 820 / 12, about
        // 68 points, less than the 80 a label needs, while six hours give about 137.
        QTest::newRow("a day and a half: every six hours")
            << 36 << QStringList{"12:00\n01.03.24", "18:00", "00:00\n02.03.24", "06:00", "12:00", "18:00"};
        // Fifteen minutes are 820 / 8 = 102.5 points. Both ends of this chart are round times, so
        // it has a label at 08:00 and another at 10:00.
        QTest::newRow("two hours: every quarter of an hour")
            << 2 << QStringList{"08:00\n01.03.24", "08:15", "08:30", "08:45", "09:00",
                                "09:15",           "09:30", "09:45", "10:00"};
        // One day would be about 68 points, too close for labels, so the step is two days. The
        // chart starts at 08:00, which makes the midnight of 2 March the first one on it.
        QTest::newRow("twelve days: every two days")
            << 288 << QStringList{"02.03.24", "04.03.24", "06.03.24", "08.03.24", "10.03.24", "12.03.24"};
    }

    void timeLabels()
    {
        QFETCH(int, hours);
        QFETCH(QStringList, texts);
        // One value an hour, and one more than the hours, so that the chart spans exactly `hours`.
        const QVector<TTimeLabel> labels = TimeLabels(TimeScaleFor(Series(hours + 1, 5, 1, 60), Frame));
        QStringList shown;
        for (const TTimeLabel &label : labels)
            shown << label.text;
        QCOMPARE(shown, texts);
        // A label at the left edge of the plot needs no grid line, as the axis is already there.
        // That is the case in the row of two hours, which starts at 08:00 sharp.
        QCOMPARE(labels.first().gridLine, labels.first().x > PlotLeft);
        // The box stays in the frame at the right end.
        QVERIFY(labels.last().boxLeft + PdfChart::TimeLabelWidth <= 950);
    }

    void manyValuesGiveAPointAColumn()
    {
        // 61991 minutes on 820 points put about 75 or 76 values in each column, so the curve has
        // to be reduced to one averaged point for each.
        QVector<ChartPoint> points = Series(61992, 0, 1, 1);
        for (int i = 0; i < points.size(); ++i)
            points[i].celsius = i % 2 ? 4 : 6; // every column averages 5
        const Plot plot = Run(points);
        QCOMPARE(plot.curve.lines.size(), 1);
        // There are 820 columns across the plot, and the value exactly on the right edge may add
        // one more.
        QVERIFY(plot.points.size() >= 820 && plot.points.size() <= 821);
        // The last value stands alone in its column: it is drawn.
        QVERIFY(plot.points.last().x() > PlotRight - 1);
        // The loop leaves out the last point: its column holds a single value of 4, not a mean of
        // 5. In the other columns an odd number of values shifts the mean by about 1/75 = 0.013
        // degrees, which stays within the 0.02 allowed.
        for (int i = 0; i + 1 < plot.points.size(); ++i)
            QVERIFY(std::abs(plot.points[i].y() - YOf(5)) < 63.9 * 0.02);
    }

    // Axis 0..10: a value beyond it breaks the curve on both sides; a value
    // on an end of the axis is on the plot.
    void curveAtTheAxisEnds_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("lines");
        QTest::newRow("above the axis") << 100.0 << 2;
        QTest::newRow("just above the axis") << 10.1 << 2;
        QTest::newRow("on the axis top") << 10.0 << 1;
        QTest::newRow("on the axis bottom") << 0.0 << 1;
        QTest::newRow("below the axis") << -0.1 << 2;
    }

    void curveAtTheAxisEnds()
    {
        QFETCH(double, value);
        QFETCH(int, lines);
        // Five values at 5 degrees, the middle one replaced. If it is off the axis, two values
        // remain on either side, just enough for two lines with four points in all.
        QVector<ChartPoint> points = Series(5, 5);
        points[2].celsius = value;
        const Plot plot = Run(points);
        QCOMPARE(plot.curve.lines.size(), lines);
        QCOMPARE(plot.points.size(), lines == 1 ? 5 : 4);
    }

    // Axis 0..10 over 20 minutes: values of the same minute share a column.
    void flaggedValues_data()
    {
        // Twenty minutes on 820 points are 41 points a minute, so values share a column only if
        // the pattern gives them the same minute.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVector<double>>("points"); // the values of the lines' points
        QTest::addColumn<int>("lines");
        QTest::addColumn<QVector<int>>("errorMarks"); // minutes
        QTest::addColumn<QVector<int>>("lowBatteryMarks");

        QTest::newRow("sensor error breaks the curve")
            << "0:5 5:6 10:154.7e 15:7 20:8" << QVector<double>{5, 6, 7, 8} << 2 << QVector<int>{10}
            << QVector<int>();
        // The mean is (7 + 6) / 2 = 6.5 without the 154.7. Since the column still has a measured
        // value the line goes on, and the error is marked all the same.
        QTest::newRow("error left out of a column's mean")
            << "0:5 10:154.7e 10:7 10:6 20:6" << QVector<double>{5, 6.5, 6} << 1 << QVector<int>{10}
            << QVector<int>();
        // The gap leaves a single value on each side. One point makes no line, so nothing of the
        // curve is drawn.
        QTest::newRow("column of errors only is a gap")
            << "0:5 10:154.7e 10:-50e 20:7" << QVector<double>() << 0 << QVector<int>{10} << QVector<int>();
        QTest::newRow("low battery stays on the line")
            << "0:5 10:6b 20:7" << QVector<double>{5, 6, 7} << 1 << QVector<int>() << QVector<int>{10};
        // Unlike an error, a value with low battery counts in the mean: (6 + 7) / 2 = 6.5.
        QTest::newRow("low battery within a column")
            << "0:5 10:6b 10:7 20:8" << QVector<double>{5, 6.5, 8} << 1 << QVector<int>() << QVector<int>{10};
        QTest::newRow("error on a low battery")
            << "0:5 10:-50eb 20:5" << QVector<double>() << 0 << QVector<int>{10} << QVector<int>{10};
        // The errors are not drawn, yet they count for the time scale: minute 0 remains the left
        // edge of the plot, so the curve starts at its middle.
        QTest::newRow("chart starting with errors") << "0:154.7e 5:154.7e 10:5 20:5" << QVector<double>{5, 5}
                                                    << 1 << QVector<int>{0, 5} << QVector<int>();
    }

    void flaggedValues()
    {
        QFETCH(QString, pattern);
        QFETCH(QVector<double>, points);
        QFETCH(int, lines);
        QFETCH(QVector<int>, errorMarks);
        QFETCH(QVector<int>, lowBatteryMarks);
        const Plot plot = Run(Flagged(pattern));

        QCOMPARE(plot.curve.lines.size(), lines);
        QVector<double> drawn;
        // The inverse of YOf, turning the height on the plot back into degrees.
        for (const QPointF &p : plot.points)
            drawn << (p.y() - PlotBottom) / 63.9;
        QCOMPARE(drawn.size(), points.size());
        for (int i = 0; i < drawn.size(); ++i)
            QVERIFY(qFuzzyCompare(drawn[i], points[i]));

        QVector<int> errors, lowBattery;
        for (const TFlagMarks &marks : plot.curve.flags) {
            // This holds only because every pattern runs from minute 0 to minute 20. A mark at x =
            // 520 gives (520 - 110) / 820 * 20 = 10.
            const int minute = int(std::lround((marks.x - PlotLeft) / 820 * 20));
            if (marks.sensorError)
                errors << minute;
            if (marks.lowBattery)
                lowBattery << minute;
            const TBox box = FlagMarksBox(marks, Frame);
            QVERIFY(box.right - box.left >= 4); // seen on paper
        }
        QCOMPARE(errors, errorMarks);
        QCOMPARE(lowBattery, lowBatteryMarks);
    }

    // 300 values ten minutes apart: 820 / 299 points apart. Every label line
    // is 100 points wide.
    void sessionMarkers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("starts"); // first value of sessions 1, 2, ...
        QTest::addColumn<QVector<int>>("rows");   // of the markers drawn
        QTest::addColumn<QVector<double>>("lefts");
        QTest::addColumn<QVector<bool>>("rightAligned");

        // The x of a value among 300. For example x(100) is about 384, so a label ending at its
        // line covers 284 to 384 and clears the first label, which covers 110 to 210.
        const auto x = [](int index) { return PlotLeft + index * (820.0 / 299); };
        // Its label would stick out left of the plot: it starts at the line.
        QTest::newRow("first session at the left edge")
            << 300 << QVector<int>{0} << QVector<int>{1} << QVector<double>{PlotLeft} << QVector<bool>{false};
        QTest::newRow("far apart") << 300 << QVector<int>{0, 100} << QVector<int>{1, 1}
                                   << QVector<double>{PlotLeft, x(100) - LabelWidth}
                                   << QVector<bool>{false, true};
        // x(102) is only about 5 points right of x(100). The two labels would overlap, so the
        // later one moves to the second row.
        QTest::newRow("two sessions starting together")
            << 300 << QVector<int>{0, 100, 102} << QVector<int>{1, 1, 2}
            << QVector<double>{PlotLeft, x(100) - LabelWidth, x(102) - LabelWidth}
            << QVector<bool>{false, true, true};
        // Starting at its line it would still cover the first label.
        QTest::newRow("second session near the left edge")
            << 300 << QVector<int>{0, 10} << QVector<int>{1, 2} << QVector<double>{PlotLeft, x(10)}
            << QVector<bool>{false, false};
        // A session of one value still gets its marker, here at the right edge of the plot with
        // the label from 830 to 930.
        QTest::newRow("last value a session of its own")
            << 300 << QVector<int>{0, 299} << QVector<int>{1, 1}
            << QVector<double>{PlotLeft, x(299) - LabelWidth} << QVector<bool>{false, true};
        // Rows of 48 points from 1317 down to the flag marks at 682 + 16:
        // the thirteenth row would end below them.
        QVector<int> starts, rows;
        for (int i = 0; i < 20; ++i)
            starts << i;
        // Row 12 ends at 1317 - 12 * 48 = 741, above the limit of 698, while row 13 would end at
        // 693. The remaining eight sessions get no marker.
        for (int row = 1; row <= 12; ++row)
            rows << row;
        // The empty vectors mean that label positions are not compared for this row.
        QTest::newRow("twenty sessions of one value")
            << 20 << starts << rows << QVector<double>() << QVector<bool>();
    }

    void sessionMarkers()
    {
        QFETCH(int, count);
        QFETCH(QVector<int>, starts);
        QFETCH(QVector<int>, rows);
        QFETCH(QVector<double>, lefts);
        QFETCH(QVector<bool>, rightAligned);
        QVector<ChartPoint> points = Series(count, 5);
        // The session number goes up at each index listed in `starts`. The size is tested first,
        // as the index moves past the end once the last session has begun. Every list starts with
        // 0, so no value is left with session 0.
        for (int i = 0, session = 0; i < points.size(); ++i) {
            if (session < starts.size() && starts[session] == i)
                ++session;
            points[i].session = quint32(session);
        }
        const QVector<TSessionMarker> markers = Markers(points);

        // The sizes have to agree before the loop, which uses the marker's index for `rows`,
        // `starts` and `lefts`.
        QCOMPARE(markers.size(), rows.size());
        for (int i = 0; i < markers.size(); ++i) {
            const TSessionMarker &marker = markers[i];
            QCOMPARE(marker.row, rows[i]);
            QCOMPARE(marker.x, PlotLeft + starts[i] * (820.0 / (count - 1)));
            // The first session begins at the edge of the plot and needs no line of its own. A
            // connector appears only for labels below the first row.
            QCOMPARE(marker.dashedLine, i > 0);
            QCOMPARE(marker.connector, marker.row > 1);
            // Named by the session's first value.
            const QString first =
                DeviceTimeToDateTime(DeviceTime(points[starts[i]].time)).toString("dd.MM.yy hh:mm");
            QCOMPARE(marker.text, QString("Сессия №%1\n%2").arg(i + 1).arg(first));
            QCOMPARE(marker.labelWidth, LabelWidth);
            if (!lefts.isEmpty()) {
                QCOMPARE(marker.labelLeft, lefts[i]);
                QCOMPARE(marker.rightAligned, rightAligned[i]);
            }
            // Inside the plot, above the flag marks on the time axis.
            QVERIFY(marker.labelLeft >= PlotLeft && marker.labelLeft + marker.labelWidth <= PlotRight);
            QVERIFY(MarkerTop - 48 * (marker.row - 1) <= PlotTop);
            // The 16 points above the plot bottom are kept free for the flag marks.
            QVERIFY(MarkerTop - 48 * marker.row >= PlotBottom + 16);
        }
    }

    // A session recorded after the clock was set back overlaps the one
    // before it in time: each is a line of its own, marked at its own start.
    void overlappingSessions()
    {
        // Session 2 is listed first here although session 1 starts earlier. The results are
        // expected in session order, so the test also covers the sorting by ChartPoints.
        QVector<ArchiveValue> values{
            Archived(0, DeviceTime(Start + 6000), 7), Archived(0, DeviceTime(Start + 12000), 7),
            Archived(1, DeviceTime(Start), 5), Archived(1, DeviceTime(Start + 9000), 5)};
        values[0].session = values[1].session = 2;
        const QVector<ChartPoint> points = ChartPoints(values, {});
        const QVector<TSessionMarker> markers = Markers(points);
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0].x, PlotLeft);
        QCOMPARE(markers[1].x, PlotLeft + 820 * 0.5);
        QVERIFY(markers[1].text.startsWith("Сессия №2"));
        const Plot plot = Run(points);
        QCOMPARE(plot.curve.lines.size(), 2);
        // The chart spans 12000 seconds. Session 1 ends at 9000, which is 0.75 of the width, and
        // session 2 starts at 6000, which is 0.5, so the lines overlap in x without being joined.
        QCOMPARE(plot.curve.lines[0].last().x(), PlotLeft + 820 * 0.75);
        QCOMPARE(plot.curve.lines[1].first().x(), PlotLeft + 820 * 0.5);
    }

    void flatTemperature()
    {
        QVector<ArchiveValue> values;
        // The values rise from 4.1 to 4.9, a spread of only 0.8 degrees. The axis must not shrink
        // to that, or tiny changes would fill the whole plot.
        for (int i = 0; i < 9; ++i)
            values << Archived(0, DeviceTime(Start + i * 600), 4.1 + i * 0.1);
        const TPdfAxis axis = TemperatureAxis(values, "T");
        QVERIFY(axis.range >= 2);
        QVERIFY(axis.step > 0);
        QVERIFY(axis.minimum < 4.1f && axis.minimum + axis.range > 4.9f);
        const Plot plot = Run(ChartPoints(values, {}), ScaledAxis(axis));
        QCOMPARE(plot.curve.lines.size(), 1); // every point inside the plot
        QCOMPARE(plot.points.size(), 9);
    }

    // A sensor error's number is a fault code (raw 0 or 2047), not a temperature.
    void axisRangeIgnoresSensorErrors_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<float>("minimum");
        QTest::addColumn<float>("range");

        // Only 20 to 22 count, which gives an axis from 19 to 22. The highest value lies on the
        // axis top, where it is still drawn, as curveAtTheAxisEnds shows.
        QTest::newRow("errors at both ends of the code range")
            << "0:20 1:154.7e 2:21 3:-50e 4:22" << 19.f << 3.f;
        QTest::newRow("low battery is measured") << "0:20 1:21 2:30b" << 18.f << 12.f;
        QTest::newRow("error on a low battery") << "0:20 1:21 2:22 3:154.7eb" << 19.f << 3.f;
        // Without any measured value the axis falls back to -1..1, so it still has a usable range.
        QTest::newRow("only errors") << "0:154.7e 1:154.7e" << -1.f << 2.f;
    }

    void axisRangeIgnoresSensorErrors()
    {
        QFETCH(QString, pattern);
        QFETCH(float, minimum);
        QFETCH(float, range);
        QVector<ArchiveValue> values;
        for (const ChartPoint &point : Flagged(pattern)) {
            // Archived leaves the flags cleared, so they have to be copied over. Without them the
            // fault numbers would count as temperatures.
            ArchiveValue value = Archived(0, DeviceTime(point.time), point.celsius);
            value.sensorError = point.sensorError;
            value.lowBattery = point.lowBattery;
            values << value;
        }
        const TPdfAxis axis = TemperatureAxis(values, "T");
        QCOMPARE(axis.minimum, minimum);
        QCOMPARE(axis.range, range);
    }

    void alarmBand_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<int>("timeUp");
        QTest::addColumn<int>("timeDown");
        QTest::addColumn<float>("high");
        QTest::addColumn<float>("low");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");

        // Axis 0..10 degC: 63.9 points a degree from 682.
        QTest::newRow("both") << quint32(ModelNfcAlarm) << 10 << 10 << 8.f << 2.f << true << 682 + 8 * 63.9
                              << 682 + 2 * 63.9;
        // With a time of 0 the low threshold is off, and the band reaches down to the plot bottom
        // instead.
        QTest::newRow("high only") << quint32(ModelUsbAlarm) << 10 << 0 << 8.f << 2.f << true
                                   << 682 + 8 * 63.9 << 682.0;
        QTest::newRow("low only") << quint32(ModelNfcAlarm) << 0 << 10 << 8.f << 2.f << true << 1321.0
                                  << 682 + 2 * 63.9;
        QTest::newRow("clipped to the plot")
            << quint32(ModelNfcAlarm) << 10 << 10 << 30.f << -20.f << true << 1321.0 << 682.0;
        // The upper edge is not clipped at the bottom: -2 degrees give 682 - 127.8 = 554.2. That
        // is below the lower edge at 682, so there is no band to show.
        QTest::newRow("both below the plot")
            << quint32(ModelNfcAlarm) << 10 << 10 << -2.f << -5.f << false << 682 - 2 * 63.9 << 682.0;
        QTest::newRow("none set") << quint32(ModelNfcAlarm) << 0 << 0 << 8.f << 2.f << false << 1321.0
                                  << 682.0;
        // The same settings as in the first row, but the model has no alarm, so the thresholds are
        // ignored and the edges stay at those of the plot.
        QTest::newRow("not an alarm model")
            << quint32(ModelNfc) << 10 << 10 << 8.f << 2.f << false << 1321.0 << 682.0;
    }

    void alarmBand()
    {
        QFETCH(quint32, model);
        QFETCH(int, timeUp);
        QFETCH(int, timeDown);
        QFETCH(float, high);
        QFETCH(float, low);
        QFETCH(bool, visible);
        QFETCH(double, upper);
        QFETCH(double, lower);

        // The model and settings first become a list of thresholds, then a band in degrees, and
        // only then a band in points on the axis.
        const TAlarmBand band =
            AlarmBand(ThresholdBand(Thresholds(model, timeUp, timeDown, high, low)), Axis(0, 10, 1), Frame);
        QCOMPARE(band.visible, visible);
        QVERIFY(qFuzzyCompare(band.upper, upper));
        QVERIFY(qFuzzyCompare(band.lower, lower));
    }

    // Axis 0..10 degC, font 16. A threshold beyond the axis is written at the
    // edge it lies beyond; session markers start below those at the top.
    void alarmLabels_data()
    {
        using Place = TAlarmLabel::Place;
        QTest::addColumn<int>("timeUp");
        QTest::addColumn<int>("timeDown");
        QTest::addColumn<float>("high");
        QTest::addColumn<float>("low");
        QTest::addColumn<QVector<bool>>("highs");
        QTest::addColumn<QVector<int>>("places");
        QTest::addColumn<QVector<double>>("tops");
        QTest::addColumn<double>("markerTop");

        // The places are kept as int so that they fit a QVector<int> column, which needs no
        // further type declaration.
        const int atLine = int(Place::AtLine), topEdge = int(Place::TopEdge),
                  bottomEdge = int(Place::BottomEdge);
        const double bottomEdgeTop = PlotBottom + 16 + 24; // above the flag marks
        // The high label hangs from its line with its top at 1193.2. The top of the low one is 24
        // points above its line, at 809.8 + 24 = 833.8.
        QTest::newRow("both on the axis")
            << 10 << 10 << 8.f << 2.f << QVector<bool>{true, false} << QVector<int>{atLine, atLine}
            << QVector<double>{YOf(8), YOf(2) + 24} << MarkerTop;
        QTest::newRow("high above the axis")
            << 10 << 10 << 30.f << 2.f << QVector<bool>{true, false} << QVector<int>{topEdge, atLine}
            << QVector<double>{PlotTop, YOf(2) + 24} << PlotTop - 16 - 4;
        QTest::newRow("low below the axis")
            << 10 << 10 << 8.f << -20.f << QVector<bool>{true, false} << QVector<int>{atLine, bottomEdge}
            << QVector<double>{YOf(8), bottomEdgeTop} << MarkerTop;
        // Two labels stacked at the top edge take 16 points each, so the session markers begin at
        // 1321 - 32 - 4 = 1285.
        QTest::newRow("both above the axis")
            << 10 << 10 << 30.f << 20.f << QVector<bool>{true, false} << QVector<int>{topEdge, topEdge}
            << QVector<double>{PlotTop, PlotTop - 16} << PlotTop - 32 - 4;
        // At the bottom edge the stack grows upwards with the low label at 722 and the high one at
        // 738, so the higher threshold is on top here too.
        QTest::newRow("both below the axis")
            << 10 << 10 << -2.f << -5.f << QVector<bool>{true, false} << QVector<int>{bottomEdge, bottomEdge}
            << QVector<double>{bottomEdgeTop + 16, bottomEdgeTop} << MarkerTop;
        // A threshold exactly on the axis end counts as on the axis. Its label is placed at its
        // line and doesn't push the session markers down.
        QTest::newRow("high on the axis top")
            << 10 << 10 << 10.f << 2.f << QVector<bool>{true, false} << QVector<int>{atLine, atLine}
            << QVector<double>{PlotTop, YOf(2) + 24} << MarkerTop;
        QTest::newRow("only the high one, above the axis")
            << 10 << 0 << 30.f << 2.f << QVector<bool>{true} << QVector<int>{topEdge}
            << QVector<double>{PlotTop} << PlotTop - 16 - 4;
        QTest::newRow("only the low one, below the axis")
            << 0 << 10 << 30.f << -2.f << QVector<bool>{false} << QVector<int>{bottomEdge}
            << QVector<double>{bottomEdgeTop} << MarkerTop;
        QTest::newRow("none set") << 0 << 0 << 30.f << -2.f << QVector<bool>() << QVector<int>()
                                  << QVector<double>() << MarkerTop;
    }

    void alarmLabels()
    {
        QFETCH(int, timeUp);
        QFETCH(int, timeDown);
        QFETCH(float, high);
        QFETCH(float, low);
        QFETCH(QVector<bool>, highs);
        QFETCH(QVector<int>, places);
        QFETCH(QVector<double>, tops);
        QFETCH(double, markerTop);

        const TChartFrame frame = ChartFrame(TitleBottom, 1);
        const QVector<TAlarmLabel> labels =
            AlarmLabels(ChartAlarmOf(Thresholds(ModelUsbAlarm, timeUp, timeDown, high, low)), Axis(0, 10, 1),
                        frame, FontSize);
        QCOMPARE(labels.size(), highs.size());
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i].high, highs[i]);
            QCOMPARE(int(labels[i].place), places[i]);
            QCOMPARE(labels[i].OffScale(), places[i] != int(TAlarmLabel::Place::AtLine));
            QCOMPARE(labels[i].top, tops[i]);
        }
        // The marker top follows from the labels just computed, so the labels have to be placed
        // before the session markers.
        QCOMPARE(SessionMarkerTop(frame, labels, FontSize), markerTop);
    }

    // Axis 0..10 degC. Each label meets no other label nor a taken place
    // (a session label), stays in the plot, and avoids the curve where it can.
    void thresholdLabels_data()
    {
        QTest::addColumn<QVector<ChartThreshold>>("thresholds");
        QTest::addColumn<QVector<ChartPoint>>("points");
        QTest::addColumn<QVector<TBox>>("taken");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("clearOfTheCurve");

        // A threshold is given by its degrees, a range number and whether it is the upper one.
        // Number 0 stands for an alarm threshold, and the numbers from 1 select the wording for a
        // range.
        const QVector<ChartThreshold> alarm{{8, 0, true}, {2, 0, false}};
        const QStringList alarmTexts{"Верхний порог сигнализации: 8.0°C", "Нижний порог сигнализации: 2.0°C"};
        QTest::newRow("alarm thresholds over a flat curve")
            << alarm << Series(100, 5) << QVector<TBox>() << alarmTexts << true;
        // The curve rises through the high threshold in the middle of the plot.
        QVector<ChartPoint> peak = Series(101, 5);
        // The raised part covers x from 438 to 602. The label, 33 characters or 264 points wide,
        // would stand centred from 388 to 652, where the curve crosses it, so it has to move
        // aside.
        for (int i = 40; i <= 60; ++i)
            peak[i].celsius = 8.5;
        QTest::newRow("a peak through the high threshold's label")
            << alarm << peak << QVector<TBox>() << alarmTexts << true;
        QVector<ChartPoint> zigzag = Series(400, 0);
        // Neighbouring values are about 2 points apart and swing over almost the whole axis. No
        // place is free of the curve, so only the other conditions are checked for this row.
        for (int i = 0; i < zigzag.size(); ++i)
            zigzag[i].celsius = i % 2 ? 9.5 : 0.5;
        QTest::newRow("a curve everywhere") << alarm << zigzag << QVector<TBox>() << alarmTexts << false;

        QVector<ChartThreshold> ranges;
        QStringList rangeTexts;
        // The limits 4 and 4.1 are 6.4 points apart, less than the 16 points of a label's height,
        // so the two labels can't both stand in the same place at their lines.
        const double limits[] = {1, 2, 3, 4, 4.1, 6, 7, 9};
        for (int range = 1; range <= 8; ++range) {
            ranges.append({limits[range - 1], range, range % 2 == 0});
            rangeTexts << QString("Диапазон %1: %2 °C").arg(range).arg(limits[range - 1], 0, 'f', 1);
        }
        QTest::newRow("eight ranges, two 0.1 degrees apart")
            << ranges << Series(100, 5.5) << QVector<TBox>() << rangeTexts << true;
        // A session label hangs where the range's label would go first.
        const double top = MarkerTop;
        // The taken boxes cover 110 to 310 and 410 to 630. The gap of 100 points between them is
        // too narrow for the label of 144 points.
        QTest::newRow("a range at the top under session labels")
            << QVector<ChartThreshold>{{9.6, 1, true}} << Series(100, 5)
            << QVector<TBox>{{PlotLeft, top - 40, PlotLeft + 200, top},
                             {PlotLeft + 300, top - 40, PlotLeft + 520, top}}
            << QStringList{"Диапазон 1: 9.6 °C"} << true;
    }

    void thresholdLabels()
    {
        QFETCH(QVector<ChartThreshold>, thresholds);
        QFETCH(QVector<ChartPoint>, points);
        QFETCH(QVector<TBox>, taken);
        QFETCH(QStringList, texts);
        QFETCH(bool, clearOfTheCurve);
        // The curve has to exist before the labels are placed, since they are moved to avoid it.
        const Plot plot = Run(points);
        const QVector<TThresholdLabel> labels =
            ThresholdLabels(thresholds, Axis(0, 10, 1), Frame, FontSize, plot.curve, taken, RoughWidth);

        QStringList shown;
        for (const TThresholdLabel &label : labels)
            shown << label.text;
        QCOMPARE(shown, texts);
        for (int i = 0; i < labels.size(); ++i) {
            const TBox &box = labels[i].box;
            QVERIFY2(InsidePlot(box), qPrintable(labels[i].text));
            QCOMPARE(box.right - box.left, RoughWidth(labels[i].text));
            QCOMPARE(box.top - box.bottom, LabelLineHeight(FontSize));
            // Comparing with the earlier labels only covers each pair once and keeps a box from
            // being compared with itself.
            for (int j = 0; j < i; ++j)
                QVERIFY2(!box.Meets(labels[j].box), qPrintable(labels[i].text + " on " + labels[j].text));
            for (const TBox &other : taken)
                QVERIFY2(!box.Meets(other), qPrintable(labels[i].text));
            // This comes after the other checks, so a label that can't avoid the curve must still
            // stay in the plot and keep clear of other labels and taken places.
            if (!clearOfTheCurve)
                continue;
            // The segments between the points are tested, as a steep one can cut through a box
            // although both its ends lie outside.
            for (const QPolygonF &line : plot.curve.lines)
                for (int k = 1; k < line.size(); ++k)
                    QVERIFY2(!box.Meets(QLineF(line[k - 1], line[k])), qPrintable(labels[i].text));
        }
    }

    // Nothing in the way: the alarm labels stand centred at their lines, the
    // high one below its line and the low one above its line.
    void alarmLabelsAtTheirLines()
    {
        // The flat curve at 5 degrees lies at 1001.5, far from both lines, so each label can keep
        // its preferred place centred at x = 520.
        const QVector<TThresholdLabel> labels =
            ThresholdLabels({{8, 0, true}, {2, 0, false}}, Axis(0, 10, 1), Frame, FontSize,
                            Run(Series(100, 5)).curve, {}, RoughWidth);
        QCOMPARE(labels.size(), 2);
        QCOMPARE((labels[0].box.left + labels[0].box.right) / 2, (PlotLeft + PlotRight) / 2);
        QCOMPARE(labels[0].box.top, YOf(8));
        QCOMPARE(labels[1].box.top, YOf(2) + 24);
    }

    // A range beyond the values widens the axis so that its line is drawn.
    void axisHoldsEveryRange()
    {
        const TPdfAxis axis = Axis(0, 10, 1);
        // The 30 with number 0 is an alarm threshold and does not widen the axis. Only the range
        // at -18.5 lies outside, so the minimum drops to -20 while the top stays at 10.
        const TPdfAxis widened = AxisHoldingRanges(axis, {{-18.5, 1, false}, {4, 2, true}, {30, 0, true}});
        QCOMPARE(widened.minimum, -20.f);
        QCOMPARE(widened.range, 30.f);
        // The step grows with the range, from 1 to 3, so the axis still has ten steps.
        QCOMPARE(widened.step, 3.f);
        const TPdfAxis same = AxisHoldingRanges(axis, {{4, 2, true}, {30, 0, true}});
        QCOMPARE(same.minimum, axis.minimum);
        QCOMPARE(same.range, axis.range);
    }
};

// Runs the tests with a QCoreApplication, without a window system. Nothing here may therefore need
// real fonts, which is why text widths come from the functions passed in. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPdfChart)
#include "tst_pdfchart.moc"
