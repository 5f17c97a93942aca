/*
 * Checks how 256-byte archive blocks are verified, stored, marked and decoded into temperature
 * values and session statistics. The tests build blocks with the fixtures, place them in an
 * archive image of 514 slots and call the model functions on it. The image's count decides how
 * many slots decoding looks at. CheckBlock judges one slot, StoreQuarter fills a slot in four
 * 64-byte pieces, and CheckLoadedArchive goes over a whole image and rewrites its count and the
 * device state. Decoding then takes values from data blocks and statistics from statistics blocks,
 * both told apart by the kind in the low four bits of the tag.
 */
#include "LoggerFixtures.h"
#include "base/Crc16.h"
#include "model/ArchiveValues.h"
#include "model/StatisticsBlock.h"

#include <QTest>

#include <memory>

using namespace LoggerFixtures;
using VialtoDataStruct::ArcStruct;
using VialtoDataStruct::StateStruct;

// Needed for ArcBlock, and QVector<ArcBlock> with it, to travel through QFETCH as test data
// columns.
Q_DECLARE_METATYPE(ArcBlock)

namespace {
constexpr DeviceTime T = 1709294400;

// A one-record block whose record bytes are written by hand.
ArcBlock OneRecord(quint32 model, const QByteArray &recordBytes)
{
    // The records start four bytes into the payload. DataBlock supplies a valid one-record block
    // around them, and Seal comes after the copy because the block's CRC covers the record bytes
    // too.
    ArcBlock block = DataBlock(model, 1, T, 10, 1);
    std::memcpy(block.payload + 4, recordBytes.constData(), size_t(recordBytes.size()));
    Seal(block);
    return block;
}
} // namespace

class TestArchive : public QObject
{
    Q_OBJECT
private slots:
    // The CRC covers bytes 0 to 253 and sits in bytes 254 and 255, low byte first. CheckBlock must
    // accept this order and refuse the swapped one.
    void blockCrcIsLowByteFirst()
    {
        ArcBlock block = DataBlock(ModelNfc, 5, T, 10, 40);
        std::unique_ptr<ArcStruct> archive = ArchiveImage({block});
        quint32 session = 0;
        QVERIFY(CheckBlock(*archive, ModelNfc, 0, session));
        const quint8 *bytes = reinterpret_cast<const quint8 *>(&block);
        QCOMPARE(quint16(bytes[254] | bytes[255] << 8), Crc16::Modbus(bytes, 254));

        // Only the archive's copy is swapped; bytes still points at the local block.
        std::swap(reinterpret_cast<quint8 *>(&archive->blocks[0])[254],
                  reinterpret_cast<quint8 *>(&archive->blocks[0])[255]);
        // If both CRC bytes were equal, the swap would change nothing and the next check would
        // prove nothing.
        QVERIFY(bytes[254] != bytes[255]);
        QVERIFY(!CheckBlock(*archive, ModelNfc, 0, session));
    }

    // The session and total columns hold what is expected afterwards. The test starts them at 99
    // and 100, so a refused block must leave exactly those, and a good data block of 40 records
    // gives 140.
    void checkBlock_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<ArcBlock>("block");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("good");
        QTest::addColumn<quint32>("session");
        QTest::addColumn<quint32>("total");
        for (quint32 model : {1u, 2u, 3u, 11u, 12u, 13u}) {
            QTest::addRow("data, model %u", model)
                << model << DataBlock(model, 7, T, 10, 40) << 0 << true << 7u << 140u;
            // A statistics block passes and reports its session but adds no records, so the total
            // stays at 100.
            QTest::addRow("statistics, model %u", model)
                << model << StatisticsBlock(SessionInProgress) << 0 << true << SessionInProgress << 100u;
        }
        const ArcBlock good = DataBlock(ModelNfc, 7, T, 10, 40);
        QTest::newRow("thermometer keeps no archive") << 4u << good << 0 << false << 99u << 100u;
        QTest::newRow("no model") << 0u << good << 0 << false << 99u << 100u;
        QTest::newRow("code 14") << 14u << good << 0 << false << 99u << 100u;
        QTest::newRow("broken CRC") << 11u << DataBlock(ModelNfc, 7, T, 10, 40, Record(), Crc::Broken) << 0
                                    << false << 99u << 100u;
        // The Modbus CRC starts from FFFFh, so zero bytes do not give a zero CRC and an all-zero
        // block fails.
        QTest::newRow("256 zero bytes") << 11u << FilledBlock(0x00) << 0 << false << 99u << 100u;
        QTest::newRow("256 bytes 0xFF") << 11u << FilledBlock(0xFF) << 0 << false << 99u << 100u;
        QTest::newRow("index below the image") << 11u << good << -1 << false << 99u << 100u;
        QTest::newRow("index past slot 513") << 11u << good << 514 << false << 99u << 100u;
        QTest::newRow("last slot") << 11u << good << 513 << true << 7u << 140u;
    }
    void checkBlock()
    {
        QFETCH(quint32, model);
        QFETCH(ArcBlock, block);
        QFETCH(int, index);
        QFETCH(bool, good);
        auto archive = std::make_unique<ArcStruct>();
        // The index is clamped only for storing. For -1 and 514 the good block lies in slot 0 or
        // 513, so the refusal can come only from the index passed to CheckBlock.
        archive->blocks[qBound(0, index, ArcBlocksMax - 1)] = block;
        quint32 session = 99, total = 100;
        QCOMPARE(CheckBlock(*archive, model, index, session, &total), good);
        QTEST(session, "session");
        QTEST(total, "total");
        QCOMPARE(CheckBlock(*archive, model, index, session), good); // the total may be absent
    }

    void decodedSessions()
    {
        std::unique_ptr<ArcStruct> archive =
            ArchiveImage({DataBlock(ModelNfc, 1, T, 10, 3), StatisticsBlock(2),
                          DataBlock(ModelNfc, 2, T, 10, 3), StatisticsBlock(3)});
        // Cuts off the statistics of session 3, which are still in the image; the lookup of
        // session 3 below must therefore find nothing.
        archive->count = 3; // slot 3 holds no received block
        const QVector<SessionStatistics> sessions = DecodeStatistics(*archive);
        QCOMPARE(sessions.size(), 1);
        // FindSession returns a pointer into the vector it was given, so the result is valid only
        // while that vector lives unchanged.
        QCOMPARE(FindSession(sessions, 2), &sessions[0]);
        // Session 1 has a data block only: the search is for a session's statistics.
        QCOMPARE(FindSession(sessions, 1), nullptr);
        QCOMPARE(FindSession(sessions, 3), nullptr);

        // ARCHIVE.BIN puts a session's data blocks before its statistics block.
        const QVector<SessionStatistics> file =
            DecodeStatistics(*ArchiveImage({DataBlock(ModelUsb, 4, T, 10, 3), StatisticsBlock(4)}));
        QCOMPARE(file.size(), 1);
        QCOMPARE(file[0].session, quint32(4));
    }

    // A count outside 0 to 514 is clamped before it is used as a loop bound: 100000 becomes 514
    // and -5 becomes 0.
    void strayCountStaysInsideTheImage()
    {
        std::unique_ptr<ArcStruct> archive = ArchiveImage({StatisticsBlock(2)});
        archive->count = 100000;
        QCOMPARE(UsedSlots(*archive), ArcBlocksMax);
        QCOMPARE(DecodeStatistics(*archive).size(), 1);
        // The zeroed slots have kind 0, the data kind, but no records, so walking all of them adds
        // no values.
        QCOMPARE(ArchiveValues(*archive, ModelNfc).size(), 0);
        archive->count = -5;
        QCOMPARE(UsedSlots(*archive), 0);
        QVERIFY(DecodeStatistics(*archive).isEmpty());
    }

    // CheckLoadedArchive keeps good blocks byte for byte, turns the kind of the others to 15, sets
    // count to the whole image and works out the state's totals from the good blocks.
    void usbLoadCheckMarksBadSlots()
    {
        // Most slots empty (0xFF) or broken; three good blocks in between.
        QVector<ArcBlock> blocks(ArcBlocksMax, FilledBlock(0xFF));
        blocks[2] = DataBlock(ModelUsbAlarm, 4, T, 10, 100);
        blocks[3] = DataBlock(ModelUsbAlarm, 4, T, 10, 120, Record(), Crc::Broken);
        blocks[10] = StatisticsBlock(4);
        blocks[20] = DataBlock(ModelUsbAlarm, 5, T, 10, 23);
        blocks[30] = FilledBlock(0x00);
        std::unique_ptr<ArcStruct> archive = ArchiveImage(blocks);
        archive->count = 0;
        StateStruct state = State(ModelUsbAlarm);
        // A leftover that must be replaced, not added to.
        state.records = 999;

        CheckLoadedArchive(*archive, ModelUsbAlarm, state);

        QCOMPARE(archive->count, ArcBlocksMax);
        // 100 records from slot 2 and 23 from slot 20. The 120 in the broken block and the
        // statistics block do not count.
        QCOMPARE(state.records, 123u);
        QCOMPARE(state.sessions, 5u);
        for (int slot = 0; slot < ArcBlocksMax; ++slot) {
            const bool good = slot == 2 || slot == 10 || slot == 20;
            ArcBlock expected = blocks[slot];
            // The OR touches only the low four bits: the zeroed slot 30 gets tag 000Fh, while an
            // FFh slot already has them set. The stored CRC is left as it was.
            if (!good)
                expected.tag |= 0x000F; // only the kind changes
            QVERIFY2(Bytes(archive->blocks[slot]) == Bytes(expected), qPrintable(QString::number(slot)));
        }
    }

    // The session count comes from the session numbers in good blocks. SessionInProgress is not
    // such a number, so the recording block never sets the count.
    void usbLoadSessionCount_data()
    {
        QTest::addColumn<QVector<ArcBlock>>("blocks");
        QTest::addColumn<quint32>("sessions");
        const ArcBlock data2 = DataBlock(ModelUsbAlarm, 2, T, 10, 40);
        const ArcBlock data3 = DataBlock(ModelUsbAlarm, 3, T, 10, 7);
        const ArcBlock recording = StatisticsBlock(SessionInProgress);
        // The state read before the load says 9: a load without a numbered block keeps it.
        QTest::newRow("each session's statistics after its data")
            << QVector<ArcBlock>{data2, StatisticsBlock(2), data3, recording} << 3u;
        // The last numbered block here belongs to session 2, so simply taking the last number
        // would give 2 instead of 3.
        QTest::newRow("all statistics after all data")
            << QVector<ArcBlock>{data2, data3, StatisticsBlock(2), recording} << 3u;
        // Session 3 appears only in a block with a broken CRC, so it must not be counted.
        QTest::newRow("last data block broken")
            << QVector<ArcBlock>{data2, DataBlock(ModelUsbAlarm, 3, T, 10, 7, Record(), Crc::Broken),
                                 StatisticsBlock(2), recording}
            << 2u;
        // With no data blocks, a numbered statistics block is enough to set the count.
        QTest::newRow("statistics only") << QVector<ArcBlock>{StatisticsBlock(4), recording} << 4u;
        QTest::newRow("only the session in progress") << QVector<ArcBlock>{recording} << 9u;
    }
    void usbLoadSessionCount()
    {
        QFETCH(QVector<ArcBlock>, blocks);
        QFETCH(quint32, sessions);
        std::unique_ptr<ArcStruct> archive =
            ArchiveImage(blocks); // the other slots zeroed, failing their CRC
        StateStruct state = State(ModelUsbAlarm);
        state.sessions = 9;
        CheckLoadedArchive(*archive, ModelUsbAlarm, state);
        QCOMPARE(state.sessions, sessions);
    }

    // Two ways to end up without a usable block: nothing but FFh, or blocks that are intact but
    // belong to a model that keeps no archive.
    void usbLoadCheckWithoutGoodBlocks_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<ArcBlock>("block");
        QTest::newRow("all empty") << quint32(ModelUsb) << FilledBlock(0xFF);
        QTest::newRow("good blocks, model without archive") << 4u << DataBlock(ModelUsb, 1, T, 10, 5);
    }
    void usbLoadCheckWithoutGoodBlocks()
    {
        QFETCH(quint32, model);
        QFETCH(ArcBlock, block);
        std::unique_ptr<ArcStruct> archive = ArchiveImage(QVector<ArcBlock>(ArcBlocksMax, block));
        StateStruct state = State(ModelUsb);
        state.sessions = 77;
        CheckLoadedArchive(*archive, model, state);
        QCOMPARE(archive->count, ArcBlocksMax);
        QCOMPARE(state.sessions, 77u); // unchanged
        // Records drop to zero while sessions stay: the record total is always worked out anew,
        // the session count only when a numbered block is found.
        QCOMPARE(state.records, 0u);
        // The last slot is checked to show that the marking runs to the end of the image.
        QCOMPARE(archive->blocks[513].Kind(), ArcKindInvalid);
        QCOMPARE(ArchiveValues(*archive, model).size(), 0);
    }

    // With count at 2, quarters 8 to 11 fill slot 2: the remainder by 4 gives parts 0 to 3, at
    // byte offsets 0, 64, 128 and 192.
    void storeQuarter()
    {
        const ArcBlock block = DataBlock(ModelNfc, 3, T, 10, 50);
        std::unique_ptr<ArcStruct> archive = ArchiveImage({});
        archive->count = 2;
        for (quint32 quarter = 8; quarter < 12; ++quarter)
            QVERIFY(StoreQuarter(*archive, quarter, Quarter(block, int(quarter % 4))));
        QCOMPARE(Bytes(archive->blocks[2]), Bytes(block));
        QCOMPARE(archive->count, 2); // counting is the caller's, after CheckBlock
    }

    // A short quarter is filled up with zeros and a long one is cut, so old bytes do not survive
    // inside a quarter and neighbouring quarters stay untouched.
    void storeQuarterTakesOnlyWhatArrived()
    {
        std::unique_ptr<ArcStruct> archive = ArchiveImage({FilledBlock(0x77)});
        archive->count = 0;
        QVERIFY(StoreQuarter(*archive, 1, QByteArray(10, '\x11')));
        const QByteArray stored = Bytes(archive->blocks[0]);
        QCOMPARE(stored.mid(64, 10), QByteArray(10, '\x11'));
        // Quarter 1 covers bytes 64 to 127. Ten bytes arrived, so the other 54 are zeroed instead
        // of keeping the old 77h.
        QCOMPARE(stored.mid(74, 54), QByteArray(54, '\0'));
        QCOMPARE(stored.mid(128), QByteArray(128, '\x77'));
        QVERIFY(StoreQuarter(*archive, 2, QByteArray(100, '\x22'))); // longer: 64 bytes only
        QCOMPARE(Bytes(archive->blocks[0]).mid(128, 64), QByteArray(64, '\x22'));
        // Quarter 3 begins at byte 192; without the cut, the 36 surplus bytes would have landed
        // here.
        QCOMPARE(Bytes(archive->blocks[0]).mid(192), QByteArray(64, '\x77'));
    }

    // Quarter numbers 0 to 3 would be in range by themselves; the full count alone makes
    // StoreQuarter return false, and not a byte of the image may change.
    void fullImageTakesNoMoreQuarters()
    {
        std::unique_ptr<ArcStruct> archive = ArchiveImage({});
        archive->count = ArcBlocksMax;
        const QByteArray before = Bytes(*archive);
        for (quint32 quarter = 0; quarter < 4; ++quarter)
            QVERIFY(!StoreQuarter(*archive, quarter, QByteArray(64, '\x55')));
        QCOMPARE(Bytes(*archive), before);
    }

    // The low 11 bits are the raw value, and the temperature is raw / 10 - 50: 700 gives 20.0. Bit
    // 11 is the sensor error, bit 12 the low battery, and any of bits 13 to 15 a violation.
    void twoByteRecords_data()
    {
        QTest::addColumn<quint16>("word");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("sensorError");
        QTest::addColumn<bool>("lowBattery");
        QTest::addColumn<bool>("violation");
        QTest::newRow("raw 0") << quint16(0) << -50.0 << false << false << false;
        QTest::newRow("raw 500") << quint16(500) << 0.0 << false << false << false;
        QTest::newRow("raw 2047") << quint16(2047) << 154.7 << false << false << false;
        QTest::newRow("0x1000|700 low battery") << quint16(0x1000 | 700) << 20.0 << false << true << false;
        QTest::newRow("0x0800|700 sensor error") << quint16(0x0800 | 700) << 20.0 << true << false << false;
        QTest::newRow("violation bit 13") << quint16(0x2000 | 700) << 20.0 << false << false << true;
        QTest::newRow("violation bit 15") << quint16(0x8000 | 700) << 20.0 << false << false << true;
        QTest::newRow("all flag bits") << quint16(0xF800 | 700) << 20.0 << true << true << true;
    }
    void twoByteRecords()
    {
        QFETCH(quint16, word);
        QFETCH(double, celsius);
        for (quint32 model : {1u, 2u, 11u, 12u}) {
            const QVector<ArchiveValue> values = DataBlockValues(
                OneRecord(model, QByteArray(1, char(word & 0xFF)) + char(word >> 8)), 0, model);
            // A failed comparison leaves the test, so values[0] below is never read from an empty
            // vector.
            QCOMPARE(values.size(), 1);
            QCOMPARE(values[0].raw, quint16(word & 0x07FF));
            // QCOMPARE allows a relative error for doubles, which is none at all around zero: raw
            // 500 has to give exactly 0.0.
            QCOMPARE(values[0].celsius, celsius);
            QTEST(values[0].sensorError, "sensorError");
            QTEST(values[0].lowBattery, "lowBattery");
            QTEST(values[0].violation, "violation");
            // Two-byte records only say that there was a violation, not in which range, so the
            // mask stays 0 even with the flag set.
            QCOMPARE(values[0].violationMask, quint8(0));
        }
    }

    // The first two bytes hold the raw value and the sensor error as in a two-byte record, low
    // byte first; the third has one violation bit per range. BC 0A reads as 0ABCh: 2BCh = 700 with
    // bit 11 set.
    void threeByteRecords_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("sensorError");
        QTest::addColumn<int>("mask");
        QTest::newRow("raw 0") << QByteArray::fromHex("000000") << -50.0 << false << 0;
        QTest::newRow("raw 2047") << QByteArray::fromHex("ff0700") << 154.7 << false << 0;
        QTest::newRow("raw 700, sensor error") << QByteArray::fromHex("bc0a00") << 20.0 << true << 0;
        // F2h sets the four bits that mean battery and violation in two-byte records. Here they
        // must have no effect on the value or the flags.
        QTest::newRow("unused bits 7..4") << QByteArray::fromHex("bcf200") << 20.0 << false << 0;
        // 81h has bits 0 and 7 set, which stand for ranges 1 and 8.
        QTest::newRow("ranges 1 and 8") << QByteArray::fromHex("bc0281") << 20.0 << false << 0x81;
    }
    void threeByteRecords()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, mask);
        for (quint32 model : {3u, 13u}) {
            const QVector<ArchiveValue> values = DataBlockValues(OneRecord(model, record), 0, model);
            QCOMPARE(values.size(), 1);
            QTEST(values[0].celsius, "celsius");
            QTEST(values[0].sensorError, "sensorError");
            QCOMPARE(int(values[0].violationMask), mask);
            QCOMPARE(values[0].violation, mask != 0);
            // This format has no battery bit, so the flag stays false whatever the record holds.
            QCOMPARE(values[0].lowBattery, false);
        }
    }

    void recordTimesAndSessions()
    {
        const QVector<ArchiveValue> values =
            DataBlockValues(DataBlock(ModelNfcAlarm, 9, T, 10, 5), 4, ModelNfcAlarm);
        QCOMPARE(values.size(), 5);
        // Record 3 lies three 10-minute intervals after the block's start: 3 * 600 = 1800 seconds.
        QCOMPARE(values[3].time, T + 1800);
        QCOMPARE(values[3].session, 9u);
        QCOMPARE(values[3].slot, 4);
    }

    // 123 two-byte or 82 three-byte records both take 246 bytes, the most a block may hold. One
    // record more and the whole block yields nothing; the list is not cut to the limit.
    void recordLimits_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<int>("recordCount");
        QTest::addColumn<int>("values");
        QTest::newRow("two-byte 123") << 12u << 123 << 123;
        QTest::newRow("two-byte 124") << 12u << 124 << 0;
        QTest::newRow("three-byte 82") << 13u << 82 << 82;
        QTest::newRow("three-byte 83") << 13u << 83 << 0;
        QTest::newRow("empty block") << 1u << 0 << 0;
        QTest::newRow("255") << 1u << 255 << 0;
    }
    void recordLimits()
    {
        QFETCH(quint32, model);
        QFETCH(int, recordCount);
        ArcBlock block = DataBlock(model, 1, T, 10, 123);
        // Only the count is changed, so the limit is tested apart from the records. The block is
        // sealed again because the count is among the bytes under the CRC.
        block.recordCount = quint8(recordCount);
        Seal(block);
        QTEST(int(DataBlockValues(block, 0, model).size()), "values");
    }

    // Both conditions are needed: kind 0 and a model with an archive. The block has ten records
    // throughout, so a zero means it was refused, not empty.
    void onlyDataBlocksOfArchiveModelsGiveValues_data()
    {
        QTest::addColumn<quint32>("model");
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<int>("values");
        QTest::newRow("data") << 11u << quint8(0) << 10;
        QTest::newRow("statistics") << 11u << quint8(1) << 0;
        QTest::newRow("invalid") << 11u << quint8(15) << 0;
        QTest::newRow("other kind") << 11u << quint8(5) << 0;
        QTest::newRow("thermometer") << 4u << quint8(0) << 0;
        QTest::newRow("no model") << 0u << quint8(0) << 0;
    }
    void onlyDataBlocksOfArchiveModelsGiveValues()
    {
        QFETCH(quint32, model);
        QFETCH(quint8, kind);
        ArcBlock block = DataBlock(ModelNfc, 1, T, 10, 10);
        SetTag(block, 1, kind);
        QTEST(int(DataBlockValues(block, 0, model).size()), "values");
    }

    void valuesInSlotOrderWithSessionRuns()
    {
        std::unique_ptr<ArcStruct> archive = ArchiveImage(
            {DataBlock(ModelNfc, 1, T, 10, 2), StatisticsBlock(1), DataBlock(ModelNfc, 2, T - 9999, 10, 3),
             DataBlock(ModelNfc, 1, T + 600, 10, 1), DataBlock(ModelNfc, 3, T, 10, 4)});
        archive->count = 4; // the last block was not received
        const QVector<ArchiveValue> values = ArchiveValues(*archive, ModelNfc);
        // Two, three and one values from slots 0, 2 and 3. The statistics block gives none, and
        // the four values in slot 4 lie beyond count.
        QCOMPARE(values.size(), 6);
        QCOMPARE(values[2].time, T - 9999); // slot order, not time order
        QCOMPARE(values[5].slot, 3);
        // Session 1 is listed twice: only neighbouring values of the same session are merged, so
        // one that comes back later starts a new run.
        QCOMPARE(ArchiveSessions(values), QVector<quint32>({1, 2, 1}));
        QCOMPARE(ArchiveSessions({}), QVector<quint32>());
    }

    void statisticsBlock()
    {
        Statistics s;
        s.session = 42;
        s.valuesCount = 1234;
        s.tAvg = 5.5f;
        s.tMax = 9.25f;
        s.tMin = -20.0f;
        s.mkt = 6.0f;
        s.sessionStart = T;
        s.sessionEnd = T + 86400;
        s.closed = 0;
        s.firstBlock = 10;
        s.lastBlock = 20;
        s.violationFlag = 1;
        // A long duration with range 7 next to a short one with range 0 would show bits of one
        // field slipping into the other.
        s.violations = {Violation(T + 60, 4095, 7), Violation(T + 120, 15, 0)};
        const std::optional<SessionStatistics> decoded = DecodeStatisticsBlock(StatisticsBlock(s));
        QVERIFY(decoded);
        QCOMPARE(decoded->session, 42u);
        // Although closed is 0, the session is not in progress: that depends on the session number
        // being SessionInProgress.
        QVERIFY(!decoded->InProgress());
        QCOMPARE(decoded->valuesCount, 1234u);
        QCOMPARE(decoded->tAvg, 5.5f);
        QCOMPARE(decoded->tMax, 9.25f);
        QCOMPARE(decoded->tMin, -20.0f);
        QCOMPARE(decoded->mkt, 6.0f);
        QCOMPARE(decoded->sessionStart, T);
        QCOMPARE(decoded->sessionEnd, T + 86400);
        QCOMPARE(decoded->closed, quint8(0));
        QCOMPARE(decoded->firstBlock, 10u);
        QCOMPARE(decoded->lastBlock, 20u);
        QCOMPARE(decoded->violationFlag, 1u);
        QCOMPARE(decoded->violationCount, quint8(2));
        QCOMPARE(decoded->ShownViolations(), 2);
        QCOMPARE(decoded->violations[0].time, T + 60);
        QCOMPARE(decoded->violations[0].Duration(), 4095);
        QCOMPARE(decoded->violations[0].RangeIndex(), 7);
        QCOMPARE(decoded->violations[1].Duration(), 15);
        QCOMPARE(decoded->violations[1].RangeIndex(), 0);
    }

    // The block may report more violations than it has room for. Of 12 reported only 10 records
    // exist, so loops over violations must stop at ShownViolations(), not at violationCount.
    void statisticsEdgeCases()
    {
        Statistics s;
        s.session = SessionInProgress;
        s.violations = QVector<ViolationRecord>(10, Violation(T, 5, 1));
        s.violationCount = 12;
        const std::optional<SessionStatistics> inProgress = DecodeStatisticsBlock(StatisticsBlock(s));
        QVERIFY(inProgress && inProgress->InProgress());
        QCOMPARE(inProgress->violationCount, quint8(12));
        QCOMPARE(inProgress->ShownViolations(), 10);
        // Blocks of another kind give an empty optional rather than statistics with meaningless
        // fields, so callers have to test the result first.
        QVERIFY(!DecodeStatisticsBlock(DataBlock(ModelNfc, 1, T, 10, 3)));
        QVERIFY(!DecodeStatisticsBlock(FilledBlock(0xFF))); // kind 15
    }

    // A range can be downloaded when last is 1 to 2047 and first is not above it. Equal ends are
    // fine, as in 5..5, but 0..0 is refused because last is 0.
    void partDownloadRange_data()
    {
        QTest::addColumn<quint32>("first");
        QTest::addColumn<quint32>("last");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("0..1") << 0u << 1u << true;
        QTest::newRow("one block") << 5u << 5u << true;
        QTest::newRow("up to 2047") << 0u << 2047u << true;
        QTest::newRow("last 0") << 0u << 0u << false;
        QTest::newRow("last 2048") << 0u << 2048u << false;
        QTest::newRow("first 2048") << 2048u << 2048u << false;
        QTest::newRow("reversed") << 9u << 8u << false;
        // FFFFFFFFh in both fields passes the first <= last test, so only the upper limit keeps it
        // out.
        QTest::newRow("erased memory") << 0xFFFFFFFFu << 0xFFFFFFFFu << false;
    }
    void partDownloadRange()
    {
        QFETCH(quint32, first);
        QFETCH(quint32, last);
        Statistics s;
        s.firstBlock = first;
        s.lastBlock = last;
        // The optional can be dereferenced directly: a statistics block decodes whatever its range
        // fields hold, and the range is judged only by CanDownloadPart().
        QTEST(DecodeStatisticsBlock(StatisticsBlock(s))->CanDownloadPart(), "allowed");
    }
};

// Runs without any application object, so a test added here must not need an event loop.
QTEST_APPLESS_MAIN(TestArchive)
#include "tst_archive.moc"
