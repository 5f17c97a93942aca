#include "FakePcsc.h"
#include "nfc/CardWatch.h"
#include "nfc/RetryPause.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {
// Counts Changed() where the receiver lives: the test's thread.
class ChangeCounter : public QObject
{
public:
    explicit ChangeCounter(CardWatch &watch)
    {
        connect(&watch, &CardWatch::Changed, this, [this] {
            ++count;
            inOwnThread = inOwnThread && QThread::currentThread() == thread();
        });
    }
    int count = 0;
    bool inOwnThread = true;
};

using Change = std::function<void(FakePcsc &)>;
} // namespace

Q_DECLARE_METATYPE(Change)

class TestCardWatch : public QObject
{
    Q_OBJECT
private slots:
    void reportsEachChangeOnce_data();
    void reportsEachChangeOnce();
    void ownConnectIsNoNews();
    void absentServiceIsTriedWithPauses();
    void stopEndsTheWait();
    void stopRightAfterStart();
    void stopDuringRetryPause();
};

void TestCardWatch::reportsEachChangeOnce_data()
{
    QTest::addColumn<bool>("cardAtStart");
    QTest::addColumn<Change>("change");
    const QString reader = QString::fromLatin1(FakePcsc::DefaultReader);
    QTest::newRow("card leaves") << true << Change([](FakePcsc &pcsc) { pcsc.RemoveCard(); });
    QTest::newRow("card arrives") << false << Change([](FakePcsc &pcsc) { pcsc.InsertCard(); });
    // Out and in again between two looks: the insertion count tells.
    QTest::newRow("card swapped") << true << Change([](FakePcsc &pcsc) {
        pcsc.Change([&] {
            pcsc.RemoveCard();
            pcsc.InsertCard();
        });
    });
    QTest::newRow("reader plugged in") << false << Change([reader](FakePcsc &pcsc) {
        pcsc.SetReaders({reader, "Virtual PCD 00 01"});
    });
    QTest::newRow("reader pulled out") << true << Change([](FakePcsc &pcsc) { pcsc.SetReaders({}); });
    QTest::newRow("last reader back") << false << Change([reader](FakePcsc &pcsc) {
        pcsc.SetReaders({});
        QVERIFY(pcsc.WaitForWaiters());
        pcsc.SetReaders({reader});
    });
    QTest::newRow("service stops") << true << Change([](FakePcsc &pcsc) { pcsc.StopService(); });
}

void TestCardWatch::reportsEachChangeOnce()
{
    QFETCH(bool, cardAtStart);
    QFETCH(Change, change);
    FakePcsc pcsc;
    pcsc.cardPresent = cardAtStart;
    CardWatch watch;
    ChangeCounter changes(watch);
    watch.Start();
    QVERIFY(watch.IsRunning());
    // What the watch finds at first is no change.
    QVERIFY(pcsc.WaitForWaiters());
    QTest::qWait(20);
    QCOMPARE(changes.count, 0);

    change(pcsc);
    // "last reader back" makes two changes, each reported.
    const int expected = QString(QTest::currentDataTag()) == "last reader back" ? 2 : 1;
    QTRY_COMPARE(changes.count, expected);
    QTest::qWait(50);
    QCOMPARE(changes.count, expected);
    QVERIFY(changes.inOwnThread);
}

// Every exchange with the tag connects and disconnects; that must not look
// like a card coming or going.
void TestCardWatch::ownConnectIsNoNews()
{
    FakePcsc pcsc;
    CardWatch watch;
    ChangeCounter changes(watch);
    watch.Start();
    QVERIFY(pcsc.WaitForWaiters());
    const int wakeUps = watch.WakeUps();

    SCARDCONTEXT context = 0;
    SCARDHANDLE card = 0;
    DWORD protocol = 0;
    QCOMPARE(pcsc.EstablishContext(SCARD_SCOPE_USER, &context), LONG(SCARD_S_SUCCESS));
    QCOMPARE(pcsc.Connect(context, FakePcsc::DefaultReader, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, &card,
                          &protocol),
             LONG(SCARD_S_SUCCESS));
    QTRY_VERIFY(watch.WakeUps() > wakeUps);
    QVERIFY(pcsc.WaitForWaiters());
    pcsc.Disconnect(card, SCARD_LEAVE_CARD);
    QTRY_VERIFY(watch.WakeUps() > wakeUps + 1);
    QVERIFY(pcsc.WaitForWaiters());
    QTest::qWait(20);
    QCOMPARE(changes.count, 0);
    pcsc.ReleaseContext(context);
}

void TestCardWatch::absentServiceIsTriedWithPauses()
{
    FakePcsc pcsc;
    pcsc.StopService();
    CardWatch watch;
    ChangeCounter changes(watch);
    watch.Start();
    // Gone at start is news once: the owner may have looked before.
    QTRY_COMPARE(changes.count, 1);

    // Pauses of 100, 200, 400 and 800 ms: five attempts in the first 1.5 s, not hundreds.
    QTest::qWait(1000);
    const int attempts = pcsc.Count("EstablishContext");
    QVERIFY2(attempts >= 3 && attempts <= 5, qPrintable(QString::number(attempts)));
    QCOMPARE(changes.count, 1);

    pcsc.StartService();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count, 2, 2 * RetryPause::LongestMs);
    QVERIFY(pcsc.WaitForWaiters());
    QCOMPARE(pcsc.OpenContexts(), 1);
}

void TestCardWatch::stopEndsTheWait()
{
    FakePcsc pcsc;
    CardWatch watch;
    watch.Start();
    QVERIFY(pcsc.WaitForWaiters());

    QElapsedTimer stopping;
    stopping.start();
    watch.Stop();
    // The wait itself lasts a minute.
    QVERIFY(stopping.elapsed() < 30000);
    QVERIFY(!watch.IsRunning());
    QVERIFY(pcsc.Count("Cancel") >= 1);
    QCOMPARE(pcsc.OpenContexts(), 0);
    watch.Stop();
}

// A cancel that comes before the wait has begun is lost: Stop must not depend on it.
void TestCardWatch::stopRightAfterStart()
{
    FakePcsc pcsc;
    for (int round = 0; round < 50; ++round) {
        CardWatch watch;
        watch.Start();
        watch.Stop();
        QVERIFY(!watch.IsRunning());
        QCOMPARE(pcsc.OpenContexts(), 0);
    }
}

void TestCardWatch::stopDuringRetryPause()
{
    FakePcsc pcsc;
    pcsc.StopService();
    CardWatch watch;
    watch.Start();
    // The fourth attempt comes 700 ms in; the pause after it lasts 800 ms.
    QTRY_VERIFY(pcsc.Count("EstablishContext") >= 4);

    QElapsedTimer stopping;
    stopping.start();
    watch.Stop();
    QVERIFY2(stopping.elapsed() < 400, qPrintable(QString::number(stopping.elapsed())));
    QVERIFY(!watch.IsRunning());
}

QTEST_MAIN(TestCardWatch)
#include "tst_cardwatch.moc"
