// tevrok-vialto-report on good files of each USB model and on files it must
// refuse: what it writes, its exit codes and its one-line errors.

#include "Scenario.h"
#include "ToolProgram.h"
#include "UsbVolume.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {
using ToolProgram::Outcome;
using ToolProgram::ReadFile;

Outcome RunReport(const QStringList &arguments)
{
    return ToolProgram::Run(REPORT_PROGRAM, arguments);
}

// Setup that fails ends the program instead of failing one row. Only ReadFile and Outcome are
// imported from ToolProgram, so this function can have the same name as the one it wraps.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    if (!ToolProgram::WriteFile(path, bytes))
        qFatal("cannot write %s", qPrintable(path));
}

// Goes from scenario text to the bytes of ARCHIVE.BIN in memory. ArchiveFile runs only after a
// successful parse, so the error shown belongs to the step that failed.
QByteArray ArchiveBin(const QString &scenarioText)
{
    LoggerSim::Scenario scenario;
    QString error;
    QByteArray bytes;
    if (!LoggerSim::ParseScenario(scenarioText, scenario, error) ||
        !LoggerSim::ArchiveFile(scenario, bytes, error))
        qFatal("test scenario: %s", qPrintable(error));
    return bytes;
}

// The model is changed by replacing text, so the demo scenario must contain "model = 12" exactly
// as written; otherwise it would silently keep its own model.
QString Demo(int model)
{
    return QString::fromUtf8(ReadFile(TEVROK_SOURCE_DIR "/tools/demo/demo.scenario"))
        .replace("model = 12", QString("model = %1").arg(model));
}

QString Golden(const QString &name)
{
    return QString::fromUtf8(ReadFile(TEVROK_SOURCE_DIR "/tests/data/golden/" + name));
}
} // namespace

// Each test run of a report builds its input in a temporary folder of its own and starts the real
// program. The exit codes told apart are 0 for success, 1 for a refused logger file, 2 for a usage
// error and 3 for a CSV file that cannot be written.
class TestReportCli : public QObject
{
    Q_OBJECT
private slots:
    void goodFiles_data();
    void goodFiles();
    void refusedFiles_data();
    void refusedFiles();
    void usageErrors_data();
    void usageErrors();
    void version();
    void csvThatCannotBeWritten();
};

// expectedLine is searched for literally in the decoded text report, so its spacing counts. It is
// empty for the PDF-only row, which has no text report to search.
void TestReportCli::goodFiles_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expectedLine");
    QTest::newRow("basic") << Golden("basic.scenario") << QStringList{} << "Заводской номер: f0000007";
    // Needs a model that records violations: the same option on a basic logger is a usage error,
    // as usageErrors_data shows.
    QTest::newRow("alarm, violations")
        << Demo(2) << QStringList{"--values", "violations"} << "Отображены только значения с нарушением";
    QTest::newRow("alarm, English") << Demo(2) << QStringList{"--lang", "en", "--values", "none"}
                                    << "Serial number: fa204517";
    QTest::newRow("profile") << Golden("profile.scenario") << QStringList{}
                             << "3    2.0          суммарно 120";
    QTest::newRow("profile, PDF only")
        << Golden("profile.scenario") << QStringList{"--pdf-only"} << QString();
}

void TestReportCli::goodFiles()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, options);
    QFETCH(QString, expectedLine);
    QTemporaryDir dir;
    const QString file = dir.filePath("ARCHIVE.BIN");
    WriteFile(file, ArchiveBin(scenario));
    // The reports get a folder apart from the input and the CSV file, so that counting its files
    // below counts reports alone.
    QVERIFY(QDir(dir.path()).mkdir("out"));
    const QString csv = dir.filePath("values.csv");
    const Outcome outcome =
        RunReport(QStringList{file, "--out", dir.filePath("out"), "--csv", csv} + options);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY(outcome.err.isEmpty());

    QStringList written = outcome.out.split('\n', Qt::SkipEmptyParts);
    const bool pdfOnly = options.contains("--pdf-only");
    // The output has one line for each file in the order PDF, text, CSV, then the statement about
    // the signature: 4 lines, or 3 without the text. A wrong count returns here, before the list
    // is indexed.
    QCOMPARE(written.size(), pdfOnly ? 3 : 4);
    // Without a deployment that names a signing identity the report says so, in
    // the user's language whatever the report's.
    QCOMPARE(written.takeLast(),
             QString(QLocale::system().language() == QLocale::Russian ? "Отчёт не подписан"
                                                                      : "The report is not signed"));
    QVERIFY(written[0].endsWith(".pdf"));
    QVERIFY(ReadFile(written[0]).startsWith("%PDF-"));
    // Counting the folder's files also catches a text report that was written but not named in the
    // output.
    QCOMPARE(QDir(dir.filePath("out")).entryList(QDir::Files).size(), pdfOnly ? 1 : 2);
    if (!pdfOnly) {
        QVERIFY(written[1].endsWith(".txt"));
        const QByteArray text = ReadFile(written[1]);
        QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
        // With CRLF line ends an empty line reads "\r\n\r\n", so two line feeds in a row would
        // betray bare ones.
        QVERIFY(text.contains("\r\n") && !text.contains("\n\n"));
        // The Cyrillic lines can be compared only after decoding; the bytes are Windows-1251, not
        // UTF-8.
        const QString decoded = QTextCodec::codecForName("Windows-1251")->toUnicode(text);
        QVERIFY2(decoded.contains(expectedLine), qPrintable(decoded));
    }
    // The signature statement was taken off the list above, which makes the CSV path the last
    // entry.
    QCOMPARE(written.last(), csv);
    const QByteArray values = ReadFile(csv);
    QVERIFY(values.startsWith("session,time,temperature_c,sensor_error,"));
    QVERIFY(values.endsWith("\r\n"));
}

// The rows start from one good archive and damage it in different ways, except for the missing and
// the foreign file. Empty bytes mean that no file is created.
void TestReportCli::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray good = ArchiveBin(Golden("basic.scenario"));
    QByteArray badCrc = good;
    // XOR with a value other than zero is certain to change the byte, and byte 20 lies in the
    // header covered by the CRC.
    badCrc[20] = char(badCrc[20] ^ 0x55);
    QTest::newRow("missing") << QByteArray() << "no such file";
    QTest::newRow("short") << good.left(100) << "too short: 100 bytes";
    QTest::newRow("broken header") << badCrc << "bad header CRC";
    // The message shows the first eight bytes: the four given here, then four times 78, the code
    // of "x".
    QTest::newRow("foreign") << QByteArray("PK\x03\x04", 4).append(QByteArray(4000, 'x'))
                             << "not a logger file (first bytes: 50 4B 03 04 78 78 78 78)";
    // 284 bytes are enough for this model's header to be accepted, so the refusal is about the
    // archive that should follow it, not about the length as with 100 bytes.
    QTest::newRow("settings only") << good.left(284) << "no archive";
}

void TestReportCli::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString file = dir.filePath("ARCHIVE.BIN");
    if (!bytes.isEmpty())
        WriteFile(file, bytes);
    const Outcome outcome = RunReport({file, "--out", dir.path()});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith("tevrok-vialto-report: " + file + ": "), qPrintable(outcome.err));
    QVERIFY2(outcome.err.contains(reason), qPrintable(outcome.err));
    QCOMPARE(outcome.err.count('\n'), 1);
    // The reports would go to the input's own folder, so the input must be the only file there
    // afterwards, or none when it was missing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), bytes.isEmpty() ? 0 : 1);
}

// The logger file is good in each row, so the options alone cause the error. Rows about other
// options name "." as the output folder, which exists, to get past the check of --out.
void TestReportCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("problem");
    QTest::newRow("no folder") << QStringList{} << "--out DIR is needed";
    QTest::newRow("missing folder") << QStringList{"--out", "/nonexistent/reports"} << "does not exist";
    QTest::newRow("language") << QStringList{"--out", ".", "--lang", "de"}
                              << "no reports in the language \"de\"";
    QTest::newRow("values") << QStringList{"--out", ".", "--values", "some"} << "--values takes all";
    QTest::newRow("violations of a basic logger")
        << QStringList{"--out", ".", "--values", "violations"} << "records no violations";
    // usageErrors puts the logger file before the options, so --verify gets three files although
    // two are listed here.
    QTest::newRow("verify three files")
        << QStringList{"--verify", "a.pdf", "a.txt"} << "--verify takes REPORT.pdf and optionally REPORT.txt";
}

void TestReportCli::usageErrors()
{
    QFETCH(QStringList, options);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString file = dir.filePath("ARCHIVE.BIN");
    WriteFile(file, ArchiveBin(Golden("basic.scenario")));
    const Outcome outcome = RunReport(QStringList{file} + options);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(problem), qPrintable(outcome.err));
    // One line, the help not written after it.
    QVERIFY2(outcome.err.count('\n') == 1 && outcome.err.endsWith("; see --help\n"), qPrintable(outcome.err));
}

void TestReportCli::version()
{
    const Outcome outcome = RunReport({"--version"});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY2(
        QRegularExpression("^tevrok-vialto-report \\d+\\.\\d+(\\.\\d+)?\n$").match(outcome.out).hasMatch(),
        qPrintable(outcome.out));
}

// The folder "no" is never created, so opening the CSV file fails, while the input and the report
// folder are usable.
void TestReportCli::csvThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("ARCHIVE.BIN");
    WriteFile(file, ArchiveBin(Golden("basic.scenario")));
    const Outcome outcome = RunReport({file, "--out", dir.path(), "--csv", dir.filePath("no/values.csv")});
    QCOMPARE(outcome.exitCode, 3);
    QVERIFY2(outcome.err.contains("values.csv: cannot be written"), qPrintable(outcome.err));
}

// The class is defined in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestReportCli)
#include "tst_report_cli.moc"
