// The logger library in the window: a USB logger's volume is stored without
// asking, opens again from the library page as it was shown, its report and
// the settings writes are recorded, and a library that cannot be used says
// so while the window's data stay.

#include "FakeDialogs.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "FatVolume.h"
#include "LoggerFixtures.h"
#include "TestSupport.h"

#include "app/HistoryPage.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "data/ArcView.h"
#include "data/TGetDataWidgets.h"
#include "library/LoggerLibrary.h"
#include "nfc/tagHandler.h"
#include "resources/Resources.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {
constexpr LoggerLink::Threading callerThread = LoggerLink::Threading::CallerThread;

QByteArray AlarmArchive()
{
    using namespace LoggerFixtures;
    return ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, 1709294400, 1, 50),
                                                 DataBlock(ModelUsbAlarm, 2, 1709394400, 1, 30)});
}

MountedVolume LoggerVolume(const FatVolume &volume)
{
    MountedVolume logger;
    logger.rootPath = volume.MountPoint() + "/";
    logger.name = "TEVROK";
    logger.fileSystemType = "FAT32"; // an archive volume
    logger.valid = logger.ready = true;
    return logger;
}

// With TEVROK_SCREENSHOTS set to a folder, the window as it is now goes there as <name>-<ru|en>.png.
void SaveScreenshot(MainWindow &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    QVERIFY(w.grab().save(QDir(folder).filePath(name + (russian ? "-ru.png" : "-en.png"))));
}

int Count(const QString &table, const QString &where = QString())
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("inspect")));
    query.exec("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where));
    return query.next() ? query.value(0).toInt() : -1;
}
} // namespace

class TestLibraryWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Resources::init(); }
    void init();
    void cleanup();
    void volumeIsStoredAndOpensAgain();
    void unusableLibraryKeepsTheData();
    void loggerValuesFromSeveralDownloads();

private:
    std::unique_ptr<FakePcsc> pcsc;
    std::unique_ptr<FakeSleep> sleep;
    std::unique_ptr<QTemporaryDir> home;
};

// Every window gets a library of its own under a fresh data folder.
void TestLibraryWindow::init()
{
    pcsc = std::make_unique<FakePcsc>();
    pcsc->readers.clear();
    sleep = std::make_unique<FakeSleep>();
    home = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", home->filePath("data").toUtf8());
}

void TestLibraryWindow::cleanup()
{
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    home.reset();
    sleep.reset();
    pcsc.reset();
}

void TestLibraryWindow::volumeIsStoredAndOpensAgain()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(volume.Write("ARCHIVE.BIN", AlarmArchive()));
    QVERIFY(volume.Write("FA000123", QByteArray()));
    QList<MountedVolume> volumes{LoggerVolume(volume)};
    FakeDialogs dialogs;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([&] { return volumes; });
    w.show();
    QVERIFY(w.Recorder()->Store());
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    // The volume's file is read on a worker.
    QTRY_COMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);

    QString error;
    const QVector<Library::DownloadSummary> stored = w.Recorder()->Store()->Downloads({}, error);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].serialText, QStringLiteral("fa000123"));
    QCOMPARE(stored[0].values, 80);
    // A forced poll (a language switch) reads and stores nothing again.
    w.OnVialtoStatePoll(true);
    QCOMPARE(w.Recorder()->Store()->Downloads({}, error).size(), 1);

    // The logger leaves; the library page (shown without a logger) opens its download as it was.
    volumes.clear();
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    QVERIFY(!w.Workspace()->isEnabled());
    w.findChild<QPushButton *>("libraryButton")->click();
    auto *page = w.findChild<LibraryPage *>("libraryPage");
    QVERIFY(page->isVisible());
    QCOMPARE(page->findChild<QTableWidget *>("loggersTable")->rowCount(), 1);
    QCOMPARE(page->findChild<QTableWidget *>("downloadsTable")->rowCount(), 1);
    SaveScreenshot(w, "library");
    page->findChild<QPushButton *>("openButton")->click();
    QVERIFY(!page->isVisible());
    QVERIFY(w.OpenedFile().endsWith("ARCHIVE.BIN"));
    QCOMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);

    // A report from it is recorded against that download.
    const QTemporaryDir reports;
    dialogs.saveNames << reports.filePath("report.txt");
    dialogs.answers << false;
    w.Workspace()->Data()->findChild<QPushButton *>("reportButton")->click();
    QVERIFY(QFile::exists(reports.filePath("report.pdf")));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
    db.setDatabaseName(w.Recorder()->Store()->Uri().mid(int(strlen("sqlite:"))));
    QVERIFY(db.open());
    QCOMPARE(Count("reports", QString("download_id = %1").arg(stored[0].id)), 1);
    QCOMPARE(Count("audit", "kind = 'download'"), 1);
    QCOMPARE(Count("audit", "kind = 'file-opened'"), 1);
    QCOMPARE(Count("audit", "kind = 'report-issued'"), 1);
    QVERIFY(w.Recorder()->Store()->Verify().ok);
    db.close();
}

void TestLibraryWindow::unusableLibraryKeepsTheData()
{
    // The data folder is a file: no library can be made there.
    QFile blocker(home->filePath("data"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTemporaryDir directory;
    QFile file(directory.filePath("copy.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(AlarmArchive()) > 0);
    file.close();
    FakeDialogs dialogs;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QVERIFY(!w.Recorder()->Store());
    auto *status = w.findChild<QLabel *>("libraryStatus");
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().contains(QRegularExpression("Библиотека недоступна|library is not available")),
             qPrintable(status->text()));
    QVERIFY(w.OpenLoggerFile(file.fileName()));
    QCOMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);
    w.findChild<QPushButton *>("libraryButton")->click();
    QVERIFY(w.findChild<QLabel *>("libraryMessage")->isVisible());
}

// Two downloads of one logger that share a session: the logger's values are
// shown once each, also those only the older download still holds.
void TestLibraryWindow::loggerValuesFromSeveralDownloads()
{
    using namespace LoggerFixtures;
    const DeviceTime t = 1709294400;
    const QByteArray older =
        ArchiveBin(HeaderFor(ModelUsbAlarm),
                   {DataBlock(ModelUsbAlarm, 1, t, 1, 50), DataBlock(ModelUsbAlarm, 2, t + 100000, 1, 30)});
    const QByteArray newer =
        ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 2, t + 100000, 1, 30),
                                              DataBlock(ModelUsbAlarm, 3, t + 200000, 1, 20)});
    FakeDialogs dialogs;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QString error;
    QVERIFY(
        w.Recorder()->Store()->StoreDownload(older, Library::AuditKind::Import, error, t + 100000 + 3000));
    QVERIFY(
        w.Recorder()->Store()->StoreDownload(newer, Library::AuditKind::Import, error, t + 200000 + 3000));

    w.findChild<QPushButton *>("libraryButton")->click();
    auto *loggers = w.findChild<QTableWidget *>("loggersTable");
    QCOMPARE(loggers->rowCount(), 1);
    loggers->selectRow(0);
    emit loggers->cellClicked(0, 0);
    w.findChild<QPushButton *>("historyButton")->click();
    auto *history = w.findChild<HistoryPage *>("historyPage");
    QVERIFY(history->isVisible());
    QCOMPARE(history->View()->ShownValuesCount(), 100);

    const QTemporaryDir reports;
    dialogs.saveNames << reports.filePath("history.txt");
    w.findChild<QPushButton *>("historyReportButton")->click();
    QFile text(reports.filePath("history.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(QTextCodec::codecForName("Windows-1251")
                ->toUnicode(text.readAll())
                .contains(QRegularExpression("\\b100 (значений отображено|values displayed)")));
    QVERIFY(QFile::exists(reports.filePath("history.pdf")));
    w.findChild<QPushButton *>("historyBackButton")->click();
    QVERIFY(w.findChild<LibraryPage *>("libraryPage")->isVisible());
}

QTEST_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
