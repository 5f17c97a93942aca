// The session's rules over a link on the test's thread: when a state read
// means a new logger, what a failed read keeps, one exchange at a time, what
// a write leaves of the images, where downloads go on, and what forgetting a
// logger drops.

#include "SessionTestPeer.h"
#include "FakeLoggerLink.h"
#include "LoggerFixtures.h"

#include <QSignalSpy>
#include <QtTest>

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
    void forget_data();
    void forget();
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
    f.session.Forget(sameLogger);
    QCOMPARE(f.session.Image(LoggerSession::Archive).count, sameLogger ? 1 : 0);
    QCOMPARE(f.session.DownloadInterrupted(LoggerSession::Archive), sameLogger);
    QCOMPARE(f.session.DownloadQuarter(LoggerSession::Archive), sameLogger ? 6u : 0u);
    QCOMPARE(f.session.TagUid(), quint64(0));
    QCOMPARE(f.session.State().sessions, 0u);
    // Whoever is read next is new to the session.
    QCOMPARE(f.Read().value(1), QVariant(true));
}

QTEST_MAIN(TestLoggerSession)
#include "tst_loggersession.moc"
