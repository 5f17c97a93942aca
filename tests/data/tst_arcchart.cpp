// The on-screen temperature chart: its arithmetic as plain functions (order,
// decimation, gaps, ticks, nearest value, thresholds) and the widget's mouse
// interactions on the offscreen platform.

#include "LoggerFixtures.h"

#include "data/ArcChart.h"
#include "model/ModelCodes.h"
#include "resources/Resources.h"

#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
// Exactly noon, so T + 3600 is a full hour and T + 43200 a midnight. The expected ticks and the
// hover texts are worked out from this, so another start time would break them.
constexpr DeviceTime T = 1709294400; // 2024-03-01 12:00

ArchiveValue Value(quint32 session, DeviceTime time, double celsius, bool sensorError = false,
                   bool lowBattery = false)
{
    // Value-initialized, so members not set below hold no leftovers from the stack.
    ArchiveValue value{};
    value.session = session;
    value.time = time;
    value.celsius = celsius;
    value.sensorError = sensorError;
    value.lowBattery = lowBattery;
    return value;
}

double WaveCelsius(int i)
{
    // Swings between 2 and 8 degrees. Each index divisible by 997, 0 included, adds 9 for a single
    // value: a spike one sample wide that decimation loses if it merely skips points.
    return 5 + 3 * std::sin(i / 500.0) + (i % 997 == 0 ? 9 : 0);
}

// A day-long wave of one value a minute per session, with a spike now and then.
QVector<ArchiveValue> Wave(int count, int sessions = 1)
{
    QVector<ArchiveValue> values;
    // The session number steps up in equal shares: with count 3000 and sessions 3, indices 0 to
    // 999 get session 1, 1000 to 1999 session 2 and the rest session 3.
    for (int i = 0; i < count; ++i)
        values << Value(quint32(1 + i * sessions / count), T + 60u * quint32(i), WaveCelsius(i));
    return values;
}

// Two waves a minute apart: the logger's clock was set back between the
// sessions, so the second one's values fall between the first one's.
QVector<ArchiveValue> InterleavedWaves(int count)
{
    QVector<ArchiveValue> values;
    // All of session 1 comes first in slot order, at T, T + 120, T + 240; session 2 follows at T +
    // 60, T + 180. The list is therefore not sorted by time, and ordering it is left to
    // ChartPoints.
    for (int i = 0; i < count / 2; ++i)
        values << Value(1, T + 120u * quint32(i), WaveCelsius(i));
    // Mirrored and shifted by 300 samples, so this wave's spikes point down and its extremes
    // differ from session 1's. Mixing the two sessions in one column would show.
    for (int i = 0; i < count / 2; ++i)
        values << Value(2, T + 60 + 120u * quint32(i), 12 - WaveCelsius(i + 300));
    return values;
}

// A long wave with a short session recorded in its middle.
QVector<ArchiveValue> WaveWithSessionInside(int count)
{
    QVector<ArchiveValue> values = Wave(count);
    // Session 2 starts at the middle of session 1 and has a tenth as many values. The extra 30
    // seconds put its times halfway between session 1's, so no two values share a time.
    for (int i = 0; i < count / 10; ++i)
        values << Value(2, T + 30 + 60u * quint32(count / 2 + i), 10 + WaveCelsius(i));
    return values;
}

// Blocks of the NFC model, ten minutes between values, as the logger stores them.
ArcBlock Block(quint32 session, DeviceTime start, int count, double celsius)
{
    Record record;
    record.raw = RawOf(celsius);
    // The whole block carries one temperature, so a session drawn on its own is a flat line. The
    // tests for overlapping sessions rely on that.
    return DataBlock(ModelNfc, session, start, 10, count, record);
}

QVector<ArchiveValue> FromBlocks(const QVector<ArcBlock> &blocks)
{
    // make_unique value-initializes the image before the blocks are copied in. There must be no
    // more blocks than image->blocks has room for.
    auto image = std::make_unique<ArcStruct>();
    for (int i = 0; i < blocks.size(); ++i)
        image->blocks[i] = blocks[i];
    image->count = blocks.size();
    return ArchiveValues(*image, ModelNfc);
}

// Session 2 began five minutes after session 1 on a clock set back: their
// values alternate in time for ten hours.
QVector<ArchiveValue> InterleavedSessions()
{
    // Session 1 has values at T, T + 600 and so on up to T + 35400, session 2 at T + 300 up to T +
    // 35700, at 5 and 8 degrees.
    return FromBlocks({Block(1, T, 60, 5), Block(2, T + 300, 60, 8)});
}

// The points of one session, as the chart holds them.
QVector<ChartPoint> SessionPoints(const QVector<ChartPoint> &points, const ChartSession &session)
{
    // end is one past the session's last point, so the difference is the length that mid() wants.
    return points.mid(session.begin, session.end - session.begin);
}

// button is the one that changed and buttons are those held after the event. A move therefore
// passes NoButton with the held one, and a release the released one with NoButton.
void SendMouse(QWidget &widget, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(&widget, &event);
}

// Presses, moves twice and releases. The halfway move makes the widget take the distance in two
// steps, so a pan that counted a step twice or dropped one would end in the wrong place.
void Drag(QWidget &widget, const QPoint &from, const QPoint &to, Qt::MouseButton button,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    SendMouse(widget, QEvent::MouseButtonPress, from, button, button, modifiers);
    SendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button, modifiers);
    SendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
    SendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
}

// angle is in eighths of a degree, where 120 is one notch of a common wheel. A positive angle
// zooms in. The pixel delta stays empty, as with a plain mouse.
void Wheel(QWidget &widget, const QPoint &at, int angle)
{
    QWheelEvent event(at, widget.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

void Hover(QWidget &widget, const QPoint &at)
{
    // Qt delivers a move without a held button only to a widget with mouse tracking on, so the
    // hover tests also fail if the chart lacks it.
    SendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

// The window's language while it lives: English through the catalogue, or
// the Russian source texts.
class Language
{
public:
    // Construct it before the texts and charts that are to speak the language: tr() looks a text
    // up when it is called, and a translator installed later leaves strings already made as they
    // are.
    explicit Language(bool english)
    {
        if (english && translator.load("TevrokVialto_en", ":/translations"))
            QApplication::installTranslator(&translator);
    }
    // For Russian nothing was installed, and removeTranslator then merely returns false. Removal
    // at scope end keeps one row's language from reaching the next.
    ~Language() { QApplication::removeTranslator(&translator); }
    // False when English was asked for and the catalogue did not load.
    bool Loaded(bool english) const { return !english || !translator.isEmpty(); }

private:
    QTranslator translator;
};

// A profile logger with all eight ranges switched on, two pairs of them
// 0.1 degC apart.
QVector<ChartThreshold> EightRanges()
{
    // Each entry is the temperature, the range number counted from 1, and whether it is an upper
    // limit. The close pairs are 8 and 8.1, and 2 and 1.9; their labels can't all sit at the same
    // place beside their lines.
    return {{8, 1, true},    {8.1, 2, true}, {12, 3, true}, {2, 4, false},
            {1.9, 5, false}, {-1, 6, false}, {14, 7, true}, {5, 8, true}};
}

// Whether a label lies beside its threshold's line, on either side.
bool BesideLine(const QRectF &box, double y)
{
    constexpr double Near = 3;
    // y grows downwards, so the first half means a box above the line and the second one below it.
    // For a line at 150 a box ending at 148 passes, one ending at 146 is too far off, and one
    // straddling the line fails both halves.
    return (box.bottom() <= y && y - box.bottom() <= Near) || (box.top() >= y && box.top() - y <= Near);
}

// Empty when every box lies inside the plot and none meets another or
// comes so close beside it that their texts read as one; else what is wrong.
QString Overlaps(const QVector<QRectF> &boxes, const QRectF &plot)
{
    constexpr double Beside = 4;
    for (int i = 0; i < boxes.size(); ++i) {
        // Touching the plot's edge still counts as inside, since QRectF::contains accepts shared
        // edges.
        if (!plot.contains(boxes[i]))
            return QString("box %1 leaves the plot").arg(i);
        // Looks at each pair once. Widening only one box of the pair is enough: a sideways gap of
        // 3 counts as meeting, one of 5 doesn't. Above and below nothing is added, so label rows
        // may touch.
        for (int j = 0; j < i; ++j)
            if (boxes[i].adjusted(-Beside, 0, Beside, 0).intersects(boxes[j]))
                return QString("boxes %1 and %2 meet").arg(j).arg(i);
    }
    return {};
}
} // namespace

// QVector of these types is used as a test data column, which needs the element type known to Qt's
// meta type system. The macro must stay outside the unnamed namespace.
Q_DECLARE_METATYPE(ArchiveValue)
Q_DECLARE_METATYPE(ChartThreshold)

class TestArcChart : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the first _data function. Language loads its catalogue from a
    // resource path, and thresholdLabelsApart_data already needs it, so the setup can't wait for
    // the first test.
    void initTestCase() { Resources::init(); }
    void pointsInTimeOrderWithoutHiddenSessions();
    void pointsOfOneSessionInStableTimeOrder_data();
    void pointsOfOneSessionInStableTimeOrder();
    void overlappingSessionsDrawnApart_data();
    void overlappingSessionsDrawnApart();
    void sessionLabelRows_data();
    void sessionLabelRows();
    void envelopeKeepsEveryColumnsExtremes_data();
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
    void thresholdLabelsApart_data();
    void thresholdLabelsApart();
    void thresholdLabelShunsTheCurve_data();
    void thresholdLabelShunsTheCurve();

    void wheelZoomsAboutCursorAndResets();
    void dragPans();
    void rubberBandZooms();
    void hoverNamesNearestValue();
    void hiddenSessionsLeaveTheChart();
    void paintsBandLineAndMarks();
    void paintsOverlappingSessionsApart();
    void labelsApartInTheWindow_data();
    void labelsApartInTheWindow();
};

void TestArcChart::pointsInTimeOrderWithoutHiddenSessions()
{
    // After the memory wrapped, the newest blocks come first.
    const QVector<ChartPoint> points =
        ChartPoints({Value(3, T + 600, 1), Value(3, T + 660, 2), Value(1, T, 3), Value(2, T + 300, 4)}, {2});
    // Session 2 is hidden, which leaves three of four values. Session 1 comes last in slot order
    // but began first, so its 3 degrees lead, followed by session 3's 1 and 2.
    QCOMPARE(points.size(), 3);
    QCOMPARE(points[0].celsius, 3.0);
    QCOMPARE(points[1].celsius, 1.0);
    QCOMPARE(points[2].celsius, 2.0);
}

void TestArcChart::pointsOfOneSessionInStableTimeOrder_data()
{
    // Minutes after T, in slot order; the celsius of each value is its slot.
    QTest::addColumn<QVector<int>>("minutes");
    QTest::newRow("in order") << QVector<int>{0, 1, 2, 3, 4};
    // Expected slots are 3, 4, 5, 0, 1, 2: the list is two ascending runs that only have to swap
    // places.
    QTest::newRow("wrapped once") << QVector<int>{5, 6, 7, 0, 1, 2};
    // The runs are 8 9, then 0 1 4 5, then 2. The last has to go into the middle of the second, so
    // swapping whole runs isn't enough.
    QTest::newRow("three runs") << QVector<int>{8, 9, 0, 1, 4, 5, 2};
    QTest::newRow("every value a run") << QVector<int>{6, 5, 4, 3, 2, 1, 0};
    // By hand: minute 1 holds slots 2, 3 and 6, minute 2 holds 4 and 7, minute 3 holds 0, 1 and 5.
    // The celsius must come out as 2, 3, 6, 4, 7, 0, 1, 5.
    QTest::newRow("equal times keep slot order") << QVector<int>{3, 3, 1, 1, 2, 3, 1, 2};
}

void TestArcChart::pointsOfOneSessionInStableTimeOrder()
{
    QFETCH(QVector<int>, minutes);
    QVector<ArchiveValue> values;
    for (int slot = 0; slot < minutes.size(); ++slot)
        values << Value(1, T + 60 * minutes[slot], slot);
    QVector<ArchiveValue> expected = values;
    // The standard stable sort is the reference. As each celsius is its slot number, comparing
    // temperatures afterwards also reveals equal times that changed places, which comparing times
    // would not.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ArchiveValue &a, const ArchiveValue &b) { return a.time < b.time; });
    const QVector<ChartPoint> points = ChartPoints(values, {});
    QCOMPARE(points.size(), expected.size());
    for (int i = 0; i < points.size(); ++i)
        QCOMPARE(points[i].celsius, expected[i].celsius);
}

void TestArcChart::overlappingSessionsDrawnApart_data()
{
    QTest::addColumn<QVector<ArchiveValue>>("values");
    QTest::addColumn<QVector<quint32>>("sessions"); // in the order they began
    QTest::newRow("interleaved") << InterleavedSessions() << QVector<quint32>{1, 2};
    // Session 1 runs for almost twenty hours, and session 2 starts a little over three hours into
    // it. The extra 120 seconds keep session 2 off session 1's ten-minute grid, so no times
    // coincide.
    QTest::newRow("one inside another")
        << FromBlocks({Block(1, T, 120, 5), Block(2, T + 3 * 3600 + 120, 12, 9)}) << QVector<quint32>{1, 2};
    // After the memory wrapped the newest session comes first in slot order;
    // session 3 ran on a clock set back into session 1's time.
    QTest::newRow("set back, wrapped")
        << FromBlocks({Block(3, T + 2 * 3600, 18, 2), Block(1, T, 60, 5), Block(2, T + 20 * 3600, 60, 7)})
        << QVector<quint32>{1, 3, 2};
}

void TestArcChart::overlappingSessionsDrawnApart()
{
    QFETCH(QVector<ArchiveValue>, values);
    QFETCH(QVector<quint32>, sessions);
    const QVector<ChartPoint> points = ChartPoints(values, {});
    QCOMPARE(points.size(), values.size());
    // Each run is a half-open range of indices into points, and the runs come in the order the
    // sessions began, not by session number: the last row expects 1, 3, 2.
    const QVector<ChartSession> runs = ChartSessions(points);
    QCOMPARE(runs.size(), sessions.size());
    for (int s = 0; s < runs.size(); ++s) {
        for (int i = runs[s].begin; i < runs[s].end; ++i) {
            QCOMPARE(points[i].session, sessions[s]);
            // Strictly later holds because a block's values are ten minutes apart. Session 3 of
            // the last row shares some times with session 1, but never within one run.
            QVERIFY(i == runs[s].begin || points[i].time > points[i - 1].time);
        }
    }

    // One line per session, in its own time order and at its own temperature,
    // where one line through all values in time order would zigzag.
    const ChartMapping mapping(FullChartRange(points, {}), QRectF(0, 0, 1000, 300));
    const QVector<QPolygonF> lines = EnvelopeLines(points, mapping);
    QCOMPARE(lines.size(), sessions.size());
    for (int s = 0; s < runs.size(); ++s) {
        const ChartPoint &first = points[runs[s].begin];
        // An exact vertex, not one rounded to a pixel: the line has to start at the session's
        // first value and, below, end at the x of its last.
        QCOMPARE(lines[s].first(), QPointF(mapping.X(first.time), mapping.Y(first.celsius)));
        QCOMPARE(lines[s].last().x(), mapping.X(points[runs[s].end - 1].time));
        for (int i = 1; i < lines[s].size(); ++i) {
            QVERIFY(lines[s][i].x() > lines[s][i - 1].x());
            // The session has a single temperature, so a vertex borrowed from another session
            // would show up at a different y.
            QCOMPARE(lines[s][i].y(), lines[s].first().y());
        }
    }

    // One start mark per session, at its first value.
    const QVector<ChartSessionMark> marks = SessionMarks(
        points, mapping, [](quint32) { return 60.0; }, 4);
    // Together with the set below this proves one mark per run: as many marks as sessions, as many
    // different points as runs, and each run's first point among them.
    QCOMPARE(marks.size(), sessions.size());
    QSet<int> marked;
    for (const ChartSessionMark &mark : marks) {
        marked.insert(mark.point);
        QCOMPARE(mark.x, mapping.X(points[mark.point].time));
        // A row of -1 would mean that no label fitted. Four rows are enough for the two or three
        // sessions of these cases.
        QVERIFY(mark.row >= 0);
    }
    QCOMPARE(marked.size(), runs.size());
    for (const ChartSession &run : runs)
        QVERIFY(marked.contains(run.begin));
}

void TestArcChart::sessionLabelRows_data()
{
    // Sessions starting at these x on a plot 1000 wide where x is the time;
    // labels 50 wide, 3 beside their mark, 8 apart.
    QTest::addColumn<QVector<double>>("starts");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QVector<int>>("rows"); // of the marks left to right
    QTest::addColumn<QVector<double>>("lefts");
    // The label's left edge is the mark plus 3, so 100 gives 103. Each label ends long before the
    // next begins, and all share row 0.
    QTest::newRow("far apart") << QVector<double>{100, 300, 500} << 4 << QVector<int>{0, 0, 0}
                               << QVector<double>{103, 303, 503};
    // The starts are given out of order, but marks come back left to right. The labels would span
    // 103 to 153, 113 to 163 and 123 to 173, so each needs a row of its own.
    QTest::newRow("close") << QVector<double>{120, 100, 110} << 4 << QVector<int>{0, 1, 2}
                           << QVector<double>{103, 113, 123};
    // The first label ends at 103 + 50 = 153, and 8 of spacing frees row 0 from 161 on. A mark at
    // 158 puts its label at exactly 161, which is just enough.
    QTest::newRow("a row frees again")
        << QVector<double>{100, 110, 158} << 4 << QVector<int>{0, 1, 0} << QVector<double>{103, 113, 161};
    // One less than the row above needs: the label would begin at 160, before 161, and has to go
    // down to row 1.
    QTest::newRow("just too close") << QVector<double>{100, 157} << 4 << QVector<int>{0, 1}
                                    << QVector<double>{103, 160};
    // With two rows both taken, the third mark keeps its place but gets row -1. Its 0 among the
    // lefts is a filler that isn't compared. By 403 row 0 is free again.
    QTest::newRow("no room left") << QVector<double>{100, 110, 120, 400} << 2 << QVector<int>{0, 1, -1, 0}
                                  << QVector<double>{103, 113, 0, 403};
    // Starts at -20 and 1200 lie off the plot of 0 to 1000 and yield no mark at all, rather than a
    // mark without a label.
    QTest::newRow("start outside the range")
        << QVector<double>{-20, 100, 1200} << 4 << QVector<int>{0} << QVector<double>{103};
    // A label that would run past the plot goes left of its mark.
    QTest::newRow("at the right edge")
        << QVector<double>{900, 960} << 4 << QVector<int>{0, 1} << QVector<double>{903, 907};
}

// For the last row, a label right of the mark at 960 would end at 963 + 50 = 1013, past the plot's
// 1000. It goes to 960 - 3 - 50 = 907 instead, and to row 1, as the label from 903 to 953 is in
// its way.
void TestArcChart::sessionLabelRows()
{
    QFETCH(QVector<double>, starts);
    QFETCH(int, rowCount);
    QFETCH(QVector<int>, rows);
    QFETCH(QVector<double>, lefts);
    QVector<ChartPoint> points;
    // Each start becomes a session with a single point, numbered from 1, so a start is a session's
    // first value by itself. The points stay in the order given, which needn't be time order.
    for (int i = 0; i < starts.size(); ++i)
        points.append({starts[i], 5, quint32(i + 1), false, false});
    // Time 0 to 1000 falls on x 0 to 1000, so the starts in the rows can be read as pixels.
    const ChartMapping mapping({0, 1000, 0, 10}, QRectF(0, 0, 1000, 300));
    const QVector<ChartSessionMark> marks = SessionMarks(
        points, mapping, [](quint32) { return 50.0; }, rowCount);
    QCOMPARE(marks.size(), rows.size());
    for (int i = 0; i < marks.size(); ++i) {
        QCOMPARE(marks[i].row, rows[i]);
        if (rows[i] >= 0)
            QCOMPARE(marks[i].labelLeft, lefts[i]);
        QVERIFY(i == 0 || marks[i].x >= marks[i - 1].x);
    }
}

void TestArcChart::envelopeKeepsEveryColumnsExtremes_data()
{
    QTest::addColumn<QVector<ArchiveValue>>("values");
    // 63000 values on a plot 600 wide are more than a hundred per pixel column, so most have to be
    // dropped.
    QTest::newRow("one session") << Wave(63000);
    QTest::newRow("interleaved sessions") << InterleavedWaves(63000);
    QTest::newRow("session inside another") << WaveWithSessionInside(56000);
}

void TestArcChart::envelopeKeepsEveryColumnsExtremes()
{
    QFETCH(QVector<ArchiveValue>, values);
    const QVector<ChartPoint> points = ChartPoints(values, {});
    const QRectF plot(0, 0, 600, 300);
    const ChartMapping mapping(FullChartRange(points, {}), plot);
    const QVector<QPolygonF> lines = EnvelopeLines(points, mapping);
    const QVector<ChartSession> sessions = ChartSessions(points);
    // No value has a sensor error, so no line is split within a session.
    QCOMPARE(lines.size(), sessions.size());

    // Each session's line is decimated on its own, as if it were drawn alone.
    for (int s = 0; s < sessions.size(); ++s) {
        const QVector<ChartPoint> session = SessionPoints(points, sessions[s]);
        const QVector<QPolygonF> alone = EnvelopeLines(session, mapping);
        QCOMPARE(alone.size(), 1);
        const QPolygonF &line = lines[s];
        // The same mapping is used for both, so a difference can only come from other sessions
        // influencing the decimation.
        QCOMPARE(line, alone[0]);
        // Allows four vertices a column. There may be 601 columns, since a value right on the edge
        // at x 600 falls into a column after the 600 inside.
        QVERIFY2(line.size() <= 4 * 601, qPrintable(QString::number(line.size())));

        // Each column's highest and lowest drawn y equal those of all the session's values.
        QMap<int, QPair<double, double>> drawn, all;
        // Keeps the smallest and largest y per whole pixel column; the smallest y is the hottest
        // value. Columns without a point get no entry.
        const auto widen = [](QMap<int, QPair<double, double>> &map, const QPointF &p) {
            const int column = int(std::floor(p.x()));
            auto it = map.find(column);
            if (it == map.end())
                map.insert(column, {p.y(), p.y()});
            else
                *it = {std::min(it->first, p.y()), std::max(it->second, p.y())};
        };
        for (const QPointF &p : line)
            widen(drawn, p);
        for (const ChartPoint &p : session)
            widen(all, QPointF(mapping.X(p.time), mapping.Y(p.celsius)));
        // Equal maps mean the same columns are occupied and the extremes match exactly. An
        // averaged or rounded vertex fails here, and so does a dropped one-sample spike.
        QCOMPARE(drawn, all);
        // The time order survives decimation, and so do both ends.
        for (int i = 1; i < line.size(); ++i)
            QVERIFY(line[i].x() >= line[i - 1].x());
        QCOMPARE(line.first(), QPointF(mapping.X(session.first().time), mapping.Y(session.first().celsius)));
        QCOMPARE(line.last(), QPointF(mapping.X(session.last().time), mapping.Y(session.last().celsius)));
    }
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
    // The step between the sessions is the usual minute, so only the change of session can split
    // the line.
    QTest::newRow("new session") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6),
                                                          Value(2, T + 120, 7), Value(2, T + 180, 8)}
                                 << 2;
    // Low battery values are measured: drawn, only marked.
    QTest::newRow("low battery") << QVector<ArchiveValue>{Value(1, T, 5), Value(1, T + 60, 6, false, true),
                                                          Value(1, T + 120, 7)}
                                 << 1;
    // The error leaves one value on either side of it. A single point makes no line, so nothing is
    // drawn, though both values are valid.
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
    // Turns each vertex back into degrees. The real values are 5 or more, so anything within 1
    // degree of zero would be the reading of a sensor error that got into a line.
    for (const QPolygonF &line : drawn)
        for (const QPointF &p : line)
            QVERIFY(std::abs(mapping.Celsius(p.y())) > 1);
    const int errors =
        std::count_if(values.begin(), values.end(), [](const ArchiveValue &v) { return v.sensorError; });
    // The member pointer selects which flag to look for. Columns can be compared with errors
    // because no row has more than one error; two in the same pixel column might share one.
    QCOMPARE(FlagColumns(points, mapping, &ChartPoint::sensorError).size(), errors);
}

void TestArcChart::fullRange_data()
{
    QTest::addColumn<QVector<ArchiveValue>>("values");
    QTest::addColumn<QVector<ChartThreshold>>("thresholds");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // The span of 2 to 12 is 10, and a tenth of it is added at each end, giving 1 to 13.
    QTest::newRow("values") << QVector<ArchiveValue>{Value(1, T, 2), Value(1, T + 600, 12)}
                            << QVector<ChartThreshold>{} << 1.0 << 13.0;
    // The limits -2 and 8 reach beyond the values 4 to 6, so they set the span of 10 and the
    // margin of 1.
    QTest::newRow("thresholds widen") << QVector<ArchiveValue>{Value(1, T, 4), Value(1, T + 600, 6)}
                                      << QVector<ChartThreshold>{{8, 0, true}, {-2, 0, false}} << -3.0 << 9.0;
    // A single temperature has no span, so it is widened to two degrees, 4 to 6. A tenth of 2 on
    // either side then makes 3.8 to 6.2.
    QTest::newRow("flat value spans two degrees")
        << QVector<ArchiveValue>{Value(1, T, 5)} << QVector<ChartThreshold>{} << 3.8 << 6.2;
    // The result equals the row above, so the -50 of the faulty value has no effect.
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
    // The time axis also needs room at both ends. Taking first() and last() as the extremes works
    // because each row lists its values in time order.
    QVERIFY(range.timeFrom < values.first().time && range.timeTo > values.last().time);
    // Without points the range is empty even when thresholds exist, as they say nothing about
    // time.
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
    // The model decides which settings are read: the same structure taken as a logger of another
    // model yields no thresholds.
    QVERIFY(ChartThresholds(alarm, ModelNfc).isEmpty());

    SettingsStruct::TSettings profile = Settings(ModelNfcProfile);
    // Switches all ranges off first, so that only those set below count and the defaults from
    // Settings can't add any.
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
    // Indices 0, 1, 4 and 6 are on. The third of them is index 4, reported as range 5: numbers
    // count from 1 and keep the gap left by ranges that are off.
    QCOMPARE(ranges[2].range, 5);
    const ChartBand band = ThresholdBand(ranges);
    QVERIFY(band.hasUpper && band.hasLower);
    // The band is the innermost pair of limits: the lower of the uppers 8 and 12, and the higher
    // of the lowers 2 and -5.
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
    // Steps of one degree would give the eleven ticks -3 to 7, more than the 8 allowed, so the
    // step becomes 2. Ticks are multiples of the step and don't begin at the range's own edge.
    QTest::newRow("degrees by two") << false << -3.2 << 7.9 << 8 << QVector<double>{-2, 0, 2, 4, 6};
    // Steps of 0.05 would give eight ticks, from 4.95 to 5.30. With 0.1 four remain, within the
    // limit of 5.
    QTest::newRow("tenths") << false << 4.93 << 5.31 << 5 << QVector<double>{5.0, 5.1, 5.2, 5.3};
    // Four hourly ticks are just within the limit, and the one at the very end of the range
    // counts.
    QTest::newRow("hours on the hour") << true << double(T) - 1800 << double(T) + 3 * 3600 << 4
                                       << QVector<double>{double(T), T + 3600.0, T + 7200.0, T + 10800.0};
    // Twelve-hour steps would give seven ticks, both ends included. Daily ones give three, and
    // they fall on midnight, not on the noon at which the range starts.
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
    // Points: session 1 (0: T, 1: T+60, 2: T+600), session 2 on a clock set
    // back into session 1 (3: T+300, 4: T+360 sensor error, 5: T+420), session 3 (6: T+1200).
    QTest::addColumn<double>("time");
    QTest::addColumn<double>("celsius");
    QTest::addColumn<int>("index");
    QTest::newRow("before all") << double(T) - 1000 << 0.0 << 0;
    QTest::newRow("after all") << T + 5000.0 << 0.0 << 6;
    QTest::newRow("closer to the later") << T + 40.0 << 0.0 << 1;
    // Both points belong to session 1. The cursor's 9 degrees are closer to the second one's 2
    // than to the first one's 1, so temperature must not settle a tie within a session.
    QTest::newRow("tie takes the earlier") << T + 30.0 << 9.0 << 0;
    // Session 2 ended at T + 420, so only session 1 is recording here. The cursor at 11 degrees
    // matches a session 2 value exactly, and must still not pick it.
    QTest::newRow("exact") << T + 600.0 << 11.0 << 2;
    // Each session recording at that time offers its nearest value: session 1 the one at T + 60
    // with 2 degrees, 250 seconds away, session 2 the one at T + 300 with 10. The cursor at 9 is
    // closer to 10.
    QTest::newRow("two recording, cursor warm") << T + 310.0 << 9.0 << 3;
    // Same time and same two candidates, but now the 2 degrees of session 1 win, although that
    // value is much further away in time.
    QTest::newRow("two recording, cursor cold") << T + 310.0 << 2.0 << 1;
    // Session 2's nearest value is the error at this very time. Session 1 offers T + 600, which is
    // 240 seconds away against 300 for T + 60, and a valid value goes before an error.
    QTest::newRow("a sensor error comes last") << T + 360.0 << 9.5 << 2;
    // T + 600 and T + 1200 are both 300 seconds away. The later one has exactly the cursor's 5
    // degrees, yet the earlier is expected.
    QTest::newRow("none recording, tie takes the earlier") << T + 900.0 << 5.0 << 2;
}

void TestArcChart::nearestPoint()
{
    QFETCH(double, time);
    QFETCH(double, celsius);
    QFETCH(int, index);
    const QVector<ChartPoint> points =
        ChartPoints({Value(1, T, 1), Value(1, T + 60, 2), Value(1, T + 600, 3), Value(2, T + 300, 10),
                     Value(2, T + 360, 0, true), Value(2, T + 420, 11), Value(3, T + 1200, 5)},
                    {});
    // Makes sure that session 2 follows session 1 as a block, since the indices in the rows depend
    // on that order.
    QCOMPARE(points[3].time, T + 300.0);
    QCOMPARE(NearestPoint(points, time, celsius), index);
    // -1 stands for no point, so callers have to check before indexing.
    QCOMPARE(NearestPoint({}, time, celsius), -1);
}

void TestArcChart::zoomKeepsAnchor()
{
    const ChartRange range{1000, 2000, 0, 10};
    const ChartRange zoomed = ZoomTime(range, 1250, 0.5);
    // Both distances from the anchor shrink by half: 250 to the left becomes 125, giving 1125, and
    // 750 to the right becomes 375, giving 1625. The anchor stays a quarter of the way in.
    QCOMPARE(zoomed.timeFrom, 1125.0);
    QCOMPARE(zoomed.timeTo, 1625.0);
    QCOMPARE(zoomed.celsiusTo, 10.0);
    // No narrower than a minute.
    QCOMPARE(ZoomTime(range, 1500, 1e-6).timeTo - ZoomTime(range, 1500, 1e-6).timeFrom, 60.0);
}

void TestArcChart::thresholdLabelsApart_data()
{
    // On a plot 1294 wide from -10 to 30 degC, where a session starting at
    // time x has its mark at the plot's left + x.
    QTest::addColumn<bool>("english");
    QTest::addColumn<double>("plotWidth");
    QTest::addColumn<QVector<ChartThreshold>>("thresholds");
    QTest::addColumn<QVector<double>>("sessionStarts");
    QTest::addColumn<int>("placedCount");
    for (bool english : {false, true}) {
        // newRow returns a reference, which a lambda with a deduced return type would drop.
        // Passing the address keeps it the same row, and the caller dereferences it.
        const auto row = [english](const char *name) {
            return &QTest::newRow(qPrintable(QString(name) + (english ? " (en)" : " (ru)")));
        };
        *row("two ranges 0.1 degC apart")
            << english << 1294.0 << QVector<ChartThreshold>{{8, 1, true}, {8.1, 2, true}} << QVector<double>{}
            << 2;
        // The line lies just below the plot top, in the first row of session labels.
        *row("a range at the top below a session label")
            << english << 1294.0 << QVector<ChartThreshold>{{29, 1, true}} << QVector<double>{0} << 1;
        *row("eight ranges among sessions")
            << english << 1294.0 << EightRanges() << QVector<double>{0, 30, 300, 700, 1250} << 8;
        *row("an alarm logger's thresholds")
            << english << 1294.0 << QVector<ChartThreshold>{{8, 0, true}, {2, 0, false}} << QVector<double>{0}
            << 2;
        *row("a threshold out of sight")
            << english << 1294.0 << QVector<ChartThreshold>{{35, 1, true}, {-12, 2, false}, {5, 3, true}}
            << QVector<double>{} << 1;
        // Room for one label a side: the third of three close lines is left out.
        const QVector<ChartThreshold> close{{8, 1, true}, {8.1, 2, true}, {8.2, 3, true}};
        // Needed while the rows are built, because the width below is measured on the translated
        // text, which differs in length between languages.
        const Language language(english);
        // One and a half labels wide: two can't stand side by side, so each side of the close
        // lines has room for only one.
        const double narrow =
            1.5 * QFontMetrics(QApplication::font()).horizontalAdvance(ArcChart::ThresholdText(close[0]));
        *row("no room for a third close range") << english << narrow << close << QVector<double>{} << 2;
    }
}

void TestArcChart::thresholdLabelsApart()
{
    QFETCH(bool, english);
    QFETCH(double, plotWidth);
    QFETCH(QVector<ChartThreshold>, thresholds);
    QFETCH(QVector<double>, sessionStarts);
    QFETCH(int, placedCount);
    const Language language(english);
    QVERIFY(language.Loaded(english));
    const QFontMetrics metrics(QApplication::font());
    // 300 pixels for 40 degrees are 7.5 per degree, so limits 0.1 degC apart lie less than one
    // pixel apart. The offset of 56 and 32 catches code that takes the plot to start at 0.
    const ChartMapping mapping({0, plotWidth, -10, 30}, QRectF(56, 32, plotWidth, 300));

    // The session labels first, in their rows, as the chart hangs them.
    QVector<ChartPoint> points;
    for (int i = 0; i < sessionStarts.size(); ++i)
        points.append({sessionStarts[i], 5, quint32(i + 1), false, false});
    const auto sessionWidth = [&](quint32 session) {
        return double(metrics.horizontalAdvance(ArcChart::tr("Сессия %1").arg(session)));
    };
    QVector<QRectF> taken;
    for (const ChartSessionMark &mark : SessionMarks(points, mapping, sessionWidth, 8))
        if (mark.row >= 0)
            taken.append(QRectF(mark.labelLeft, mapping.Plot().top() + 2 + mark.row * metrics.lineSpacing(),
                                sessionWidth(points[mark.point].session), metrics.height()));
    // Each session label must have found a row. Otherwise the total at the end could match for the
    // wrong reason.
    QCOMPARE(taken.size(), sessionStarts.size());

    QVector<ThresholdLabel> labels;
    for (const ChartThreshold &threshold : thresholds)
        labels.append(
            {mapping.Y(threshold.celsius), threshold.above,
             QSizeF(metrics.horizontalAdvance(ArcChart::ThresholdText(threshold)), metrics.height())});
    // An empty curve leaves the session labels and the other thresholds as the only obstacles, so
    // the curve's influence is left to the next test.
    const QVector<QRectF> placed =
        PlaceThresholdLabels(labels, taken, mapping.Plot(), CurveColumns({}, mapping.Plot()));
    // The result keeps one box per label, in the same order. A null box stands for a label left
    // out, which is why indices can be compared below.
    QCOMPARE(placed.size(), labels.size());
    for (int i = 0; i < placed.size(); ++i) {
        if (placed[i].isNull())
            continue;
        QVERIFY2(BesideLine(placed[i], labels[i].y), qPrintable(QString("label %1").arg(i)));
        // Added to the session labels, so that the check at the end covers clashes between both
        // sorts of label.
        taken.append(placed[i]);
    }
    // Counts what was really placed: limits of 35 and -12 lie outside the axis of -10 to 30 and
    // get no box, so that row expects 1.
    QCOMPARE(taken.size(), sessionStarts.size() + placedCount);
    const QString overlaps = Overlaps(taken, mapping.Plot());
    QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps));
}

void TestArcChart::thresholdLabelShunsTheCurve_data()
{
    // A label 120 x 16 for an upper limit at y 150 on a plot 1000 x 300.
    QTest::addColumn<QVector<QPolygonF>>("lines");
    QTest::addColumn<bool>("above");
    QTest::addColumn<double>("minLeft");
    QTest::addColumn<double>("maxLeft");
    // Swings between y 100 and 200 every 10 pixels up to x 400, so it crosses both sides of the
    // line at 150 wherever a label could start in that part.
    QPolygonF zigzag;
    for (int x = 0; x <= 400; x += 10)
        zigzag << QPointF(x, x % 20 == 0 ? 100 : 200);
    // Expects the label to stay on its preferred side and move right until it is clear. The 60
    // pixels of leeway allow for a search in steps.
    QTest::newRow("the curve runs through the left part")
        << QVector<QPolygonF>{zigzag} << true << 400.0 << 460.0;
    // Runs 10 above the line at 150, through the place of a label 16 high on that side. The other
    // side is free, so the label should change sides before it moves along.
    const QPolygonF over(QVector<QPointF>{{0, 140}, {1000, 140}});
    const QPolygonF under(QVector<QPointF>{{0, 160}, {1000, 160}});
    QTest::newRow("the curve runs along the preferred side")
        << QVector<QPolygonF>{over} << false << 0.0 << 4.0;
    // Crossed wherever it goes: the first position.
    QTest::newRow("the curve runs along both sides") << QVector<QPolygonF>{over, under} << true << 0.0 << 4.0;
}

void TestArcChart::thresholdLabelShunsTheCurve()
{
    QFETCH(QVector<QPolygonF>, lines);
    QFETCH(bool, above);
    QFETCH(double, minLeft);
    QFETCH(double, maxLeft);
    const QRectF plot(0, 0, 1000, 300);
    const CurveColumns curve(lines, plot);
    const QVector<QRectF> placed = PlaceThresholdLabels({{150, true, QSizeF(120, 16)}}, {}, plot, curve);
    QCOMPARE(placed.size(), 1);
    QVERIFY(!placed[0].isNull());
    // above in the row is the side where the label must end up, not the side of the limit, which
    // is an upper one in every row.
    QCOMPARE(placed[0].bottom() <= 150, above);
    QVERIFY2(placed[0].left() >= minLeft && placed[0].left() <= maxLeft,
             qPrintable(QString::number(placed[0].left())));
    QVERIFY(BesideLine(placed[0], 150));
}

void TestArcChart::wheelZoomsAboutCursorAndResets()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(Wave(6000));
    auto *reset = chart.findChild<QToolButton *>("chartResetButton");
    // The button is looked up by its object name, and has to be disabled as long as the full range
    // is shown.
    QVERIFY(reset && !reset->isEnabled());
    const ChartRange full = chart.ShownRange();
    const QPoint at(300, 200);
    // The time under the cursor before zooming. It has to be under the same pixel afterwards.
    const double anchor = ChartMapping(full, chart.PlotRect()).Time(at.x());

    Wheel(chart, at, 240);
    const ChartRange zoomed = chart.ShownRange();
    // Two notches must shrink the time span clearly; the exact factor is left open.
    QVERIFY(zoomed.timeTo - zoomed.timeFrom < 0.7 * (full.timeTo - full.timeFrom));
    QVERIFY(std::abs(ChartMapping(zoomed, chart.PlotRect()).Time(at.x()) - anchor) < 1e-3);
    QVERIFY(reset->isEnabled());

    Wheel(chart, at, -240);
    // Two notches back have to undo two notches in. Only closeness is asked for, as the factors
    // may leave a rounding error, whereas a reset must restore the range exactly.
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
    // 100 pixels to the right and 50 up, since y grows downwards.
    Drag(chart, QPoint(400, 200), QPoint(500, 150), Qt::LeftButton);
    const ChartRange panned = chart.ShownRange();
    // The expected shift is worked out from the full range, which stays valid because panning
    // keeps the scale, as the last check confirms.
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
    // Dragged from the bottom right to the top left, so the band has to sort its corners. Without
    // that, from and to would be swapped on both axes.
    Drag(chart, to, from, Qt::RightButton);
    const ChartRange band = chart.ShownRange();
    QVERIFY(std::abs(band.timeFrom - before.Time(200)) < 1e-3);
    QVERIFY(std::abs(band.timeTo - before.Time(500)) < 1e-3);
    // The larger y is the colder end, so y 250 gives the lower limit and y 100 the upper.
    QVERIFY(std::abs(band.celsiusFrom - before.Celsius(250)) < 1e-6);
    QVERIFY(std::abs(band.celsiusTo - before.Celsius(100)) < 1e-6);
    // Shift with the left button does the same; a mere click zooms nothing.
    chart.ResetZoom();
    Drag(chart, from, to, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(chart.ShownRange(), band);
    // Two pixels are the tremble of a click. The range stays the band chosen before, neither
    // zoomed to a sliver nor reset.
    Drag(chart, from, from + QPoint(2, 2), Qt::RightButton);
    QCOMPARE(chart.ShownRange(), band);
}

void TestArcChart::hoverNamesNearestValue()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues({Value(1, T, 4.5), Value(1, T + 600, 0, true), Value(2, T + 1200, 6.5, false, true)});
    const ChartMapping mapping(chart.ShownRange(), chart.PlotRect());
    // Any height in the plot will do here: sessions 1 and 2 don't overlap in time, so temperature
    // has no say in which value is nearest.
    const int y = int(chart.PlotRect().center().y());

    Hover(chart, QPoint(int(mapping.X(T + 100)), y));
    QCOMPARE(chart.HoverText(), ArcChart::tr("Сессия %1").arg(1) + "\n01.03.2024 12:00\n4.5 °C");
    // T + 650 lies between the sessions, 50 seconds after the error and 550 before session 2. The
    // error is named as such, not as 0 degrees.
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
    // Sessions 1 and 2 hold indices 0 to 1999 of the 3000, so the last point left is the one at
    // minute 1999.
    QCOMPARE(chart.Points().last().time, T + 60.0 * 1999);
    QCOMPARE(chart.ShownRange(), FullChartRange(chart.Points(), {}));
    // The values of a hidden session must be kept by the chart: showing it again needs no new
    // SetValues.
    chart.SetHiddenSessions({});
    QCOMPARE(chart.Points().size(), 3000);
}

void TestArcChart::paintsBandLineAndMarks()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetThresholds({{8, 0, true}, {2, 0, false}});
    QVector<ArchiveValue> values;
    // Value 50 is a sensor error with a reading of 0 in the midst of a flat 5 degrees.
    for (int i = 0; i < 100; ++i)
        values << Value(1, T + 60u * quint32(i), i == 50 ? 0 : 5, i == 50);
    chart.SetValues(values);
    // Pixels are read at widget coordinates below, which fits only while the image has one pixel
    // per logical unit.
    const QImage image = chart.grab().toImage();
    const ChartMapping mapping(chart.ShownRange(), chart.PlotRect());
    // The line at 5 degC, the band's tint between the thresholds, a red mark for the sensor error.
    const QColor line = image.pixelColor(int(mapping.X(T + 60 * 20)), int(std::round(mapping.Y(5))));
    // The colours are tested by comparing channels with some slack, since antialiasing mixes the
    // line with the band behind it.
    QVERIFY2(line.blue() > line.red() + 40, qPrintable(line.name()));
    // 3 degrees is inside the band of 2 to 8 and well away from the line at 5, so only the tint is
    // there.
    const QColor band = image.pixelColor(int(mapping.X(T + 60 * 20)), int(mapping.Y(3)));
    QVERIFY2(band.green() > band.red() && band != QColor(Qt::white), qPrintable(band.name()));
    const QColor mark = image.pixelColor(int(mapping.X(T + 60 * 50)), int(chart.PlotRect().bottom()) - 3);
    QVERIFY2(mark.red() > 150 && mark.green() < 120, qPrintable(mark.name()));
    // The error value (0.0 degC) does not stretch the axis.
    QVERIFY(mapping.Y(0) > chart.PlotRect().bottom());
}

void TestArcChart::paintsOverlappingSessionsApart()
{
    ArcChart chart;
    chart.resize(800, 400);
    chart.SetValues(InterleavedSessions());
    const ChartMapping mapping(chart.ShownRange(), chart.PlotRect());

    // Starts five minutes apart: two marks, the second label one row lower.
    const QVector<ChartSessionMark> marks = chart.SessionMarks();
    QCOMPARE(marks.size(), 2);
    QCOMPARE(chart.Points()[marks[0].point].session, 1u);
    QCOMPARE(chart.Points()[marks[1].point].session, 2u);
    // Five minutes are only a few pixels of ten hours, far less than a label is wide, so the
    // second label can't stay in row 0.
    QCOMPARE(marks[0].row, 0);
    QCOMPARE(marks[1].row, 1);

    // Between the two lines only the two dashed start marks cross the plot,
    // not one at every change of session in time order.
    const QImage image = chart.grab().toImage();
    // When set, this names a folder for a picture to look at. Unset, nothing is saved and the test
    // doesn't depend on it.
    const QString screenshots = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (!screenshots.isEmpty())
        QVERIFY(image.save(QDir(screenshots).filePath("chart-overlapping-sessions.png")));
    // Collects x positions, not pixels, so a dashed line counts once however many dashes are hit.
    QSet<int> dashed;
    // The height of 6.5 degrees, halfway between the flat lines at 5 and 8. The nine pixel rows
    // around it keep a gap between dashes from hiding a mark.
    const int between = int((mapping.Y(5) + mapping.Y(8)) / 2);
    for (int y = between - 4; y <= between + 4; ++y)
        for (int x = int(chart.PlotRect().left()) + 1; x < int(chart.PlotRect().right()); ++x)
            if (image.pixelColor(x, y) == QColor(120, 120, 120))
                dashed.insert(x);
    QCOMPARE(dashed.size(), 2);
    QVERIFY(dashed.contains(int(marks[0].x)) && dashed.contains(int(marks[1].x)));
    // Each session's line is drawn whole, at its own temperature.
    const int middle = int(mapping.X(T + 5 * 3600));
    for (double celsius : {5.0, 8.0}) {
        // Antialiased: the stronger of the two pixel rows the line falls between.
        const double y = mapping.Y(celsius);
        const QColor upper = image.pixelColor(middle, int(std::floor(y)));
        const QColor lower = image.pixelColor(middle, int(std::ceil(y)));
        // The line is blue, so the row with less red holds more of it.
        const QColor line = upper.red() < lower.red() ? upper : lower;
        QVERIFY2(line.blue() > line.red() + 40, qPrintable(line.name()));
    }

    // Hovering names the session whose line is under the cursor.
    Hover(chart, QPoint(middle, int(mapping.Y(7.8))));
    QVERIFY2(chart.HoverText().startsWith(ArcChart::tr("Сессия %1").arg(2) + '\n'),
             qPrintable(chart.HoverText()));
    // Five hours in, session 1 has a value here while session 2's are five minutes away on both
    // sides. By time alone both hovers would name session 1, so the one at 7.8 degrees shows that
    // temperature decides between sessions.
    Hover(chart, QPoint(middle, int(mapping.Y(5.2))));
    QVERIFY2(chart.HoverText().startsWith(ArcChart::tr("Сессия %1").arg(1) + '\n'),
             qPrintable(chart.HoverText()));
}

void TestArcChart::labelsApartInTheWindow_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("size");
    for (bool english : {false, true}) {
        const char *language = english ? "en" : "ru";
        // The chart's share of a 1366 x 768 screen, and a chart that large.
        QTest::addRow("in a 1366 x 768 window, %s", language) << english << QSize(1336, 165);
        QTest::addRow("1366 x 768, %s", language) << english << QSize(1366, 768);
    }
}

// A profile logger with eight ranges and five sessions, in full, zoomed in
// and panned: the drawn labels say what they should and meet nowhere.
void TestArcChart::labelsApartInTheWindow()
{
    QFETCH(bool, english);
    QFETCH(QSize, size);
    const Language language(english);
    QVERIFY(language.Loaded(english));
    ArcChart chart;
    chart.resize(size);
    chart.SetThresholds(EightRanges());
    // 1200 values, or twenty hours, per session.
    chart.SetValues(Wave(6000, 5));
    QStringList texts;
    for (quint32 session = 1; session <= 5; ++session)
        texts << ArcChart::tr("Сессия %1").arg(session);
    for (const ChartThreshold &threshold : EightRanges())
        texts << ArcChart::ThresholdText(threshold);
    // Guards the texts themselves: English must really be in effect when asked for, and must not
    // be left over from an earlier row when it isn't.
    QCOMPARE(texts.first().startsWith("Session"), english);

    const QPoint middle = chart.PlotRect().center().toPoint();
    // The views build on each other: first the full range, then four notches in, then that zoomed
    // view dragged left and down.
    const std::function<void()> views[] = {
        [] {}, [&] { Wheel(chart, middle, 480); },
        [&] { Drag(chart, middle, middle + QPoint(-150, 40), Qt::LeftButton); }};
    for (const auto &view : views) {
        view();
        const QVector<ChartLabel> labels = chart.Labels();
        QVector<QRectF> boxes;
        int ranges = 0;
        for (const ChartLabel &label : labels) {
            // Also catches text that was cut short or left in the other language, as only complete
            // expected texts are in the list.
            QVERIFY2(texts.contains(label.text), qPrintable(label.text));
            // Range labels are told from session labels by the first word of the translated
            // pattern, so the count works in both languages.
            ranges += label.text.startsWith(ArcChart::tr("Диапазон %1: %2 °C").section(' ', 0, 0));
            boxes << label.box;
        }
        // Without this a chart that dropped all range labels would pass, since no labels can't
        // overlap.
        QVERIFY(ranges > 0);
        const QVector<ChartSessionMark> marks = chart.SessionMarks();
        // What is left must be session labels, one for each mark that found a row. Marks with row
        // -1 draw none.
        QCOMPARE(labels.size() - ranges,
                 int(std::count_if(marks.begin(), marks.end(),
                                   [](const ChartSessionMark &m) { return m.row >= 0; })));
        const QString overlaps = Overlaps(boxes, chart.PlotRect());
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps));
    }

    chart.ResetZoom();
    const QString screenshots = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (!screenshots.isEmpty())
        QVERIFY(chart.grab().save(QDir(screenshots)
                                      .filePath(QString("chart-labels-%1x%2-%3.png")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(english ? "en" : "ru"))));
}

// Widgets and font metrics need a full QApplication, which this macro creates.
QTEST_MAIN(TestArcChart)
#include "tst_arcchart.moc"
