// The walk of a download: what each answer code means for the quarter asked
// next, where the written range ends for a recording and a stopped logger,
// how blocks are assembled, and where one session's part ends.

#include "LoggerFixtures.h"
#include "link/ArchiveDownload.h"
#include "modbus/ModbusClient.h"
#include "modbus/ModbusClientNfc.h"

#include <QtTest>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;
using Step = ArchiveDownload::Step;

// Lets Step be a column type in the data tables and be fetched again with QFETCH.
Q_DECLARE_METATYPE(ArchiveDownload::Step)

namespace {
constexpr DeviceTime T = 1709294400;
constexpr quint32 Archive = RegisterMap::ReadArchiveQuarter;
constexpr quint32 Stats = RegisterMap::ReadStatisticsQuarter;

// A logger with 3 archive blocks and 2 sessions, recording or stopped.
StateStruct LoggerState(bool recording)
{
    StateStruct state = State(ModelNfc);
    // Only the mode bits are replaced; the other status bits stay as the fixture set them.
    state.status = quint8((state.status & ~StatusModeMask) | (recording ? StatusModeRecording : StatusModeOff));
    return state;
}

DownloadJob Job(quint32 function, quint32 quarter, bool recording = true)
{
    // Fields not set here keep their defaults, so a plain job has no part limits of its own and
    // starts with an image of zero blocks.
    DownloadJob job;
    job.function = quint8(function);
    job.quarter = quarter;
    job.state = LoggerState(recording);
    return job;
}

// Feeds the four quarters of a block; the step after each.
QList<Step> Feed(ArchiveDownload &walk, const ArcBlock &block)
{
    QList<Step> steps;
    for (int i = 0; i < ArcQuartersPerBlock; ++i) {
        // Starts as a failure, so Success below can only have been set by TakeAnswer.
        uint32_t code = ModbusClient::ReceiveFrameError;
        walk.TakeAnswer(code, Quarter(block, i));
        // QVERIFY returns without a value and cannot be used in a function that returns a list,
        // hence qFatal.
        if (code != ModbusClient::Success)
            qFatal("the extension must accept the raw quarter");
        steps << walk.Handle(code);
    }
    return steps;
}

// The answer to a whole block that does not end the walk, whether the block is kept or dropped for
// its CRC.
const QList<Step> goesOn{Step::Next, Step::Next, Step::Next, Step::Next};
} // namespace

class TestArchiveDownload : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void blocksAreAssembled();
    void sessionPartEndsAtTheNextSession();
    void continuedPartKeepsItsSession_data();
    void continuedPartKeepsItsSession();
    void imageHoldsAtMost514Blocks();
};

// A quarter number is the block times four plus the quarter within it: 5 is the 2nd quarter of
// block 1. Skipping a block therefore goes to the next multiple of four, 8, from 5 and from 7
// alike.
void TestArchiveDownload::codes_data()
{
    QTest::addColumn<quint32>("function");
    QTest::addColumn<quint32>("quarter");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<uint>("code");
    QTest::addColumn<Step>("step");
    QTest::addColumn<quint32>("next"); // where the walk stands after

    const uint ok = ModbusClient::Success;
    const uint noAddress = ModbusClient::IllegalDataAddress;
    const uint busy = ModbusClient::SlaveDeviceBusy;
    const uint wrongBlock = ModbusClient::WrongBlock;
    const uint noCard = ModbusClientNfc::NtagPassthroughModePort::CardNotPresented;
    const uint noAnswer = ModbusClient::ReceiveFrameError;
    QTest::newRow("0: the next quarter") << Archive << 5u << true << ok << Step::Next << 6u;
    QTest::newRow("2 on a block's 2nd quarter: the next block") << Archive << 5u << true << noAddress
                                                                << Step::Next << 8u;
    QTest::newRow("2 on a block's last quarter: the next block") << Archive << 7u << true << noAddress
                                                                 << Step::Next << 8u;
    // Busy ends the walk without moving it, so the quarter stays at 5, the one that was not
    // delivered.
    QTest::newRow("6: the logger is busy, stop") << Archive << 5u << true << busy << Step::Busy << 5u;
    QTest::newRow("8: wrong block, the next quarter") << Archive << 5u << true << wrongBlock << Step::Next
                                                      << 6u;
    QTest::newRow("port error: the same quarter again") << Archive << 5u << true << noCard << Step::Retry
                                                        << 5u;
    QTest::newRow("no answer: the same quarter again") << Archive << 5u << true << noAnswer << Step::Retry
                                                       << 5u;
    // 3 archive blocks: quarters 0..11 are written.
    QTest::newRow("recording: after the range, the newest block at the end")
        << Archive << 11u << true << ok << Step::Next << 65532u;
    // 12 is one past the last written quarter, 11. A finished walk stands behind what it asked
    // for, not on it.
    QTest::newRow("stopped: the range is all") << Archive << 11u << false << ok << Step::Finished << 12u;
    QTest::newRow("stopped, 2 in the last block: the range is all")
        << Archive << 9u << false << noAddress << Step::Finished << 12u;
    // The end block takes quarters 65532 to 65535, the last four that fit in 16 bits. The position
    // after it is 65536, so it has to be held in a wider type.
    QTest::newRow("recording: the end block is the last")
        << Archive << 65535u << true << ok << Step::Finished << 65536u;
    QTest::newRow("recording: 2 in the end block ends too")
        << Archive << 65533u << true << noAddress << Step::Finished << 65536u;
    // 2 sessions: statistics quarters 0..11 (one block more than sessions).
    QTest::newRow("statistics, recording: the block of the running session")
        << Stats << 11u << true << ok << Step::Next << 4092u;
    // The statistics end block is quarters 4092 to 4095, so its walk ends at 4096 instead of
    // 65536. A stopped logger skips it, as with the archive.
    QTest::newRow("statistics, stopped: the range is all") << Stats << 11u << false << ok << Step::Finished
                                                           << 12u;
    QTest::newRow("statistics: the end block is the last") << Stats << 4095u << true << ok << Step::Finished
                                                           << 4096u;
}

void TestArchiveDownload::codes()
{
    QFETCH(quint32, function);
    QFETCH(quint32, quarter);
    QFETCH(bool, recording);
    QFETCH(uint, code);
    QFETCH(Step, step);
    QFETCH(quint32, next);
    ArchiveDownload walk(Job(function, quarter, recording));
    // Handle is called without TakeAnswer before it, so the row tests the step and the position
    // alone. Even a Success code must then leave the image empty.
    QCOMPARE(walk.Handle(code), step);
    QCOMPARE(walk.Quarter(), next);
    QCOMPARE(walk.Job().image->count, 0);
}

// Four quarters make a block; a block failing its CRC leaves its slot to the next one.
void TestArchiveDownload::blocksAreAssembled()
{
    const ArcBlock first = DataBlock(ModelNfc, 1, T, 10, 40);
    // Same session as the first block and a later time, so the failed CRC is the only reason to
    // drop it.
    const ArcBlock broken = DataBlock(ModelNfc, 1, T + 24000, 10, 40, Record(), Crc::Broken);
    const ArcBlock second = DataBlock(ModelNfc, 2, T + 90000, 10, 7);
    ArchiveDownload walk(Job(Archive, 0, false));
    // Three archive blocks of four quarters, with no end block because the logger is stopped.
    QCOMPARE(walk.TotalQuarters(), 12u);
    QCOMPARE(Feed(walk, first), goesOn);
    QCOMPARE(walk.Percent(), 100.0 * 4 / 12);
    // The raw quarters are accepted one by one and the walk goes on; the bad CRC costs the block,
    // not the download.
    QCOMPARE(Feed(walk, broken), goesOn);
    QCOMPARE(Feed(walk, second), (QList<Step>{Step::Next, Step::Next, Step::Next, Step::Finished}));

    const ArcStruct &image = *walk.Job().image;
    // Three blocks were read and two kept. The second good block sits in slot 1, where the broken
    // one had been assembled, so the image has no gap.
    QCOMPARE(image.count, 2);
    QCOMPARE(Bytes(image.blocks[0]), Bytes(first));
    QCOMPARE(Bytes(image.blocks[1]), Bytes(second));
    // Follows the last good block, which belongs to session 2.
    QCOMPARE(walk.Job().lastSession, 2u);
    QCOMPARE(walk.Job().droppedBlocks, 1u);
}

// Session 2 in blocks 1..2; block 3 is session 3's: asked, then dropped.
void TestArchiveDownload::sessionPartEndsAtTheNextSession()
{
    // Starts at quarter 4, the first of block 1. With 6 blocks and a recording logger the written
    // range runs on to quarter 23, so the stop after block 3 can only come from the change of
    // session.
    DownloadJob job = Job(Archive, 4);
    job.state.archiveBlocks = 6;
    job.partSession = 2;
    job.partStart = 4;
    job.partEnd = 8;
    ArchiveDownload walk(job);
    QCOMPARE(walk.Percent(), 0.0);
    QCOMPARE(Feed(walk, DataBlock(ModelNfc, 2, T, 10, 40)), goesOn);
    // One of two blocks is done. partEnd 8 is thus the first quarter of the last block, not the
    // end of the range: the part spans quarters 4 to 11, and 4 of those 8 are read.
    QCOMPARE(walk.Percent(), 50.0);
    QCOMPARE(Feed(walk, DataBlock(ModelNfc, 2, T + 24000, 10, 9)), goesOn);
    // This block lies past partEnd and is still read in full; the walk ends only on its fourth
    // quarter, once its session is known.
    QCOMPARE(Feed(walk, DataBlock(ModelNfc, 3, T + 90000, 10, 5)),
             (QList<Step>{Step::Next, Step::Next, Step::Next, Step::Finished}));
    QCOMPARE(walk.Job().image->count, 2);
    QCOMPARE(walk.Job().image->blocks[1].Session(), 2u);
}

void TestArchiveDownload::continuedPartKeepsItsSession_data()
{
    // The rows differ only in the carried session, with the same image and position in both.
    QTest::addColumn<quint32>("lastSession");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("count");
    QTest::newRow("carried over: the part goes on") << 2u << Step::Next << 1;
    // Without it the block already held would count as the next session's and be dropped.
    QTest::newRow("not carried: the part would end at once") << 0u << Step::Finished << 0;
}

// An interrupted part continues with the block it had and the session of its last good block.
void TestArchiveDownload::continuedPartKeepsItsSession()
{
    QFETCH(quint32, lastSession);
    QFETCH(Step, step);
    QFETCH(int, count);
    // Block 1 is already in the image, so the walk resumes at block 2, quarter 8.
    DownloadJob job = Job(Archive, 8);
    job.state.archiveBlocks = 6;
    job.partSession = 2;
    job.partStart = 4;
    job.partEnd = 12;
    job.lastSession = lastSession;
    job.image = ArchiveImage({DataBlock(ModelNfc, 2, T, 10, 40)});
    ArchiveDownload walk(job);
    uint32_t code = ModbusClient::ReceiveFrameError;
    // A single quarter is enough, since the wrong outcome would show at the first step after
    // resuming. The count stays at 1 in the good case because the new block is still incomplete.
    walk.TakeAnswer(code, Quarter(DataBlock(ModelNfc, 2, T + 24000, 10, 9), 0));
    QCOMPARE(walk.Handle(code), step);
    QCOMPARE(walk.Job().image->count, count);
}

void TestArchiveDownload::imageHoldsAtMost514Blocks()
{
    DownloadJob job = Job(Archive, 0);
    // More blocks than the image can hold, so the walk has to end on the full image and not on the
    // range.
    job.state.archiveBlocks = 600;
    // One slot is left free, which the block fed below fills.
    job.image = ArchiveImage(QVector<ArcBlock>(ArcBlocksMax - 1, DataBlock(ModelNfc, 1, T, 10, 40)));
    ArchiveDownload walk(job);
    QCOMPARE(Feed(walk, DataBlock(ModelNfc, 1, T, 10, 3)),
             (QList<Step>{Step::Next, Step::Next, Step::Next, Step::Finished}));
    QCOMPARE(walk.Job().image->count, ArcBlocksMax);
    // A full image takes no more bytes.
    uint32_t code = ModbusClient::ReceiveFrameError;
    // The answer is still reported as a success, but its bytes must not be written behind the last
    // slot. The unchanged count and the repeated Finished show that a late answer does no harm to
    // the walk's state.
    walk.TakeAnswer(code, QByteArray(ArcQuarterSize, '\x5A'));
    QCOMPARE(code, ModbusClient::Success);
    QCOMPARE(walk.Job().image->count, ArcBlocksMax);
    QCOMPARE(walk.Handle(code), Step::Finished);
}

QTEST_MAIN(TestArchiveDownload)
#include "tst_archivedownload.moc"
