// The on-screen temperature chart: its arithmetic as plain functions (order,
// decimation, gaps, ticks, nearest value, thresholds) and the widget's mouse
// interactions on the offscreen platform.

#include "LoggerFixtures.h"

#include "data/ArcChart.h"
#include "model/ModelCodes.h"

#include <QToolButton>
#include <QtTest>

#include <cmath>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
constexpr DeviceTime T = 1709294400; // 2024-03-01 12:00

ArchiveValue Value(quint32 session, DeviceTime time, double celsius, bool sensorError = false,
                   bool lowBattery = false)
{
    ArchiveValue value{};
    value.session = session;
    value.time = time;
    value.celsius = celsius;
    value.sensorError = sensorError;
    value.lowBattery = lowBattery;
    return value;
}

// A day-long wave of one value a minute per session, with a spike now and then.
QVector<ArchiveValue> Wave(int count, int sessions = 1)
{
    QVector<ArchiveValue> values;
    for (int i = 0; i < count; ++i)
        values << Value(quint32(1 + i * sessions / count), T + 60u * quint32(i),
                        5 + 3 * std::sin(i / 500.0) + (i % 997 == 0 ? 9 : 0));
    return values;
}

void SendMouse(QWidget &widget, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

void Drag(QWidget &widget, const QPoint &from, const QPoint &to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(widget, QEvent::MouseButtonPress, from, button, button, modifiers);
    SendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, modifiers);
    SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
    SendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

void Wheel(QWidget &widget, const QPoint &at, int angle)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

void Hover(QWidget &widget, const QPoint &at)
{
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
} // namespace

Q_DECLARE_METATYPE(ArchiveValue)
Q_DECLARE_METATYPE(ChartThreshold)

class TestArcChart : public QObject
{
    Q_OBJECT
private slots:
    void pointsInTimeOrderWithoutHiddenSessions();
    void envelopeKeepsEveryColumnsExtremes();
    void envelopeBreaks_data();
    void envelopeBreaks();
    void fullRange_data();
    void fullRange();
    void thresholdsAndBand();
    void ticks_data();
    void ticks();
    void nearestPoint_data();
    void nearestPoint();
    void zoomKeepsAnchor();

    void wheelZoomsAboutCursorAndResets();
    void dragPans();
    void rubberBandZooms();
    void hoverNamesNearestValue();
    void hiddenSessionsLeaveTheChart();
    void paintsBandLineAndMarks();
};

void TestArcChart::pointsInTimeOrderWithoutHiddenSessions()
{
    // After the memory wrapped, the newest blocks come first.
    const QVector<ChartPoint> points =
        ChartPoints({Value(3, T + 600, 1), Value(3, T + 660, 2), Value(1, T, 3), Value(2, T + 300, 4)}, {2});
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].celsius, 3.0);
    QCOMPARE(points[1].celsius, 1.0);
    QCOMPARE(points[2].celsius, 2.0);
}

void TestArcChart::envelopeKeepsEveryColumnsExtremes()
{
    const QVector<ChartPoint> points = ChartPoints(Wave(63000), {});
    const QRectF plot(0, 0, 600, 300);
    const ChartMapping mapping(FullChartRange(points, {}), plot);
    const QVector<QPolygonF> lines = EnvelopeLines(points, mapping);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].size() <= 4 * 601, qPrintable(QString::number(lines[0].size())));

    // Each column's highest and lowest drawn y equal those of all its values.
    QMap<int, QPair<double, double>> drawn, all;
    const auto widen = [](QMap<int, QPair<double, double>> &map, const QPointF &p) {
        const int column = int(std::floor(p.x()));
        auto it = map.find(column);
        if (it == map.end())
            map.insert(column, {p.y(), p.y()});
        else
            *it = {std::min(it->first, p.y()), std::max(it->second, p.y())};
    };
    for (const QPointF &p : lines[0])
        widen(drawn, p);
    for (const ChartPoint &p : points)
        widen(all, QPointF(mapping.X(p.time), mapping.Y(p.celsius)));
    QCOMPARE(drawn, all);
    // The time order survives decimation.
    for (int i = 1; i < lines[0].size(); ++i)
        QVERIFY(lines[0][i].x() >= lines[0][i - 1].x());
}

void TestArcChart::envelopeBreaks_data()
{
    QTest::addColumn<QVector<ArchiveValue>>("values");
    QTest::addColumn<int>("lines");
    QTest::newRow("one run") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6),
                                                      Value(1, T + 120, 7)}
                             << 1;
    // A sensor error reads raw 500, that is 0.0 degC: it must leave a gap, not a dip to zero.
    QTest::newRow("sensor error") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6),
                                                           Value(1, T + 120, 0, true), Value(1, T + 180, 7),
                                                           Value(1, T + 240, 8)}
                                  << 2;
    QTest::newRow("new session") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6),
                                                          Value(2, T + 120, 7), Value(2, T + 180, 8)}
                                 << 2;
    // Low battery values are measured: drawn, only marked.
    QTest::newRow("low battery") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6, false, true),
                                                          Value(1, T + 120, 7)}
                                 << 1;
    QTest::newRow("lone values") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 0, true),
                                                          Value(1, T + 120, 7)}
                                 << 0;
}

void TestArcChart::envelopeBreaks()
{
    QFETCH(QVector<ArchiveValue>, values);
    QFETCH(int, lines);
    const QVector<ChartPoint> points = ChartPoints(values, {});
    const ChartMapping mapping(FullChartRange(points, {}), QRectF(0, 0, 1000, 300));
    const QVector<QPolygonF> drawn = EnvelopeLines(points, mapping);
    QCOMPARE(drawn.size(), lines);
    for (const QPolygonF &line : drawn)
        for (const QPointF &p : line)
            QVERIFY(std::abs(mapping.Celsius(p.y())) > 1);
    const int errors =
        std::count_if(values.begin(), values.end(), [](const ArchiveValue &v) { return v.sensorError; });
    QCOMPARE(FlagColumns(points, mapping, &ChartPoint::sensorError).size(), errors);
}

void TestArcChart::fullRange_data()
{
    QTest::addColumn<QVector<ArchiveValue>>("values");
    QTest::addColumn<QVector<ChartThreshold>>("thresholds");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("values") << QVector<ArchiveValue>{Value(1, T, 2), Value(1, T + 600, 12)}
                            << QVector<ChartThreshold>{} << 1.0 << 13.0;
    QTest::newRow("thresholds widen") << QVector<ArchiveValue>{Value(1, T, 4), Value(1, T + 600, 6)}
                                      << QVector<ChartThreshold>{{8, 0, true}, {-2, 0, false}} << -3.0 << 9.0;
    QTest::newRow("flat value spans two degrees")
        << QVector<ArchiveValue>{Value(1, T, 5)} << QVector<ChartThreshold>{} << 3.8 << 6.2;
    QTest::newRow("sensor errors carry no temperature")
        << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, -50, true)} << QVector<ChartThreshold>{}
        << 3.8 << 6.2;
}

void TestArcChart::fullRange()
{
    QFETCH(QVector<ArchiveValue>, values);
    QFETCH(QVector<ChartThreshold>, thresholds);
    QFETCH(double, low);
    QFETCH(double, high);
    const ChartRange range = FullChartRange(ChartPoints(values, {}), thresholds);
    QCOMPARE(range.celsiusFrom, low);
    QCOMPARE(range.celsiusTo, high);
    QVERIFY(range.timeFrom < values.first().time && range.timeTo > values.last().time);
    QVERIFY(FullChartRange({}, thresholds).IsEmpty());
}

void TestArcChart::thresholdsAndBand()
{
    SettingsStruct::TSettings alarm = Settings(ModelNfcAlarm);
    alarm.alarm.alarmHigh = 8;
    alarm.alarm.alarmLow = 2;
    alarm.alarm.timeUp = 10;
    alarm.alarm.timeDown = 0; // a threshold without a time raises nothing
    const QVector<ChartThreshold> alarmThresholds = ChartThresholds(alarm, ModelNfcAlarm);
    QCOMPARE(alarmThresholds.size(), 1);
    const ChartBand open = ThresholdBand(alarmThresholds);
    QVERIFY(open.hasUpper && !open.hasLower);
    QCOMPARE(open.upper, 8.0);
    QVERIFY(ChartThresholds(alarm, ModelNfc).isEmpty());

    SettingsStruct::TSettings profile = Settings(ModelNfcProfile);
    for (ProfileRange &range : profile.profile.range)
        range.duration = 0;
    const auto setRange = [&](int i, double threshold, bool above) {
        profile.profile.range[i].threshold = float(threshold);
        profile.profile.range[i].duration = 30;
        profile.profile.range[i].flags = above ? ProfileRangeAbove : 0;
    };
    setRange(0, 8, true);
    setRange(1, 12, true);
    setRange(4, 2, false);
    setRange(6, -5, false);
    const QVector<ChartThreshold> ranges = ChartThresholds(profile, ModelNfcProfile);
    QCOMPARE(ranges.size(), 4);
    QCOMPARE(ranges[2].range, 5);
    const ChartBand band = ThresholdBand(ranges);
    QVERIFY(band.hasUpper && band.hasLower);
    QCOMPARE(band.upper, 8.0);
    QCOMPARE(band.lower, 2.0);
}

void TestArcChart::ticks_data()
{
    QTest::addColumn<bool>("time");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("maxTicks");
    QTest::addColumn<QVector<double>>("ticks");
    QTest::newRow("degrees by two") << false << -3.2 << 7.9 << 8 << QVector<double>{-2, 0, 2, 4, 6};
    QTest::newRow("tenths") << false << 4.93 << 5.31 << 5 << QVector<double>{5.0, 5.1, 5.2, 5.3};
    QTest::newRow("hours on the hour") << true << double(T) - 1800 << double(T) + 3 * 3600 << 4
                                       << QVector<double>{double(T), T + 3600.0, T + 7200.0, T + 10800.0};
    QTest::newRow("midnights") << true << double(T) << T + 3 * 86400.0 << 5
                               << QVector<double>{T + 43200.0, T + 129600.0, T + 216000.0};
}

void TestArcChart::ticks()
{
    QFETCH(bool, time);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, maxTicks);
    QFETCH(QVector<double>, ticks);
    const QVector<double> got = time ? TimeTicks(from, to, maxTicks) : CelsiusTicks(from, to, maxTicks);
    QCOMPARE(got.size(), ticks.size());
    for (int i = 0; i < ticks.size(); ++i)
        QVERIFY2(std::abs(got[i] - ticks[i]) < 1e-9, qPrintable(QString::number(got[i], 'f', 3)));
}

void TestArcChart::nearestPoint_data()
{
    QTest::addColumn<double>("time");
    QTest::addColumn<int>("index");
    QTest::newRow("before all") << double(T) - 1000 << 0;
    QTest::newRow("after all") << T + 5000.0 << 2;
    QTest::newRow("closer to the later") << T + 40.0 << 1;
    QTest::newRow("tie takes the earlier") << T + 30.0 << 0;
    QTest::newRow("exact") << T + 600.0 << 2;
}

void TestArcChart::nearestPoint()
{
    QFETCH(double, time);
    QFETCH(int, index);
    const QVector<ChartPoint> points =
        ChartPoints({Value(1, T, 1), Value(1, T + 60, 2), Value(1, T + 600, 3)}, {});
    QCOMPARE(NearestPoint(points, time), index);
    QCOMPARE(NearestPoint({}, time), -1);
}

void TestArcChart::zoomKeepsAnchor()
{
    const ChartRange range{1000, 2000, 0, 10};
    const ChartRange zoomed = ZoomTime(range, 1250, 0.5);
    QCOMPARE(zoomed.timeFrom, 1125.0);
    QCOMPARE(zoomed.timeTo, 1625.0);
    QCOMPARE(zoomed.celsiusTo, 10.0);
    // No narrower than a minute.
    QCOMPARE(ZoomTime(range, 1500, 1e-6).timeTo - ZoomTime(range, 1500, 1e-6).timeFrom, 60.0);
}

void TestArcChart::wheelZoomsAboutCursorAndResets()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(Wave(6000));
    auto *reset = chart.findChild<QToolButton *>("chartResetButton");
    QVERIFY(reset && !reset->isEnabled());
    const ChartRange full = chart.ShownRange();
    const QPoint at(300, 200);
    const double anchor = ChartMapping(full, chart.PlotRect()).Time(at.x());

    Wheel(chart, at, 240);
    const ChartRange zoomed = chart.ShownRange();
    QVERIFY(zoomed.timeTo - zoomed.timeFrom < 0.7 * (full.timeTo - full.timeFrom));
    QVERIFY(std::abs(ChartMapping(zoomed, chart.PlotRect()).Time(at.x()) - anchor) < 1e-3);
    QVERIFY(reset->isEnabled());

    Wheel(chart, at, -240);
    QVERIFY(std::abs(chart.ShownRange().timeTo - full.timeTo) < 1e-3);
    reset->click();
    QCOMPARE(chart.ShownRange(), full);
    QVERIFY(!reset->isEnabled());

    Wheel(chart, at, 120);
    SendMouse(chart, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(chart.ShownRange(), full);
}

void TestArcChart::dragPans()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(Wave(6000));
    const ChartRange full = chart.ShownRange();
    const QRectF plot = chart.PlotRect();
    Drag(chart, QPoint(400, 200), QPoint(500, 150), Qt::LeftButton);
    const ChartRange panned = chart.ShownRange();
    const double secondsPerPixel = (full.timeTo - full.timeFrom) / plot.width();
    const double degreesPerPixel = (full.celsiusTo - full.celsiusFrom) / plot.height();
    // Dragging right shows earlier times; dragging up shows colder ones.
    QVERIFY(std::abs(panned.timeFrom - (full.timeFrom - 100 * secondsPerPixel)) < 1e-3);
    QVERIFY(std::abs(panned.celsiusFrom - (full.celsiusFrom - 50 * degreesPerPixel)) < 1e-6);
    QCOMPARE(panned.timeTo - panned.timeFrom, full.timeTo - full.timeFrom);
}

void TestArcChart::rubberBandZooms()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(Wave(6000));
    const ChartMapping before(chart.ShownRange(), chart.PlotRect());
    const QPoint from(200, 100), to(500, 250);
    Drag(chart, to, from, Qt::RightButton);
    const ChartRange band = chart.ShownRange();
    QVERIFY(std::abs(band.timeFrom - before.Time(200)) < 1e-3);
    QVERIFY(std::abs(band.timeTo - before.Time(500)) < 1e-3);
    QVERIFY(std::abs(band.celsiusFrom - before.Celsius(250)) < 1e-6);
    QVERIFY(std::abs(band.celsiusTo - before.Celsius(100)) < 1e-6);
    // Shift with the left button does the same; a mere click zooms nothing.
    chart.ResetZoom();
    Drag(chart, from, to, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(chart.ShownRange(), band);
    Drag(chart, from, from + QPoint(2, 2), Qt::RightButton);
    QCOMPARE(chart.ShownRange(), band);
}

void TestArcChart::hoverNamesNearestValue()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues({Value(1, T, 4.5), Value(1, T + 600, 0, true), Value(2, T + 1200, 6.5, false, true)});
    const ChartMapping mapping(chart.ShownRange(), chart.PlotRect());
    const int y = int(chart.PlotRect().center().y());

    Hover(chart, QPoint(int(mapping.X(T + 100)), y));
    QCOMPARE(chart.HoverText(), ArcChart::tr("Сессия %1").arg(1) + "\n01.03.2024 12:00\n4.5 °C");
    Hover(chart, QPoint(int(mapping.X(T + 650)), y));
    QVERIFY(chart.HoverText().endsWith("01.03.2024 12:10\n" + ArcChart::tr("ошибка датчика")));
    Hover(chart, QPoint(int(mapping.X(T + 1190)), y));
    QVERIFY(chart.HoverText().contains("6.5 °C\n" + ArcChart::tr("низкий заряд")));
    // Off the plot: nothing.
    Hover(chart, QPoint(2, 2));
    QVERIFY(chart.HoverText().isEmpty());
}

void TestArcChart::hiddenSessionsLeaveTheChart()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(Wave(3000, 3));
    chart.SetHiddenSessions({3});
    QVERIFY(!chart.Points().isEmpty());
    for (const ChartPoint &point : chart.Points())
        QVERIFY(point.session != 3);
    QCOMPARE(chart.Points().last().time, T + 60.0 * 1999);
    QCOMPARE(chart.ShownRange(), FullChartRange(chart.Points(), {}));
    chart.SetHiddenSessions({});
    QCOMPARE(chart.Points().size(), 3000);
}

void TestArcChart::paintsBandLineAndMarks()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetThresholds({{8, 0, true}, {2, 0, false}});
    QVector<ArchiveValue> values;
    for (int i = 0; i < 100; ++i)
        values << Value(1, T + 60u * quint32(i), i == 50 ? 0 : 5, i == 50);
    chart.SetValues(values);
    const QImage image = chart.grab().toImage();
    const ChartMapping mapping(chart.ShownRange(), chart.PlotRect());
    // The line at 5 degC, the band's tint between the thresholds, a red mark for the sensor error.
    const QColor line = image.pixelColor(int(mapping.X(T + 60 * 20)), int(std::round(mapping.Y(5))));
    QVERIFY2(line.blue() > line.red() + 40, qPrintable(line.name()));
    const QColor band = image.pixelColor(int(mapping.X(T + 60 * 20)), int(mapping.Y(3)));
    QVERIFY2(band.green() > band.red() && band != QColor(Qt::white), qPrintable(band.name()));
    const QColor mark = image.pixelColor(int(mapping.X(T + 60 * 50)), int(chart.PlotRect().bottom()) - 3);
    QVERIFY2(mark.red() > 150 && mark.green() < 120, qPrintable(mark.name()));
    // The error value (0.0 degC) does not stretch the axis.
    QVERIFY(mapping.Y(0) > chart.PlotRect().bottom());
}

QTEST_MAIN(TestArcChart)
#include "tst_arcchart.moc"
