// The link with its own thread: requests run there, results come back queued
// to the asking thread, and destroying the link in the middle of a download
// stops it and leaves the port closed.

#include "FakeLoggerFirmware.h"
#include "FakeNtagTag.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "LinkOnReader.h"
#include "LoggerFixtures.h"
#include "link/LoggerLink.h"

#include <QThread>
#include <QtTest>

#include <memory>

using namespace VialtoDataStruct;

namespace {
struct Fakes
{
    Fakes()
    {
        logger.state = LoggerFixtures::State(ModelNfcAlarm);
        FindReaderOnLink(*link);
    }

    FakePcsc pcsc;
    FakeSleep sleep;
    FakeNtagTag tag{pcsc};
    FakeLoggerFirmware logger{tag};
    std::unique_ptr<LoggerLink> link = std::make_unique<LoggerLink>(LoggerLink::Threading::OwnThread);
};
} // namespace

class TestLoggerLink : public QObject
{
    Q_OBJECT
private slots:
    void requestsRunOnTheLinkThread();
    void destroyedDuringADownload();
};

void TestLoggerLink::requestsRunOnTheLinkThread()
{
    Fakes f;
    LinkWorker *worker = f.link->Worker();
    QThread *ranOn = nullptr;
    QThread *deliveredOn = nullptr;
    uint32_t error = 1;
    connect(
        worker, &LinkWorker::StateRead, worker, [&ranOn] { ranOn = QThread::currentThread(); },
        Qt::DirectConnection);
    QObject receiver; // on the test's thread
    connect(worker, &LinkWorker::StateRead, &receiver, [&](const StateReading &reading) {
        deliveredOn = QThread::currentThread();
        error = reading.error;
    });
    f.link->ReadState();
    QTRY_VERIFY(deliveredOn != nullptr);
    QVERIFY(ranOn != nullptr);
    QVERIFY(ranOn != QThread::currentThread());
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(error, 0u);
    QCOMPARE(f.logger.Count(RegisterMap::ReadInputRegisters), 1);
}

// A logger that refuses every quarter (exception 1) keeps the download asking
// the same quarter with the port open; the link's end interrupts it, closes
// the port and joins.
void TestLoggerLink::destroyedDuringADownload()
{
    Fakes f;
    int steps = 0;
    QObject receiver;
    connect(f.link->Worker(), &LinkWorker::DownloadProgress, &receiver, [&steps] { ++steps; });
    DownloadJob job;
    job.state = LoggerFixtures::State(ModelNfcAlarm);
    f.link->Download(job);
    QTRY_VERIFY(steps >= 3);
    f.link.reset();
    QCOMPARE(f.pcsc.OpenCards(), 0);
    QVERIFY(f.logger.Count(RegisterMap::ReadArchiveQuarter) >= 3);
    // The card was let go after the last exchange.
    int lastTransmit = -1;
    int lastDisconnect = -1;
    for (int i = 0; i < f.pcsc.journal.size(); ++i) {
        if (f.pcsc.journal[i].startsWith("Transmit"))
            lastTransmit = i;
        if (f.pcsc.journal[i].startsWith("Disconnect"))
            lastDisconnect = i;
    }
    QVERIFY(lastDisconnect > lastTransmit);
}

QTEST_MAIN(TestLoggerLink)
#include "tst_loggerlink.moc"
