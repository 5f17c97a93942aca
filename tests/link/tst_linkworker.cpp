// The link thread's worker against a fake reader, tag and logger firmware:
// each request sends the frames and pauses the logger needs, answers with
// one signal and leaves the tag's port closed.

#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "LoggerFixtures.h"
#include "link/LinkWorker.h"
#include "model/ModelCodes.h"
#include "model/SystemClock.h"

#include <QSignalSpy>
#include <QtTest>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;
using Port = ModbusClientNfc::NtagPassthroughModePort;

namespace {
// Start time of the first test block; later blocks are placed by adding to it.
constexpr DeviceTime T = 1709294400;
// A fixed time in UTC, so the clock written to the logger can be compared exactly.
const QDateTime computerNow(QDate(2025, 6, 15), QTime(10, 30, 20), Qt::UTC);

// The worker in front of a fake reader with an alarm logger's tag in its field.
struct Fakes
{
    // Passing false leaves out FindReader, and the worker then has no reader to open.
    explicit Fakes(bool findReader = true)
    {
        if (findReader)
            worker.Tag().FindReader();
        logger.state = State(ModelNfcAlarm);
        logger.settings = Settings(ModelNfcAlarm);
        logger.factory = Factory(77);
        // Clears what finding the reader recorded, so the journal begins with the request under
        // test.
        pcsc.journal.clear();
    }
    // Frames of the function (3, 4, 16, 0x20...) starting at the register, in order received.
    int Frames(quint8 function, quint16 start) const
    {
        // Matches the first four bytes: the address F7, the function, then the start register with
        // its high byte first. Only frames that begin at that register count, so a later piece of
        // a longer transfer is not included.
        int count = 0;
        for (const QByteArray &frame : logger.requests)
            count += frame.startsWith(QByteArray::fromHex("F7") + char(function) + char(start >> 8) +
                                      char(start & 0xFF));
        return count;
    }
    QList<quint32> AskedQuarters() const
    {
        // The quarter number is in bytes 2 and 3, high byte first: 01 02 would be quarter 258.
        QList<quint32> quarters;
        for (const QByteArray &frame : logger.requests)
            if (quint8(frame.at(1)) == RegisterMap::ReadArchiveQuarter)
                quarters << (quint32(quint8(frame.at(2))) << 8 | quint8(frame.at(3)));
        return quarters;
    }
    DownloadEnd RunDownload(const DownloadJob &job)
    {
        // The spy is new for each call, so one test can run several downloads and get the end of
        // its own. wait counts only signals that arrive after it begins, so Download has to return
        // before DownloadEnded is emitted.
        QSignalSpy ended(&worker, &LinkWorker::DownloadEnded);
        worker.Download(job);
        if (!ended.wait(5000))
            qFatal("the download did not end");
        return ended.at(0).at(0).value<DownloadEnd>();
    }

    // The order matters: sleep, tag and logger are built on the members above them, and the
    // worker, declared last, is destroyed first. Sleep shares the reader's journal, so pauses and
    // card calls appear in one sequence.
    FakePcsc pcsc;
    FakeSleep sleep{&pcsc.journal};
    FakeNtagTag tag{pcsc};
    FakeLoggerFirmware logger{tag};
    LinkWorker worker;
};

// A stopped basic logger with 3 archive blocks of 2 sessions.
DownloadJob ArchiveJob(Fakes &f)
{
    // Fills the firmware with the three blocks that the job's state announces. Tests compare the
    // finished image with this same list.
    f.logger.archive = {DataBlock(ModelNfc, 1, T, 10, 40), DataBlock(ModelNfc, 1, T + 24000, 10, 20),
                        DataBlock(ModelNfc, 2, T + 90000, 10, 7)};
    DownloadJob job;
    job.state = State(ModelNfc);
    // Off mode limits the walk to the written quarters 0 to 11, with no extra block at the end.
    job.state.status = StatusConfigured | StatusClockSet | StatusModeOff;
    return job;
}
} // namespace

// Except for downloads, the worker's signals are checked directly after the call, so those
// requests must emit before they return. Downloads go through RunDownload, which waits in the
// event loop.
class TestLinkWorker : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and data row, so every request sees the same computer time;
    // cleanup takes the fixed clock away again.
    void init() { SystemClock::Install([] { return computerNow; }); }
    void cleanup() { SystemClock::Install(nullptr); }
    void stateRead_data();
    void stateRead();
    void settingsRead_data();
    void settingsRead();
    void settingsWrite_data();
    void settingsWrite();
    void storageCommand();
    void factoryReadAndWrite();
    void downloadInterruptedAndContinued();
    void interruptWhileIdle();
};

// A failure at the reader or card is followed by a pause of 100 ms, and a logger that does not
// answer by one of 500 ms.
void TestLinkWorker::stateRead_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("pause"); // 0: none
    QTest::newRow("read") << "" << 0u << 0;
    QTest::newRow("no reader") << "no reader" << uint(Port::ReaderNotFound) << 100;
    QTest::newRow("no card") << "no card" << uint(Port::CardNotPresented) << 100;
    QTest::newRow("UID unreadable") << "uid" << uint(Port::UidReadError) << 100;
    QTest::newRow("logger silent") << "silent" << uint(ModbusClient::ReceiveFrameError) << 500;
}

void TestLinkWorker::stateRead()
{
    QFETCH(QString, fault);
    QFETCH(uint, code);
    QFETCH(int, pause);
    Fakes f(fault != "no reader");
    // Pages 0 and 1 hold the eight bytes the identity is taken from. The last one is FF, so it
    // would be visible in the result if it were included by mistake.
    f.tag.SetPage(0, QByteArray::fromHex("04A1B2C3"));
    f.tag.SetPage(1, QByteArray::fromHex("D4E5F6FF"));
    if (fault == "no card")
        f.pcsc.cardPresent = false;
    if (fault == "silent")
        f.logger.silent = true;
    if (fault == "uid") {
        const QByteArray readUid = QByteArray::fromHex("FFEF0000033A0001");
        // Fails just the frame that reads the UID and passes others to the tag, so the card still
        // counts as present and the error has to be the UID's own.
        f.pcsc.card = [&f, readUid](const QByteArray &frame) {
            return frame == readUid ? PcscReply{SCARD_E_NOT_TRANSACTED, {}} : f.tag.Answer(frame);
        };
    }
    QSignalSpy read(&f.worker, &LinkWorker::StateRead);
    f.worker.ReadState();
    QCOMPARE(read.size(), 1);
    const StateReading reading = read.at(0).at(0).value<StateReading>();
    QCOMPARE(uint(reading.error), code);
    // Holds for the failed rows too: whatever went wrong, the port must not stay open.
    QCOMPARE(f.pcsc.OpenCards(), 0);
    if (code == 0) {
        // Bytes 0..6 little-endian; byte 7 is not part of the identity.
        QCOMPARE(reading.uid, quint64(0xF6E5D4C3B2A104));
        QCOMPARE(Bytes(reading.state), Bytes(f.logger.state));
        // One exchange and no more: function 4 from register 0, count 0016 hex, which is 22
        // registers, then the two CRC bytes.
        QCOMPARE(f.logger.requests, QList<QByteArray>{QByteArray::fromHex("F704000000166552")});
        // The logger answers its state after 200 ms; nothing failed, nothing more to wait.
        QVERIFY(f.sleep.sleeps.contains(RegisterMap::StateResponseDelayMs));
        QVERIFY(!f.sleep.sleeps.contains(100) && !f.sleep.sleeps.contains(500));
        return;
    }
    // The pause comes after the port is closed; nothing of a failed read is kept.
    QCOMPARE(f.pcsc.journal.last(), QStringLiteral("Sleep %1").arg(pause));
    // The failure is paused for once, not again at each level that sees it.
    QCOMPARE(f.sleep.sleeps.count(pause), 1);
    QCOMPARE(Bytes(reading.state), Bytes(StateStruct{}));
}

void TestLinkWorker::settingsRead_data()
{
    // Registers are the unit here, two bytes each; the checks below double the number to get
    // bytes.
    QTest::addColumn<quint32>("model");
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("registers"); // read from 100 on; 0: nothing asked
    QTest::newRow("basic") << quint32(ModelNfc) << false << int(RegisterMap::BaseSettings.count);
    QTest::newRow("alarm") << quint32(ModelNfcAlarm) << false << int(RegisterMap::AlarmSettings.count);
    QTest::newRow("profile") << quint32(ModelNfcProfile) << false << int(RegisterMap::ProfileSettings.count);
    QTest::newRow("thermometer: its patient record")
        << quint32(ModelThermometer) << false << int(RegisterMap::Patient.count);
    QTest::newRow("service mode: the factory image") << quint32(ModelNfcAlarm) << true << 0;
    QTest::newRow("unknown model: nothing asked") << 0u << false << 0;
}

void TestLinkWorker::settingsRead()
{
    QFETCH(quint32, model);
    QFETCH(bool, service);
    QFETCH(int, registers);
    Fakes f;
    // Model 0 stands only in the request. The logger stays a working alarm logger, so the missing
    // frames are the worker's decision and not a lack of an answer.
    f.logger.state = State(model == 0 ? ModelNfcAlarm : model);
    f.logger.settings = Settings(model == 0 ? ModelNfcAlarm : model);
    // What the session held before: a read replaces only what the logger answers.
    SettingsRecord current{};
    // Fills the record with a recognisable byte, so anything the read touches outside its range
    // shows up in the comparisons.
    std::memset(&current, 0x5A, sizeof current);
    QSignalSpy read(&f.worker, &LinkWorker::SettingsRead);
    f.worker.ReadSettings(model, service, current);
    QCOMPARE(read.size(), 1);
    const SettingsReading reading = read.at(0).at(0).value<SettingsReading>();
    QCOMPARE(reading.factory, service);
    QCOMPARE(f.pcsc.OpenCards(), 0);
    if (service) {
        QCOMPARE(reading.error, 0u);
        QCOMPARE(Bytes(reading.factoryImage), Bytes(f.logger.factory));
        // A factory read fills its own image and hands the settings back as they were passed in.
        QCOMPARE(Bytes(reading.settings), Bytes(current));
        QCOMPARE(f.Frames(RegisterMap::ReadHoldingRegisters, RegisterMap::Factory.start), 1);
        return;
    }
    if (registers == 0) {
        // The error is given without any exchange, since an unknown model has no register range to
        // ask for.
        QCOMPARE(reading.error, ModbusClient::IllegalDataAddress);
        QVERIFY(f.logger.requests.isEmpty());
        return;
    }
    QCOMPARE(reading.error, 0u);
    const QByteArray got = Bytes(reading.settings);
    if (model == ModelThermometer) {
        QCOMPARE(Bytes(reading.settings.patient), Bytes(f.logger.settings.patient));
        // The thermometer's answer lands in the patient member, so the bytes before it must still
        // hold the fill pattern.
        const int offset = int(offsetof(SettingsRecord, patient));
        QCOMPARE(got.left(offset), Bytes(current).left(offset));
    } else {
        // The answered registers replace the front of the record, and the rest behind them keeps
        // the old content.
        QCOMPARE(got.left(2 * registers), Bytes(f.logger.settings).left(2 * registers));
        QCOMPARE(got.mid(2 * registers), Bytes(current).mid(2 * registers));
    }
    // Reads go in pieces of at most 16 registers, rounded up: 16 registers take one frame, 17 take
    // two.
    QCOMPARE(f.logger.Count(RegisterMap::ReadHoldingRegisters), (registers + 15) / 16);
}

void TestLinkWorker::settingsWrite_data()
{
    QTest::addColumn<quint32>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("findReader");
    // True only if the logger really received the clock. An attempt that failed at the port is
    // reported in clockTried instead.
    QTest::addColumn<bool>("clock");      // the clock was written
    QTest::addColumn<bool>("settings");   // the settings were written
    QTest::addColumn<bool>("configured"); // refused: configured already
    QTest::addColumn<bool>("portFailed");
    const int clockSet = StatusClockSet | StatusMemoryOk | StatusSensorOk;
    const int none = StatusMemoryOk | StatusSensorOk;
    const int configured = StatusConfigured | StatusMemoryOk | StatusSensorOk;
    const quint32 alarm = ModelNfcAlarm;
    // The status decides the path: the clock is written if its bit is missing, the settings if the
    // logger is not configured yet. The two are independent, so a configured logger can still get
    // its clock.
    QTest::newRow("clock not set: the clock first") << alarm << none << true << true << true << false << false;
    QTest::newRow("clock set: the settings only") << alarm << clockSet << true << false << true << false << false;
    QTest::newRow("configured: only its clock") << alarm << configured << true << true << false << true << false;
    QTest::newRow("configured, clock set: nothing")
        << alarm << (configured | clockSet) << true << false << false << true << false;
    // Neither status bit is set, yet the clock is left alone; for this model the status does not
    // call for it.
    QTest::newRow("thermometer: no clock, no pause")
        << quint32(ModelThermometer) << 0 << true << false << true << false << false;
    QTest::newRow("no reader: nothing written") << alarm << none << false << false << false << false << true;
}

void TestLinkWorker::settingsWrite()
{
    QFETCH(quint32, model);
    QFETCH(int, status);
    QFETCH(bool, findReader);
    QFETCH(bool, clock);
    QFETCH(bool, settings);
    QFETCH(bool, configured);
    QFETCH(bool, portFailed);
    Fakes f(findReader);
    f.logger.state = State(model);
    // Starts the firmware with blank settings, so a match below can only come from the frames it
    // received.
    f.logger.settings = SettingsRecord{};
    SettingsWriting writing;
    writing.model = model;
    writing.status = quint8(status);
    writing.settings = Settings(model);
    QSignalSpy written(&f.worker, &LinkWorker::SettingsWritten);
    f.worker.WriteSettings(writing);
    QCOMPARE(written.size(), 1);
    const WriteOutcome outcome = written.at(0).at(0).value<WriteOutcome>();

    QCOMPARE(outcome.kind, SettingsWriting::Settings);
    QCOMPARE(outcome.alreadyConfigured, configured);
    QCOMPARE(outcome.portFailed, portFailed);
    // A refusal because the logger is configured already is not an error; only the row without a
    // reader reports one.
    QCOMPARE(outcome.error == 0, !portFailed);
    QCOMPARE(f.pcsc.OpenCards(), 0);
    const int clockFrames = f.Frames(RegisterMap::WriteMultipleRegisters, RegisterMap::Clock.start);
    const int settingsFrames = f.Frames(RegisterMap::WriteMultipleRegisters, RegisterMap::SettingsStart);
    // Exactly one clock frame or none, so a repeated write would fail here as well.
    QCOMPARE(clockFrames, int(clock));
    QCOMPARE(settingsFrames > 0, settings);
    // Without a reader the clock counts as tried though nothing was sent, except for the
    // thermometer, which has no clock step to try.
    QCOMPARE(outcome.clockTried, clock || (portFailed && model != ModelThermometer));
    if (clock) {
        DeviceTime now = 0;
        QVERIFY(DateTimeToDeviceTime(computerNow, now));
        QCOMPARE(f.logger.clock, now);
        QCOMPARE(outcome.clockError, 0u);
        // The first frame is already a write: the worker goes by the status it was given and does
        // not read the logger again.
        QCOMPARE(quint8(f.logger.requests.first().at(1)), RegisterMap::WriteMultipleRegisters);
    }
    if (settings) {
        // The thermometer keeps its record in the patient member, the others at the front of the
        // settings. Start and size are chosen by model, so only bytes that belong to it are
        // compared.
        const void *image = model == ModelThermometer ? static_cast<const void *>(&f.logger.settings.patient)
                                                      : static_cast<const void *>(&f.logger.settings);
        const void *wanted = model == ModelThermometer ? static_cast<const void *>(&writing.settings.patient)
                                                       : static_cast<const void *>(&writing.settings);
        const int size = model == ModelThermometer ? int(sizeof(PatientStruct)) : SettingsImageSize(model);
        QCOMPARE(QByteArray(static_cast<const char *>(image), size),
                 QByteArray(static_cast<const char *>(wanted), size));
    }
    // The logger takes its settings 500 ms after the port opened, whether its clock was written or not.
    QCOMPARE(f.sleep.sleeps.count(500), int(settings && model != ModelThermometer));
}

void TestLinkWorker::storageCommand()
{
    Fakes f;
    SettingsWriting writing;
    writing.kind = SettingsWriting::StorageCommand;
    QSignalSpy written(&f.worker, &LinkWorker::SettingsWritten);
    f.worker.WriteSettings(writing);
    const WriteOutcome outcome = written.at(0).at(0).value<WriteOutcome>();
    QCOMPARE(outcome.kind, SettingsWriting::StorageCommand);
    QCOMPARE(outcome.error, 0u);
    QCOMPARE(f.logger.command, RegisterMap::CommandStorageMode);
    // The command goes out alone, with no clock, settings or state exchange around it.
    QCOMPARE(f.logger.requests.size(), 1);
    QCOMPARE(f.Frames(RegisterMap::WriteMultipleRegisters, RegisterMap::Command.start), 1);
    QCOMPARE(f.pcsc.OpenCards(), 0);
}

void TestLinkWorker::factoryReadAndWrite()
{
    Fakes f;
    SettingsWriting writing;
    writing.kind = SettingsWriting::Factory;
    writing.factoryImage = Factory(4321);
    // A fractional value checks that a float survives the way into registers and back.
    writing.factoryImage.p0Measured = 0.6f;
    QSignalSpy written(&f.worker, &LinkWorker::SettingsWritten);
    f.worker.WriteSettings(writing);
    const WriteOutcome outcome = written.at(0).at(0).value<WriteOutcome>();
    QCOMPARE(outcome.kind, SettingsWriting::Factory);
    QCOMPARE(outcome.error, 0u);
    // Compares the whole image byte by byte, so a piece missing or swapped in the transfer is
    // found.
    QCOMPARE(Bytes(f.logger.factory), Bytes(writing.factoryImage));
    QCOMPARE(f.Frames(RegisterMap::WriteMultipleRegisters, RegisterMap::Clock.start), 0);
    QCOMPARE(f.pcsc.OpenCards(), 0);

    // Read back the way a logger in service mode is read.
    QSignalSpy read(&f.worker, &LinkWorker::SettingsRead);
    // Uses the same fakes, so the worker must be able to open the port again after the write.
    f.worker.ReadSettings(ModelNfcAlarm, true, SettingsRecord{});
    const SettingsReading reading = read.at(0).at(0).value<SettingsReading>();
    QCOMPARE(reading.error, 0u);
    QCOMPARE(reading.factoryImage.serial, 4321);
    QCOMPARE(reading.factoryImage.p0Measured, 0.6f);
}

// Interrupted once quarter 5 is answered, the download stops before its next
// exchange; continued with what it had, it asks from quarter 6 on and ends
// with every block.
void TestLinkWorker::downloadInterruptedAndContinued()
{
    Fakes f;
    const DownloadJob job = ArchiveJob(f);
    // The signal carries the quarter to be asked next, so 6 means that 5 has been answered. The
    // interrupt is thus raised from inside the running download.
    connect(&f.worker, &LinkWorker::DownloadProgress, this, [&f](double, quint32 quarter) {
        if (quarter == 6)
            f.worker.Interrupt();
    });
    const DownloadEnd stopped = f.RunDownload(job);
    QCOMPARE(stopped.reason, DownloadEnd::Interrupted);
    // The returned job holds the position to resume from and can be passed to Download again
    // unchanged.
    QCOMPARE(stopped.job.quarter, 6u);
    // Only block 0 is complete. Quarters 4 and 5 of block 1 are read but not counted yet.
    QCOMPARE(stopped.job.image->count, 1);
    QCOMPARE(f.AskedQuarters(), (QList<quint32>{0, 1, 2, 3, 4, 5}));
    QCOMPARE(f.pcsc.OpenCards(), 0);

    // Without this the second run would still have a handler that can interrupt it.
    disconnect(&f.worker, &LinkWorker::DownloadProgress, this, nullptr);
    // Drops the first run's frames, so the first and last quarter below belong to the second run.
    f.logger.requests.clear();
    const DownloadEnd finished = f.RunDownload(stopped.job);
    QCOMPARE(finished.reason, DownloadEnd::Finished);
    QCOMPARE(f.AskedQuarters().first(), 6u);
    QCOMPARE(f.AskedQuarters().last(), 11u);
    const ArcStruct &image = *finished.job.image;
    QCOMPARE(image.count, 3);
    // Block 1 is the telling one: its quarters 4 and 5 come from the first run, 6 and 7 from the
    // second. It matches only if the half-read block was carried over in the job.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(Bytes(image.blocks[i]), Bytes(f.logger.archive[i]));
    QCOMPARE(f.pcsc.OpenCards(), 0);
}

// An interrupt with nothing running is not left over for the next download.
void TestLinkWorker::interruptWhileIdle()
{
    Fakes f;
    const DownloadJob job = ArchiveJob(f);
    // Sent before any download has started, so the worker must not remember it when one begins.
    f.worker.Interrupt();
    const DownloadEnd end = f.RunDownload(job);
    QCOMPARE(end.reason, DownloadEnd::Finished);
    QCOMPARE(end.job.image->count, 3);
    // Three blocks of four quarters, each asked once.
    QCOMPARE(f.AskedQuarters().size(), 12);
}

// An application object is needed here, as RunDownload waits in the event loop.
QTEST_MAIN(TestLinkWorker)
#include "tst_linkworker.moc"
