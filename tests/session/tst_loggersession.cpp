// The session's rules over a link on the test's thread: when a state read
// means a new logger, what a failed read keeps, one exchange at a time, what
// a write leaves of the images, where downloads go on, what a rebuild for
// the NFC logger drops, and the commands that show a file or a volume.

#include "BadInputs.h"
#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"
#include "SessionFiles.h"
#include "SessionTestPeer.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace VialtoDataStruct;
using namespace LoggerFixtures;

namespace {
constexpr DeviceTime T = 1709294400;

struct SessionFixture : FakeLoggerLink
{
    SessionFixture() : FakeLoggerLink(true)
    {
        logger.state = State(ModelNfcAlarm);
        SetUid("04A1B2C3");
    }
    void SetUid(const char *firstPage) { tag.SetPage(0, QByteArray::fromHex(firstPage)); }
    // The state read's answer: error, newLogger, force.
    QVariantList Read(bool force = false)
    {
        QSignalSpy read(&session, &LoggerSession::StateRead);
        session.PollState(force);
        return read.size() == 1 ? read.at(0) : QVariantList();
    }
    // A stopped basic logger with 3 archive blocks, read by the session.
    void BasicLoggerWithArchive()
    {
        logger.state = State(ModelNfc);
        logger.state.status = StatusConfigured | StatusClockSet | StatusModeOff;
        logger.archive = {DataBlock(ModelNfc, 1, T, 10, 40), DataBlock(ModelNfc, 1, T + 24000, 10, 20),
                          DataBlock(ModelNfc, 2, T + 90000, 10, 7)};
        session.PollState(false);
    }
    // Downloads the archive; interrupted once the walk stands at `stopAt` (0: never).
    DownloadEnd::Reason Download(quint32 stopAt = 0)
    {
        QSignalSpy ended(&session, &LoggerSession::DownloadEnded);
        QMetaObject::Connection interrupter =
            QObject::connect(&session, &LoggerSession::DownloadProgress, [this, stopAt] {
                if (stopAt != 0 && session.DownloadQuarter(LoggerSession::Archive) == stopAt)
                    session.InterruptDownload();
            });
        logger.requests.clear();
        if (!session.StartDownload(LoggerSession::Archive) || !ended.wait(5000))
            qFatal("the download did not run");
        QObject::disconnect(interrupter);
        return ended.at(0).at(1).value<DownloadEnd::Reason>();
    }
    quint32 FirstAsked() const
    {
        for (const QByteArray &frame : logger.requests)
            if (quint8(frame.at(1)) == RegisterMap::ReadArchiveQuarter)
                return quint32(quint8(frame.at(2))) << 8 | quint8(frame.at(3));
        return UINT32_MAX;
    }
};
} // namespace

class TestLoggerSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<uint32_t>("uint32_t");
        qRegisterMetaType<DownloadEnd::Reason>();
        qRegisterMetaType<LoggerSession::Download>();
    }
    void newLogger_data();
    void newLogger();
    void failedReadKeepsThePreviousState();
    void oneSettingsExchangeAtATime();
    void writeKeepsTheImagesAsReadUntilTaken_data();
    void writeKeepsTheImagesAsReadUntilTaken();
    void downloadHoldsTheLink();
    void finishedAndInterruptedDownloads();
    void droppedBlocksAreCountedOncePerDownload();
    void valuesAreDecodedOncePerChange();
    void sessionsAreDecodedOncePerChange();
    void forget_data();
    void forget();
    void fileAndVolumeCommands_data();
    void fileAndVolumeCommands();
    void volumeLeavingDuringItsReadShowsNothing();
    void secondOpenWhileReadingIsRefused();
    void fileThatIsNoReadableFileIsRefused_data();
    void fileThatIsNoReadableFileIsRefused();
    void nfcLoggerDuringAVolumeReadStays();
    void settingsFileIsWrittenOnlyBesideAVolume();
};

void TestLoggerSession::newLogger_data()
{
    QTest::addColumn<bool>("serviceBefore");
    QTest::addColumn<bool>("otherTag");
    QTest::addColumn<bool>("serviceAfter");
    QTest::addColumn<bool>("newLogger");
    QTest::newRow("the same logger") << false << false << false << false;
    QTest::newRow("the same logger in service mode") << true << false << true << false;
    QTest::newRow("another tag") << false << true << false << true;
    QTest::newRow("service mode entered") << false << false << true << true;
    QTest::newRow("service mode left") << true << false << false << true;
}

void TestLoggerSession::newLogger()
{
    QFETCH(bool, serviceBefore);
    QFETCH(bool, otherTag);
    QFETCH(bool, serviceAfter);
    QFETCH(bool, newLogger);
    SessionFixture f;
    f.logger.state.extStatus = serviceBefore ? ExtStatusService : 0;
    QCOMPARE(f.Read(), (QVariantList{0u, true, false}));
    QCOMPARE(f.session.TagUid(), quint64(0xC3B2A104));
    if (otherTag)
        f.SetUid("04D4E5F6");
    f.logger.state.extStatus = serviceAfter ? ExtStatusService : 0;
    QCOMPARE(f.Read(true), (QVariantList{0u, newLogger, true}));
    QCOMPARE(f.session.TagUid(), quint64(otherTag ? 0xF6E5D404 : 0xC3B2A104));
    QCOMPARE(f.session.ServiceMode(), serviceAfter);
}

void TestLoggerSession::failedReadKeepsThePreviousState()
{
    SessionFixture f;
    QCOMPARE(f.session.LastStateError(), LoggerSession::NoStateRead);
    f.Read();
    const QByteArray before = Bytes(f.session.State());
    f.logger.state.temperature = -5;
    f.logger.silent = true;
    QCOMPARE(f.Read(), (QVariantList{uint(ModbusClient::ReceiveFrameError), false, false}));
    QCOMPARE(f.session.LastStateError(), ModbusClient::ReceiveFrameError);
    QCOMPARE(Bytes(f.session.State()), before);
    QCOMPARE(f.session.TagUid(), quint64(0xC3B2A104));
    // Back in the field: the same logger, with what it says now.
    f.logger.silent = false;
    QCOMPARE(f.Read(), (QVariantList{0u, false, false}));
    QCOMPARE(f.session.State().temperature, -5.0f);
}

// While a settings exchange runs the session is busy and refuses any second
// exchange (watched from inside the exchange, at each frame the reader sends).
void TestLoggerSession::oneSettingsExchangeAtATime()
{
    SessionFixture f;
    f.Read();
    int frames = 0;
    int notBusy = 0;
    int accepted = 0;
    const auto answer = f.pcsc.card;
    f.pcsc.card = [&](const QByteArray &frame) {
        ++frames;
        notBusy += !f.session.Busy();
        accepted += f.session.ReadSettings() + f.session.WriteSettings(SettingsRecord{}) +
                    f.session.WriteFactory(TManufactureSettings{}) + f.session.SendStorageCommand() +
                    f.session.StartDownload(LoggerSession::Archive) + f.session.StartSessionPart(0, 4, 1);
        f.session.PollState(false);
        return answer(frame);
    };
    QSignalSpy busy(&f.session, &LoggerSession::BusyChanged);
    QVERIFY(f.session.ReadSettings());
    QVERIFY(f.session.WriteSettings(Settings(ModelNfcAlarm)));
    // A write holds the link while the logger restarts, state polls included.
    QVERIFY(f.session.Busy());
    f.session.PollState(false);
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(f.session.SendStorageCommand());
    QTRY_VERIFY(!f.session.Busy());
    QVERIFY(frames > 0);
    QCOMPARE(notBusy, 0);
    QCOMPARE(accepted, 0);
    QCOMPARE(f.logger.Count(RegisterMap::ReadInputRegisters), 1); // the first read only
    QCOMPARE(busy.size(), 6);
    for (int i = 0; i < busy.size(); ++i)
        QCOMPARE(busy.at(i).at(0).toBool(), i % 2 == 0);
    QVERIFY(!f.session.Busy());
}

void TestLoggerSession::writeKeepsTheImagesAsReadUntilTaken_data()
{
    QTest::addColumn<bool>("factory");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("written");
    const quint8 unconfigured = StatusClockSet;
    const quint8 configured = StatusClockSet | StatusConfigured;
    QTest::newRow("settings taken") << false << unconfigured << false << true;
    QTest::newRow("settings lost on the way") << false << unconfigured << true << false;
    QTest::newRow("settings refused by a configured logger") << false << configured << false << false;
    QTest::newRow("factory taken") << true << unconfigured << false << true;
    QTest::newRow("factory lost on the way") << true << unconfigured << true << false;
}

// The edited copy goes to the logger; the session's images change only when
// the logger took it. The finished write, with the images it was to replace,
// is told before SettingsWritten, whose receivers may wait for the user.
void TestLoggerSession::writeKeepsTheImagesAsReadUntilTaken()
{
    QFETCH(bool, factory);
    QFETCH(quint8, status);
    QFETCH(bool, silent);
    QFETCH(bool, written);
    SessionFixture f;
    f.logger.state.status = status;
    f.Read();
    const SettingsRecord read = Settings(ModelNfcAlarm);
    const TManufactureSettings readFactory = Factory(123);
    SessionTestPeer::Settings(f.session) = read;
    SessionTestPeer::Factory(f.session) = readFactory;
    SettingsRecord edited = read;
    edited.period = read.period + 5;
    TManufactureSettings editedFactory = readFactory;
    editedFactory.p0True = readFactory.p0True + 0.5f;

    QStringList order;
    FinishedWrite finished;
    QObject::connect(&f.session, &LoggerSession::WriteFinished, [&](const FinishedWrite &write) {
        order << "finished";
        finished = write;
    });
    QObject::connect(&f.session, &LoggerSession::SettingsWritten, [&] { order << "written"; });
    f.logger.silent = silent;
    QVERIFY(factory ? f.session.WriteFactory(editedFactory) : f.session.WriteSettings(edited));
    QTRY_COMPARE(order, (QStringList{"finished", "written"}));

    QCOMPARE(finished.writing.kind, factory ? SettingsWriting::Factory : SettingsWriting::Settings);
    QCOMPARE(finished.Written(), written);
    QCOMPARE(Bytes(finished.settingsBefore), Bytes(read));
    QCOMPARE(Bytes(finished.factoryBefore), Bytes(readFactory));
    if (factory)
        QCOMPARE(Bytes(finished.writing.factoryImage), Bytes(editedFactory));
    else
        QCOMPARE(Bytes(finished.writing.settings), Bytes(edited));
    QCOMPARE(Bytes(f.session.Settings()), Bytes(written && !factory ? edited : read));
    QCOMPARE(Bytes(f.session.Factory()), Bytes(written && factory ? editedFactory : readFactory));
    QTRY_VERIFY(!f.session.Busy());
}

// A download holds the link until it ends; state polls wait too. The logger
// refuses every quarter (exception 1): the download asks again until interrupted.
void TestLoggerSession::downloadHoldsTheLink()
{
    SessionFixture f;
    f.Read();
    QVERIFY(f.session.StartDownload(LoggerSession::Archive));
    QVERIFY(f.session.Busy());
    QVERIFY(f.session.Downloading(LoggerSession::Archive));
    QVERIFY(!f.session.StartDownload(LoggerSession::Statistics));
    QVERIFY(!f.session.StartSessionPart(0, 4, 1));
    QVERIFY(!f.session.ReadSettings());
    QVERIFY(!f.session.WriteSettings(Settings(ModelNfcAlarm)));
    QVERIFY(!f.session.SendStorageCommand());
    f.session.PollState(true);
    QTest::qWait(20);
    QCOMPARE(f.logger.Count(RegisterMap::ReadInputRegisters), 1);
    QVERIFY(f.logger.Count(RegisterMap::ReadArchiveQuarter) > 1);
    QVERIFY(f.session.Busy());
    QSignalSpy ended(&f.session, &LoggerSession::DownloadEnded);
    f.session.InterruptDownload();
    QTRY_VERIFY(!f.session.Busy());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<LoggerSession::Download>(), LoggerSession::Archive);
    QCOMPARE(ended.at(0).at(1).value<DownloadEnd::Reason>(), DownloadEnd::Interrupted);
    QVERIFY(!f.session.Downloading(LoggerSession::Archive));
    QVERIFY(!f.PortOpen());
}

void TestLoggerSession::finishedAndInterruptedDownloads()
{
    SessionFixture f;
    f.BasicLoggerWithArchive();
    QCOMPARE(f.Download(6), DownloadEnd::Interrupted);
    QVERIFY(f.session.DownloadInterrupted(LoggerSession::Archive));
    QCOMPARE(f.session.DownloadQuarter(LoggerSession::Archive), 6u);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, 1);

    // Continued: from quarter 6, with the block it had.
    QCOMPARE(f.Download(), DownloadEnd::Finished);
    QCOMPARE(f.FirstAsked(), 6u);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, 3);
    QCOMPARE(Bytes(f.session.Image(LoggerSession::Archive).blocks[0]), Bytes(f.logger.archive[0]));
    // Finished: the next one is a fresh download.
    QVERIFY(!f.session.DownloadInterrupted(LoggerSession::Archive));
    QCOMPARE(f.session.DownloadQuarter(LoggerSession::Archive), 0u);
    QCOMPARE(f.Download(), DownloadEnd::Finished);
    QCOMPARE(f.FirstAsked(), 0u);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, 3);
}

// A continued download adds to its count; a fresh one starts again from nothing.
void TestLoggerSession::droppedBlocksAreCountedOncePerDownload()
{
    SessionFixture f;
    f.BasicLoggerWithArchive();
    f.logger.archive[1] = DataBlock(ModelNfc, 1, T + 24000, 10, 20, Record(), Crc::Broken);
    QCOMPARE(f.Download(6), DownloadEnd::Interrupted);
    QCOMPARE(f.session.DroppedBlocks(LoggerSession::Archive), 0u);
    QCOMPARE(f.Download(), DownloadEnd::Finished);
    QCOMPARE(f.session.DroppedBlocks(LoggerSession::Archive), 1u);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, 2);
    QCOMPARE(f.Download(), DownloadEnd::Finished);
    QCOMPARE(f.session.DroppedBlocks(LoggerSession::Archive), 1u);
    QCOMPARE(f.session.DroppedBlocks(LoggerSession::Statistics), 0u);
}

void TestLoggerSession::forget_data()
{
    QTest::addColumn<bool>("sameLogger");
    QTest::newRow("the same logger keeps its downloads") << true;
    QTest::newRow("another logger starts from nothing") << false;
}

void TestLoggerSession::forget()
{
    QFETCH(bool, sameLogger);
    SessionFixture f;
    f.BasicLoggerWithArchive();
    QCOMPARE(f.Download(6), DownloadEnd::Interrupted);
    const quint64 uid = f.session.TagUid();
    const quint32 sessions = f.session.State().sessions;
    f.session.ShowNfcLogger(sameLogger);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, sameLogger ? 1 : 0);
    QCOMPARE(f.session.DownloadInterrupted(LoggerSession::Archive), sameLogger);
    QCOMPARE(f.session.DownloadQuarter(LoggerSession::Archive), sameLogger ? 6u : 0u);
    // The state just read stays: a statistics download asks a block per session.
    QCOMPARE(f.session.TagUid(), uid);
    QCOMPARE(f.session.State().sessions, sessions);
    QVERIFY(!f.session.ShowsLoad());
}

namespace {
const QByteArray AlarmArchive()
{
    return ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, T, 10, 50)});
}

LoggerStorageInfo VolumeRecord(DeviceTime fileTime)
{
    LoggerStorageInfo volume;
    volume.SerialNumber = qint64(ModelUsbProfile) << 24 | 77;
    volume.FileTime = fileTime;
    volume.Temperature = 6.5f;
    return volume;
}

// The session in front of an NFC logger it has read, with a saved file and a
// USB logger's volume whose reads are counted (and may be held back).
struct CommandFixture : SessionFixture
{
    CommandFixture()
    {
        Read();
        good = dir.filePath("good.bin");
        bad = dir.filePath("bad.bin");
        Save(good, AlarmArchive());
        Save(bad, SettingsBin(ModelUsbAlarm, Crc::Broken));
        session.SetVolumeReader([this](const LoggerStorageInfo &record) {
            ++reads;
            gate.acquire();
            LoggerFileLoad load;
            load.record = record;
            load.bytes = volumeBytes;
            load.images = LoadLoggerFile(volumeBytes, record.FileTime, record.Temperature);
            return load;
        });
        gate.release(1000);
    }
    static void Save(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    void Attach(const LoggerStorageInfo &volume)
    {
        session.AttachVolume(volume);
        session.ShowVolume();
    }
    // One command of the table's script.
    void Run(const QString &step)
    {
        QString reason;
        if (step == "open")
            QCOMPARE(OpenFileAndWait(session, good, reason), LoggerFileError::None);
        else if (step == "open bad")
            QCOMPARE(OpenFileAndWait(session, bad, reason), LoggerFileError::BadCrc);
        else if (step == "open stored")
            QCOMPARE(session.OpenStored(AlarmArchive(), 42, T, "stored.bin", reason), LoggerFileError::None);
        else if (step == "close")
            session.Close();
        else if (step == "arrive")
            session.AttachVolume(VolumeRecord(T));
        else if (step == "attach") // the window shows a volume that arrives without an NFC logger
            Attach(VolumeRecord(T));
        else if (step == "attach rewritten")
            Attach(VolumeRecord(T + 60));
        else if (step == "show volume")
            session.ShowVolume();
        else if (step == "nfc")
            session.ShowNfcLogger(true);
        else if (step == "detach")
            session.DetachVolume();
        QTRY_VERIFY(!session.ReadingVolume());
    }

    QTemporaryDir dir;
    QString good, bad;
    QByteArray volumeBytes =
        ArchiveBin(HeaderFor(ModelUsbProfile), {DataBlock(ModelUsbProfile, 1, T, 10, 9)});
    std::atomic<int> reads{0};
    QSemaphore gate;
};
} // namespace

void TestLoggerSession::fileAndVolumeCommands_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<quint32>("model"); // of the state shown at the end
    QTest::addColumn<bool>("showsLoad");
    QTest::addColumn<QString>("filePath"); // of Storage(): "good", "stored" or none
    QTest::addColumn<qint64>("storedId");
    QTest::addColumn<int>("reads");       // of the volume's file
    QTest::addColumn<int>("volumeReads"); // VolumeRead signals: what the library stores
    const quint32 nfc = ModelNfcAlarm, file = ModelUsbAlarm, volume = ModelUsbProfile;
    QTest::newRow("open a file") << QStringList{"open"} << file << true << "good" << qint64(0) << 0 << 0;
    QTest::newRow("a bad file changes nothing")
        << QStringList{"open bad"} << nfc << false << "" << qint64(0) << 0 << 0;
    QTest::newRow("a bad file leaves the open one")
        << QStringList{"open", "open bad"} << file << true << "good" << qint64(0) << 0 << 0;
    QTest::newRow("stored bytes") << QStringList{"open stored"} << file << true << "stored" << qint64(42) << 0
                                  << 0;
    QTest::newRow("close without a volume shows nothing")
        << QStringList{"open stored", "close"} << 0u << false << "" << qint64(0) << 0 << 0;
    QTest::newRow("a closed file shows nothing until the volume is asked for")
        << QStringList{"open", "arrive", "close"} << 0u << false << "" << qint64(0) << 0 << 0;
    QTest::newRow("a volume arriving beside an NFC logger is not read")
        << QStringList{"arrive"} << nfc << false << "" << qint64(0) << 0 << 0;
    QTest::newRow("...until it is shown")
        << QStringList{"arrive", "show volume"} << volume << true << "" << qint64(0) << 1 << 1;
    QTest::newRow("a volume is read once")
        << QStringList{"attach"} << volume << true << "" << qint64(0) << 1 << 1;
    QTest::newRow("shown again, polled and attached again: no read")
        << QStringList{"attach", "show volume", "attach", "show volume"} << volume << true << "" << qint64(0)
        << 1 << 1;
    QTest::newRow("after the NFC logger the volume shows without a read")
        << QStringList{"attach", "nfc", "show volume"} << volume << true << "" << qint64(0) << 1 << 1;
    QTest::newRow("an open file and a closed one: the volume read once")
        << QStringList{"attach", "open", "close", "show volume", "open", "close", "show volume"} << volume
        << true << "" << qint64(0) << 1 << 1;
    QTest::newRow("a volume arriving under an open file waits for its close")
        << QStringList{"open", "attach"} << file << true << "good" << qint64(0) << 0 << 0;
    QTest::newRow("...and is read then") << QStringList{"open", "attach", "close", "show volume"} << volume
                                         << true << "" << qint64(0) << 1 << 1;
    QTest::newRow("a rewritten file is another volume")
        << QStringList{"attach", "attach rewritten"} << volume << true << "" << qint64(0) << 2 << 2;
    QTest::newRow("each arrival is read")
        << QStringList{"attach", "detach", "attach"} << volume << true << "" << qint64(0) << 2 << 2;
}

// Each command replaces what is shown as a whole, with the bytes it came
// from; a volume is read once for as long as it stays attached.
void TestLoggerSession::fileAndVolumeCommands()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, filePath);
    CommandFixture f;
    QSignalSpy volumeRead(&f.session, &LoggerSession::VolumeRead);
    for (const QString &step : steps)
        f.Run(step);

    QTEST(f.session.State().model, "model");
    QTEST(f.session.ShowsLoad(), "showsLoad");
    QTEST(f.session.StoredId(), "storedId");
    QTEST(int(f.reads), "reads");
    QTEST(int(volumeRead.size()), "volumeReads");
    const QString expectedPath = filePath == "good"     ? f.good
                                 : filePath == "stored" ? "stored.bin"
                                                        : QString();
    QCOMPARE(f.session.Storage().FilePath, expectedPath);
    QCOMPARE(f.session.FileOpen(), !expectedPath.isEmpty());
    if (!f.session.ShowsLoad()) {
        QVERIFY(f.session.FileBytes().isEmpty());
        return;
    }
    const QByteArray bytes = f.session.FileOpen() ? AlarmArchive() : f.volumeBytes;
    QCOMPARE(f.session.FileBytes(), bytes);
    QCOMPARE(f.session.ShownBytes(), bytes);
    QCOMPARE(f.session.FileSha256(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    // The images are the load's: the block checked, the counts from it.
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, ArcBlocksMax);
    QCOMPARE(f.session.State().sessions, 1u);
    QCOMPARE(f.session.TagUid(), quint64(0));
    // The NFC logger read next is new to the session.
    QCOMPARE(f.Read().value(1), QVariant(true));
}

// A volume that leaves (or is replaced) while its file is read: the answer
// that comes back belongs to no attached volume and is dropped.
void TestLoggerSession::volumeLeavingDuringItsReadShowsNothing()
{
    CommandFixture f;
    f.gate.acquire(1000); // reads wait until released
    QSignalSpy volumeRead(&f.session, &LoggerSession::VolumeRead);
    QSignalSpy loadChanged(&f.session, &LoggerSession::LoadChanged);
    f.Attach(VolumeRecord(T));
    QVERIFY(f.session.ReadingVolume());
    f.session.DetachVolume();
    QVERIFY(!f.session.ReadingVolume());
    f.gate.release(1000);
    QTest::qWait(50);
    QCOMPARE(volumeRead.size(), 0);
    QCOMPARE(loadChanged.size(), 0);
    QCOMPARE(f.session.State().model, quint32(ModelNfcAlarm));
}

// A file dropped twice, or dropped again before it was read, is read once.
void TestLoggerSession::secondOpenWhileReadingIsRefused()
{
    CommandFixture f;
    f.gate.acquire(1000); // the worker waits in a volume read, the file's read behind it
    f.Attach(VolumeRecord(T));
    QSignalSpy ended(&f.session, &LoggerSession::FileOpenEnded);
    QVERIFY(f.session.OpenFile(f.good));
    QVERIFY(f.session.OpeningFile());
    QVERIFY(!f.session.OpenFile(f.good));
    QVERIFY(!f.session.FileOpen());
    f.gate.release(1000);
    QVERIFY(ended.wait(5000));
    QTest::qWait(50);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(1).value<LoggerFileError>(), LoggerFileError::None);
    QVERIFY(!f.session.OpeningFile());
    QCOMPARE(f.session.Storage().FilePath, f.good);
    QVERIFY(f.session.OpenFile(f.good));
    QVERIFY(ended.wait(5000));
}

void TestLoggerSession::fileThatIsNoReadableFileIsRefused_data()
{
    BadInputs::AddRows();
}

// A FIFO's open would hold the worker for ever, and closing the window with
// it: the session answers at once, keeps what it shows and opens the next file.
void TestLoggerSession::fileThatIsNoReadableFileIsRefused()
{
    QFETCH(BadInputs::Kind, kind);
    QFETCH(QString, device);
    QFETCH(QString, reason);
    CommandFixture f;
    f.Run("open");
    QString path = f.dir.filePath("ARCHIVE.BIN");
    QVERIFY(BadInputs::Make(kind, device, path));
    QString refusal;
    QCOMPARE(OpenFileAndWait(f.session, path, refusal), LoggerFileError::CannotOpen);
    QCOMPARE(refusal, reason);
    QCOMPARE(f.session.Storage().FilePath, f.good);
    QCOMPARE(OpenFileAndWait(f.session, f.bad, refusal), LoggerFileError::BadCrc);
}

// An NFC logger arrives while the volume's file is read: it stays shown; the
// volume shows, without another read, when the window asks for it again.
void TestLoggerSession::nfcLoggerDuringAVolumeReadStays()
{
    CommandFixture f;
    f.gate.acquire(1000);
    QSignalSpy volumeRead(&f.session, &LoggerSession::VolumeRead);
    QSignalSpy loadChanged(&f.session, &LoggerSession::LoadChanged);
    f.Attach(VolumeRecord(T));
    f.session.ShowNfcLogger(true);
    f.gate.release(1000);
    QTRY_VERIFY(!f.session.ReadingVolume());
    QCOMPARE(loadChanged.size(), 0);
    QCOMPARE(volumeRead.size(), 0);
    QCOMPARE(f.session.State().model, quint32(ModelNfcAlarm));

    f.session.ShowVolume();
    QCOMPARE(loadChanged.size(), 1);
    QCOMPARE(volumeRead.size(), 1);
    QCOMPARE(f.session.State().model, quint32(ModelUsbProfile));
    QCOMPARE(int(f.reads), 1);
}

// SETTINGS.TXT goes beside a volume, never beside an opened file; one write at a time.
void TestLoggerSession::settingsFileIsWrittenOnlyBesideAVolume()
{
    CommandFixture f;
    f.Run("open");
    QVERIFY(!f.session.WriteSettingsFile("CMD=1"));
    f.Run("close");
    QSignalSpy written(&f.session, &LoggerSession::SettingsFileWritten);
    // A volume that is no longer mounted: nothing is reported saved.
    QVERIFY(f.session.WriteSettingsFile("CMD=1"));
    QVERIFY(f.session.WritingSettingsFile());
    QVERIFY(!f.session.WriteSettingsFile("CMD=1"));
    QVERIFY(written.wait(5000));
    QCOMPARE(written.at(0).at(0).toBool(), false);
    QVERIFY(!f.session.WritingSettingsFile());
}

// The table, chart and reports share one decode of the archive: the same set
// until the image changes, a new one after each download, load or reset.
void TestLoggerSession::valuesAreDecodedOncePerChange()
{
    SessionFixture f;
    f.BasicLoggerWithArchive();
    // Slot, time and raw value of each value decoded from the image now.
    const auto decoded = [&f] {
        QVector<std::tuple<int, DeviceTime, quint16>> keys;
        for (const ArchiveValue &v :
             ArchiveValues(f.session.Image(LoggerSession::Archive), f.session.State().model))
            keys << std::make_tuple(v.slot, v.time, v.raw);
        return keys;
    };
    const auto keysOf = [](const QVector<ArchiveValue> &values) {
        QVector<std::tuple<int, DeviceTime, quint16>> keys;
        for (const ArchiveValue &v : values)
            keys << std::make_tuple(v.slot, v.time, v.raw);
        return keys;
    };
    const auto none = f.session.Values();
    QVERIFY(none->isEmpty());
    QCOMPARE(f.session.Values(), none);

    QCOMPARE(f.Download(6), DownloadEnd::Interrupted);
    const auto part = f.session.Values();
    QVERIFY(!part->isEmpty());
    QVERIFY(keysOf(*part) == decoded());
    QCOMPARE(f.session.Values(), part);

    QCOMPARE(f.Download(), DownloadEnd::Finished);
    const auto whole = f.session.Values();
    QVERIFY(whole->size() > part->size());
    QVERIFY(keysOf(*whole) == decoded());

    f.session.ShowNfcLogger(false);
    QVERIFY(f.session.Values()->isEmpty());

    QString reason;
    QCOMPARE(f.session.OpenStored(AlarmArchive(), 42, T, "stored.bin", reason), LoggerFileError::None);
    QCOMPARE(f.session.Values()->size(), 50);
    QVERIFY(keysOf(*f.session.Values()) == decoded());
    f.session.Close();
    QVERIFY(f.session.Values()->isEmpty());
}

// The statistics tree, its part downloads and the reports share one decode of the statistics.
void TestLoggerSession::sessionsAreDecodedOncePerChange()
{
    SessionFixture f;
    f.BasicLoggerWithArchive();
    const auto none = f.session.Sessions();
    QVERIFY(none->isEmpty());
    QCOMPARE(f.session.Sessions(), none);

    VialtoDataStruct::ArcStruct &image = SessionTestPeer::Image(f.session, LoggerSession::Statistics);
    image.blocks[0] = StatisticsBlock(3);
    image.blocks[1] = DataBlock(ModelNfc, 4, T, 10, 3);
    image.blocks[2] = StatisticsBlock(5);
    image.count = 3;
    const auto two = f.session.Sessions();
    QCOMPARE(two->size(), 2);
    QCOMPARE(two->at(0).session, quint32(3));
    QCOMPARE(two->at(1).session, quint32(5));
    QCOMPARE(f.session.Sessions(), two);

    SessionTestPeer::Image(f.session, LoggerSession::Statistics).count = 1;
    QCOMPARE(f.session.Sessions()->size(), 1);
}

QTEST_MAIN(TestLoggerSession)
#include "tst_loggersession.moc"
