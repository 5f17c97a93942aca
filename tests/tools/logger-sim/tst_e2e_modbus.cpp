// The program's Modbus client over the tag's SRAM (ModbusClientNfc on
// NTAG_I2C_API) against logger-sim through a real pcscd: the frames of the
// state read byte for byte, every model's images, the writes and what the
// logger makes of them, the archive and statistics quarters, and the codes
// the program gets for each fault a logger can show.

#include "SimulatorProcess.h"
#include "TestSupport.h"

#include "LoggerMemory.h"
#include "Scenario.h"

#include "modbus/ModbusClientNfc.h"
#include "model/ArcStruct.h"
#include "model/ArchiveValues.h"
#include "model/DeviceText.h"
#include "model/RegisterMap.h"
#include "model/StatisticsBlock.h"
#include "nfc/NTAG_I2C_API.h"

#include <QtTest>

#include <cstring>
#include <memory>

using VialtoDataStruct::StateStruct;
using VialtoDataStruct::SettingsStruct::TSettings;

namespace {

// Ends of the two quarter number ranges. Four quarters make a block, so the statistics have 4096 /
// 4 = 1024 blocks, and 65536 is as far as the 16-bit quarter number in ReadQuarter reaches.
constexpr quint32 ArchiveQuarters = 65536;
constexpr quint32 StatisticsQuarters = 4096;

// The sections differ in the fields they fill, so the image comparison covers patient data, alarm
// limits, ranges and the general settings. Models without a case of their own take the default.
QString ModelSection(quint32 model)
{
    switch (model) {
    case ModelThermometer:
        return QStringLiteral("[patient]\nname = Иванова Мария Петровна\nsex = female\nage = 67\n"
                              "blood = A(II) Rh-\nintolerance = пенициллин\nadmission = 2024-03-14 09:15\n"
                              "diagnosis = ОРВИ\n");
    case ModelUsbAlarm:
    case ModelNfcAlarm:
        return QStringLiteral(
            "[settings]\ncompany = ООО «Тест»\nperiod = 5\nalarm-high = 8.5\nalarm-low = 2.5\n"
            "time-up = 15\ntime-down = 20\nstore-mode = violations\n");
    case ModelUsbProfile:
    case ModelNfcProfile:
        return QStringLiteral("[settings]\ncompany = ООО «Тест»\nperiod = 15\nrange1 = above once 8.0 30\n"
                              "range3 = below summary -2.5 120\nstore-mode = none\n");
    default:
        return QStringLiteral(
            "[settings]\ncompany = ООО «Тест»\nproduct = Вакцины\nperson = Петров П.П.\n"
            "period = 10\nstart = 2024-04-01 08:30\ntime-zone = -02:30\nlines-per-page = 40\n");
    }
}

// A logger of the model that is waiting, not yet configured.
QString ModelScenario(quint32 model)
{
    return QStringLiteral("[logger]\nmodel = %1\nfirmware = 3.12\nserial = 765432\ntemperature = -18.5\n"
                          "clock = 2024-03-15 10:30:00\nbattery-end = 2026-01-01 00:00\ncrc32 = 0xCAFEBABE\n"
                          "status = waiting memory-ok sensor-ok\next-status = service crc-ok\n"
                          "[factory]\npoint0 = 0.5 0.7\npoint1 = 40.0 39.6\n")
               .arg(model) +
           ModelSection(model);
}

// Gives the images the tests expect from the same text the simulator runs on. A text that does not
// parse is a mistake in the test itself, so it aborts the run.
LoggerSim::Scenario Parse(const QString &text)
{
    LoggerSim::Scenario scenario;
    QString error;
    if (!LoggerSim::ParseScenario(text, scenario, error))
        qFatal("test scenario: %s", qPrintable(error));
    return scenario;
}

// The image bytes a logger of the model exchanges from register 100.
QByteArray SettingsArea(const TSettings &settings, quint32 model)
{
    // Dereferenced without a check: the model must have a settings area.
    const RegisterMap::Area area = *RegisterMap::SettingsArea(model);
    const char *image = model == ModelThermometer ? reinterpret_cast<const char *>(&settings.patient)
                                                  : reinterpret_cast<const char *>(&settings);
    // The area counts 16-bit registers, hence two bytes for each. Parts of TSettings outside the
    // area are not exchanged and stay out of the comparison.
    return QByteArray(image, area.count * 2);
}

// Where the settings area's registers go in the settings record.
void *SettingsData(TSettings &settings, quint32 model)
{
    // Has to start at the same place as SettingsArea above, or the tests would compare bytes that
    // no transfer filled.
    return model == ModelThermometer ? static_cast<void *>(&settings.patient) : &settings;
}

// Takes the raw answers of the vendor functions, as the archive download does.
class QuarterSink : public QObject
{
    Q_OBJECT
public:
    QByteArray last;
public slots:
    // Accepts any answer by reporting code 0; judging the content is left to the caller of
    // ReadQuarter.
    void Take(uint32_t &errorCode, QByteArray &data)
    {
        errorCode = 0;
        last = data;
    }
};

// The program's NFC stack on the virtual reader.
struct Link
{
    Link()
    {
        // The name is set before the search. It is the default reader, the same one a default
        // SimulatorProcess puts its card into.
        tag.Device().Reader().SetReaderName(SimulatorProcess::ReaderName());
        tag.FindReader();
    }
    ~Link() { client.Port().close(); }

    // Reads into `data` or writes from it, depending on the function, so it must have room for
    // area.count * 2 bytes. The delay is set on every call because `device` is shared, and a value
    // from an earlier call would otherwise stay in force. Returns 0 on success, otherwise the
    // client's error code.
    uint32_t Transfer(quint8 function, const RegisterMap::Area &area, void *data, int responseDelay = 15)
    {
        device.ResponseDelay = responseDelay;
        ModbusClient::TRequest request(&device, data, area.count * 2, function, area.start, area.perExchange,
                                       area.attempts);
        return client.Transaction(&request);
    }

    uint32_t ReadState(StateStruct &state, int responseDelay = RegisterMap::StateResponseDelayMs)
    {
        return Transfer(RegisterMap::ReadInputRegisters, RegisterMap::State, &state, responseDelay);
    }

    // The data is the local `value` of four bytes, so the area may have two registers at most.
    uint32_t WriteWord(const RegisterMap::Area &area, quint32 value)
    {
        return Transfer(RegisterMap::WriteMultipleRegisters, area, &value);
    }

    uint32_t ReadQuarter(quint8 function, quint32 quarter, QByteArray &bytes)
    {
        device.ResponseDelay = 15;
        // The quarter number travels in the place of the start register, cut to 16 bits. There is
        // no destination buffer, as the answer goes through the callback below, and a single
        // attempt lets a fault show at once.
        ModbusClient::TRequest request(&device, nullptr, 0, function, quint16(quarter), 0, 1,
                                       RegisterMap::PacketSize);
        request.ProtocolExtentension = [this](uint32_t &errorCode, QByteArray &data) { sink.Take(errorCode, data); };
        // Cleared first, so that a request without an answer gives empty bytes and not the
        // previous quarter's.
        sink.last.clear();
        const uint32_t code = client.Transaction(&request);
        // Drops whatever follows the quarter in the answer. The result can be shorter than
        // ArcQuarterSize, so callers check the code and size before copying.
        bytes = sink.last.left(ArcQuarterSize);
        return code;
    }

    // Downloads quarters as the archive download does (skipping a block on
    // exception 2, taking the last block of the range while the logger
    // records), keeping the good blocks.
    void Download(quint8 function, quint32 total, quint32 end, bool recording,
                  VialtoDataStruct::ArcStruct &image, QList<uint32_t> &codes)
    {
        // With total = 24, end = 65536 and recording, this reads quarters 0 to 23, jumps to 65532
        // and reads up to 65535: 28 codes. While recording, total must not exceed end - 4, or the
        // jump would be taken again and again.
        quint32 quarter = 0;
        while (quarter < end) {
            QByteArray bytes;
            const uint32_t code = ReadQuarter(function, quarter, bytes);
            codes.append(code);
            // The count moves on only when a block's fourth quarter is stored and the block's CRC
            // matches. Good blocks thus lie without gaps, whatever their number in the logger:
            // statistics block 1023 can end up in slot 2.
            if (code == 0 && StoreQuarter(image, quarter, bytes) && quarter % ArcQuartersPerBlock == 3 &&
                image.blocks[image.count].CrcMatches())
                ++image.count;
            // Together with the increment below this moves four quarters on, from 8 to 12, which
            // is the next block's start as long as the refused quarter was the first of its block.
            if (code == 2)
                quarter += 3;
            ++quarter;
            // Tests for equality, so total has to be a multiple of four; a skip could otherwise
            // step over it.
            if (quarter == total)
                quarter = recording ? end - ArcQuartersPerBlock : end;
        }
    }

    // Declared before the client, which holds its address, and so destroyed after it.
    NTAG_I2C_API tag;
    ModbusClientNfc client{&tag};
    ModbusClient::TDevice device;
    QuarterSink sink;
};

// The state image without the running clock.
QByteArray StateWithoutClock(StateStruct state)
{
    // Changes the parameter's own copy; the caller's state keeps its clock.
    state.time = 0;
    return QByteArray(reinterpret_cast<const char *>(&state), sizeof state);
}

} // namespace

class TestE2eModbus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stateReadFramesAreTheWorkedExample();
    void readsAndWritesEveryModel_data();
    void readsAndWritesEveryModel();
    void downloadsStatisticsAndArchive();
    void refusesTagsWithoutPlus();
    void faultCodes_data();
    void faultCodes();
    void quarterFaults();
    void tagLeavesAndComesBack();
};

void TestE2eModbus::init()
{
    // QtTest runs init before each test function and data row, so a skip here skips that test as
    // well.
    REQUIRE_VIRTUAL_READER();
}

void TestE2eModbus::stateReadFramesAreTheWorkedExample()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, QStringLiteral("[logger]\nmodel = 12\nserial = 204517\ntag = plus-1k\n"));
    Link link;
    // Leaves out the frames from finding the reader, so the indexes below count from the state
    // read alone.
    sim.ClearRecord();
    StateStruct state{};
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QCOMPARE(state.model, quint32(ModelNfcAlarm));
    QCOMPARE(state.serial, quint32(204517));

    // After identification (GET_VERSION once: a plus 1k), one SRAM write and one SRAM read,
    // each followed by the end of the sector access.
    const QList<QByteArray> received = sim.Received();
    // The transaction is over, so both lists are complete, and an answer has the same index as the
    // frame it belongs to.
    const QList<QByteArray> answered = sim.Answered();
    QCOMPARE(received.size(), 7);
    QCOMPARE(received[0], QByteArray::fromHex("FFEF00000160"));
    // The program fills the packet with zeros.
    QCOMPARE(received[1], QByteArray::fromHex("FFEF000043A6F0FF08F704000000166552") + QByteArray(55, '\0'));
    QCOMPARE(answered[1], QByteArray::fromHex("0A"));
    QCOMPARE(received[2], QByteArray::fromHex("FFCC000002AC00"));
    QCOMPARE(received[3], QByteArray::fromHex("FFEF00000100"));
    QCOMPARE(received[4], QByteArray::fromHex("FFEF0000033AF0FF"));
    const QByteArray read = answered[4];
    // 64 bytes for the 16 pages F0 to FF of four bytes each, and two more after them.
    QCOMPARE(read.size(), 66);
    // The request asked for 0x16 = 22 registers, so the reply announces 0x2C = 44 data bytes. The
    // leading 0x31 = 49 is the length of the Modbus frame: 3 bytes of header, 44 of data and 2 of
    // CRC.
    QCOMPARE(read.left(4), QByteArray::fromHex("31F7042C"));
    QCOMPARE(received[5], QByteArray::fromHex("FFCC000002AC00"));
    QCOMPARE(received[6], QByteArray::fromHex("FFEF00000100"));
}

void TestE2eModbus::readsAndWritesEveryModel_data()
{
    QTest::addColumn<quint32>("model");
    for (quint32 model : {1, 2, 3, 4, 11, 12, 13})
        QTest::addRow("model %u", model) << model;
}

// The order of the steps matters, since they share one running logger: the untouched images are
// compared first, and each write after that is checked by reading back before the next one.
void TestE2eModbus::readsAndWritesEveryModel()
{
    QFETCH(quint32, model);
    const QString text = ModelScenario(model);
    // Parsed here from the very text the simulator gets, which gives the expected images without
    // repeating them by hand.
    const LoggerSim::Scenario scenario = Parse(text);
    SimulatorProcess sim;
    START_SIMULATOR(sim, text);
    Link link;

    StateStruct state{};
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QCOMPARE(StateWithoutClock(state), StateWithoutClock(scenario.state));
    // The simulated clock runs on from the scenario's time, so it is compared on its own with a
    // minute's tolerance. The signed difference allows for either direction.
    QVERIFY(qAbs(qint64(state.time) - qint64(scenario.state.time)) < 60);

    const RegisterMap::Area area = *RegisterMap::SettingsArea(model);
    TSettings settings{};
    QCOMPARE(link.Transfer(RegisterMap::ReadHoldingRegisters, area, SettingsData(settings, model)),
             uint32_t(0));
    QCOMPARE(SettingsArea(settings, model), SettingsArea(scenario.settings, model));

    TManufactureSettings factory{};
    QCOMPARE(link.Transfer(RegisterMap::ReadHoldingRegisters, RegisterMap::Factory, &factory), uint32_t(0));
    QCOMPARE(LoggerFixtures::Bytes(factory), LoggerFixtures::Bytes(scenario.factory));

    // Writing the settings configures the logger.
    const QString newText = QStringLiteral("ГБУЗ «Больница №3»");
    // The thermometer exchanges just the patient part, so a change to the company would not reach
    // it. The Cyrillic text also takes the conversion to the device's encoding through the round
    // trip.
    if (model == ModelThermometer)
        ToDeviceText(newText, settings.patient.patientName);
    else
        ToDeviceText(newText, settings.company);
    QCOMPARE(link.Transfer(RegisterMap::WriteMultipleRegisters, area, SettingsData(settings, model)),
             uint32_t(0));
    // A fresh zeroed record, so that a match has to come from the logger and not from the data
    // just written.
    TSettings readBack{};
    QCOMPARE(link.Transfer(RegisterMap::ReadHoldingRegisters, area, SettingsData(readBack, model)),
             uint32_t(0));
    QCOMPARE(SettingsArea(readBack, model), SettingsArea(settings, model));
    QCOMPARE(link.ReadState(state), uint32_t(0));
    // The settings alone must not mark the clock as set; the flag checked after the clock write is
    // therefore due to that write.
    QVERIFY(state.status & VialtoDataStruct::StatusConfigured);
    QVERIFY(!(state.status & VialtoDataStruct::StatusClockSet));

    // Setting the clock.
    DeviceTime newYear = 0;
    QVERIFY(CalendarToDeviceTime({0, 0, 0, 0, 0, 0, 2025}, newYear));
    QCOMPARE(link.WriteWord(RegisterMap::Clock, newYear), uint32_t(0));
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QVERIFY(state.time - newYear < 60);
    QVERIFY(state.status & VialtoDataStruct::StatusClockSet);

    // A new serial number in the factory image.
    factory.serial = 111222;
    QCOMPARE(link.Transfer(RegisterMap::WriteMultipleRegisters, RegisterMap::Factory, &factory), uint32_t(0));
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QCOMPARE(state.serial, quint32(111222));

    // Storage mode.
    QCOMPARE(state.status & VialtoDataStruct::StatusModeMask, int(VialtoDataStruct::StatusModeWaiting));
    // The mode was still the scenario's "waiting" after the settings, clock and factory writes;
    // this command alone turns it off.
    QCOMPARE(link.WriteWord(RegisterMap::Command, RegisterMap::CommandStorageMode), uint32_t(0));
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QCOMPARE(state.status & VialtoDataStruct::StatusModeMask, int(VialtoDataStruct::StatusModeOff));
}

void TestE2eModbus::downloadsStatisticsAndArchive()
{
    // The built-in demo: three sessions of 288, 204 and 150 values, the last one still recording.
    SimulatorProcess sim;
    START_SIMULATOR(sim,
                    QStringLiteral("[logger]\nmodel = 12\n"
                                   "[session]\nstart = 2024-11-04 08:00\ninterval = 10\n"
                                   "values = 5.0*100 9.0v*8 5.0*180\n"
                                   "[session]\nstart = 2024-11-12 09:00\ninterval = 15\nvalues = 4.0*204\n"
                                   "[session]\nstart = 2024-11-20 07:35\ninterval = 5\nclosed = no\n"
                                   "values = 6.0*150\n"));
    Link link;
    StateStruct state{};
    QCOMPARE(link.ReadState(state), uint32_t(0));
    QCOMPARE(state.sessions, quint32(3));
    QCOMPARE(state.archiveBlocks, quint32(6)); // 3 + 2 + 1; the newest block is still in RAM
    // 288 + 204 + 150, where the first session is 100 + 8 + 180.
    QCOMPARE(state.records, quint32(642));

    auto statistics = std::make_unique<VialtoDataStruct::ArcStruct>();
    QList<uint32_t> codes;
    // The range is 4 * 3 + 4 = 16 quarters, one block more than there are sessions. Refusals at 8
    // and 12 skip to 12 and 16; 16 equals the total, so the download goes on at 4092.
    link.Download(RegisterMap::ReadStatisticsQuarter, 4 * state.sessions + 4, StatisticsQuarters, true,
                  *statistics, codes);
    // Blocks 0 and 1 hold sessions 1 and 2; blocks 2 and 3 hold nothing; block 1023 the session in progress.
    QCOMPARE(codes, (QList<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0}));
    QCOMPARE(statistics->count, 3);
    const std::optional<SessionStatistics> first = DecodeStatisticsBlock(statistics->blocks[0]);
    const std::optional<SessionStatistics> second = DecodeStatisticsBlock(statistics->blocks[1]);
    const std::optional<SessionStatistics> current = DecodeStatisticsBlock(statistics->blocks[2]);
    // Has to come before the fields are read, since decoding a block may give nothing.
    QVERIFY(first && second && current);
    QCOMPARE(first->session, quint32(1));
    QCOMPARE(first->valuesCount, quint32(288));
    // The maximum and the violation both come from the eight values "9.0v*8" in the scenario.
    QCOMPARE(first->tMax, 9.0f);
    QCOMPARE(first->violationFlag, quint32(1));
    QCOMPARE(first->closed, quint8(1));
    QCOMPARE(first->firstBlock, quint32(0));
    QCOMPARE(first->lastBlock, quint32(2));
    QCOMPARE(second->session, quint32(2));
    QCOMPARE(second->violationFlag, quint32(0));
    QCOMPARE(second->mkt, 4.0f);
    QVERIFY(current->InProgress());
    QCOMPARE(current->closed, quint8(0));
    QCOMPARE(current->firstBlock, quint32(5));
    // Block 6 follows the stored blocks 0 to 5: it is the one still in RAM, so it equals
    // state.archiveBlocks.
    QCOMPARE(current->lastBlock, quint32(6));

    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    codes.clear();
    link.Download(RegisterMap::ReadArchiveQuarter, 4 * state.archiveBlocks, ArchiveQuarters, true, *archive,
                  codes);
    // 6 * 4 = 24 quarters of stored blocks and the 4 quarters of the newest one, which make the 7
    // blocks below.
    QCOMPARE(codes.size(), 28);
    QVERIFY(std::all_of(codes.cbegin(), codes.cend(), [](uint32_t code) { return code == 0; }));
    QCOMPARE(archive->count, 7);
    const QVector<ArchiveValue> values = ArchiveValues(*archive, ModelNfcAlarm);
    QCOMPARE(values.size(), 642);
    QCOMPARE(ArchiveSessions(values), (QVector<quint32>{1, 2, 3}));
    QCOMPARE(std::count_if(values.cbegin(), values.cend(), [](const ArchiveValue &v) { return v.violation; }),
             8);
}

void TestE2eModbus::refusesTagsWithoutPlus()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim, QStringLiteral("[logger]\nmodel = 12\ntag = i2c-2k\n"));
    Link link;
    StateStruct state{};
    QCOMPARE(link.ReadState(state), ModbusClientNfc::NtagPassthroughModePort::CardNotSupported);
    // After the refusal the reader must not hold on to the card either.
    QVERIFY(!link.tag.Device().Reader().HasCard());
}

void TestE2eModbus::faultCodes_data()
{
    QTest::addColumn<QString>("faults");
    QTest::addColumn<int>("responseDelay");
    // The length of the list also sets how many reads faultCodes makes.
    QTest::addColumn<QList<uint32_t>>("codes"); // of consecutive state reads

    // 6 is Modbus's own exception code for a busy device. The second 6 shows that the fault lasts
    // and is reported anew on the next read.
    QTest::newRow("busy after 2 exchanges") << "busy-after = 2" << 200 << QList<uint32_t>{0, 0, 6, 6};
    // Until the logger answers, the SRAM holds the request, which does not parse as a reply.
    QTest::newRow("answer later than the response delay") << "late-answer = 100" << 15 << QList<uint32_t>{32};
    QTest::newRow("answer within the response delay") << "late-answer = 100" << 200 << QList<uint32_t>{0};
    // The first exchange is answered in time, so the same delay of 15 gives 0 once and fails from
    // then on.
    QTest::newRow("late after the first exchange")
        << "late-answer = 100 after 1" << 15 << QList<uint32_t>{0, 32};
    QTest::newRow("no answer after 1 exchange") << "silent-after = 1" << 200 << QList<uint32_t>{0, 32, 32};
    QTest::newRow("wrong CRC after 1 exchange") << "bad-crc-after = 1" << 200 << QList<uint32_t>{0, 26, 26};
    // Noise is reported with the same code as a wrong CRC, so the program cannot tell the two
    // apart by code.
    QTest::newRow("noise after 1 exchange") << "garbage-after = 1" << 200 << QList<uint32_t>{0, 26, 26};
}

void TestE2eModbus::faultCodes()
{
    QFETCH(QString, faults);
    QFETCH(int, responseDelay);
    QFETCH(QList<uint32_t>, codes);

    SimulatorProcess sim;
    START_SIMULATOR(sim, QStringLiteral("[logger]\nmodel = 11\n[faults]\n%1\n").arg(faults));
    Link link;
    QList<uint32_t> got;
    // All reads go over one link, so a failed read must leave it fit for the next one.
    for (int i = 0; i < codes.size(); ++i) {
        // Zeroed anew for each read; the check below relies on it to show that a failed read wrote
        // nothing.
        StateStruct state{};
        got.append(link.ReadState(state, responseDelay));
        // A failed read keeps nothing of its answer.
        if (got.last() != 0)
            QCOMPARE(LoggerFixtures::Bytes(state), QByteArray(sizeof state, '\0'));
    }
    QCOMPARE(got, codes);
}

void TestE2eModbus::quarterFaults()
{
    SimulatorProcess sim;
    // The 200 values fill blocks 0 to 2. The refused quarter 5 is the second one of block 1, and
    // the broken CRC belongs to block 0.
    START_SIMULATOR(sim,
                    QStringLiteral("[logger]\nmodel = 13\n"
                                   "[session]\nstart = 2024-05-01 00:00\ninterval = 1\nvalues = 3.0*200\n"
                                   "[faults]\nexception = archive 5\nbroken-crc = archive 0\n"
                                   "busy-after = 12\n"));
    Link link;
    auto archive = std::make_unique<VialtoDataStruct::ArcStruct>();
    // Makes exactly the 12 exchanges the logger answers before it turns busy; the refused quarter
    // counts as one of them. Another request in this loop would shift the busy answers checked at
    // the end.
    for (quint32 quarter = 0; quarter < 12; ++quarter) {
        QByteArray bytes;
        const uint32_t code = link.ReadQuarter(RegisterMap::ReadArchiveQuarter, quarter, bytes);
        if (quarter == 5) {
            QCOMPARE(code, uint32_t(2));
            continue;
        }
        QCOMPARE(code, uint32_t(0));
        // Checked before the copy below, which takes ArcQuarterSize bytes without looking at the
        // length.
        QCOMPARE(bytes.size(), ArcQuarterSize);
        // Quarter 9, for example, goes to block 9 / 4 = 2 at offset 1 * ArcQuarterSize.
        std::memcpy(reinterpret_cast<char *>(&archive->blocks[quarter / 4]) + quarter % 4 * ArcQuarterSize,
                    bytes.constData(), ArcQuarterSize);
    }
    // The quarters of block 0 arrived with code 0, so a damaged block shows only when its own CRC
    // is checked. Block 1 is left out, as quarter 5 is missing from it.
    QVERIFY(!archive->blocks[0].CrcMatches());
    QVERIFY(archive->blocks[2].CrcMatches());
    // Two full blocks of 82 values leave 200 - 164 = 36 for the third.
    QCOMPARE(archive->blocks[2].recordCount, quint8(200 - 2 * 82));
    QByteArray bytes;
    QCOMPARE(link.ReadQuarter(RegisterMap::ReadArchiveQuarter, 8, bytes), uint32_t(6));
    // Busy holds for the statistics as well as for the archive.
    QCOMPARE(link.ReadQuarter(RegisterMap::ReadStatisticsQuarter, 0, bytes), uint32_t(6));
}

void TestE2eModbus::tagLeavesAndComesBack()
{
    SimulatorProcess sim;
    START_SIMULATOR(sim,
                    QStringLiteral("[logger]\nmodel = 11\n[faults]\nleave-after = 1\nleave-pause = 1500\n"));
    Link link;
    StateStruct state{};
    QCOMPARE(link.ReadState(state), uint32_t(0));
    // The card disconnects when the second request arrives; the port stays open.
    QCOMPARE(link.ReadState(state), ModbusClientNfc::NtagPassthroughModePort::ReaderWriteError);
    QVERIFY(link.client.Port().isOpen());
    // Closed by hand, so that the next read has to open the port again; Link does not open it
    // itself, the transaction does.
    link.client.Port().close();
    // Away from the field: no card, or, in the moment before pcscd notices, a card that does
    // not connect or answer.
    using Port = ModbusClientNfc::NtagPassthroughModePort;
    const QList<uint32_t> away{Port::CannotConnect, Port::CardNotPresented, Port::CardNotSupported};
    const uint32_t code = link.ReadState(state);
    QVERIFY2(away.contains(code), qPrintable(QString::number(code)));
    // Repeats the whole read until it succeeds. The timeout leaves room for the scenario's pause,
    // and the successful read is the one that fills the state checked below.
    QTRY_COMPARE_WITH_TIMEOUT(link.ReadState(state), uint32_t(0), 5000);
    QCOMPARE(state.model, quint32(ModelNfc));
}

// The .moc file has to be included here because QuarterSink and the test class declare Q_OBJECT in
// a source file, not in a header.
QTEST_MAIN(TestE2eModbus)
#include "tst_e2e_modbus.moc"
