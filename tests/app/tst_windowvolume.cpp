// A USB logger's volume in the window: its file is read once for each
// arrival, on a worker. A language switch or an opened and closed file reads
// nothing again and stores no second "download"; a read that takes seconds
// leaves the window's event loop running.

#include "FakeDialogs.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "WindowVolumes.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ArcView.h"
#include "data/TGetDataWidgets.h"
#include "library/LibraryWorker.h"
#include "library/LoggerLibrary.h"
#include "nfc/tagHandler.h"
#include "resources/Resources.h"
#include "session/LoggerSession.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

namespace {
constexpr LoggerLink::Threading callerThread = LoggerLink::Threading::CallerThread;

// Counted once the library thread has done what it was given.
int DownloadAuditRows(MainWindow &w)
{
    w.Recorder()->Worker().Call([](const Library::OpenedLibrary &) {});
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        db.setDatabaseName(w.Recorder()->Uri().mid(int(strlen("sqlite:"))));
        QSqlQuery query(db);
        if (db.open() && query.exec("SELECT COUNT(*) FROM audit WHERE kind = 'download'") && query.next())
            rows = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return rows;
}

// The window over a fake reader without readers, its volume reads counted
// and, when asked, each made to take `delayMs`.
struct VolumeWindow
{
    explicit VolumeWindow(int delayMs = 0)
    {
        pcsc.readers.clear();
        w.Workspace()->Session()->SetVolumeReader([this, delayMs](const LoggerStorageInfo &record) {
            ++reads;
            QThread::msleep(ulong(delayMs));
            return ReadLoggerFileLoad(record);
        });
    }
    void Attach(const FatVolume &volume)
    {
        const QList<MountedVolume> volumes{LoggerVolume(volume)};
        w.Detector()->SetVolumeSource([volumes] { return volumes; });
        w.Detector()->Poll();
    }
    int ShownValues() const { return w.Workspace()->Data()->ArchiveView()->ShownValuesCount(); }

    FakePcsc pcsc;
    FakeSleep sleep;
    FakeDialogs dialogs;
    MainWindow w{nullptr, callerThread};
    std::atomic<int> reads{0};
};
} // namespace

class TestWindowVolume : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init();
    void cleanup() { home.reset(); }
    void languageSwitchAndClosedFileReadNothing();
    void slowVolumeReadKeepsTheWindowAnswering();

private:
    std::unique_ptr<QTemporaryDir> home;
};

// Every window gets a library of its own under a fresh data folder.
void TestWindowVolume::init()
{
    home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", home->filePath("data").toUtf8());
}

void TestWindowVolume::languageSwitchAndClosedFileReadNothing()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(WriteAlarmVolume(volume));
    VolumeWindow v;
    QVERIFY(v.w.Recorder()->Worker().Call(
        [](const Library::OpenedLibrary &opened) { return bool(opened.library); }));
    v.Attach(volume);
    QTRY_COMPARE(v.ShownValues(), 80);
    QCOMPARE(int(v.reads), 1);
    QCOMPARE(DownloadAuditRows(v.w), 1);

    // Twice to English and back: the texts change, nothing is read or stored again.
    v.w.UseLanguage(true);
    v.w.UseLanguage(false);
    v.w.UseLanguage(true);
    v.w.UseLanguage(false);
    QTest::qWait(100);
    QCOMPARE(v.ShownValues(), 80);

    // A file opened over the volume and closed again: the volume shows as it was read.
    QTemporaryDir files;
    QFile copy(files.filePath("copy.bin"));
    QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(AlarmArchive()) > 0);
    copy.close();
    QVERIFY(OpenFileAndWait(v.w, copy.fileName()));
    v.w.CloseLoggerFile();
    QTest::qWait(100);
    QCOMPARE(v.ShownValues(), 80);
    QVERIFY(v.w.Workspace()->Session()->ShowsLoad());
    QCOMPARE(int(v.reads), 1);
    QCOMPARE(DownloadAuditRows(v.w), 1);
}

// The volume's file takes 5 s to read: a 20 ms timer of the window's thread
// keeps firing meanwhile, and the archive shows when the read is done.
void TestWindowVolume::slowVolumeReadKeepsTheWindowAnswering()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(WriteAlarmVolume(volume));
    VolumeWindow v(5000);
    v.w.show();
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = qMax(longestGap, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    v.Attach(volume);
    QVERIFY(v.w.Workspace()->Session()->ReadingVolume());
    // Meanwhile the workspace says it is loading.
    auto *tabs = v.w.Workspace()->findChild<QTabWidget *>("tabs");
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->widget(0), v.w.Workspace()->findChild<QLabel *>("loadingLabel"));
    QTRY_VERIFY_WITH_TIMEOUT(!v.w.Workspace()->Session()->ReadingVolume(), 15000);
    ticker.stop();
    qInfo("volume read of %lld ms; longest gap between 20 ms ticks: %lld ms", clock.elapsed(), longestGap);
    QVERIFY(clock.elapsed() >= 5000);
    QVERIFY2(longestGap < 200, qPrintable(QString::number(longestGap)));
    QCOMPARE(v.ShownValues(), 80);
    QCOMPARE(int(v.reads), 1);
}

QTEST_MAIN(TestWindowVolume)
#include "tst_windowvolume.moc"
