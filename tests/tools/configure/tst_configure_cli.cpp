// tevrok-vialto-configure against simulated loggers presented one after
// another on the second virtual reader: each one's line (text or JSON) and
// result, what reached each logger (no write at all to one that is refused),
// the read-back catching a logger that kept its old settings, a logger taken
// away in the middle of the write, the audit rows, the end at Ctrl+C with the
// logger in hand finished, and the exit codes.

#include "SeriesFixtures.h"
#include "SimulatorProcess.h"
#include "TestSupport.h"
#include "ToolProgram.h"
#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "model/RegisterMap.h"
#include "session/SettingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {
// Bounds the wait for one output line, for the clock write and for the program's end.
constexpr int lineTimeoutMs = 30000;

// The scenario text a simulator is started with. more comes last, so it can open a further section
// such as [faults].
QString Logger(int model, int serial, const QString &status, const QString &more = QString())
{
    return QStringLiteral("[logger]\nmodel = %1\nserial = %2\nclock = 2024-11-20 20:05\nstatus = %3\n%4")
        .arg(model)
        .arg(serial)
        .arg(status, more);
}

// Neither "configured" nor "clock-set": the status of a logger the program is expected to accept.
const QString fresh = QStringLiteral("memory-ok sensor-ok");

// The logger's received frames held a write to the register (the Modbus request's address, function, start).
bool Wrote(const SimulatorProcess &sim, quint16 reg)
{
    const char bytes[] = {char(RegisterMap::SlaveAddress), char(RegisterMap::WriteMultipleRegisters),
                          char(reg >> 8), char(reg & 0xFF)};
    // The length is passed because a register byte may be 0, which would end a C string early.
    const QByteArray request(bytes, sizeof bytes);
    for (const QByteArray &frame : sim.Received())
        if (frame.contains(request))
            return true;
    return false;
}

// Needs a model that has a settings area: the result is dereferenced without a check.
quint16 SettingsStart(quint32 model)
{
    return quint16(RegisterMap::SettingsArea(model)->start);
}

// Runs the program in the background, so that a test can present simulators while it waits for
// them and read its lines as they come.
class ConfigureRun
{
public:
    ConfigureRun(const QString &templatePath, const QString &library, const QStringList &more)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8"); // English lines
        process.setProcessEnvironment(environment);
        process.start(CONFIGURE_PROGRAM, QStringList{"--template", templatePath, "--reader",
                                                     SimulatorProcess::ReaderName(), "--library", library} +
                                             more);
        process.waitForStarted();
    }
    // A failed check returns from the test early, perhaps with the program still waiting for a
    // logger; killing it here keeps it from outliving the test.
    ~ConfigureRun()
    {
        process.kill();
        process.waitForFinished();
    }
    // The next line on standard output, empty when none came in time.
    QByteArray NextLine()
    {
        QElapsedTimer waited;
        waited.start();
        // Waits in short slices and stops once the program has ended. A line that arrived just
        // before the end is still returned by the check after the loop.
        while (!process.canReadLine() && process.state() == QProcess::Running &&
               waited.elapsed() < lineTimeoutMs)
            process.waitForReadyRead(100);
        return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
    }
    // No line in time, or a line that is no JSON object, gives an empty object.
    QJsonObject NextObject() { return QJsonDocument::fromJson(NextLine()).object(); }
    // The outcome holds only what NextLine has not yet taken from standard output.
    ToolProgram::Outcome End() { return ToolProgram::Collect(process, lineTimeoutMs); }
    // Sent directly because QProcess::terminate sends SIGTERM, not the SIGINT of Ctrl+C.
    void Interrupt() { ::kill(pid_t(process.processId()), SIGINT); }

    QProcess process;
};
} // namespace

// The test functions share one folder, and with it series.tpl and library.sqlite. seriesOfLoggers
// expects exactly five audit rows, so it has to run before the other tests that present loggers to
// the same library.
class TestConfigureCli : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; a failure here keeps that test from
    // running.
    void init();
    void seriesOfLoggers();
    void loggerTakenAwayInTheWrite();
    void interruptFinishesTheLoggerInHand();
    void refusedBeforeAnyLogger_data();
    void refusedBeforeAnyLogger();

private:
    QString WriteTemplate(const QByteArray &bytes) { return WriteFile("series.tpl", bytes); }
    QString WriteFile(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

void TestConfigureCli::init()
{
    QVERIFY(dir.isValid());
}

// Returns the full path, or an empty string when the file could not be written whole. The file is
// closed on return, so the program started next sees all the bytes.
QString TestConfigureCli::WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestConfigureCli::seriesOfLoggers()
{
    REQUIRE_VIRTUAL_READER();
    const QString library = "sqlite:" + dir.filePath("library.sqlite");
    // Refused and failed loggers count too: the program ends by itself after five, although only
    // one gets configured.
    ConfigureRun run(WriteTemplate(SeriesFixtures::AlarmTemplate), library, {"--json", "--count", "5"});
    struct Presented
    {
        QString scenario;
        QString result;
        QString reason; // a word of it; the tool speaks the test's language
        // Whether clock and settings writes must have reached the logger; true for the failed one
        // as well.
        bool written;
    };
    // In order: a good logger; one already configured; a model the template is not for; the first
    // serial again; and one that accepts the settings but forgets them, so its period reads back
    // as 0 instead of 10.
    const Presented loggers[] = {
        {Logger(12, 204601, fresh), "configured", QString(), true},
        {Logger(12, 204602, "configured clock-set memory-ok sensor-ok"), "refused", QString(), false},
        {Logger(13, 204603, fresh), "refused", "Tevrok-Vialto-NFC-I", false},
        {Logger(12, 204601, fresh), "refused", QString(), false},
        {Logger(12, 204605, fresh, "[faults]\nforget-settings = yes\n"), "failed", "PERIOD: 10 -> 0", true},
    };
    QStringList results;
    for (const Presented &logger : loggers) {
        // Local to the loop body, so one logger's simulator is gone before the next one is
        // started.
        SimulatorProcess sim;
        START_SIMULATOR(sim, logger.scenario);
        const QJsonObject line = run.NextObject();
        QVERIFY2(!line.isEmpty(), qPrintable(logger.scenario + run.process.readAllStandardError()));
        QVERIFY2(line.value("result").toString() == logger.result,
                 qPrintable(QJsonDocument(line).toJson(QJsonDocument::Compact)));
        // A reason is given exactly when the logger was not configured.
        QCOMPARE(line.value("reason").toString().isEmpty(), logger.result == "configured");
        // Rows without an expected word pass here, since every string contains the empty one.
        QVERIFY2(line.value("reason").toString().contains(logger.reason),
                 qPrintable(line.value("reason").toString()));
        QVERIFY(line.value("seconds").toDouble() > 0);
        QCOMPARE(line.value("model").toString(),
                 logger.scenario.contains("model = 13") ? "Tevrok-Vialto-NFC-I" : "Tevrok-Vialto-NFC-A");
        // A refused logger is left untouched: not even its clock is set.
        QCOMPARE(Wrote(sim, RegisterMap::Clock.start), logger.written);
        QCOMPARE(Wrote(sim, SettingsStart(logger.scenario.contains("model = 13") ? 13 : 12)), logger.written);
        // Kept in order of presentation, to be compared below with the audit rows by index.
        results << line.value("serial").toString() + " " + line.value("result").toString();
    }
    QCOMPARE(results, QStringList({"fa204601 configured", "fa204602 refused", "fi204603 refused",
                                   "fa204601 refused", "fa204605 failed"}));
    const ToolProgram::Outcome outcome = run.End();
    // The count was reached, but not every logger was configured, hence 1 and not 0.
    QCOMPARE(outcome.exitCode, 1);

    // One audit row per logger, of this series and this template.
    QString error;
    const auto opened = Library::LoggerLibrary::Open(library, error, Library::OpenMode::ExistingOnly);
    QVERIFY2(opened, qPrintable(error));
    Library::AuditQuery query;
    query.kind = "settings-write";
    const QVector<Library::AuditRow> rows = opened->AuditRows(query, error);
    QCOMPARE(rows.size(), 5);
    QSet<QString> series;
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject details = QJsonDocument::fromJson(rows[i].details.toUtf8()).object();
        QCOMPARE(rows[i].serialText + " " + details.value("result").toString(), results[i]);
        // The row identifies the template by the hash of its exact bytes.
        QCOMPARE(details.value("template").toString(), Sha256Hex(SeriesFixtures::AlarmTemplate));
        QCOMPARE(details.value("written").toBool(), loggers[i].written);
        series << details.value("series").toString();
        const QJsonObject changes = details.value("changes").toObject();
        // The last element is the value asked for: 10 even for the failed logger, which read back
        // 0.
        QCOMPARE(changes.value("PERIOD").toArray().last().toString(), QString("10"));
    }
    // All five rows carry the same series value.
    QCOMPARE(series.size(), 1);

    // A refusal turned into a configured logger behind the program's back shows in the trail's check.
    QVERIFY(opened->Verify().ok);
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // must not be called while the connection is in use.
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "behind");
        database.setDatabaseName(dir.filePath("library.sqlite"));
        QVERIFY(database.open());
        QSqlQuery edit(database);
        // Row 1 is the already configured logger. Replacing the word with its quotes keeps the
        // details valid JSON, so only the trail's check can notice the edit.
        QVERIFY(edit.exec("UPDATE audit SET details = replace(details, '\"refused\"', '\"configured\"') "
                          "WHERE seq = " +
                          QString::number(rows[1].seq)));
        // Without this, an edit that matched no row would go unnoticed.
        QCOMPARE(edit.numRowsAffected(), 1);
    }
    QSqlDatabase::removeDatabase("behind");
    QVERIFY(!opened->Verify().ok);
}

void TestConfigureCli::loggerTakenAwayInTheWrite()
{
    REQUIRE_VIRTUAL_READER();
    ConfigureRun run(WriteTemplate(SeriesFixtures::AlarmTemplate), "sqlite:" + dir.filePath("library.sqlite"),
                     {"--count", "1"});
    SimulatorProcess sim;
    // The state read and the clock, then the fourth request (a settings frame) finds the tag gone.
    START_SIMULATOR(sim, Logger(12, 204610, fresh, "[faults]\nleave-after = 3\nleave-pause = 600000\n"));
    const QString line = QString::fromUtf8(run.NextLine());
    // Serial, model, result, seconds and why.
    const QStringList fields = line.split("  ");
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields.mid(0, 3), QStringList({"fa204610", "Tevrok-Vialto-NFC-A", "failed"}));
    QVERIFY2(fields[4].startsWith("settings not written: "), qPrintable(line));
    const ToolProgram::Outcome outcome = run.End();
    QCOMPARE(outcome.exitCode, 1);
    // The clock goes first, so it was already written when the settings failed.
    QVERIFY(Wrote(sim, RegisterMap::Clock.start));
}

void TestConfigureCli::interruptFinishesTheLoggerInHand()
{
    REQUIRE_VIRTUAL_READER();
    // Without --count the program would wait for further loggers, so only the interrupt can end
    // this run.
    ConfigureRun run(WriteTemplate(SeriesFixtures::AlarmTemplate), "sqlite:" + dir.filePath("library.sqlite"),
                     {"--json"});
    SimulatorProcess sim;
    START_SIMULATOR(sim, Logger(12, 204620, fresh));
    // Once the clock is written the logger is in hand.
    QElapsedTimer waited;
    waited.start();
    // qWait keeps events running between looks at the simulator's frames. If the clock is never
    // written, the loop gives up and the checks below fail.
    while (!Wrote(sim, RegisterMap::Clock.start) && waited.elapsed() < lineTimeoutMs)
        QTest::qWait(50);
    run.Interrupt();
    QCOMPARE(run.NextObject().value("result").toString(), QString("configured"));
    const ToolProgram::Outcome outcome = run.End();
    // An interrupted run whose only logger was configured counts as a success.
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(Wrote(sim, SettingsStart(12)));
}

// DIR, TEMPLATE and LIBRARY in the arguments are placeholders that the test replaces with real
// paths. named lists the words standard error must contain.
void TestConfigureCli::refusedBeforeAnyLogger_data()
{
    QTest::addColumn<QByteArray>("templateBytes");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("named");

    QByteArray twoProblems = SeriesFixtures::AlarmTemplate;
    // A bad value and an unknown attribute together: both must be named in one run, not just the
    // first.
    twoProblems.replace(R"(PERIOD="10")", R"(PERIOD="0")").replace(R"(TUP="8")", R"(TUP="8" COLOUR="red")");
    QTest::newRow("template with problems")
        << twoProblems << QStringList() << 2 << QStringList{"PERIOD", "COLOUR"};
    // The option stands last, without its value.
    QTest::newRow("no template") << QByteArray() << QStringList{"--template"} << 2
                                 << QStringList{"--template"};
    QTest::newRow("template is a folder")
        << QByteArray() << QStringList{"--template", "DIR"} << 2 << QStringList{"DIR"};
    QTest::newRow("count 0") << SeriesFixtures::AlarmTemplate << QStringList{"--count", "0"} << 2
                             << QStringList{"--count"};
    QTest::newRow("library is the template")
        << SeriesFixtures::AlarmTemplate << QStringList{"--library", "sqlite:TEMPLATE"} << 4 << QStringList();
    QTest::newRow("library cannot be opened")
        << SeriesFixtures::AlarmTemplate
        << QStringList{"--library", "sqlite:LIBRARY/under-a-file/library.sqlite"} << 4
        << QStringList{"under-a-file"};
}

void TestConfigureCli::refusedBeforeAnyLogger()
{
    QFETCH(QByteArray, templateBytes);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, named);
    QStringList all = arguments;
    // Rows that bring their own --template are run with exactly their arguments; the others get a
    // template and a library put in front.
    if (!arguments.contains("--template"))
        all = QStringList{"--template", WriteTemplate(templateBytes), "--library",
                          "sqlite:" + dir.filePath("library.sqlite")} +
              arguments;
    // A library in a folder that is a file, also for root.
    if (arguments.contains("--library")) {
        // Drops the default --library and its value, at indexes 2 and 3, so that only the row's
        // own remains. The second removal is at 2 again because the list has moved up.
        all.removeAt(2), all.removeAt(2);
        // The match is case-sensitive, so --library and library.sqlite stay as they are. The path
        // becomes a-file/under-a-file/library.sqlite, where no folder can be created.
        all.replaceInStrings("LIBRARY", WriteFile("a-file", "a file"));
    }
    all.replaceInStrings("TEMPLATE", dir.filePath("series.tpl"));
    all.replaceInStrings("DIR", dir.path());
    named.replaceInStrings("DIR", dir.path());
    const ToolProgram::Outcome outcome = ToolProgram::Run(CONFIGURE_PROGRAM, all);
    QCOMPARE(outcome.exitCode, exitCode);
    // No logger line may appear: the refusal comes before any logger is awaited.
    QVERIFY(outcome.out.isEmpty());
    for (const QString &word : named)
        QVERIFY2(outcome.err.contains(word), qPrintable(outcome.err));
    // Whatever was refused, the template is as it was.
    if (!templateBytes.isEmpty())
        QCOMPARE(ToolProgram::ReadFile(dir.filePath("series.tpl")), templateBytes);
}

QTEST_GUILESS_MAIN(TestConfigureCli)
#include "tst_configure_cli.moc"
