#include "model/ModelCodes.h"
#include "reports/PdfChart.h"
#include "reports/PdfChartData.h"

#include <QTest>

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

TPdfAxis Axis(float minimum, float range, float step)
{
    TPdfAxis axis;
    axis.name = "T";
    axis.minimum = minimum;
    axis.range = range;
    axis.step = step;
    return ScaledAxis(axis);
}

struct Plot
{
    QVector<TChartStep> steps;
    QVector<QPointF> points;
    QVector<QLineF> segments;
    QVector<TTimeLabel> labels;
    QVector<TSessionMarker> markers;
    QVector<TFlagMarks> flags;
};

struct Value
{
    double value;
    int session;
    QDateTime time;
    TChartValueFlags flags = {};
};

// groupSize 0: as the scale gives it for the plot width.
Plot Run(const QVector<Value> &values, const TPdfAxis &axis, quint32 interval, int labelStep,
         int groupSize = 0)
{
    const TChartFrame frame = ChartFrame(TitleBottom, 1);
    TChartScale scale = ChartScaleFor(values.size(), frame.plotWidth, interval, labelStep);
    if (groupSize > 0)
        scale.groupSize = groupSize;
    TChartPlotter plotter(frame, {axis}, scale, values.size(), FontSize,
                          SessionMarkerTop(frame, {}, FontSize), [](const QString &) { return LabelWidth; });
    Plot plot;
    for (const Value &v : values) {
        const TChartStep step = plotter.Add(0, v.value, v.flags, v.session, v.time);
        plot.steps << step;
        if (step.point)
            plot.points << *step.point;
        if (step.segment)
            plot.segments << *step.segment;
        if (step.label)
            plot.labels << *step.label;
        if (step.marker)
            plot.markers << *step.marker;
        if (step.flags)
            plot.flags << *step.flags;
    }
    return plot;
}

// Logger times arrive as calendar fields in a UTC date-time.
QDateTime LoggerTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QVector<Value> Series(int count, double value, int session = 1, int minutes = 10)
{
    const QDateTime start = LoggerTime(QDate(2024, 3, 1), QTime(8, 0));
    QVector<Value> values;
    for (int i = 0; i < count; ++i)
        values << Value{value, session, start.addSecs(qint64(i) * minutes * 60)};
    return values;
}

// "5 154.7e 6b -50eb": values of session 1, ten minutes apart; e marks a
// sensor error, b a low battery.
QVector<Value> Flagged(const QString &pattern)
{
    QVector<Value> values = Series(pattern.split(' ').size(), 0);
    const QStringList tokens = pattern.split(' ');
    for (int i = 0; i < tokens.size(); ++i) {
        QString number = tokens[i];
        number.remove('e').remove('b');
        values[i].value = number.toDouble();
        values[i].flags = {tokens[i].contains('e'), tokens[i].contains('b')};
    }
    return values;
}

double YOf(double celsius) // on the axis 0..10
{
    return PlotBottom + celsius * 63.9;
}

// The thresholds as the chart takes them from a settings image.
TChartAlarm Alarm(quint32 model, int timeUp, int timeDown, float high, float low)
{
    VialtoDataStruct::SettingsStruct::TSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.alarm.alarmHigh = high;
    settings.alarm.alarmLow = low;
    settings.alarm.timeUp = timeUp;
    settings.alarm.timeDown = timeDown;
    return ChartAlarmFor(settings, model);
}

ArchiveValue Archived(int slot, DeviceTime time, double celsius)
{
    ArchiveValue value{};
    value.slot = slot;
    value.session = 1;
    value.time = time;
    value.celsius = celsius;
    return value;
}
} // namespace

class TestPdfChart : public QObject
{
    Q_OBJECT
private slots:
    void frame_data()
    {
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
        QCOMPARE(axis.scale, 639.0 / 30);
        const QVector<TAxisTick> ticks = AxisTicks(axis, ChartFrame(TitleBottom, 1));
        QCOMPARE(ticks.size(), 6); // -10 .. 15; 20 would sit on the plot top
        QCOMPARE(ticks.first().y, 682.0);
        QCOMPARE(ticks.last().value, 15.0);
    }

    void degenerateAxisStaysFinite_data()
    {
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
        const QVector<TAxisTick> ticks = AxisTicks(axis, ChartFrame(TitleBottom, 1));
        QVERIFY(!ticks.isEmpty() && ticks.size() <= 11);
        const Plot plot = Run(Series(3, 4.5), axis, 600, 600);
        QCOMPARE(plot.points.size(), 3);
        for (const QPointF &p : plot.points)
            QVERIFY(std::isfinite(p.x()) && std::isfinite(p.y()));
    }

    void scale_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("interval");
        QTest::addColumn<int>("labelStep");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<int>("labelEvery");
        QTest::newRow("300 values") << 300u << 600u << 18000 << 1 << 30;
        QTest::newRow("5000 values") << 5000u << 600u << 300000 << 6 << 500;
        QTest::newRow("no values") << 0u << 600u << 600 << 1 << 1;
        QTest::newRow("interval 0") << 10u << 0u << 60 << 1 << 60;
        QTest::newRow("label step below interval") << 10u << 600u << 300 << 1 << 1;
        QTest::newRow("negative label step") << 10u << 600u << -5 << 1 << 1;
    }

    void scale()
    {
        QFETCH(quint32, count);
        QFETCH(quint32, interval);
        QFETCH(int, labelStep);
        QFETCH(int, groupSize);
        QFETCH(int, labelEvery);
        const TChartScale scale = ChartScaleFor(count, 820, interval, labelStep);
        QCOMPARE(scale.groupSize, groupSize);
        QCOMPARE(scale.labelEvery, labelEvery);
        QVERIFY(std::isfinite(scale.xStep) && scale.xStep > 0);
        QVERIFY(scale.labelSpacing > 0);
        QCOMPARE(scale.labelSpacing, labelEvery * scale.xStep);
    }

    void scaleWithoutAFrame()
    {
        const TChartScale scale = ChartScaleFor(5000, 0, 600, 6000);
        QCOMPARE(scale.groupSize, 5000);
        QVERIFY(std::isfinite(scale.xStep));
    }

    void everyValueIsAPointUpTo820()
    {
        const Plot plot = Run(Series(300, 5), Axis(0, 10, 1), 600, 18000);
        QCOMPARE(plot.points.size(), 300);
        QCOMPARE(plot.segments.size(), 299);
        QCOMPARE(plot.points.last().x(), 110 + 299 * (820.0 / 300));
        QCOMPARE(plot.points.last().y(), 682 + 5 * 63.9);
    }

    void groupsAreAveraged()
    {
        QVector<Value> values = Series(5000, 0);
        for (int i = 0; i < values.size(); ++i)
            values[i].value = i % 6; // every group of 6 averages 2.5
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 300000);
        QCOMPARE(plot.points.size(), 833);
        for (const QPointF &p : plot.points)
            QCOMPARE(p.y(), 682 + 2.5 * 63.9);
        QCOMPARE(plot.points.last().x(), 110 + 832 * 6 * (820.0 / 5000));
        // The two values after the last complete group add nothing.
        QVERIFY(!plot.steps[4998].point && !plot.steps[4999].point && !plot.steps[4998].label);
    }

    // Axis 0..10: a value beyond it breaks the curve on both sides; a value
    // on an end of the axis is on the plot.
    void curveAtTheAxisEnds_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("connected");
        QTest::newRow("above the axis") << 100.0 << false;
        QTest::newRow("just above the axis") << 10.1 << false;
        QTest::newRow("on the axis top") << 10.0 << true;
        QTest::newRow("on the axis bottom") << 0.0 << true;
        QTest::newRow("below the axis") << -0.1 << false;
    }

    void curveAtTheAxisEnds()
    {
        QFETCH(double, value);
        QFETCH(bool, connected);
        QVector<Value> values = Series(5, 5);
        values[2].value = value;
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 6000);
        QCOMPARE(plot.points.size(), 5);
        QVERIFY(plot.steps[1].segment);
        QCOMPARE(bool(plot.steps[2].segment), connected);
        QCOMPARE(bool(plot.steps[3].segment), connected);
        QVERIFY(plot.steps[4].segment);
    }

    void timeLabelsShowTheDateWhenTheDayChanges()
    {
        // A label every 6 values of 4 hours: every day, and twice within one.
        const Plot plot = Run(Series(24, 5, 1, 120), Axis(0, 10, 1), 7200, 43200);
        QCOMPARE(plot.labels.size(), 4);
        QCOMPARE(plot.labels[0].text, QString("08:00\n01.03.24"));
        QVERIFY(!plot.labels[0].gridLine);
        QCOMPARE(plot.labels[1].text, QString("20:00"));
        QVERIFY(plot.labels[1].gridLine);
        QCOMPARE(plot.labels[1].x, 110 + 6 * (820.0 / 24));
        QCOMPARE(plot.labels[2].text, QString("08:00\n02.03.24"));
        QCOMPARE(plot.labels[3].text, QString("20:00"));
    }

    // A label every `every` values; its 80-point box is centred under its grid
    // line unless that would cross the frame's right side at 950.
    void timeLabelBoxes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("every");
        QTest::addColumn<QVector<double>>("boxLefts");
        QTest::newRow("on the axis and inside")
            << 11 << 5 << QVector<double>{70, 110 + 5 * (820.0 / 11) - 40, 110 + 10 * (820.0 / 11) - 40};
        QTest::newRow("near the right end") << 100 << 99 << QVector<double>{70, 870};
    }

    void timeLabelBoxes()
    {
        QFETCH(int, count);
        QFETCH(int, every);
        QFETCH(QVector<double>, boxLefts);
        const Plot plot = Run(Series(count, 5), Axis(0, 10, 1), 600, 600 * every);
        QCOMPARE(plot.labels.size(), boxLefts.size());
        for (int i = 0; i < boxLefts.size(); ++i) {
            QCOMPARE(plot.labels[i].x, PlotLeft + i * every * (820.0 / count));
            QCOMPARE(plot.labels[i].boxLeft, boxLefts[i]);
        }
    }

    // 300 values: 820 / 300 points apart. Every label line is 100 points wide.
    void sessionMarkers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("starts"); // first value of sessions 1, 2, ...
        QTest::addColumn<QVector<int>>("rows");   // of the markers drawn
        QTest::addColumn<QVector<double>>("lefts");
        QTest::addColumn<QVector<bool>>("rightAligned");

        const auto x = [](int index) { return PlotLeft + index * (820.0 / 300); };
        // Its label would stick out left of the plot: it starts at the line.
        QTest::newRow("first session at the left edge")
            << 300 << QVector<int>{0} << QVector<int>{1} << QVector<double>{PlotLeft} << QVector<bool>{false};
        QTest::newRow("far apart") << 300 << QVector<int>{0, 100} << QVector<int>{1, 1}
                                   << QVector<double>{PlotLeft, x(100) - LabelWidth}
                                   << QVector<bool>{false, true};
        QTest::newRow("two sessions starting together")
            << 300 << QVector<int>{0, 100, 102} << QVector<int>{1, 1, 2}
            << QVector<double>{PlotLeft, x(100) - LabelWidth, x(102) - LabelWidth}
            << QVector<bool>{false, true, true};
        // Starting at its line it would still cover the first label.
        QTest::newRow("second session near the left edge")
            << 300 << QVector<int>{0, 10} << QVector<int>{1, 2} << QVector<double>{PlotLeft, x(10)}
            << QVector<bool>{false, false};
        QTest::newRow("last value a session of its own")
            << 300 << QVector<int>{0, 299} << QVector<int>{1, 1}
            << QVector<double>{PlotLeft, x(299) - LabelWidth} << QVector<bool>{false, true};
        // Rows of 48 points from 1317 down to the flag marks at 682 + 16:
        // the thirteenth row would end below them.
        QVector<int> starts, rows;
        for (int i = 0; i < 20; ++i)
            starts << i;
        for (int row = 1; row <= 12; ++row)
            rows << row;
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
        QVector<Value> values = Series(count, 5);
        for (int i = 0, session = 0; i < values.size(); ++i) {
            if (session < starts.size() && starts[session] == i)
                ++session;
            values[i].session = session;
        }
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 600 * 30);

        QCOMPARE(plot.markers.size(), rows.size());
        for (int i = 0; i < plot.markers.size(); ++i) {
            const TSessionMarker &marker = plot.markers[i];
            QCOMPARE(marker.row, rows[i]);
            QCOMPARE(marker.x, PlotLeft + starts[i] * (820.0 / count));
            QCOMPARE(marker.dashedLine, i > 0);
            QCOMPARE(marker.connector, marker.row > 1);
            QVERIFY(marker.text.startsWith(QString("Сессия №%1\n").arg(i + 1)));
            QCOMPARE(marker.labelWidth, LabelWidth);
            if (!lefts.isEmpty()) {
                QCOMPARE(marker.labelLeft, lefts[i]);
                QCOMPARE(marker.rightAligned, rightAligned[i]);
            }
            // Inside the plot, above the flag marks on the time axis.
            QVERIFY(marker.labelLeft >= PlotLeft && marker.labelLeft + marker.labelWidth <= PlotRight);
            QVERIFY(MarkerTop - 48 * (marker.row - 1) <= PlotTop);
            QVERIFY(MarkerTop - 48 * marker.row >= PlotBottom + 16);
        }
    }

    // With values averaged in groups, a marker still names the session's
    // first value and stands at it.
    void markerTimeIsTheSessionStart_data()
    {
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<QVector<int>>("starts");
        QTest::addColumn<QVector<int>>("errors"); // values with a sensor error
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("groups of 3") << 3 << QVector<int>{0} << QVector<int>()
                                     << QStringList{"Сессия №1\n10.03.25 13:30"};
        QTest::newRow("second session inside a group")
            << 3 << QVector<int>{0, 4} << QVector<int>()
            << QStringList{"Сессия №1\n10.03.25 13:30", "Сессия №2\n10.03.25 13:50"};
        QTest::newRow("second session at a group's start")
            << 2 << QVector<int>{0, 6} << QVector<int>()
            << QStringList{"Сессия №1\n10.03.25 13:30", "Сессия №2\n10.03.25 14:00"};
        QTest::newRow("first values sensor errors")
            << 3 << QVector<int>{0} << QVector<int>{0, 1, 2, 3} << QStringList{"Сессия №1\n10.03.25 13:30"};
    }

    void markerTimeIsTheSessionStart()
    {
        QFETCH(int, groupSize);
        QFETCH(QVector<int>, starts);
        QFETCH(QVector<int>, errors);
        QFETCH(QStringList, texts);
        const QDateTime start = LoggerTime(QDate(2025, 3, 10), QTime(13, 30));
        QVector<Value> values;
        for (int i = 0, session = 0; i < 12; ++i) {
            if (session < starts.size() && starts[session] == i)
                ++session;
            values << Value{5, session, start.addSecs(i * 300), {errors.contains(i), false}};
        }
        const Plot plot = Run(values, Axis(0, 10, 1), 300, 300 * 6, groupSize);

        QCOMPARE(plot.markers.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            QCOMPARE(plot.markers[i].text, texts[i]);
            QCOMPARE(plot.markers[i].x, PlotLeft + starts[i] * (820.0 / 12));
        }
    }

    // Axis 0..10; the values of "pattern" one after another.
    void flaggedValues_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<QVector<double>>("points"); // their values
        QTest::addColumn<int>("segments");
        QTest::addColumn<QVector<int>>("errorMarks"); // group indices
        QTest::addColumn<QVector<int>>("lowBatteryMarks");

        QTest::newRow("sensor error breaks the curve")
            << "5 6 154.7e 7 8" << 1 << QVector<double>{5, 6, 7, 8} << 2 << QVector<int>{2} << QVector<int>();
        QTest::newRow("error left out of a group's mean")
            << "5 154.7e 7 6 6 6" << 3 << QVector<double>{6, 6} << 1 << QVector<int>{0} << QVector<int>();
        QTest::newRow("group of errors only is a gap")
            << "5 5 154.7e -50e 7 7" << 2 << QVector<double>{5, 7} << 0 << QVector<int>{1} << QVector<int>();
        QTest::newRow("low battery stays on the line")
            << "5 6b 7" << 1 << QVector<double>{5, 6, 7} << 2 << QVector<int>() << QVector<int>{1};
        QTest::newRow("low battery within a group")
            << "5 6b 7 8" << 2 << QVector<double>{5.5, 7.5} << 1 << QVector<int>() << QVector<int>{0};
        QTest::newRow("error on a low battery")
            << "5 -50eb 5" << 1 << QVector<double>{5, 5} << 0 << QVector<int>{1} << QVector<int>{1};
        QTest::newRow("chart starting with errors")
            << "154.7e 154.7e 5 5" << 1 << QVector<double>{5, 5} << 1 << QVector<int>{0, 1} << QVector<int>();
    }

    void flaggedValues()
    {
        QFETCH(QString, pattern);
        QFETCH(int, groupSize);
        QFETCH(QVector<double>, points);
        QFETCH(int, segments);
        QFETCH(QVector<int>, errorMarks);
        QFETCH(QVector<int>, lowBatteryMarks);
        const QVector<Value> values = Flagged(pattern);
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 6000, groupSize);

        QCOMPARE(plot.points.size(), points.size());
        for (int i = 0; i < points.size(); ++i)
            QCOMPARE(plot.points[i].y(), YOf(points[i]));
        QCOMPARE(plot.segments.size(), segments);
        for (const QLineF &segment : plot.segments)
            QVERIFY(segment.x2() - segment.x1() <
                    groupSize * (820.0 / values.size()) * 1.5); // never across a gap

        const double groupWidth = groupSize * (820.0 / values.size());
        QVector<int> errors, lowBattery;
        for (const TFlagMarks &marks : plot.flags) {
            const int group = int(std::lround((marks.x - PlotLeft) / groupWidth));
            if (marks.sensorError)
                errors << group;
            if (marks.lowBattery)
                lowBattery << group;
        }
        QCOMPARE(errors, errorMarks);
        QCOMPARE(lowBattery, lowBatteryMarks);
    }

    void flatTemperature()
    {
        QVector<ArchiveValue> values;
        for (int i = 0; i < 9; ++i)
            values << Archived(0, 1000 + i * 600, 4.1 + i * 0.1);
        const TChartSeries series = TemperatureChartSeries(values, "T");
        QVERIFY(series.axis.range >= 2);
        QVERIFY(series.axis.step > 0);
        QVERIFY(series.axis.minimum < 4.1f && series.axis.minimum + series.axis.range > 4.9f);

        QVector<Value> plotted;
        for (const ArchiveValue &v : values)
            plotted << Value{v.celsius, 1, DeviceTimeToDateTime(v.time)};
        const Plot plot = Run(plotted, ScaledAxis(series.axis), series.interval, series.labelStep);
        QCOMPARE(plot.points.size(), 9);
        QCOMPARE(plot.segments.size(), 8); // every point inside the plot
    }

    void intervalComesFromTheRecordInterval()
    {
        // After the memory wrapped, slot 0 holds the newest block.
        const QVector<ArchiveValue> values{Archived(0, 90000, 5), Archived(0, 90600, 5), Archived(1, 1000, 5),
                                           Archived(1, 1600, 5), Archived(1, 2200, 5)};
        const TChartSeries series = TemperatureChartSeries(values, "T");
        QCOMPARE(series.interval, 600u);
        QCOMPARE(series.labelStep, 600 * 5);

        const TChartSeries lone = TemperatureChartSeries({Archived(0, 5000, 5), Archived(1, 100, 5)}, "T");
        QVERIFY(lone.interval > 0);
        QVERIFY(lone.labelStep > 0);
    }

    // A sensor error's number is a fault code (raw 0 or 2047), not a temperature.
    void axisRangeIgnoresSensorErrors_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<float>("minimum");
        QTest::addColumn<float>("range");

        QTest::newRow("errors at both ends of the code range") << "20 154.7e 21 -50e 22" << 19.f << 3.f;
        QTest::newRow("low battery is measured") << "20 21 30b" << 18.f << 12.f;
        QTest::newRow("error on a low battery") << "20 21 22 154.7eb" << 19.f << 3.f;
        QTest::newRow("only errors") << "154.7e 154.7e" << -1.f << 2.f;
    }

    void axisRangeIgnoresSensorErrors()
    {
        QFETCH(QString, pattern);
        QFETCH(float, minimum);
        QFETCH(float, range);
        QVector<ArchiveValue> values;
        for (const Value &v : Flagged(pattern)) {
            ArchiveValue value = Archived(0, DeviceTime(v.time.toSecsSinceEpoch()), v.value);
            value.sensorError = v.flags.sensorError;
            value.lowBattery = v.flags.lowBattery;
            values << value;
        }
        const TChartSeries series = TemperatureChartSeries(values, "T");
        QCOMPARE(series.axis.minimum, minimum);
        QCOMPARE(series.axis.range, range);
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
        QTest::newRow("high only") << quint32(ModelUsbAlarm) << 10 << 0 << 8.f << 2.f << true
                                   << 682 + 8 * 63.9 << 682.0;
        QTest::newRow("low only") << quint32(ModelNfcAlarm) << 0 << 10 << 8.f << 2.f << true << 1321.0
                                  << 682 + 2 * 63.9;
        QTest::newRow("clipped to the plot")
            << quint32(ModelNfcAlarm) << 10 << 10 << 30.f << -20.f << true << 1321.0 << 682.0;
        QTest::newRow("both below the plot")
            << quint32(ModelNfcAlarm) << 10 << 10 << -2.f << -5.f << false << 682 - 2 * 63.9 << 682.0;
        QTest::newRow("none set") << quint32(ModelNfcAlarm) << 0 << 0 << 8.f << 2.f << false << 1321.0
                                  << 682.0;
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

        const TAlarmBand band =
            AlarmBand(Alarm(model, timeUp, timeDown, high, low), Axis(0, 10, 1), ChartFrame(TitleBottom, 1));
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

        const int atLine = int(Place::AtLine), topEdge = int(Place::TopEdge),
                  bottomEdge = int(Place::BottomEdge);
        const double bottomEdgeTop = PlotBottom + 16 + 24; // above the flag marks
        QTest::newRow("both on the axis")
            << 10 << 10 << 8.f << 2.f << QVector<bool>{true, false} << QVector<int>{atLine, atLine}
            << QVector<double>{YOf(8), YOf(2) + 24} << MarkerTop;
        QTest::newRow("high above the axis")
            << 10 << 10 << 30.f << 2.f << QVector<bool>{true, false} << QVector<int>{topEdge, atLine}
            << QVector<double>{PlotTop, YOf(2) + 24} << PlotTop - 16 - 4;
        QTest::newRow("low below the axis")
            << 10 << 10 << 8.f << -20.f << QVector<bool>{true, false} << QVector<int>{atLine, bottomEdge}
            << QVector<double>{YOf(8), bottomEdgeTop} << MarkerTop;
        QTest::newRow("both above the axis")
            << 10 << 10 << 30.f << 20.f << QVector<bool>{true, false} << QVector<int>{topEdge, topEdge}
            << QVector<double>{PlotTop, PlotTop - 16} << PlotTop - 32 - 4;
        QTest::newRow("both below the axis")
            << 10 << 10 << -2.f << -5.f << QVector<bool>{true, false} << QVector<int>{bottomEdge, bottomEdge}
            << QVector<double>{bottomEdgeTop + 16, bottomEdgeTop} << MarkerTop;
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
            AlarmLabels(Alarm(ModelUsbAlarm, timeUp, timeDown, high, low), Axis(0, 10, 1), frame, FontSize);
        QCOMPARE(labels.size(), highs.size());
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(labels[i].high, highs[i]);
            QCOMPARE(int(labels[i].place), places[i]);
            QCOMPARE(labels[i].OffScale(), places[i] != int(TAlarmLabel::Place::AtLine));
            QCOMPARE(labels[i].top, tops[i]);
        }
        QCOMPARE(SessionMarkerTop(frame, labels, FontSize), markerTop);
    }
};

QTEST_GUILESS_MAIN(TestPdfChart)
#include "tst_pdfchart.moc"
