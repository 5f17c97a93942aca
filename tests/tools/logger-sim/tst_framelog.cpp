// The record of frames as the simulator writes it and the tests read it back,
// and the comparison of a run with a golden record: frames byte for byte,
// intervals within the tolerance, polls left out without their duration.

#include "FrameLog.h"
#include "FrameRecord.h"

#include <QTemporaryDir>
#include <QtTest>

// Tests the frame log from three sides: reading back a file written by the simulator's
// FrameRecord, parsing and printing single lines, and comparing a run with a golden log. The
// comparison and filtering tests build their logs in memory with the helpers Received and Log, so
// their intervals are exact numbers and no clock is involved. Only the read-back test waits in
// real time. The metatype declaration lets a whole FrameLog travel as a column of test data.
Q_DECLARE_METATYPE(FrameLog)

namespace {
// Leaves the direction at FrameLine's default, which the comparison counts as received. An empty
// interval marks the first frame of a log, and pauseMs is the part of the interval the program
// spent sleeping.
FrameLine Received(const char *hex, std::optional<int> intervalMs, std::optional<int> pauseMs = std::nullopt)
{
    FrameLine line;
    line.bytes = QByteArray::fromHex(hex);
    line.intervalMs = intervalMs;
    line.pauseMs = pauseMs;
    return line;
}

FrameLog Log(const QList<FrameLine> &lines)
{
    FrameLog log;
    log.lines = lines;
    return log;
}
} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with the _data suffix adds.
class TestFrameLog : public QObject
{
    Q_OBJECT
private slots:
    void simulatorRecordReadsBack();
    void linesRoundTrip_data();
    void linesRoundTrip();
    void compare_data();
    void compare();
    void droppedRunsKeepThePauseNotTheirDuration();
};

// The simulator's own record: intervals on received frames only, measured on its clock.
void TestFrameLog::simulatorRecordReadsBack()
{
    QTemporaryDir directory;
    const QString path = directory.filePath("frames");
    LoggerSim::FrameRecord record;
    QString error;
    QVERIFY2(record.Open(path, error), qPrintable(error));
    record.Received(QByteArray::fromHex("FFEF00000160"));
    record.Answered(QByteArray::fromHex("0004049000"));
    QTest::qWait(30);
    record.Received(QByteArray::fromHex("FFEF0000033AF0FF"));
    record.Answered(QByteArray());

    FrameLog log;
    QVERIFY2(FrameLog::Load(path, log, error), qPrintable(error));
    QCOMPARE(log.lines.size(), 4);
    // Nothing comes before the first frame, so it has no interval to record.
    QVERIFY(!log.lines[0].intervalMs);
    QVERIFY(!log.lines[1].IsReceived());
    QVERIFY(!log.lines[1].intervalMs);
    // The lower bound is 1 ms under the 30 ms wait to allow for rounding. There is no upper bound,
    // because a busy machine may sleep much longer.
    QVERIFY(log.lines[2].intervalMs && *log.lines[2].intervalMs >= 29);
    QCOMPARE(log.lines[2].bytes, QByteArray::fromHex("FFEF0000033AF0FF"));
    QVERIFY(log.lines[3].bytes.isEmpty());
    QCOMPARE(log.Received().lines.size(), 2);
}

void TestFrameLog::linesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("first frame") << QByteArray("> FF EF 00 00 01 60") << true;
    QTest::newRow("interval") << QByteArray("> FF EF 00 00 03 3A F0 FF (+201 ms)") << true;
    QTest::newRow("interval and pause") << QByteArray("> FF EF 00 00 01 60 (+1131 ms, pause 1100 ms)") << true;
    QTest::newRow("empty answer") << QByteArray("<") << true;
    QTest::newRow("answer") << QByteArray("< 0A") << true;
    // Intervals belong to received frames, so an answer that carries one is refused rather than
    // read without it.
    QTest::newRow("answer with an interval") << QByteArray("< 0A (+3 ms)") << false;
    QTest::newRow("odd digits") << QByteArray("> FF E") << false;
    QTest::newRow("not hexadecimal") << QByteArray("> FF XY") << false;
    // A number parser that accepts a sign would read this as -3, so the sign has to be refused
    // explicitly.
    QTest::newRow("negative interval") << QByteArray("> FF (+-3 ms)") << false;
    QTest::newRow("no direction") << QByteArray("FF EF") << false;
}

void TestFrameLog::linesRoundTrip()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    // A refused line gives an empty optional and has no text to compare. An accepted one must
    // print exactly as it was read, spaces and capitals included.
    const std::optional<FrameLine> line = FrameLog::ParseLine(text);
    QCOMPARE(line.has_value(), valid);
    if (line)
        QCOMPARE(FrameLog::LineText(*line), text);
}

void TestFrameLog::compare_data()
{
    QTest::addColumn<FrameLog>("run");
    QTest::addColumn<QString>("mismatch"); // the start of the message; empty: conforms
    QTest::newRow("the same") << Log({Received("0160", {}), Received("A6", 60), Received("3A", 201)})
                              << QString();
    // 84 against 58 and 300 against 201 are 26 and 99 ms over and still conform. The row with 320
    // is 119 ms over and fails.
    QTest::newRow("slower within the margin")
        << Log({Received("0160", {}), Received("A6", 84), Received("3A", 300)}) << QString();
    // 54 and 199 are each 1 ms under the golden pauses of 55 and 200, and are still accepted.
    QTest::newRow("shorter but not below the pause")
        << Log({Received("0160", {}), Received("A6", 54), Received("3A", 199)}) << QString();
    // 5 ms is far under the golden pause of 55 ms. The lower limit follows the pause, not the
    // whole interval of 58 ms.
    QTest::newRow("a pause left out") << Log({Received("0160", {}), Received("A6", 5), Received("3A", 201)})
                                      << "received frame 2 of 3 (golden 3): the pause is too short";
    QTest::newRow("a pause added") << Log({Received("0160", {}), Received("A6", 60), Received("3A", 320)})
                                   << "received frame 3 of 3 (golden 3): the interval is too long";
    QTest::newRow("another frame") << Log({Received("0160", {}), Received("A7", 60), Received("3A", 201)})
                                   << "received frame 2 of 3 (golden 3): another frame";
    // The position counts along the golden log and the total is the run's own, hence frame 3 of 2.
    QTest::newRow("a frame missing") << Log({Received("0160", {}), Received("A6", 60)})
                                     << "received frame 3 of 2 (golden 3): a frame missing";
    QTest::newRow("a frame more")
        << Log({Received("0160", {}), Received("A6", 60), Received("3A", 201), Received("00", 1)})
        << "received frame 4 of 4 (golden 3): a frame more";
}

void TestFrameLog::compare()
{
    QFETCH(FrameLog, run);
    QFETCH(QString, mismatch);
    // 55 ms of the first interval were the program's sleeps; the rest was the window drawing.
    const FrameLog golden = Log({Received("0160", {}), Received("A6", 58, 55), Received("3A", 201, 200)});
    const QString result = FrameLog::Compare(golden, run);
    // Every string starts with an empty one, so startsWith alone would pass any message where none
    // is expected. Comparing the emptiness of both closes that gap.
    QVERIFY2(result.startsWith(mismatch) && result.isEmpty() == mismatch.isEmpty(), qPrintable(result));
    if (!mismatch.isEmpty())
        QVERIFY2(result.contains("\n golden: ") && result.contains("\n    run: "), qPrintable(result));
}

void TestFrameLog::droppedRunsKeepThePauseNotTheirDuration()
{
    const FrameLog log = Log({Received("01", {}), Received("AA", 300, 0), Received("BB", 200, 200),
                              Received("02", 500, 500)});
    // The callback returns how many lines to drop from position i, and 0 keeps the line. Here AA
    // and BB go as one run of two.
    const FrameLog kept =
        log.Without([](const FrameLog &l, int i) { return l.lines[i].bytes == QByteArray::fromHex("AA") ? 2 : 0; });
    QCOMPARE(kept.lines.size(), 2);
    // The 300 ms before AA are added to the 500 ms before the last frame. The 200 ms from AA to BB
    // are the dropped run's own duration and are left out.
    QCOMPARE(*kept.lines[1].intervalMs, 800);
    // Pauses follow the same rule: 0 before AA plus 500 before the last frame, without BB's 200.
    QCOMPARE(*kept.lines[1].pauseMs, 500);
    const FrameLog slice = kept.Slice(1, 2);
    QCOMPARE(slice.lines.size(), 1);
    // The frame before the slice is not part of it, so its first line loses both interval and
    // pause.
    QVERIFY(!slice.lines[0].intervalMs && !slice.lines[0].pauseMs);
}

QTEST_MAIN(TestFrameLog)
#include "tst_framelog.moc"
