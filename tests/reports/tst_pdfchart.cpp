#include "model/ModelCodes.h"
#include "reports/PdfChart.h"
#include "reports/PdfChartData.h"

#include <QTest>

#include <cmath>
#include <cstring>

namespace {
// Below the chart title band of a fresh page: 1360 - (18 + 5).
constexpr double TitleBottom = 1337;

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
};

struct Value
{
    double value;
    int session;
    QDateTime time;
};

// Every session label is 100 points wide.
Plot Run(const QVector<Value> &values, const TPdfAxis &axis, quint32 interval, int labelStep)
{
    const TChartFrame frame = ChartFrame(TitleBottom, 1);
    const TChartScale scale = ChartScaleFor(values.size(), frame.plotWidth, interval, labelStep);
    TChartPlotter plotter(frame, {axis}, scale, values.size(), 16, [](const QString &) { return 100.0; });
    Plot plot;
    for (const Value &v : values) {
        const TChartStep step = plotter.Add(0, v.value, v.session, v.time);
        plot.steps << step;
        if (step.point)
            plot.points << *step.point;
        if (step.segment)
            plot.segments << *step.segment;
        if (step.label)
            plot.labels << *step.label;
        if (step.marker)
            plot.markers << *step.marker;
    }
    return plot;
}

QVector<Value> Series(int count, double value, int session = 1, int minutes = 10)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    QVector<Value> values;
    for (int i = 0; i < count; ++i)
        values << Value{value, session, start.addSecs(qint64(i) * minutes * 60)};
    return values;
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

    void valueOutsideTheAxisBreaksTheCurve()
    {
        QVector<Value> values = Series(5, 5);
        values[2].value = 100;
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 6000);
        QCOMPARE(plot.points.size(), 5);
        QVERIFY(plot.steps[1].segment);
        QVERIFY(!plot.steps[2].segment);
        QVERIFY(!plot.steps[3].segment);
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

    void sessionMarkers()
    {
        QVector<Value> values = Series(300, 5);
        for (int i = 0; i < values.size(); ++i)
            values[i].session = i < 100 ? 1 : i < 102 ? 2 : 3;
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 18000);
        QCOMPARE(plot.markers.size(), 3);
        QVERIFY(plot.markers[0].text.startsWith(QString("Сессия №1\n01.03.24 08:00")));
        QVERIFY(!plot.markers[0].dashedLine);
        QCOMPARE(plot.markers[0].row, 1);
        QVERIFY(plot.markers[1].dashedLine);
        QCOMPARE(plot.markers[1].row, 1);
        QVERIFY(!plot.markers[1].connector);
        // Session 3 starts two values after session 2: its label goes a row lower.
        QCOMPARE(plot.markers[2].row, 2);
        QVERIFY(plot.markers[2].connector);
    }

    void markersBelowTheBottomMarginAreSkipped()
    {
        QVector<Value> values = Series(20, 5);
        for (int i = 0; i < values.size(); ++i)
            values[i].session = i + 1;
        const Plot plot = Run(values, Axis(0, 10, 1), 600, 6000);
        // Rows of 48 points below 678: row 12 is the last whose bottom stays above 50.
        QCOMPARE(plot.markers.size(), 12);
        QCOMPARE(plot.markers.last().row, 12);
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

    void flaggedValuesKeepTheirNumber()
    {
        QVector<ArchiveValue> values{Archived(0, 1000, 20), Archived(0, 1600, 21), Archived(0, 2200, 22)};
        values[1].sensorError = true;
        values[2].lowBattery = true;
        const TChartSeries series = TemperatureChartSeries(values, "T");
        // 20..22 with a margin; a value read as 0 degC would pull the minimum below 0.
        QCOMPARE(series.axis.minimum, 19.f);
        QCOMPARE(series.axis.range, 3.f);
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

        VialtoDataStruct::SettingsStruct::TSettings settings;
        std::memset(&settings, 0, sizeof settings);
        settings.alarm.alarmHigh = high;
        settings.alarm.alarmLow = low;
        settings.alarm.timeUp = timeUp;
        settings.alarm.timeDown = timeDown;
        const TAlarmBand band =
            AlarmBand(ChartAlarmFor(settings, model), Axis(0, 10, 1), ChartFrame(TitleBottom, 1));
        QCOMPARE(band.visible, visible);
        QVERIFY(qFuzzyCompare(band.upper, upper));
        QVERIFY(qFuzzyCompare(band.lower, lower));
    }
};

QTEST_GUILESS_MAIN(TestPdfChart)
#include "tst_pdfchart.moc"
