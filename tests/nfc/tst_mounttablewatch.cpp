#include "FatVolume.h"
#include "nfc/MountTableWatch.h"

#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>

// Real mounts through FUSE. Other programs on the machine may mount things
// meanwhile, which the watch rightly reports too; so the counts are lower bounds.
class TestMountTableWatch : public QObject
{
    Q_OBJECT
private slots:
    void mountAndUnmountAreReported();
    void worksInAWorkerThread();
};

void TestMountTableWatch::mountAndUnmountAreReported()
{
    MountTableWatch watch;
    QVERIFY(watch.IsWatching());
    int changes = 0;
    connect(&watch, &MountTableWatch::Changed, this, [&] { ++changes; });

    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QTRY_VERIFY(changes >= 1);

    // Looking at the table clears its mark: no stream of wake-ups follows.
    changes = 0;
    QTest::qWait(200);
    QVERIFY2(changes < 5, qPrintable(QString::number(changes)));

    changes = 0;
    QVERIFY(volume.Unmount());
    QTRY_VERIFY(changes >= 1);
    changes = 0;
    QVERIFY(volume.RemountReadOnly());
    QTRY_VERIFY(changes >= 1);
}

void TestMountTableWatch::worksInAWorkerThread()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(volume.Unmount());

    QThread worker;
    QObject anchor;
    anchor.moveToThread(&worker);
    worker.start();
    MountTableWatch *watch = nullptr;
    std::atomic<int> changes{0};
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            watch = new MountTableWatch(&anchor);
            connect(watch, &MountTableWatch::Changed, watch, [&] { ++changes; });
        },
        Qt::BlockingQueuedConnection);
    // The watch goes in its own thread, whatever the outcome.
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(
            &anchor, [&] { delete watch; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
    });
    QVERIFY(watch->IsWatching());

    QVERIFY(volume.RemountReadOnly());
    QTRY_VERIFY(changes >= 1);
    changes = 0;
    QVERIFY(volume.Unmount());
    QTRY_VERIFY(changes >= 1);
}

QTEST_MAIN(TestMountTableWatch)
#include "tst_mounttablewatch.moc"
