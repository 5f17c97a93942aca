// The detector and the pcsc-lite wrapper against a real pcscd and logger-sim:
// the statuses the service really gives, a tag that leaves and comes back, a
// pcscd that stops and starts again under a running detector, and how soon a
// tag is found once it is on the reader.

#include "SimulatorProcess.h"
#include "TagSpy.h"
#include "TestSupport.h"

#include "nfc/NTAG_I2C_API.h"
#include "nfc/PcscApi.h"
#include "nfc/tagHandler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QtTest>

namespace {
const QString LoggerScenario = QStringLiteral("[logger]\nmodel = 12\nserial = 42\n");
constexpr int RecoveryTimeoutMs = 15000;

// Lets the started detector follow the service's changes until `done` holds or the time is up.
template <typename Condition> bool waitUntil(Condition done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < RecoveryTimeoutMs)
        QTest::qWait(20);
    return done();
}

QString FixtureDirectory()
{
    return qEnvironmentVariable("VPCD_FIXTURE_DIR");
}

// with-logger.sh's fixture steps: "down" stops only the pcscd the fixture started.
bool RunFixture(const QString &step)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(qEnvironmentVariable("WITH_LOGGER"),
                 {QStringLiteral("--sim"), qEnvironmentVariable("LOGGER_SIM"), step, FixtureDirectory()});
    return script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

bool FixtureStartedPcscd()
{
    return !FixtureDirectory().isEmpty() && QFile::exists(FixtureDirectory() + "/pcscd.pid");
}
} // namespace

class TestE2eRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pcscLiteStatuses();
    void tagLeavesAndReturns();
    void pcscdRestarts();
    void pcscdRestartsWhileIdle();
    void tagFoundSoonAfterItArrives();
    void cancelEndsTheWait();

private:
    void startDetector(NTAG_I2C_API &api, std::unique_ptr<tagHandler> &detector);
};

void TestE2eRecovery::init()
{
    REQUIRE_VIRTUAL_READER();
}

void TestE2eRecovery::startDetector(NTAG_I2C_API &api, std::unique_ptr<tagHandler> &detector)
{
    detector = std::make_unique<tagHandler>(&api);
    detector->SetVolumeSource([] { return QList<MountedVolume>(); });
    detector->Start();
    // Before the first check, which Start only queues.
    api.Device().Reader().SetReaderName(SimulatorProcess::ReaderName());
}

void TestE2eRecovery::pcscLiteStatuses()
{
    PcscApi &pcsc = PcscApi::Current();
    SCARDCONTEXT context = 0;
    QCOMPARE(pcsc.EstablishContext(SCARD_SCOPE_USER, &context), LONG(SCARD_S_SUCCESS));
    QByteArray names;
    QCOMPARE(pcsc.ListReaders(context, names), LONG(SCARD_S_SUCCESS));
    QVERIFY(PcscReader::SplitReaderList(names).contains(SimulatorProcess::ReaderName()));

    SCARD_READERSTATE state{};
    state.szReader = "No such reader 00 00";
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    QCOMPARE(pcsc.GetStatusChange(context, 0, &state, 1), LONG(SCARD_E_UNKNOWN_READER));
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    QCOMPARE(pcsc.Connect(context, "No such reader 00 00", SCARD_SHARE_EXCLUSIVE,
                          SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card, &protocol),
             LONG(SCARD_E_UNKNOWN_READER));
    QCOMPARE(pcsc.ReleaseContext(context), LONG(SCARD_S_SUCCESS));
    QCOMPARE(pcsc.ListReaders(context, names), LONG(SCARD_E_INVALID_HANDLE));
}

void TestE2eRecovery::tagLeavesAndReturns()
{
    NTAG_I2C_API api;
    std::unique_ptr<tagHandler> detector;
    startDetector(api, detector);
    TagSpy arrived(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));
    TagSpy left(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent));
    {
        SimulatorProcess sim;
        START_SIMULATOR(sim, LoggerScenario);
        QVERIFY(waitUntil([&] { return detector->TagPresent; }));
    }
    QVERIFY(waitUntil([&] { return !detector->TagPresent; }));
    QCOMPARE(left.count(), 1);

    SimulatorProcess again;
    START_SIMULATOR(again, LoggerScenario);
    QVERIFY(waitUntil([&] { return detector->TagPresent; }));
    QCOMPARE(arrived.count(), 2);
}

void TestE2eRecovery::pcscdRestarts()
{
    // Only a pcscd that this test run started may be stopped: another one may serve someone else.
    if (!FixtureStartedPcscd())
        QSKIP("the pcscd serving the virtual readers was not started by the tests' fixture");
    NTAG_I2C_API api;
    std::unique_ptr<tagHandler> detector;
    startDetector(api, detector);
    TagSpy left(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagRemovedEvent));
    QSignalSpy reader(detector.get(), &tagHandler::ReaderConnection);
    SimulatorProcess sim;
    START_SIMULATOR(sim, LoggerScenario);
    QVERIFY(waitUntil([&] { return detector->TagPresent; }));

    QVERIFY(RunFixture(QStringLiteral("--fixture-down")));
    QVERIFY(waitUntil([&] { return !detector->TagPresent; }));
    QCOMPARE(left.count(), 1);
    QVERIFY(!api.IsReaderFound());

    // The simulator connects to the new daemon's reader by itself.
    QVERIFY(RunFixture(QStringLiteral("--fixture-up")));
    QVERIFY(waitUntil([&] { return detector->TagPresent; }));
    QVERIFY(api.IsReaderFound());
    QVERIFY(reader.count() >= 2);
}

// No logger on the reader: the reader goes with the service and is found
// again when it comes back; the detector reports no tag on the way.
void TestE2eRecovery::pcscdRestartsWhileIdle()
{
    if (!FixtureStartedPcscd())
        QSKIP("the pcscd serving the virtual readers was not started by the tests' fixture");
    NTAG_I2C_API api;
    std::unique_ptr<tagHandler> detector;
    startDetector(api, detector);
    TagSpy arrived(detector.get(), qOverload<NTAG_I2C_API &>(&tagHandler::TagEvent));
    QSignalSpy reader(detector.get(), &tagHandler::ReaderConnection);
    QVERIFY(waitUntil([&] { return api.IsReaderFound(); }));

    QVERIFY(RunFixture(QStringLiteral("--fixture-down")));
    QVERIFY(waitUntil([&] { return !api.IsReaderFound(); }));
    QVERIFY(RunFixture(QStringLiteral("--fixture-up")));
    QVERIFY(waitUntil([&] { return api.IsReaderFound(); }));
    QVERIFY(reader.count() >= 2);
    QCOMPARE(arrived.count(), 0);
    QVERIFY(!detector->TagPresent);
}

// The service tells the watch at once; the check that follows costs the
// identification's exchanges. The old 100 ms poll and its back-off of up to
// 3.2 s without a reader are gone, so a tag is found well within a second of
// pcscd seeing it.
void TestE2eRecovery::tagFoundSoonAfterItArrives()
{
    NTAG_I2C_API api;
    std::unique_ptr<tagHandler> detector;
    startDetector(api, detector);
    QVERIFY(waitUntil([&] { return api.IsReaderFound(); }));
    // Settled: the watch waits, nothing else runs.
    QTest::qWait(200);

    QElapsedTimer sinceStart;
    sinceStart.start();
    SimulatorProcess sim;
    START_SIMULATOR(sim, LoggerScenario);
    QElapsedTimer sinceSeen;
    sinceSeen.start();
    QVERIFY(waitUntil([&] { return detector->TagPresent; }));
    qInfo("tag found %lld ms after pcscd saw it, %lld ms after the simulator started", sinceSeen.elapsed(),
          sinceStart.elapsed());
    QVERIFY2(sinceSeen.elapsed() < 1000, qPrintable(QString::number(sinceSeen.elapsed())));
}

// pcsc-lite's own cancel ends a wait of another thread on the same context,
// as the card watch's Stop relies on.
void TestE2eRecovery::cancelEndsTheWait()
{
    PcscApi &pcsc = PcscApi::Current();
    SCARDCONTEXT context = 0;
    QCOMPARE(pcsc.EstablishContext(SCARD_SCOPE_USER, &context), LONG(SCARD_S_SUCCESS));
    LONG status = SCARD_S_SUCCESS;
    QThread *waiter = QThread::create([&] {
        SCARD_READERSTATE state{};
        state.szReader = "\\\\?PnP?\\Notification";
        status = pcsc.GetStatusChange(context, INFINITE, &state, 1);
    });
    waiter->start();
    // A cancel before the wait has begun is lost; repeat it until the wait ends.
    QElapsedTimer waited;
    waited.start();
    while (!waiter->wait(10) && waited.elapsed() < RecoveryTimeoutMs)
        pcsc.Cancel(context);
    QVERIFY(waiter->isFinished());
    delete waiter;
    QCOMPARE(status, LONG(SCARD_E_CANCELLED));
    QCOMPARE(pcsc.ReleaseContext(context), LONG(SCARD_S_SUCCESS));
}

QTEST_MAIN(TestE2eRecovery)
#include "tst_e2e_recovery.moc"
