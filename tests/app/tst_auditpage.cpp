// The audit trail's page of the library in the window, on a real SQLite
// library: its filters pick the rows the library tool's would, a write's
// changes read old -> new, verify shows the head and a row changed behind the
// program's back, and the CSV export is recorded before its file appears and
// never lands on the library itself.

#include "FakeDialogs.h"
#include "FakePcsc.h"
#include "FakeSleep.h"
#include "TestSupport.h"

#include "app/AuditPage.h"
#include "app/LibraryPage.h"
#include "app/LibraryRecorder.h"
#include "app/MainWindow.h"
#include "base/Sha256.h"
#include "library/AuditText.h"
#include "library/LibraryWorker.h"
#include "nfc/tagHandler.h"
#include "resources/Resources.h"

#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

using Library::AuditKind;

namespace {
// Rows that dates can tell apart are moved back in time after they are written.
struct Dated
{
    // Matched against the audit table's seq column, which numbers the rows from 1.
    qint64 seq;
    // UTC with milliseconds and a closing Z, put into the at column as it stands.
    const char *at;
};

// Runs SQL on the library with the sqlite3 client, as someone with the file in reach would.
bool Sqlite(const QString &database, const QString &sql)
{
    // The arguments reach sqlite3 as a list with no shell between, so quotes inside the SQL arrive
    // unchanged.
    QProcess sqlite;
    sqlite.start("sqlite3", {database, sql});
    // The exit code means something only after a normal exit, so a crashed client has to be told
    // apart first.
    const bool done =
        sqlite.waitForFinished() && sqlite.exitStatus() == QProcess::NormalExit && sqlite.exitCode() == 0;
    if (!done)
        qWarning("sqlite3: %s", sqlite.readAllStandardError().constData());
    return done;
}

// Cells of one column from top to bottom. Each cell must hold an item, since item() returns null
// for an empty one and is dereferenced here.
QStringList Column(const QTableWidget *table, int column)
{
    QStringList cells;
    for (int row = 0; row < table->rowCount(); ++row)
        cells << table->item(row, column)->text();
    return cells;
}

// Details are stored as JSON text; text that is not an object gives an empty object, so a
// comparison fails instead of crashing.
QJsonObject DetailsOf(const Library::AuditRow &row)
{
    return QJsonDocument::fromJson(row.details.toUtf8()).object();
}

// With TEVROK_SCREENSHOTS set to a folder, the window as it is now goes there as <name>-<ru|en>.png.
void SaveScreenshot(QWidget &w, const QString &name)
{
    // An unset variable reads as empty, so an ordinary run writes no picture.
    const QString folder = qEnvironmentVariable("TEVROK_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    const bool russian = MainWindow::IsRussianLocale(QLocale::system().name());
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper; the
    // caller goes on.
    QVERIFY(w.grab().save(QDir(folder).filePath(name + (russian ? "-ru.png" : "-en.png"))));
}

// Shown whole inside the window.
void CheckInView(QWidget *window, QWidget *widget)
{
    // The widget's rectangle in the window's coordinates. mapTo needs the window to be an ancestor
    // of the widget.
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // isVisible() is also false when an ancestor is hidden, such as a page behind another tab. A
    // widget cut off at the window's edge fails the contains() check.
    QVERIFY2(widget->isVisible() && window->rect().contains(inWindow),
             qPrintable(widget->objectName() + " is not in view"));
}
} // namespace

// Most tests work on a bare LibraryPage with two connections to one SQLite file: the test writes
// and reads back through its own, while the page asks through the worker. Answers therefore arrive
// later, and answered() waits for them. init() builds all this anew for each data row, so seq
// numbers start from 1 again. The last test builds a whole MainWindow instead and uses that
// window's library.
class TestAuditPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void rowsShowTheirFields();
    void newestSearchIsShown();
    void verifyShowsHeadAndTampering();
    void exportTargets_data();
    void exportTargets();
    void pageInTheWindow();

private:
    // Four rows: two settings writes, a file opened and a storage command, of two loggers.
    void fillTrail();
    QVector<Library::AuditRow> trail() const;
    // Finds a widget by its object name, or null when the page has none of that type and name.
    template <typename T> T *child(const char *name) const { return page->findChild<T *>(name); }
    void search();
    void showAudit()
    {
        // Turning to the tab is itself a question to the library: the page reads the trail when it
        // comes into view.
        answered(
            [this] { child<QTabWidget>("libraryTabs")->setCurrentWidget(child<AuditPage>("auditPage")); });
    }
    // Does what asks the audit page, then waits for its answer.
    void answered(const std::function<void()> &ask);

    // Declared first of the owners and so destroyed last, after everything that has a file open in
    // it.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Library::LoggerLibrary> library;
    // The page's own connection, on its thread.
    std::unique_ptr<Library::LibraryWorker> worker;
    // Holds a bare pointer to the worker, so it has to go first.
    std::unique_ptr<LibraryPage> page;
    QString database;
};

// Runs once, before the first init(), so the time zone is settled before a date is converted.
void TestAuditPage::initTestCase()
{
    // The rows are changed behind the program's back as a user with the file in reach would.
    REQUIRE_REAL_COMPONENT(!QStandardPaths::findExecutable("sqlite3").isEmpty(),
                           "the sqlite3 client is not installed (package sqlite3)");
    Resources::init();
    // Moscow keeps UTC+3 all year: local dates differ from UTC ones late in the evening.
    qputenv("TZ", "MSK-3");
    // POSIX counts the offset westwards, so MSK-3 is three hours ahead of UTC. tzset() makes the C
    // library take up the new value in a running process.
    tzset();
}

void TestAuditPage::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    database = folder->filePath("library.sqlite");
    QString error;
    // The test's connection opens first, so a library that cannot be opened stops here with its
    // error text.
    library = Library::LoggerLibrary::Open("sqlite:" + database, error);
    QVERIFY2(library, qPrintable(error));
    worker = std::make_unique<Library::LibraryWorker>("sqlite:" + database);
    page = std::make_unique<LibraryPage>();
    page->SetLibrary(worker.get());
    page->resize(768, 600);
    // Labels below a page that was never shown report isVisible() as false, which would spoil the
    // visibility checks.
    page->show();
}

// Takes things down in reverse: the page before the worker it points to, and both connections
// before the folder with the database is deleted.
void TestAuditPage::cleanup()
{
    page.reset();
    worker.reset();
    library.reset();
    folder.reset();
}

// The tests name these rows by number: 1 and 3 belong to fa654321, 2 and 4 to fa000123, and 1 and
// 4 are settings writes. Changing the order changes the expected values throughout.
void TestAuditPage::fillTrail()
{
    QString error;
    // Each changed setting maps to a pair, the old value and then the new one.
    const QJsonObject changes{{"COMPANY", QJsonArray{"ООО Север", "ООО Юг"}},
                              {"INTERVAL", QJsonArray{"60", "300"}}};
    QVERIFY(library->Audit(
        {AuditKind::SettingsWrite, "fa654321", QString(), {{"changes", changes}, {"error", 0}}}, error));
    QVERIFY(library->Audit({AuditKind::FileOpened, "fa000123", QString(64, 'c'), {{"path", "/tmp/A.BIN"}}},
                           error));
    QVERIFY(
        library->Audit({AuditKind::StorageCommand, "fa654321", QString(), {{"command", "clear"}}}, error));
    // A write with an empty set of changes, for the "no change" text that rowsShowTheirFields()
    // looks for.
    QVERIFY(library->Audit({AuditKind::SettingsWrite, "fa000123", QString(), {{"changes", QJsonObject()}}},
                           error));
    // Exactly four: creating the library adds no row of its own, so the seqs are 1 to 4.
    QCOMPARE(trail().size(), 4);
}

// The whole trail, read past the page through the test's own connection; an empty filter leaves
// nothing out.
QVector<Library::AuditRow> TestAuditPage::trail() const
{
    QString error;
    return library->AuditRows({}, error);
}

void TestAuditPage::answered(const std::function<void()> &ask)
{
    // The spy has to exist before the question is asked, or an answer given during ask() would be
    // missed. In that case waiting for another would only time out, hence the isEmpty() check. Any
    // answer counts, so this suits one question at a time.
    QSignalSpy answers(child<AuditPage>("auditPage"), &AuditPage::Answered);
    ask();
    QVERIFY(!answers.isEmpty() || answers.wait(5000));
}

void TestAuditPage::search()
{
    answered([this] { child<QPushButton>("auditSearchButton")->click(); });
}

void TestAuditPage::filters_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("seqs");
    // An invalid date means that the test leaves that date field as the page set it up.
    const QDate none;
    // Row 1 on 1 March 2024 at 11:00 local, row 2 on 5 March at 22:30 UTC, which is 6 March locally.
    QTest::newRow("everything") << ""
                                << "" << none << none << QStringList{"1", "2", "3", "4"};
    // The prefix is optional: this search and the next one find the same two rows.
    QTest::newRow("serial as shown") << "fa654321"
                                     << "" << none << none << QStringList{"1", "3"};
    QTest::newRow("serial number alone") << "654321"
                                         << "" << none << none << QStringList{"1", "3"};
    QTest::newRow("unknown serial") << "999"
                                    << "" << none << none << QStringList{};
    QTest::newRow("kind") << ""
                          << "settings-write" << none << none << QStringList{"1", "4"};
    QTest::newRow("serial and kind") << "654321"
                                     << "settings-write" << none << none << QStringList{"1"};
    // Rows 3 and 4 keep the time of the test run, so an end date in March 2024 leaves them out.
    QTest::newRow("up to a day, inclusive") << ""
                                            << "" << none << QDate(2024, 3, 1) << QStringList{"1"};
    // 22:30 UTC is 01:30 on 6 March in Moscow, so row 2 stays out; by UTC days it would be listed.
    QTest::newRow("local day, not UTC's") << ""
                                          << "" << none << QDate(2024, 3, 5) << QStringList{"1"};
    // This local day runs from 21:00 UTC on 5 March to 21:00 UTC on 6 March, which takes in row 2.
    QTest::newRow("one local day") << ""
                                   << "" << QDate(2024, 3, 6) << QDate(2024, 3, 6) << QStringList{"2"};
    QTest::newRow("from a day on") << ""
                                   << "" << QDate(2024, 3, 2) << none << QStringList{"2", "3", "4"};
    QTest::newRow("dates and kind") << ""
                                    << "file-opened" << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                                    << QStringList{"2"};
}

void TestAuditPage::filters()
{
    QFETCH(QString, serial);
    QFETCH(QString, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, seqs);
    fillTrail();
    // The times are moved before the page is looked at, so that its first reading already has
    // them.
    for (const Dated &row : {Dated{1, "2024-03-01T08:00:00.000Z"}, Dated{2, "2024-03-05T22:30:00.000Z"}})
        QVERIFY(
            Sqlite(database, QString("UPDATE audit SET at = '%1' WHERE seq = %2").arg(row.at).arg(row.seq)));
    // The trail is read when its page is looked at.
    auto *table = child<QTableWidget>("auditTable");
    QCOMPARE(table->rowCount(), 0);
    showAudit();
    // The date fields' starting values hide nothing, not even the rows moved back to 2024.
    QCOMPARE(table->rowCount(), 4);

    child<QLineEdit>("auditSerialEdit")->setText(serial);
    auto *kinds = child<QComboBox>("auditKindCombo");
    // Entry 0 stands for all kinds. findData() gives -1 for a kind the list lacks, which the next
    // check catches.
    kinds->setCurrentIndex(kind.isEmpty() ? 0 : kinds->findData(kind));
    QVERIFY(kinds->currentIndex() >= 0);
    if (from.isValid())
        child<QDateEdit>("auditFromEdit")->setDate(from);
    if (to.isValid())
        child<QDateEdit>("auditToEdit")->setDate(to);
    search();
    QCOMPARE(Column(table, 0), seqs);
    // Finding no rows is an ordinary result and brings up no message.
    QVERIFY(!child<QLabel>("auditMessage")->isVisible());
    // With no rows shown there is nothing to export, so the button is off.
    QCOMPARE(child<QPushButton>("exportCsvButton")->isEnabled(), !seqs.isEmpty());
}

void TestAuditPage::rowsShowTheirFields()
{
    fillTrail();
    // Late enough in the evening that the UTC and the local column show different days: 1 March
    // 22:30 and 2 March 01:30.
    QVERIFY(Sqlite(database, "UPDATE audit SET at = '2024-03-01T22:30:00.000Z' WHERE seq = 1"));
    showAudit();
    auto *table = child<QTableWidget>("auditTable");
    QCOMPARE(table->rowCount(), 4);
    // User and host depend on the machine the test runs on, so they are taken from the library.
    const Library::AuditRow first = trail().first();
    const QStringList cells{
        "1",       "01.03.2024 22:30:00", "02.03.2024 01:30:00", "settings-write", "fa654321", first.user,
        first.host};
    for (int column = 0; column < cells.size(); ++column)
        QCOMPARE(table->item(0, column)->text(), cells[column]);
    // The changes are written out as old -> new; what else the details hold follows as JSON, here
    // the error code.
    QCOMPARE(table->item(0, 7)->text(), "COMPANY: ООО Север -> ООО Юг; INTERVAL: 60 -> 300 {\"error\":0}");
    QCOMPARE(table->item(0, 8)->text(), first.hash);
    // A write that changed nothing says so rather than showing an empty list.
    QVERIFY(table->item(3, 7)->text().contains(QRegularExpression("^(без изменений|no change) \\{\\}$")));
    QVERIFY(table->item(1, 7)->text().contains("/tmp/A.BIN"));
}

// Two searches one after the other: only the second one's rows are shown,
// though the first one's answer comes back too (and first).
void TestAuditPage::newestSearchIsShown()
{
    fillTrail();
    showAudit();
    auto *audit = child<AuditPage>("auditPage");
    // Waiting with answered() would let the first search finish before the second is asked, so
    // both clicks share one spy.
    QSignalSpy answers(audit, &AuditPage::Answered);
    auto *serial = child<QLineEdit>("auditSerialEdit");
    // Matches no row, so if this answer were shown the table would be empty.
    serial->setText("999");
    child<QPushButton>("auditSearchButton")->click();
    serial->setText("654321");
    child<QPushButton>("auditSearchButton")->click();
    QVERIFY(answers.wait(5000));
    QCOMPARE(Column(child<QTableWidget>("auditTable"), 0), (QStringList{"1", "3"}));
    // Every answer is in: the first search's never showed.
    worker->Call([](const Library::OpenedLibrary &) {});
    // Delivers what the worker has posted to this thread; a late first answer would show up in the
    // checks below.
    QCoreApplication::processEvents();
    // Two searches but one signal: an overtaken answer is dropped without Answered.
    QCOMPARE(answers.size(), 1);
    QCOMPARE(Column(child<QTableWidget>("auditTable"), 0), (QStringList{"1", "3"}));
}

void TestAuditPage::verifyShowsHeadAndTampering()
{
    fillTrail();
    showAudit();
    auto *result = child<QLabel>("verifyResult");
    QVERIFY(!result->isVisible());
    answered([this] { child<QPushButton>("verifyButton")->click(); });
    QVERIFY(result->isVisible());
    // The head is the last row's seq and hash, here "4:" and the hash of row 4.
    const QString head = QString("4:%1").arg(trail().last().hash);
    QVERIFY2(result->text().contains(QRegularExpression("^(Библиотека цела|The library is intact)\\n")),
             qPrintable(result->text()));
    QVERIFY2(result->text().endsWith(": " + head), qPrintable(result->text()));

    // Only the user is altered and the stored hash stays, so row 2 no longer agrees with its own
    // hash.
    QVERIFY(Sqlite(database, "UPDATE audit SET os_user = 'mallory' WHERE seq = 2"));
    answered([this] { child<QPushButton>("verifyButton")->click(); });
    QVERIFY2(!result->text().contains(QRegularExpression("цела|intact")), qPrintable(result->text()));
    QVERIFY2(result->text().contains("audit row 2 (file-opened"), qPrintable(result->text()));
    QVERIFY2(result->text().contains(": changed"), qPrintable(result->text()));
    // The head is unchanged, because row 4 and its hash were not touched: the head alone would not
    // reveal the change.
    QVERIFY2(result->text().endsWith(": " + head), qPrintable(result->text()));
}

void TestAuditPage::exportTargets_data()
{
    QTest::addColumn<QString>("target");  // in the temporary folder
    QTest::addColumn<QString>("prepare"); // SQL run on the library first
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("appended"); // the audit rows the export adds
    QTest::addColumn<QString>("says");
    const QStringList exported{"export"};
    QTest::newRow("new file") << "audit.csv"
                              << "" << true << exported << "audit.csv";
    QTest::newRow("existing file") << "old.csv"
                                   << "" << true << exported << "old.csv";
    // This row and the next two reach the library by its name, its write-ahead log and a link. All
    // are refused before an audit row is written, with a message naming the library.
    QTest::newRow("library file") << "library.sqlite"
                                  << "" << false << QStringList{} << "library.sqlite";
    QTest::newRow("library's WAL") << "library.sqlite-wal"
                                   << "" << false << QStringList{} << "library.sqlite";
    QTest::newRow("link to the library") << "link.csv"
                                         << "" << false << QStringList{} << "library.sqlite";
    QTest::newRow("folder") << "folder"
                            << "" << false << QStringList{} << "folder";
    // Opening a FIFO for writing waits for a reader, so the refusal has to come before the file is
    // opened.
    QTest::newRow("FIFO") << "fifo"
                          << "" << false << QStringList{} << "fifo";
    // Here the failure comes after the export was recorded, so a second row tells that no file
    // came of it.
    QTest::newRow("missing folder") << "missing/audit.csv"
                                    << "" << false << QStringList{"export", "output-failed"}
                                    << "missing/audit.csv";
    // The trigger makes SQLite reject the export's audit row; without that row no file may appear.
    QTest::newRow("trail refuses the row")
        << "audit.csv"
        << "CREATE TRIGGER refuse BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT, 'no more rows'); END"
        << false << QStringList{} << "no more rows";
}

void TestAuditPage::exportTargets()
{
    QFETCH(QString, target);
    QFETCH(QString, prepare);
    QFETCH(bool, written);
    QFETCH(QStringList, appended);
    QFETCH(QString, says);
    fillTrail();
    // Every target is prepared for every data row, so a case differs only in the path it picks.
    QFile old(folder->filePath("old.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old contents\n") > 0);
    old.close();
    QVERIFY(QFile::link(database, folder->filePath("link.csv")));
    QVERIFY(QDir(folder->path()).mkdir("folder"));
    QCOMPARE(QProcess::execute("mkfifo", {folder->filePath("fifo")}), 0);
    // Has to follow fillTrail(), whose own rows the trigger would refuse.
    if (!prepare.isEmpty())
        QVERIFY(Sqlite(database, prepare));

    showAudit();
    child<QLineEdit>("auditSerialEdit")->setText("654321");
    search();
    // Taken after the search and just before the export, so that rows beyond this count are the
    // export's own.
    const QVector<Library::AuditRow> before = trail();
    QString error;
    // The rows the page should now be showing, 1 and 3, asked for with the same serial.
    QVector<Library::AuditRow> shown = library->AuditRows({"654321", {}, {}, {}}, error);
    QCOMPARE(shown.size(), 2);
    const QString path = folder->filePath(target);
    QFileInfo info(path);
    // Only regular files are read beforehand; opening the FIFO here would wait for a writer.
    const QByteArray untouched = info.isFile() ? [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }() : QByteArray();

    FakeDialogs dialogs;
    // The path the faked save dialog returns when the export button asks for one.
    dialogs.saveNames << path;
    answered([this] { child<QPushButton>("exportCsvButton")->click(); });
    QCOMPARE(dialogs.suffixes, QStringList{"csv"});

    auto *message = child<QLabel>("auditMessage");
    QVERIFY2(message->isVisible() && message->text().contains(says), qPrintable(message->text()));
    const QVector<Library::AuditRow> after = trail();
    QStringList added;
    for (int i = before.size(); i < after.size(); ++i)
        added << after[i].kind;
    QCOMPARE(added, appended);
    QFile file(path);
    // A folder or FIFO takes none of these branches, having no contents to compare; the message
    // and the audit rows above are its check.
    if (written) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The expected rows were read before the export, so the export's own row is not in its
        // file.
        QCOMPARE(bytes, Library::AuditCsv(shown));
        const Library::AuditRow exportRow = after.last();
        // The filter's serial is recorded as it was typed, without the prefix.
        QCOMPARE(exportRow.serialText, "654321");
        QCOMPARE(DetailsOf(exportRow), (QJsonObject{{"format", "audit-csv"},
                                                    {"rows", 2},
                                                    {"path", QFileInfo(path).absoluteFilePath()},
                                                    {"sha256", Sha256Hex(bytes)}}));
    } else if (!untouched.isEmpty()) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), untouched);
    } else if (!info.exists()) {
        QVERIFY(!file.exists());
    }
    // The failure is recorded last, after the export row, and repeats the full path.
    if (appended.contains("output-failed")) {
        const QJsonObject failure = DetailsOf(after.last());
        QCOMPARE(failure.value("path").toString(), QFileInfo(path).absoluteFilePath());
        QVERIFY(!failure.value("error").toString().isEmpty());
    }
    // The trail must still verify after an export or a refusal. The case that added a trigger to
    // the database is left out.
    if (prepare.isEmpty())
        QVERIFY(library->Verify().ok);
}

// The page in the window at its start-up width: filters, table and buttons in view.
void TestAuditPage::pageInTheWindow()
{
    FakePcsc pcsc;
    // No readers, so no logger can arrive over NFC and change the window during the test.
    pcsc.readers.clear();
    const FakeSleep sleep;
    // Set before the window is built, so that what it looks up under this folder is the test's and
    // not the user's.
    qputenv("XDG_DATA_HOME", folder->filePath("data").toUtf8());
    FakeDialogs dialogs;
    MainWindow w(nullptr, LoggerLink::Threading::CallerThread);
    // With the link on the caller's thread the detector can be set directly. An empty list keeps
    // volumes mounted on the computer out of the test.
    w.Detector()->SetVolumeSource([] { return QList<MountedVolume>(); });
    w.resize(768, 691);
    w.show();
    const QJsonObject changes{{"COMPANY", QJsonArray{"ООО Север", "ООО Юг"}}};
    // The rows go in through the window's own connection, on its worker; a library that did not
    // open gives false here.
    QVERIFY(w.Recorder()->Worker().Call([&](const Library::OpenedLibrary &opened) {
        QString error;
        return opened.library &&
               opened.library->Audit(
                   {AuditKind::SettingsWrite, "fa654321", QString(), {{"changes", changes}, {"error", 0}}},
                   error) &&
               opened.library->Audit(
                   {AuditKind::StorageCommand, "fa654321", QString(), {{"command", "clear"}}}, error);
    }));

    w.findChild<QPushButton *>("libraryButton")->click();
    auto *tabs = w.findChild<QTabWidget *>("libraryTabs");
    auto *audit = w.findChild<AuditPage *>("auditPage");
    // Watches from before the tab is turned, so the page's first answer cannot slip by.
    QSignalSpy answers(audit, &AuditPage::Answered);
    tabs->setCurrentWidget(audit);
    QVERIFY(answers.wait(5000));
    QCOMPARE(w.findChild<QTableWidget *>("auditTable")->rowCount(), 2);
    // The result label stays hidden until verify has answered, so this has to come before the
    // check that it is in view.
    w.findChild<QPushButton *>("verifyButton")->click();
    QVERIFY(answers.wait(5000));
    for (const char *name : {"auditSerialEdit", "auditKindCombo", "auditSearchButton", "auditToEdit",
                             "auditTable", "verifyResult", "verifyButton", "exportCsvButton"})
        CheckInView(&w, w.findChild<QWidget *>(name));
    SaveScreenshot(w, "library-audit");
}

QTEST_MAIN(TestAuditPage)
#include "tst_auditpage.moc"
