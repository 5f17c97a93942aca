// tevrok-vialto-library on a SQLite library: import of a folder with good
// and bad files, the commands and their output, exit codes and one-line
// errors, and verify after a row changed with the sqlite3 client.

#include "LibraryFixtures.h"
#include "ToolProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace LibraryFixtures;

namespace {
using ToolProgram::Outcome;
using ToolProgram::Run;

void WriteFile(const QString &path, const QByteArray &bytes)
{
    if (!ToolProgram::WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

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

private:
    Outcome Library(const QStringList &arguments)
    {
        return Run(LIBRARY_PROGRAM, QStringList{"--library", uri} + arguments);
    }

    QTemporaryDir dir;
    QString uri;
    QByteArray alarm;
};

void TestLibraryCli::initTestCase()
{
    QVERIFY(dir.isValid());
    uri = "sqlite:" + dir.filePath("library.sqlite");
    QDir(dir.path()).mkdir("desk");
    alarm = AlarmArchive(204517, Morning());
    WriteFile(dir.filePath("desk/1_ARCHIVE.BIN"), alarm);
    WriteFile(dir.filePath("desk/2_SETTINGS.BIN"), BasicSettings(7));
    WriteFile(dir.filePath("desk/3_saved.bin"), SavedNfc(31, Morning()));
    QByteArray broken = alarm;
    broken[20] = char(broken[20] ^ 0x55);
    WriteFile(dir.filePath("desk/4_broken.bin"), broken);
    WriteFile(dir.filePath("desk/5_notes.txt"), "nothing of a logger");
}

void TestLibraryCli::importRefusesBadFilesAndGoesOn()
{
    const Outcome outcome = Library({"import", dir.filePath("desk")});
    QCOMPARE(outcome.exitCode, 1);
    const QStringList errors = outcome.err.trimmed().split('\n');
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[0].startsWith("tevrok-vialto-library: " + dir.filePath("desk/4_broken.bin") + ": "),
             qPrintable(errors[0]));
    QVERIFY2(errors[1].startsWith("tevrok-vialto-library: " + dir.filePath("desk/5_notes.txt") + ": "),
             qPrintable(errors[1]));
    QCOMPARE(outcome.out, QStringLiteral("%1: download 1\n%2: download 2\n%3: download 3\n")
                              .arg(dir.filePath("desk/1_ARCHIVE.BIN"), dir.filePath("desk/2_SETTINGS.BIN"),
                                   dir.filePath("desk/3_saved.bin")));
    // The same file again is the same download.
    const Outcome again = Library({"import", dir.filePath("desk/1_ARCHIVE.BIN")});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out, dir.filePath("desk/1_ARCHIVE.BIN") + ": download 1\n");
}

void TestLibraryCli::commands_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a regular expression the whole output matches
    QTest::addColumn<QString>("err");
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
                                << "tevrok-vialto-library: a command is needed\\n(?s).*";
    QTest::newRow("unknown command") << QStringList{"purge"} << 2 << ""
                                     << "tevrok-vialto-library: no command \"purge\"\\n(?s).*";
    QTest::newRow("show without a number")
        << QStringList{"show", "one"} << 2 << ""
        << "tevrok-vialto-library: show needs one download number\\n(?s).*";
    QTest::newRow("bad date") << QStringList{"list", "--from", "2024-13-01"} << 2 << ""
                              << "tevrok-vialto-library: --from and --to take a date as YYYY-MM-DD\\n(?s).*";
    QTest::newRow("export without a target")
        << QStringList{"export", "1"} << 2 << ""
        << "tevrok-vialto-library: export needs --out FILE or --report DIR\\n(?s).*";
    QTest::newRow("report of settings only")
        << QStringList{"export", "2", "--report", "/tmp"} << 1 << ""
        << "tevrok-vialto-library: download 2 gives no report: it holds settings only\\n";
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
    QVERIFY(!Library({"list"}).out.isEmpty()); // the import above ran
    const Outcome outcome = Library(arguments);
    QVERIFY2(QRegularExpression("^" + out + "$").match(outcome.out).hasMatch(), qPrintable(outcome.out));
    QVERIFY2(QRegularExpression("^" + err + "$").match(outcome.err).hasMatch(), qPrintable(outcome.err));
    QCOMPARE(outcome.exitCode, exitCode);
}

void TestLibraryCli::exportWritesTheStoredBytes()
{
    QCOMPARE(Library({"export", "1", "--out", dir.filePath("copy.bin")}).exitCode, 0);
    QCOMPARE(ReadFile(dir.filePath("copy.bin")), alarm);
    QCOMPARE(Library({"export", "1", "--csv", "--out", dir.filePath("values.csv")}).exitCode, 0);
    const QList<QByteArray> lines = ReadFile(dir.filePath("values.csv")).split('\n');
    QCOMPARE(lines.size(), 6); // header, four values, nothing after the last CR LF
    QVERIFY(lines[0].startsWith("session,time,temperature_c"));
    QVERIFY2(lines[2].contains(",9.5,"), lines[2].constData());
    const Outcome json = Library({"list", "--json"});
    const QJsonArray all = QJsonDocument::fromJson(json.out.toUtf8()).array();
    QCOMPARE(all.size(), 3);
}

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
    sqlite.start("sqlite3",
                 {dir.filePath("library.sqlite"), "UPDATE audit SET host = 'elsewhere' WHERE seq = 2"});
    QVERIFY(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0);
    const Outcome outcome = Library({"verify", "--json"});
    QCOMPARE(outcome.exitCode, 1);
    const QJsonObject result = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    QCOMPARE(result.value("ok").toBool(true), false);
    QVERIFY2(result.value("problems").toArray().at(0).toString().startsWith("audit row 2 (import, "),
             qPrintable(outcome.out));
    QVERIFY(result.value("problems").toArray().at(0).toString().endsWith(": changed"));
}

QTEST_GUILESS_MAIN(TestLibraryCli)
#include "tst_library_cli.moc"
