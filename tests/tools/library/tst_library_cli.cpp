// tevrok-vialto-library on a SQLite library: import of a folder with good
// and bad files, the commands and their output, exit codes and one-line
// errors, and verify after a row changed with the sqlite3 client.

#include "LibraryFixtures.h"
#include "ToolProgram.h"
#include "library/LoggerLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace LibraryFixtures;

namespace {
using ToolProgram::Outcome;
using ToolProgram::Run;

// Aborts the run on failure, so that no test goes on with an input that is missing or cut.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    if (!ToolProgram::WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
}

// An absent or unreadable file gives empty bytes, the same as an empty one; where that matters, a
// test checks the file's existence itself.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The tests build on one another and run in the order of their declaration.
// importRefusesBadFilesAndGoesOn fills the library with downloads 1 to 3 and audit rows 1 to 5,
// and later tests name these numbers. verifyFindsAChangedRow damages row 2 for good, so from there
// on a plain verify exits with 1. Put a test that adds audit rows or needs an intact trail in the
// right place.
class TestLibraryCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void importRefusesBadFilesAndGoesOn();
    void commands_data();
    void commands();
    void exportWritesTheStoredBytes();
    void exportReport();
    void verifyFindsAChangedRow();
    void verifyPrintsAndExpectsTheHead();
    void auditAsJsonAndCsv();
    void readingCommandsCreateNothing_data();
    void readingCommandsCreateNothing();
    void hostileOutputsRefused_data();
    void hostileOutputsRefused();
    void exportRecordedBeforeItLeaves();
    void importTakesRegularFilesOnly();
    void unwritableLibraryExits4_data();
    void unwritableLibraryExits4();

private:
    // Puts the shared library before the arguments. A row can name another library with a second
    // --library, which has to win over this one.
    Outcome Library(const QStringList &arguments)
    {
        return Run(LIBRARY_PROGRAM, QStringList{"--library", uri} + arguments);
    }
    // The details of the newest export row, as audit --json gives them.
    QJsonObject LastExportDetails()
    {
        // audit lists its rows oldest first, so the last one is the newest. Other exports add rows
        // as well: call this right after the run to be checked.
        const QJsonArray rows =
            QJsonDocument::fromJson(Library({"audit", "--json", "--event", "export"}).out.toUtf8()).array();
        return rows.last().toObject().value("details").toObject();
    }

    QTemporaryDir dir;
    QString uri;
    // The bytes imported as download 1, kept to compare them with what export gives back.
    QByteArray alarm;
};

void TestLibraryCli::initTestCase()
{
    QVERIFY(dir.isValid());
    uri = "sqlite:" + dir.filePath("library.sqlite");
    // The leading digits of the file names fix the order of the import, and with it the download
    // numbers 1, 2 and 3 that later tests use.
    QDir(dir.path()).mkdir("desk");
    alarm = AlarmArchive(204517, Morning());
    WriteFile(dir.filePath("desk/1_ARCHIVE.BIN"), alarm);
    WriteFile(dir.filePath("desk/2_SETTINGS.BIN"), BasicSettings(7));
    WriteFile(dir.filePath("desk/3_saved.bin"), SavedNfc(31, Morning()));
    QByteArray broken = alarm;
    // One damaged byte: XOR with 0x55 flips four of its bits, so it differs whatever it was.
    broken[20] = char(broken[20] ^ 0x55);
    WriteFile(dir.filePath("desk/4_broken.bin"), broken);
    WriteFile(dir.filePath("desk/5_notes.txt"), "nothing of a logger");
}

void TestLibraryCli::importRefusesBadFilesAndGoesOn()
{
    const Outcome outcome = Library({"import", dir.filePath("desk")});
    // Two refused files make the exit code 1, although the three good ones are stored. A refusal
    // does not end the import: 3_saved.bin and its forerunners go in, and 5_notes.txt is still
    // tried after 4_broken.bin.
    QCOMPARE(outcome.exitCode, 1);
    const QStringList errors = outcome.err.trimmed().split('\n');
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[0].startsWith("tevrok-vialto-library: " + dir.filePath("desk/4_broken.bin") + ": "),
             qPrintable(errors[0]));
    QVERIFY2(errors[1].startsWith("tevrok-vialto-library: " + dir.filePath("desk/5_notes.txt") + ": "),
             qPrintable(errors[1]));
    // The three paths are filled in by one call of arg, so a percent sign within a path is not
    // taken for a placeholder.
    QCOMPARE(outcome.out, QStringLiteral("%1: download 1\n%2: download 2\n%3: download 3\n")
                              .arg(dir.filePath("desk/1_ARCHIVE.BIN"), dir.filePath("desk/2_SETTINGS.BIN"),
                                   dir.filePath("desk/3_saved.bin")));
    // The same file again is the same download.
    const Outcome again = Library({"import", dir.filePath("desk/1_ARCHIVE.BIN")});
    // The download number is the old one, but the import is recorded again, as audit row 4. The
    // two refused files left no row.
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, dir.filePath("desk/1_ARCHIVE.BIN") + ": download 1\n");
    // A write from the window, as the audit command shows it.
    QString error;
    const auto library = Library::LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    // Each changed key holds its old and its new value, in this order. This entry becomes audit
    // row 5, which the audit tests below look for.
    const QJsonObject changes{{"ALARMHIGH", QJsonArray{"8.0", "9.5"}}, {"COMPANY", QJsonArray{"Old", "New"}}};
    QVERIFY(library->Audit(
        {Library::AuditKind::SettingsWrite, "fa204517", QString(), {{"changes", changes}, {"error", 0}}},
        error));
}

// out and err are regular expressions for the whole text of each stream. A dot does not match a
// newline unless the pattern has (?s), so ".*\\n" stands for one line. The numbers in the rows
// come from the import test.
void TestLibraryCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a regular expression the whole output matches
    QTest::addColumn<QString>("err");
    // Newest download first. The settings file has no values, so its time range is a bare hyphen
    // between two spaces.
    QTest::newRow("list")
        << QStringList{"list"} << 0
        << "3\\t[^\\t]+\\tfa000031\\tnfc\\t12\\t2 values\\t01.03.2024 08:00 - 01.03.2024 08:05\\n"
           "2\\t[^\\t]+\\tf0000007\\tsettings\\t1\\t0 values\\t - \\n"
           "1\\t[^\\t]+\\tfa204517\\tarchive\\t2\\t4 values\\t01.03.2024 08:00 - 01.03.2024 "
           "09:00\\tviolations\\n"
        << "";
    QTest::newRow("list one serial") << QStringList{"list", "--serial", "f0000007"} << 0
                                     << "2\\t.*settings.*\\n"
                                     << "";
    QTest::newRow("list violations") << QStringList{"list", "--violations"} << 0 << "1\\t.*fa204517.*\\n"
                                     << "";
    // The range holds no logger value. Download 2, without values, does not appear either: a date
    // filter drops what has no times.
    QTest::newRow("list a day without values")
        << QStringList{"list", "--from", "2024-03-02", "--to", "2024-03-09"} << 0 << ""
        << "";
    QTest::newRow("show as JSON") << QStringList{"show", "2", "--json"} << 0
                                  << "(?s)\\{.*\"kind\": \"settings\",.*\"serial\": \"f0000007\",.*\\}\\n"
                                  << "";
    QTest::newRow("show as text") << QStringList{"show", "1"} << 0 << "(?s).*\\nserial: fa204517\\n.*"
                                  << "";
    QTest::newRow("no such download") << QStringList{"show", "42"} << 4 << ""
                                      << "tevrok-vialto-library: the library holds no download 42\\n";
    QTest::newRow("no command") << QStringList{} << 2 << ""
                                << "tevrok-vialto-library: a command is needed; see --help\\n";
    QTest::newRow("unknown command") << QStringList{"purge"} << 2 << ""
                                     << "tevrok-vialto-library: no command \"purge\"; see --help\\n";
    QTest::newRow("show without a number")
        << QStringList{"show", "one"} << 2 << ""
        << "tevrok-vialto-library: show needs one download number; see --help\\n";
    QTest::newRow("bad date") << QStringList{"list", "--from", "2024-13-01"} << 2 << ""
                              << "tevrok-vialto-library: --from and --to take a date as YYYY-MM-DD, "
                                 "optionally with THH:MM; see --help\\n";
    // The date at the front is valid, so this passes just if the whole argument is read and not
    // its first ten characters.
    QTest::newRow("date with garbage after it")
        << QStringList{"list", "--from", "2024-11-04garbage"} << 2 << ""
        << "tevrok-vialto-library: --from and --to take a date as YYYY-MM-DD, optionally with "
           "THH:MM; see --help\\n";
    // A limit later than the logger's clock can express must still let both downloads with values
    // through. Were it wrapped round to an early time, the list would be empty.
    QTest::newRow("up to a day beyond the logger clock")
        << QStringList{"list", "--to", "2099-12-31"} << 0 << "3\\t.*\\n1\\t.*\\n"
        << "";
    // The counterpart for the lower limit: nothing can be that late, so the list is empty, and
    // this is no error.
    QTest::newRow("from a day beyond the logger clock")
        << QStringList{"list", "--from", "2100-01-01"} << 0 << ""
        << "";
    // 08:02 lies within both downloads, which run to 08:05 and 09:00. A download thus counts when
    // it overlaps the range; it need not lie inside it.
    QTest::newRow("up to a time") << QStringList{"list", "--to", "2024-03-01T08:02"} << 0
                                  << "3\\t.*\\n1\\t.*\\n"
                                  << "";
    // The bare number finds the serial with its prefix: 204517 matches fa204517.
    QTest::newRow("serial by its number")
        << QStringList{"list", "--serial", "204517"} << 0 << "1\\t[^\\n]*fa204517[^\\n]*\\n"
        << "";
    // Row 5 is the entry the import test wrote through the library. The changes are printed as old
    // -> new, and what remains of the details follows as JSON. The last field is the row's hash of
    // 64 hex digits.
    QTest::newRow("audit of one kind") << QStringList{"audit", "--event", "settings-write"} << 0
                                       << "5\\t[^\\t]+Z\\t[^\\t]+\\t[^\\t]+@[^\\t]+\\tsettings-write\\t"
                                          "fa204517\\tALARMHIGH: 8.0 -> 9.5; COMPANY: Old -> New "
                                          "\\{\\\"error\\\":0\\}\\t[0-9a-f]{64}\\n"
                                       << "";
    // 7 stands for f0000007, so leading zeros need not be typed.
    QTest::newRow("audit by serial number") << QStringList{"audit", "--serial", "7", "--event", "import"} << 0
                                            << "2\\t[^\\n]*\\timport\\tf0000007\\t[^\\n]*\\n"
                                            << "";
    QTest::newRow("audit of an unknown kind")
        << QStringList{"audit", "--event", "purge"} << 2 << ""
        << "tevrok-vialto-library: --event takes one of: download, [^\\n]*, not \"purge\"; see --help\\n";
    QTest::newRow("expected head malformed") << QStringList{"verify", "--expect", "4:abc"} << 2 << ""
                                             << "tevrok-vialto-library: --expect takes SEQ:HASH(?s).*";
    QTest::newRow("export without a target")
        << QStringList{"export", "1"} << 2 << ""
        << "tevrok-vialto-library: export needs --out FILE or --report DIR; see --help\\n";
    // The target folder exists, so the refusal can come from the download alone.
    QTest::newRow("report of settings only")
        << QStringList{"export", "2", "--report", QDir::tempPath()} << 1 << ""
        << "tevrok-vialto-library: download 2 gives no report: it holds settings only\\n";
    // A host beginning with a slash is a socket folder to the PostgreSQL client, so no network is
    // used, and connect_timeout bounds the wait. This --library follows the one that Library()
    // puts first.
    QTest::newRow("library out of reach")
        << QStringList{"--library", "postgresql:///x?host=/nonexistent&connect_timeout=2", "list"} << 4 << ""
        << "tevrok-vialto-library: [^\\n]*/nonexistent[^\\n]*\\n";
}

void TestLibraryCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Run singly, this test would meet an empty library; this check then fails at once instead of
    // leaving a puzzling mismatch.
    QVERIFY(!Library({"list"}).out.isEmpty()); // the import above ran
    const Outcome outcome = Library(arguments);
    // The anchors make the pattern cover the whole stream, so unexpected extra lines fail too. The
    // texts come before the exit code because a failure then shows what the tool said.
    QVERIFY2(QRegularExpression("^" + out + "$").match(outcome.out).hasMatch(), qPrintable(outcome.out));
    QVERIFY2(QRegularExpression("^" + err + "$").match(outcome.err).hasMatch(), qPrintable(outcome.err));
    QCOMPARE(outcome.exitCode, exitCode);
}

// Without --csv, export gives back the imported file byte for byte; with it, the decoded values as
// text.
void TestLibraryCli::exportWritesTheStoredBytes()
{
    QCOMPARE(Library({"export", "1", "--out", dir.filePath("copy.bin")}).exitCode, 0);
    QCOMPARE(ReadFile(dir.filePath("copy.bin")), alarm);
    QCOMPARE(Library({"export", "1", "--csv", "--out", dir.filePath("values.csv")}).exitCode, 0);
    const QList<QByteArray> lines = ReadFile(dir.filePath("values.csv")).split('\n');
    // Splitting at the newline gives one header, four values and the empty piece after the last
    // line end: 1 + 4 + 1 = 6.
    QCOMPARE(lines.size(), 6); // header, four values, nothing after the last CR LF
    QVERIFY(lines[0].startsWith("session,time,temperature_c"));
    QVERIFY2(lines[2].contains(",9.5,"), lines[2].constData());
    const Outcome json = Library({"list", "--json"});
    const QJsonArray all = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(all.size(), 3);
}

// The report is two files, whose paths the tool prints one per line, the PDF first. The folder is
// made beforehand.
void TestLibraryCli::exportReport()
{
    QDir(dir.path()).mkdir("reports");
    const Outcome outcome = Library({"export", "3", "--report", dir.filePath("reports")});
    QCOMPARE(outcome.exitCode, 0);
    const QStringList written = outcome.out.trimmed().split('\n');
    QCOMPARE(written.size(), 2);
    QVERIFY(ReadFile(written[0]).startsWith("%PDF-"));
    QVERIFY(ReadFile(written[1]).size() > 100);
}

void TestLibraryCli::verifyFindsAChangedRow()
{
    QCOMPARE(Library({"verify"}).exitCode, 0);
    QProcess sqlite;
    // Changes one field behind the tool's back. The row's stored hash stays as it was and no
    // longer fits its content, which is what verify reports. The change is not undone.
    sqlite.start("sqlite3",
                 {dir.filePath("library.sqlite"), "UPDATE audit SET host = 'elsewhere' WHERE seq = 2"});
    QVERIFY(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    const Outcome outcome = Library({"verify", "--json"});
    QCOMPARE(outcome.exitCode, 1);
    const QJsonObject result = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    // toBool(true) turns an absent "ok" into true, so the check fails for a missing key as well as
    // for a wrong answer.
    QCOMPARE(result.value("ok").toBool(true), false);
    QVERIFY2(result.value("problems").toArray().at(0).toString().startsWith("audit row 2 (import, "),
             qPrintable(outcome.out));
    QVERIFY(result.value("problems").toArray().at(0).toString().endsWith(": changed"));
}

namespace {
// The row number and 64 hex digits from the line "head ROW:HASH" of verify. The result is empty if
// there is no such line.
QString HeadOf(const QString &verifyOutput)
{
    return QRegularExpression("^head ([0-9]+:[0-9a-f]{64})$", QRegularExpression::MultilineOption)
        .match(verifyOutput)
        .captured(1);
}

// Runs SQL with the sqlite3 client. False if the client is missing, takes over 30 seconds or
// reports an error.
bool Sqlite(const QString &database, const QString &sql)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {database, sql});
    return sqlite.waitForFinished(30000) && sqlite.exitCode() == 0;
}

// A UNIX socket bound at path, left open for the test's life.
bool BindSocket(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path is a short fixed array. A name of just its size is refused too, because no room
    // would be left for the closing zero byte, which the zeroed address supplies for shorter
    // names.
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding is what creates the socket's entry in the file system; nothing has to listen on it.
    return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

// A library whose audit rows can no longer be written: as a read-only or full one behaves.
QString UnwritableLibrary(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    // Stores one download while the library still accepts rows, so that export has something to
    // read, and seals it afterwards. Returns the URI, not the path.
    const QString path = dir.filePath(name);
    QString error;
    const auto library = Library::LoggerLibrary::Open("sqlite:" + path, error);
    if (!library || !library->StoreDownload(bytes, Library::AuditKind::Import, error))
        qFatal("library: %s", qPrintable(error));
    // The trigger stops each insert into audit with a message like SQLite's own, while reading
    // goes on working. Unlike file permissions, it also holds when root runs the tests.
    if (!Sqlite(path,
                "CREATE TRIGGER sealed BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT, 'attempt to write a "
                "readonly database'); END"))
        qFatal("sqlite3 failed");
    return "sqlite:" + path;
}
} // namespace

void TestLibraryCli::verifyPrintsAndExpectsTheHead()
{
    const Outcome verified = Library({"verify"});
    const QString head = HeadOf(verified.out);
    QVERIFY2(!head.isEmpty(), qPrintable(verified.out));
    // Compared with the plain verify and not with 0: the row changed in the test before keeps the
    // exit code at 1. The expected head must add no failure of its own.
    QCOMPARE(Library({"verify", "--expect", head}).exitCode, verified.exitCode);
    QString wrong = head;
    // Another hex digit in the last place: the head stays well formed and passes the check of
    // SEQ:HASH, so it is the comparison that fails.
    wrong[wrong.size() - 1] = wrong.endsWith('0') ? '1' : '0';
    const Outcome rebuilt = Library({"verify", "--expect", wrong});
    QCOMPARE(rebuilt.exitCode, 1);
    QVERIFY2(rebuilt.out.contains("is not the expected head " + wrong + ": the trail was rebuilt"),
             qPrintable(rebuilt.out));
    // The same hash one row further on: 9:ab becomes 10:ab. The trail has no such row yet, which
    // looks the same as a trail whose end is gone.
    const QString later =
        QString::number(head.section(':', 0, 0).toLongLong() + 1) + ':' + head.section(':', 1);
    QVERIFY(Library({"verify", "--expect", later}).out.contains("rows were cut off"));
    const QJsonObject json = QJsonDocument::fromJson(Library({"verify", "--json"}).out.toUtf8()).object();
    QCOMPARE(json.value("head").toString(), head);
}

void TestLibraryCli::auditAsJsonAndCsv()
{
    const Outcome json = Library({"audit", "--json", "--event", "settings-write"});
    QCOMPARE(json.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(rows.size(), 1);
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value("event").toString(), QString("settings-write"));
    QCOMPARE(row.value("details").toObject().value("changes").toObject().value("COMPANY").toArray(),
             (QJsonArray{"Old", "New"}));
    QVERIFY(row.value("time_utc").toString().endsWith('Z'));
    QVERIFY(!row.value("time_local").toString().isEmpty());
    // 64 hex digits are the 32 bytes of a SHA-256.
    QCOMPARE(row.value("hash").toString().size(), 64);
    // The CSV leaves the library recorded, under its absolute path.
    const QString csvPath = dir.filePath("trail.csv");
    QCOMPARE(Library({"audit", "--csv", csvPath}).exitCode, 0);
    const QByteArray csv = ReadFile(csvPath);
    QVERIFY(csv.startsWith("seq,time_utc,time_local,user,host,event,serial,details,data_sha256,hash\r\n"));
    // The details hold commas and quotes, so the field is quoted and each quote inside it is
    // doubled.
    QVERIFY2(
        csv.contains(
            ",settings-write,fa204517,\"ALARMHIGH: 8.0 -> 9.5; COMPANY: Old -> New {\"\"error\"\":0}\","),
        csv.constData());
    // Writing the trail to a file counts as an export itself and adds a row of that kind, with a
    // format that tells it from the export of a download.
    const QJsonObject recorded = LastExportDetails();
    QCOMPARE(recorded.value("path").toString(), csvPath);
    QCOMPARE(recorded.value("format").toString(), QString("audit-csv"));
}

void TestLibraryCli::readingCommandsCreateNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("list") << QStringList{"list"};
    QTest::newRow("show") << QStringList{"show", "1"};
    QTest::newRow("verify") << QStringList{"verify"};
    QTest::newRow("audit") << QStringList{"audit"};
    // hostileOutputsRefused shows that /dev/null as a target gives exit code 3. The 4 expected
    // here means that the missing library is noticed before the target is looked at.
    QTest::newRow("export") << QStringList{"export", "1", "--out", "/dev/null"};
    QTest::newRow("checkpoint") << QStringList{"checkpoint", "--out", "/dev/null"};
}

void TestLibraryCli::readingCommandsCreateNothing()
{
    QFETCH(QStringList, arguments);
    // The folder is missing as well as the file, and neither may appear. Hence the check of the
    // folder at the end.
    const QString path = dir.filePath("mistyped/library.sqlite");
    const Outcome outcome = Run(LIBRARY_PROGRAM, QStringList{"--library", "sqlite:" + path} + arguments);
    QCOMPARE(outcome.exitCode, 4);
    QCOMPARE(outcome.err, "tevrok-vialto-library: no library at " + path + "\n");
    QVERIFY(!QFileInfo::exists(dir.filePath("mistyped")));
}

// Four ways to write a file times seven targets give 28 rows. reason is a wildcard pattern; for
// the links its second * leaves room for the path of the library they lead to.
void TestLibraryCli::hostileOutputsRefused_data()
{
    QTest::addColumn<QStringList>("writer"); // %T stands for the target
    QTest::addColumn<QString>("target");     // a name in the test folder, or an absolute path
    QTest::addColumn<QString>("reason");
    const QList<QPair<const char *, QStringList>> writers{{"bytes", {"export", "1", "--out", "%T"}},
                                                          {"csv", {"export", "1", "--csv", "--out", "%T"}},
                                                          {"audit csv", {"audit", "--csv", "%T"}},
                                                          {"checkpoint", {"checkpoint", "--out", "%T"}}};
    const QList<QPair<const char *, QPair<QString, QString>>> targets{
        {"the library", {"library.sqlite", "* is *library.sqlite, which must not be overwritten"}},
        {"a link to the library", {"link-to-library", "* is *library.sqlite, which must not be overwritten"}},
        {"a hard link to the library",
         {"hardlink-to-library", "* is *library.sqlite, which must not be overwritten"}},
        {"a folder", {"desk", "* is a folder, not a file to write"}},
        {"a device", {"/dev/null", "/dev/null is a device, not a file to write"}},
        {"a FIFO", {"fifo", "* is a FIFO, not a file to write"}},
        {"a socket", {"socket", "* is a socket, not a file to write"}}};
    for (const auto &writer : writers)
        for (const auto &target : targets)
            QTest::addRow("%s into %s", writer.first, target.first)
                << writer.second << target.second.first << target.second.second;
}

void TestLibraryCli::hostileOutputsRefused()
{
    QFETCH(QStringList, writer);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const QString library = dir.filePath("library.sqlite");
    // Done by the first row that runs and kept for the later ones; the FIFO's existence tells that
    // this has happened. The links need the library to exist.
    if (!QFileInfo::exists(dir.filePath("fifo"))) {
        QVERIFY(QFile::link(library, dir.filePath("link-to-library")));
        QVERIFY(::link(QFile::encodeName(library).constData(),
                       QFile::encodeName(dir.filePath("hardlink-to-library")).constData()) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
        QVERIFY(BindSocket(dir.filePath("socket")));
    }
    const QString path = QFileInfo(target).isAbsolute() ? target : dir.filePath(target);
    // Just regular files are read, since opening a FIFO would block. isFile() follows symbolic
    // links, so for both links these are the library's own bytes.
    const QByteArray before = QFileInfo(path).isFile() ? ReadFile(path) : QByteArray();
    const QString head = HeadOf(Library({"verify"}).out);
    const Outcome outcome = Library(writer.replaceInStrings("%T", path));
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY2(QRegExp("tevrok-vialto-library: " + reason + "\n", Qt::CaseSensitive, QRegExp::Wildcard)
                 .exactMatch(outcome.err),
             qPrintable(outcome.err));
    // For the library and its links this also shows that the refused command stored nothing in it.
    QCOMPARE(QFileInfo(path).isFile() ? ReadFile(path) : QByteArray(), before);
    // A tool that wrote a new file and renamed it over the target would have put a regular file in
    // the FIFO's place.
    QCOMPARE(QFileInfo(dir.filePath("fifo")).isFile(), false);
    // Nothing was recorded for a file that was never written.
    QCOMPARE(HeadOf(Library({"verify"}).out), head);
}

void TestLibraryCli::exportRecordedBeforeItLeaves()
{
    // A relative path is recorded as the absolute one, with the SHA-256 of what was written.
    QProcess process;
    // The tool needs a known working folder for the relative path, and Library() sets none, so the
    // process is started by hand.
    process.setWorkingDirectory(dir.path());
    process.start(LIBRARY_PROGRAM, {"--library", uri, "export", "1", "--out", "relative.bin"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QJsonObject details = LastExportDetails();
    QCOMPARE(details.value("path").toString(), dir.filePath("relative.bin"));
    QCOMPARE(
        details.value("sha256").toString(),
        QString(QCryptographicHash::hash(ReadFile(dir.filePath("relative.bin")), QCryptographicHash::Sha256)
                    .toHex()));
    // A write that fails after its row: a second row says so.
    const QString nowhere = dir.filePath("no-such-folder/out.bin");
    // Nothing exists at that path, so there is no target to refuse beforehand; the failure comes
    // at the writing itself, after the export row is stored.
    const Outcome failed = Library({"export", "1", "--out", nowhere});
    QCOMPARE(failed.exitCode, 3);
    QVERIFY2(failed.err.startsWith("tevrok-vialto-library: " + nowhere + ": "), qPrintable(failed.err));
    const QJsonArray rows = QJsonDocument::fromJson(Library({"audit", "--json"}).out.toUtf8()).array();
    // The last two rows belong together: first the export that was announced, then output-failed
    // for the same path.
    QCOMPARE(rows.at(rows.size() - 2).toObject().value("details").toObject().value("path").toString(),
             nowhere);
    QCOMPARE(rows.last().toObject().value("event").toString(), QString("output-failed"));
    QCOMPARE(rows.last().toObject().value("details").toObject().value("path").toString(), nowhere);
}

void TestLibraryCli::importTakesRegularFilesOnly()
{
    const QString folder = dir.filePath("mixed");
    QVERIFY(QDir().mkpath(folder + "/inner"));
    WriteFile(folder + "/.hidden_ARCHIVE.BIN", AlarmArchive(500001, Morning()));
    WriteFile(folder + "/inner/ARCHIVE.BIN", AlarmArchive(500002, Morning()));
    WriteFile(folder + "/new\nline\x1b[2J.bin", AlarmArchive(500003, Morning()));
    QVERIFY(QFile::link(folder + "/gone", folder + "/dangling"));
    QVERIFY(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600) == 0);
    // A library of its own, so the download numbers start at 1 whatever the other tests stored.
    const QString imports = "sqlite:" + dir.filePath("imports.sqlite");
    const Outcome flat = Run(LIBRARY_PROGRAM, {"--library", imports, "import", folder});
    // Skipped entries are listed on standard output and leave the exit code at 0, unlike files
    // that are refused.
    QCOMPARE(flat.exitCode, 0);
    // The entries come in the order of their names, hidden ones included. The newline and the
    // escape in a name are printed as visible text, so an entry keeps to one line.
    QCOMPARE(flat.out,
             QStringLiteral("%1/.hidden_ARCHIVE.BIN: download 1\n"
                            "%1/dangling: skipped: a link to nothing\n"
                            "%1/inner: skipped: a folder inside the folder (--recursive imports it)\n"
                            "%1/new\\nline\\x1b[2J.bin: download 2\n"
                            "%1/pipe: skipped: a FIFO (named pipe), not a file\n")
                 .arg(folder));
    const Outcome deep = Run(LIBRARY_PROGRAM, {"--library", imports, "import", "--recursive", folder});
    // The two files imported before keep downloads 1 and 2, so the one in the inner folder is
    // number 3.
    QVERIFY2(deep.out.contains(folder + "/inner/ARCHIVE.BIN: download 3\n"), qPrintable(deep.out));
    // Named on the command line, a FIFO is refused without being opened: nothing waits for a writer.
    const Outcome fifo = Run(LIBRARY_PROGRAM, {"--library", imports, "import", folder + "/pipe"});
    QCOMPARE(fifo.exitCode, 1);
    QCOMPARE(fifo.err, "tevrok-vialto-library: " + folder + "/pipe: a FIFO (named pipe), not a file\n");
}

// written is empty for import, which makes no output file. For the exports it is the target, which
// must not exist after the run.
void TestLibraryCli::unwritableLibraryExits4_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("written"); // the file that must not appear
    QTest::newRow("import") << QStringList{"import", dir.filePath("desk/1_ARCHIVE.BIN")} << QString();
    QTest::newRow("export") << QStringList{"export", "1", "--out", dir.filePath("sealed-export.bin")}
                            << dir.filePath("sealed-export.bin");
    QTest::newRow("export csv") << QStringList{"export", "1", "--csv", "--out", dir.filePath("sealed.csv")}
                                << dir.filePath("sealed.csv");
    QTest::newRow("audit csv") << QStringList{"audit", "--csv", dir.filePath("sealed-audit.csv")}
                               << dir.filePath("sealed-audit.csv");
}

void TestLibraryCli::unwritableLibraryExits4()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, written);
    // A fresh sealed library for each row, named after it. It holds download 1, so the export rows
    // get as far as their audit row and fail there.
    const QString sealed = UnwritableLibrary(
        dir, QStringLiteral("sealed-%1.sqlite").arg(QTest::currentDataTag()), AlarmArchive(77, Morning()));
    const Outcome outcome = Run(LIBRARY_PROGRAM, QStringList{"--library", sealed} + arguments);
    QCOMPARE(outcome.exitCode, 4);
    QVERIFY2(outcome.err.contains("readonly database"), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count('\n'), 1);
    // The audit row comes before the file: if it cannot be stored, no data may leave the library.
    if (!written.isEmpty())
        QVERIFY(!QFileInfo::exists(written));
}

QTEST_GUILESS_MAIN(TestLibraryCli)
#include "tst_library_cli.moc"
