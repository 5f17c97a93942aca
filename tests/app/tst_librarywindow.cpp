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

#include "WindowVolumes.h"
#include "app/HistoryPage.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "app/VialtoWidgets.h"
#include "base/Sha256.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/TGetDataWidgets.h"
#include "library/LoggerLibrary.h"
#include "nfc/tagHandler.h"
#include "resources/Resources.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr LoggerLink::Threading callerThread = LoggerLink::Threading::CallerThread;

// With TEVROK_SCREENSHOTS set to a folder, the window as it is now goes there as <name>-<ru|en>.png.
void SaveScreenshot(MainWindow &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    QVERIFY(w.grab().save(QDir(folder).filePath(name + (russian ? "-ru.png" : "-en.png"))));
}

// Runs job(LoggerLibrary &) on the window's library thread once the work posted so far is done; false
// when the library did not open.
template <typename Job> bool OnLibrary(MainWindow &w, Job job)
{
    return w.Recorder()->Worker().Call([&](const Library::OpenedLibrary &opened) {
        if (opened.library)
            job(*opened.library);
        return opened.library != nullptr;
    });
}

QVector<Library::DownloadSummary> Stored(MainWindow &w)
{
    QVector<Library::DownloadSummary> stored;
    QString error;
    OnLibrary(w, [&](Library::LoggerLibrary &library) { stored = library.Downloads({}, error); });
    return stored;
}

// The longest pause between the ticks of a 20 ms timer on the GUI thread
// while until() is false, at most timeoutMs.
// A library call made on the GUI thread shows as a pause of its length.
template <typename Condition> qint64 LongestTickGap(Condition until, int timeoutMs)
{
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(20);
    qint64 last = 0, longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        longest = qMax(longest, now - last);
        last = now;
        if (now >= timeoutMs || until())
            loop.quit();
    });
    clock.start();
    ticker.start();
    loop.exec();
    return longest;
}

// A server on a local port that takes connections (the system completes
// them) and never says a word.
class SilentServer
{
public:
    SilentServer()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(listening, 8) != 0 ||
            ::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(listening); }
    // 0 when it could not listen.
    quint16 Port() const { return port; }
    // Whether someone connected.
    bool Reached() const
    {
        const int taken = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK);
        if (taken < 0)
            return false;
        ::close(taken);
        return true;
    }

private:
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    quint16 port = 0;
};

// Room for a busy shared machine's scheduling; any library call on the GUI thread here takes seconds.
constexpr qint64 longestGapMs = 150;
const QRegularExpression unavailable("Библиотека недоступна|library is not available");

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
    void emptyLibraryExplainsItself();
    void unusableLibraryKeepsTheData();
    void loggerValuesFromSeveralDownloads();
    void reportsWaitingForSignatures_data();
    void reportsWaitingForSignatures();
    void slowStoreLeavesTheWindowFree();
    void silentServerAtStartUp();
    void closingFinishesTheStores();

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
    QVERIFY(WriteAlarmVolume(volume));
    QList<MountedVolume> volumes{LoggerVolume(volume)};
    FakeDialogs dialogs;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([&] { return volumes; });
    w.show();
    QVERIFY(OnLibrary(w, [](Library::LoggerLibrary &) {}));
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    // The volume's file is read on a worker.
    QTRY_COMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);

    const QVector<Library::DownloadSummary> stored = Stored(w);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].serialText, QStringLiteral("fa000123"));
    QCOMPARE(stored[0].values, 80);
    // A forced poll (a language switch) reads and stores nothing again.
    w.OnVialtoStatePoll(true);
    QCOMPARE(Stored(w).size(), 1);

    // The logger leaves; the library page (shown without a logger) opens its download as it was.
    volumes.clear();
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    QVERIFY(!w.Workspace()->isEnabled());
    w.findChild<QPushButton *>("libraryButton")->click();
    auto *page = w.findChild<LibraryPage *>("libraryPage");
    QVERIFY(page->isVisible());
    QTRY_COMPARE(page->findChild<QTableWidget *>("downloadsTable")->rowCount(), 1);
    QCOMPARE(page->findChild<QTableWidget *>("loggersTable")->rowCount(), 1);
    SaveScreenshot(w, "library");
    page->findChild<QPushButton *>("openButton")->click();
    QTRY_VERIFY(!page->isVisible());
    QVERIFY(w.OpenedFile().endsWith("ARCHIVE.BIN"));
    QTRY_COMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);

    // A report from it is recorded against that download.
    const QTemporaryDir reports;
    dialogs.saveNames << reports.filePath("report.txt");
    dialogs.answers << false;
    w.Workspace()->Data()->findChild<QPushButton *>("reportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Workspace()->Data()->Jobs()->Running(), 30000);
    QVERIFY(QFile::exists(reports.filePath("report.pdf")));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
    db.setDatabaseName(w.Recorder()->Uri().mid(int(strlen("sqlite:"))));
    QVERIFY(db.open());
    QCOMPARE(Count("reports", QString("download_id = %1").arg(stored[0].id)), 1);
    QCOMPARE(Count("audit", "kind = 'download'"), 1);
    QCOMPARE(Count("audit", "kind = 'file-opened'"), 1);
    QCOMPARE(Count("audit", "kind = 'report-issued'"), 1);
    bool intact = false;
    QVERIFY(OnLibrary(w, [&](Library::LoggerLibrary &library) { intact = library.Verify().ok; }));
    QVERIFY(intact);
    db.close();
}

// A first start: the page says what will fill it, and what each idle button needs.
void TestLibraryWindow::emptyLibraryExplainsItself()
{
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QVERIFY(OnLibrary(w, [](Library::LoggerLibrary &) {}));
    w.findChild<QPushButton *>("libraryButton")->click();
    auto *page = w.findChild<LibraryPage *>("libraryPage");
    auto *message = page->findChild<QLabel *>("libraryMessage");
    QTRY_VERIFY2(message->text().contains(QRegularExpression("Библиотека пока пуста|The library is empty")),
                 qPrintable(message->text()));
    QVERIFY2(message->text().contains("tevrok-vialto-library import"), qPrintable(message->text()));
    SaveScreenshot(w, "library-empty");
    for (const char *name : {"openButton", "historyButton"}) {
        auto *button = page->findChild<QPushButton *>(name);
        QVERIFY(!button->isEnabled());
        QVERIFY2(!button->toolTip().isEmpty(), name);
    }
    auto *downloads = page->findChild<QTableWidget *>("downloadsTable");
    for (int column = 0; column < downloads->columnCount(); ++column)
        QCOMPARE(downloads->horizontalHeaderItem(column)->toolTip(),
                 downloads->horizontalHeaderItem(column)->text());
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
    QVERIFY(!OnLibrary(w, [](Library::LoggerLibrary &) {}));
    auto *status = w.findChild<QLabel *>("libraryStatus");
    QVERIFY(status->isVisible());
    QTRY_VERIFY2(status->text().contains(unavailable), qPrintable(status->text()));
    QVERIFY(OpenFileAndWait(w, file.fileName()));
    QTRY_COMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);
    w.findChild<QPushButton *>("libraryButton")->click();
    auto *message = w.findChild<QLabel *>("libraryMessage");
    QVERIFY(message->isVisible());
    QTRY_VERIFY2(message->text().contains(unavailable), qPrintable(message->text()));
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
    bool stored = false;
    QVERIFY(OnLibrary(w, [&](Library::LoggerLibrary &library) {
        stored = library.StoreDownload(older, Library::AuditKind::Import, error, t + 100000 + 3000) &&
                 library.StoreDownload(newer, Library::AuditKind::Import, error, t + 200000 + 3000);
    }));
    QVERIFY2(stored, qPrintable(error));

    w.findChild<QPushButton *>("libraryButton")->click();
    auto *loggers = w.findChild<QTableWidget *>("loggersTable");
    QTRY_COMPARE(loggers->rowCount(), 1);
    loggers->selectRow(0);
    emit loggers->cellClicked(0, 0);
    w.findChild<QPushButton *>("historyButton")->click();
    auto *history = w.findChild<HistoryPage *>("historyPage");
    QVERIFY(history->isVisible());
    QTRY_COMPARE(history->View()->ShownValuesCount(), 100);

    const QTemporaryDir reports;
    dialogs.saveNames << reports.filePath("history.txt");
    w.findChild<QPushButton *>("historyReportButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!history->findChild<ReportJobs *>()->Running(), 30000);
    QFile text(reports.filePath("history.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(QTextCodec::codecForName("Windows-1251")
                ->toUnicode(text.readAll())
                .contains(QRegularExpression("\\b100 (значений отображено|values displayed)")));
    QVERIFY(QFile::exists(reports.filePath("history.pdf")));
    w.findChild<QPushButton *>("historyBackButton")->click();
    QVERIFY(w.findChild<LibraryPage *>("libraryPage")->isVisible());
}

void TestLibraryWindow::reportsWaitingForSignatures_data()
{
    QTest::addColumn<bool>("switched"); // the language button clicked once
    QTest::newRow("the language started in") << false;
    QTest::newRow("the other language") << true;
}

// Reports recorded with their signatures: the reports tab names each
// signature by its meaning and what each report waits for next, in the
// window's language.
void TestLibraryWindow::reportsWaitingForSignatures()
{
    QFETCH(bool, switched);
    using namespace LoggerFixtures;
    const DeviceTime t = 1709294400;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    if (switched)
        w.findChild<QPushButton *>("languageButton")->click();
    const bool windowEnglish = w.findChild<QPushButton *>("languageButton")->text() == "RU";
    QString error;
    bool recorded = false;
    QVERIFY(OnLibrary(w, [&](Library::LoggerLibrary &library) {
        const auto id = library.StoreDownload(
            ArchiveBin(HeaderFor(ModelUsbAlarm), {DataBlock(ModelUsbAlarm, 1, t, 1, 20)}),
            Library::AuditKind::Import, error, t + 3000);
        recorded = id &&
                   library.RecordReport(*id, "text", "issued", {{"signer", "Ivan Testsigner"}}, "/r/a.txt",
                                        "/r/a.pdf", error) &&
                   library.RecordReport(*id, "text", "second", {{"signer", "Ivan Testsigner"}}, "/r/b.txt",
                                        "/r/b.pdf", error) &&
                   library.RecordReport(*id, "text", "plain", {}, "/r/c.txt", "/r/c.pdf", error);
        const auto first = recorded ? library.ReportIssuedAs({Sha256Hex("issued")}, error) : std::nullopt;
        recorded =
            first && first->id > 0 &&
            library.RecordSignature(
                first->id, {"reviewed", "Пётр Петров", QString(64, 'a'), QDateTime::currentDateTimeUtc(), 0},
                "issued+reviewed", "/r/a.pdf", error);
    }));
    QVERIFY2(recorded, qPrintable(error));

    w.findChild<QPushButton *>("libraryButton")->click();
    auto *tabs = w.findChild<QTabWidget *>("libraryTabs");
    tabs->setCurrentWidget(w.findChild<QWidget *>("reportsPage"));
    auto *table = w.findChild<QTableWidget *>("reportsTable");
    QTRY_COMPARE(table->rowCount(), 3);
    const auto cell = [table](int row, int column) { return table->item(row, column)->text(); };
    QCOMPARE(cell(0, 4), QString("a.pdf"));
    QVERIFY2(cell(0, 5).startsWith(windowEnglish ? "Authored: Ivan Testsigner" : "Составил: Ivan Testsigner"),
             qPrintable(cell(0, 5)));
    QVERIFY2(cell(0, 5).contains(windowEnglish ? "; Reviewed: Пётр Петров" : "; Проверил: Пётр Петров"),
             qPrintable(cell(0, 5)));
    QCOMPARE(cell(0, 3), windowEnglish ? QString("Approved") : QString("Утвердил"));
    QCOMPARE(cell(1, 3), windowEnglish ? QString("Reviewed") : QString("Проверил"));
    QCOMPARE(cell(2, 3), windowEnglish ? QString("not signed") : QString("не подписан"));
    SaveScreenshot(w, "library-reports");
}

// A store that waits 5 s for another desk's write lock on the library: the
// window goes on answering all the while, and the download is stored once the
// lock is gone.
void TestLibraryWindow::slowStoreLeavesTheWindowFree()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(WriteAlarmVolume(volume));
    // Attached only once the library is locked.
    QList<MountedVolume> volumes;
    FakeDialogs dialogs;
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([&] { return volumes; });
    w.show();
    // Open: the status line under the title has gone.
    QTRY_VERIFY(w.findChild<QLabel *>("libraryStatus")->isHidden());

    QSqlDatabase desk = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
    desk.setDatabaseName(w.Recorder()->Uri().mid(int(strlen("sqlite:"))));
    QVERIFY(desk.open());
    QSqlQuery lock(desk);
    QVERIFY(lock.exec("BEGIN IMMEDIATE"));
    lock.finish();
    constexpr int lockedMs = 5000;
    // Heard on the GUI thread, as the window hears it.
    QStringList status;
    connect(w.Recorder(), &LibraryRecorder::Status, &w,
            [&](const LibraryStatus &said) { status << LibraryRecorder::StatusText(said); });
    bool released = false, storedUnderLock = false;
    QTimer::singleShot(lockedMs, &w, [&] {
        storedUnderLock = !status.isEmpty();
        released = lock.exec("COMMIT");
    });
    volumes << LoggerVolume(volume);
    w.Detector()->Poll();
    w.OnVialtoStatePoll();
    QTRY_COMPARE(w.Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);

    // The store clears the status line when it is done.
    const qint64 longest = LongestTickGap([&] { return !status.isEmpty(); }, 3 * lockedMs);
    QVERIFY2(longest < longestGapMs, qPrintable(QString("the GUI thread paused for %1 ms").arg(longest)));
    QVERIFY2(released, qPrintable(lock.lastError().text()));
    QCOMPARE(status, QStringList{QString()});
    QVERIFY(!storedUnderLock);
    const QVector<Library::DownloadSummary> stored = Stored(w);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].values, 80);
    desk.close();
}

// A library server that takes the connection and never answers: the window
// is there at once, says the library is opening and then that it is not
// available, and answers all the while.
void TestLibraryWindow::silentServerAtStartUp()
{
    const SilentServer server;
    QVERIFY(server.Port() != 0);
    QDir config(home->filePath("config"));
    QVERIFY(config.mkpath("tevrok-vialto"));
    QFile ini(config.filePath("tevrok-vialto/tevrok-vialto.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QString("[library]\nuri=postgresql://tevrok@127.0.0.1:%1/library?connect_timeout=3\n")
                  .arg(server.Port())
                  .toUtf8());
    ini.close();
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    FakeDialogs dialogs;
    QElapsedTimer startUp;
    startUp.start();
    MainWindow w(nullptr, callerThread);
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.show();
    QVERIFY2(startUp.elapsed() < 1000, qPrintable(QString("the window took %1 ms").arg(startUp.elapsed())));
    auto *status = w.findChild<QLabel *>("libraryStatus");
    QVERIFY(status->isVisible());
    QVERIFY2(status->text().contains(QRegularExpression("Библиотека открывается|library is opening")),
             qPrintable(status->text()));
    // Said again in the other language.
    const QString said = status->text();
    w.findChild<QPushButton *>("languageButton")->click();
    QVERIFY2(status->text() != said &&
                 status->text().contains(QRegularExpression("Библиотека открывается|library is opening")),
             qPrintable(status->text()));
    // The library page asks, and says it waits for the answer.
    w.findChild<QPushButton *>("libraryButton")->click();
    auto *message = w.findChild<QLabel *>("libraryMessage");
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(QRegularExpression("Чтение библиотеки|Reading the library")),
             qPrintable(message->text()));

    const qint64 longest = LongestTickGap([&] { return status->text().contains(unavailable); }, 10000);
    QVERIFY2(longest < longestGapMs, qPrintable(QString("the GUI thread paused for %1 ms").arg(longest)));
    QVERIFY2(status->text().contains(unavailable), qPrintable(status->text()));
    QVERIFY(server.Reached());
    QTRY_VERIFY2(message->text().contains(unavailable), qPrintable(message->text()));
    qunsetenv("XDG_CONFIG_HOME");
}

// The window closed while a store waits for another desk's lock and an audit
// row waits behind it: closing lets both be written, in their order.
void TestLibraryWindow::closingFinishesTheStores()
{
    FatVolume volume;
    REQUIRE_FAT_VOLUME(volume);
    QVERIFY(WriteAlarmVolume(volume));
    QList<MountedVolume> volumes;
    FakeDialogs dialogs;
    auto w = std::make_unique<MainWindow>(nullptr, callerThread);
    w->Detector()->SetVolumeSource([&] { return volumes; });
    w->show();
    QTRY_VERIFY(w->findChild<QLabel *>("libraryStatus")->isHidden());
    const QString uri = w->Recorder()->Uri();

    // The other desk holds its write for 2 s on a thread of its own, as the window's thread must not wait.
    constexpr int lockedMs = 2000;
    QSemaphore locked;
    std::unique_ptr<QThread> desk(QThread::create([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("desk"));
            db.setDatabaseName(uri.mid(int(strlen("sqlite:"))));
            QSqlQuery lock(db);
            if (db.open() && lock.exec("BEGIN IMMEDIATE"))
                locked.release();
            lock.finish();
            QThread::msleep(lockedMs);
            lock.exec("COMMIT");
        }
        QSqlDatabase::removeDatabase(QStringLiteral("desk"));
    }));
    desk->start();
    QVERIFY(locked.tryAcquire(1, 5000));
    volumes << LoggerVolume(volume);
    w->Detector()->Poll();
    w->OnVialtoStatePoll();
    QTRY_COMPARE(w->Workspace()->Data()->ArchiveView()->ShownValuesCount(), 80);
    // A row that waits behind the store.
    const QTemporaryDir directory;
    QFile file(directory.filePath("copy.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(AlarmArchive()) > 0);
    file.close();
    QVERIFY(OpenFileAndWait(*w, file.fileName()));
    w.reset();
    QVERIFY(desk->wait(5000));

    QString error;
    const std::unique_ptr<Library::LoggerLibrary> library = Library::LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    QCOMPARE(library->Downloads({}, error).size(), 1);
    QStringList kinds;
    for (const Library::AuditRow &row : library->AuditRows({}, error))
        kinds << row.kind;
    QCOMPARE(kinds, (QStringList{"download", "file-opened"}));
}

QTEST_MAIN(TestLibraryWindow)
#include "tst_librarywindow.moc"
