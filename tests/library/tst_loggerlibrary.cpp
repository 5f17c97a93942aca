// The logger library on a real SQLite file and on a real PostgreSQL server:
// what is stored and found, the audit chain against rows changed behind the
// program's back with the database's own client, the schema steps, several
// writers at once, and the places where it cannot work.

#include "LibraryFixtures.h"
#include "LoggerFixtures.h"
#include "PostgresServer.h"
#include "TestSupport.h"
#include "library/LibraryConnection.h"
#include "library/LibrarySchema.h"
#include "library/LoggerLibrary.h"

#include <QJsonArray>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace Library;
using namespace LibraryFixtures;
using LoggerFixtures::FileHeader;

namespace {
bool Run(const QString &program, const QStringList &arguments, QString &output, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(300000);
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestLoggerLibrary : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void storeKeepsBytesAndColumns_data();
    void storeKeepsBytesAndColumns();
    void sameBytesStoredOnceAuditedTwice_data();
    void sameBytesStoredOnceAuditedTwice();
    void search_data();
    void search();
    void verifyFindsTampering_data();
    void verifyFindsTampering();
    void migration_data();
    void migration();
    void unusableLibrary_data();
    void unusableLibrary();
    void addressBoundsTheWaitForAServer_data();
    void addressBoundsTheWaitForAServer();
    void fullDiskLosesNothing();
    void twoDesksAppendAtOnce_data();
    void twoDesksAppendAtOnce();
    void loggerValuesKeepWhatTheLoggerForgot_data();
    void loggerValuesKeepWhatTheLoggerForgot();
    void reportsAreRecorded_data();
    void reportsAreRecorded();

private:
    void AddBackends();
    // A new empty library of the backend of the current row; skips without a server.
    QString FreshLibrary();
    // SQL through the backend's own client (sqlite3 or psql).
    QString Client(const QString &uri, const QString &sql);

    QTemporaryDir dir;
    PostgresServer postgres;
    bool postgresUp = false;
    QString postgresWhy;
    int libraries = 0;
};

void TestLoggerLibrary::initTestCase()
{
    QVERIFY(dir.isValid());
    postgresUp = postgres.Start(postgresWhy);
}

void TestLoggerLibrary::AddBackends()
{
    QTest::addColumn<QString>("backend");
}

QString TestLoggerLibrary::FreshLibrary()
{
    QFETCH(QString, backend);
    const QString name = QStringLiteral("library%1").arg(++libraries);
    if (backend == "sqlite")
        return "sqlite:" + dir.filePath(name + ".sqlite");
    if (!postgresUp) {
        const QByteArray why = postgresWhy.toLocal8Bit();
        if (TestSupport::requireRealComponents())
            qFatal("%s", why.constData());
        return QString();
    }
    QString output;
    if (!postgres.Psql("CREATE DATABASE " + name, output))
        qFatal("CREATE DATABASE: %s", qPrintable(output));
    return QString(postgres.Uri()).replace("/postgres?", "/" + name + "?");
}

QString TestLoggerLibrary::Client(const QString &uri, const QString &sql)
{
    QString output;
    // On standard input: a statement may be longer than one program argument can be.
    const bool ok = uri.startsWith("sqlite:")
                        ? Run("sqlite3", {"-bail", uri.mid(7)}, output, sql.toUtf8())
                        : Run("psql", {uri, "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-f", "-"},
                              output, sql.toUtf8());
    if (!ok)
        qWarning("client: %s", qPrintable(output));
    return output;
}

namespace {
// Bytes written into a statement, as each client reads them.
QString HexLiteral(const QString &uri, const QByteArray &bytes)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    return uri.startsWith("sqlite:") ? "X'" + hex + "'" : "'\\x" + hex + "'::bytea";
}
} // namespace

#define FRESH_LIBRARY(uri)                                                                                   \
    const QString uri = FreshLibrary();                                                                      \
    REQUIRE_REAL_COMPONENT(!uri.isEmpty(), "no PostgreSQL server: " + postgresWhy)

#define BOTH_BACKENDS(row)                                                                                   \
    QTest::newRow("sqlite: " row) << QString("sqlite");                                                      \
    QTest::newRow("postgresql: " row) << QString("postgresql")

void TestLoggerLibrary::storeKeepsBytesAndColumns_data()
{
    AddBackends();
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<DeviceTime>("fileTime");
    QTest::addColumn<QStringList>("columns");
    const DeviceTime morning = Morning();
    for (const QString backend : {"sqlite", "postgresql"}) {
        QTest::addRow("%s: alarm ARCHIVE.BIN", qPrintable(backend))
            << backend << AlarmArchive(204517, morning) << morning + 86400
            << QStringList{"archive",          "2",          "fa204517", "1.5",
                           "02.03.2024 08:00", "2",          "4",        "01.03.2024 08:00",
                           "01.03.2024 09:00", "violations", "4.0",      "9.5"};
        QTest::addRow("%s: basic SETTINGS.BIN", qPrintable(backend))
            << backend << BasicSettings(7) << morning
            << QStringList{"settings", "1", "f0000007", "1.5", "01.03.2024 08:00", "0", "0", "",
                           "",         "",  "0.0",      "0.0"};
        QTest::addRow("%s: saved NFC download", qPrintable(backend))
            << backend << SavedNfc(31, morning) << DeviceTime(0) << QStringList{"nfc",
                                                                                "12",
                                                                                "fa000031",
                                                                                "1.5",
                                                                                "01.03.2024 12:00",
                                                                                "1",
                                                                                "2",
                                                                                "01.03.2024 08:00",
                                                                                "01.03.2024 08:05",
                                                                                "",
                                                                                "3.0",
                                                                                "5.0"};
    }
}

void TestLoggerLibrary::storeKeepsBytesAndColumns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(DeviceTime, fileTime);
    QFETCH(QStringList, columns);
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto id = library->StoreDownload(bytes, AuditKind::Download, error, fileTime);
    QVERIFY2(id, qPrintable(error));

    const auto stored = library->DownloadBytes(*id, error);
    QVERIFY2(stored, qPrintable(error));
    QCOMPARE(*stored, bytes);
    const QVector<DownloadSummary> all = library->Downloads({}, error);
    QCOMPARE(all.size(), 1);
    const DownloadSummary &d = all.first();
    QCOMPARE(d.id, *id);
    QCOMPARE(d.sha256, QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    const QStringList got{d.kind,
                          QString::number(d.model),
                          d.serialText,
                          d.firmware,
                          d.loggerTime,
                          QString::number(d.sessions),
                          QString::number(d.values),
                          d.firstValue,
                          d.lastValue,
                          d.violations ? "violations" : "",
                          QString::number(d.minimum, 'f', 1),
                          QString::number(d.maximum, 'f', 1)};
    QCOMPARE(got, columns);
    QVERIFY(d.storedAt >= before && d.storedAt <= QDateTime::currentDateTimeUtc());
    QCOMPARE(d.user, Actor::Current().user);
    QCOMPARE(d.workstation, Actor::Current().host);
    QVERIFY(!d.user.isEmpty() && !d.workstation.isEmpty());
    QVERIFY(library->Verify().ok);
}

void TestLoggerLibrary::sameBytesStoredOnceAuditedTwice_data()
{
    AddBackends();
    BOTH_BACKENDS("twice");
}

void TestLoggerLibrary::sameBytesStoredOnceAuditedTwice()
{
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const QByteArray bytes = AlarmArchive(5, Morning());
    const auto first = library->StoreDownload(bytes, AuditKind::Download, error);
    const auto second = library->StoreDownload(bytes, AuditKind::Import, error);
    QVERIFY2(first && second, qPrintable(error));
    QCOMPARE(*second, *first);
    QCOMPARE(library->Downloads({}, error).size(), 1);
    QCOMPARE(Client(uri, "SELECT kind FROM audit ORDER BY seq"), QString("download\nimport"));
    // A file that is no logger's is refused and leaves no trace.
    QVERIFY(!library->StoreDownload(QByteArray(600, 'x'), AuditKind::Import, error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(Client(uri, "SELECT COUNT(*) FROM audit"), QString("2"));
    QVERIFY(library->Verify().ok);
}

void TestLoggerLibrary::search_data()
{
    AddBackends();
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("violationsOnly");
    QTest::addColumn<QStringList>("found"); // serials, newest first
    for (const QString backend : {"sqlite", "postgresql"}) {
        const QByteArray b = backend.toLatin1();
        QTest::addRow("%s: everything", b.data())
            << backend << QString() << QDate() << QDate() << false
            << QStringList{"fa000003", "fa000002", "f0000009", "fa000001"};
        QTest::addRow("%s: one serial", b.data())
            << backend << "fa000002" << QDate() << QDate() << false << QStringList{"fa000002"};
        QTest::addRow("%s: violations", b.data())
            << backend << QString() << QDate() << QDate() << true << QStringList{"fa000003", "fa000001"};
        QTest::addRow("%s: from the day of the last values", b.data())
            << backend << QString() << QDate(2024, 3, 5) << QDate() << false
            << QStringList{"fa000003", "fa000002"};
        QTest::addRow("%s: up to the day of the first values", b.data())
            << backend << QString() << QDate() << QDate(2024, 3, 1) << false << QStringList{"fa000001"};
        QTest::addRow("%s: a day between", b.data())
            << backend << QString() << QDate(2024, 3, 2) << QDate(2024, 3, 4) << false << QStringList{};
        QTest::addRow("%s: unknown serial", b.data())
            << backend << "fa999999" << QDate() << QDate() << false << QStringList{};
    }
}

void TestLoggerLibrary::search()
{
    QFETCH(QString, serial);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, violationsOnly);
    QFETCH(QStringList, found);
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const DeviceTime fifth = Morning() + 4 * 86400;
    for (const QByteArray &bytes : {AlarmArchive(1, Morning()), BasicSettings(9),
                                    AlarmArchive(2, fifth, true), AlarmArchive(3, fifth)}) {
        QVERIFY2(library->StoreDownload(bytes, AuditKind::Import, error), qPrintable(error));
        QTest::qWait(5); // distinct storage times
    }
    QStringList serials;
    for (const DownloadSummary &d : library->Downloads({serial, from, to, violationsOnly}, error))
        serials << d.serialText;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(serials, found);

    const QVector<LoggerSummary> loggers = library->Loggers(error);
    QCOMPARE(loggers.size(), 4);
    QCOMPARE(loggers.first().serialText, QString("fa000003"));
    QCOMPARE(loggers.first().model, 2u);
    QVERIFY(loggers.first().violations);
    QCOMPARE(loggers.first().downloads, 1);
    QVERIFY(!loggers.at(1).violations);
}

void TestLoggerLibrary::verifyFindsTampering_data()
{
    AddBackends();
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("problem");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const QByteArray b = backend.toLatin1();
        QTest::addRow("%s: untouched", b.data()) << backend << QString() << QString();
        QTest::addRow("%s: audit row changed", b.data())
            << backend << "UPDATE audit SET os_user = 'eve' WHERE seq = 2"
            << "audit row 2 (import, *): changed";
        QTest::addRow("%s: audit row removed", b.data())
            << backend << "DELETE FROM audit WHERE seq = 2"
            << "audit row 3 (download, *): a row before it was removed";
        QTest::addRow("%s: audit row inserted", b.data())
            << backend
            << "INSERT INTO audit SELECT 9, at, kind, os_user, host, serial, data_sha256, details, "
               "previous_hash, hash"
               " FROM audit WHERE seq = 1"
            << "audit row 9 (download, *): inserted";
        QTest::addRow("%s: stored bytes changed", b.data())
            << backend
            << "UPDATE downloads SET bytes = (SELECT bytes FROM downloads WHERE id = 1) WHERE id = 2"
            << "download 2: its bytes no longer match its SHA-256";
        QTest::addRow("%s: stored bytes cut", b.data())
            << backend << "UPDATE downloads SET bytes = substr(bytes, 2) WHERE id = 2"
            << "download 2: its stored bytes do not unpack";
    }
}

void TestLoggerLibrary::verifyFindsTampering()
{
    QFETCH(QString, sql);
    QFETCH(QString, problem);
    FRESH_LIBRARY(uri);
    QString error;
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QVERIFY(library->StoreDownload(AlarmArchive(1, Morning()), AuditKind::Download, error));
        QVERIFY(library->StoreDownload(AlarmArchive(2, Morning()), AuditKind::Import, error));
        QVERIFY(library->StoreDownload(AlarmArchive(3, Morning()), AuditKind::Download, error));
    }
    if (!sql.isEmpty())
        Client(uri, sql);
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const VerifyResult result = library->Verify();
    QCOMPARE(result.ok, problem.isEmpty());
    QCOMPARE(result.problems.size(), problem.isEmpty() ? 0 : 1);
    if (!problem.isEmpty())
        QVERIFY2(QRegExp(problem, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(result.problems.first()),
                 qPrintable(result.problems.first()));
}

void TestLoggerLibrary::migration_data()
{
    AddBackends();
    BOTH_BACKENDS("steps");
}

void TestLoggerLibrary::migration()
{
    FRESH_LIBRARY(uri);
    QString error;
    // From nothing: every step, in order.
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QVERIFY(library->StoreDownload(AlarmArchive(1, Morning()), AuditKind::Download, error));
    }
    QCOMPARE(Client(uri, "SELECT version FROM schema_version ORDER BY version"), QString("1\n2\n3\n4"));
    QCOMPARE(Client(uri, "SELECT packed FROM downloads"), QString("2"));
    const QByteArray stored = AlarmArchive(1, Morning());
    // From version 3: a download packed with zlib reads as it was.
    Client(uri, "UPDATE downloads SET packed = 1, bytes = " + HexLiteral(uri, qCompress(stored, 1)) +
                    "; DELETE FROM schema_version WHERE version = 4");
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->DownloadBytes(1, error).value_or(QByteArray()), stored);
        QVERIFY(library->Verify().ok);
    }
    // From version 2: downloads stored whole, before they were packed, read as they were.
    Client(uri,
           "UPDATE downloads SET bytes = " + HexLiteral(uri, stored) +
               "; ALTER TABLE downloads DROP COLUMN packed; DELETE FROM schema_version WHERE version >= 3");
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->DownloadBytes(1, error).value_or(QByteArray()), stored);
        QVERIFY(library->Verify().ok);
    }
    // From version 1: what step 2 made is gone, the data of step 1 stays.
    Client(uri, "DROP TABLE reports; ALTER TABLE downloads DROP COLUMN packed;"
                " DELETE FROM schema_version WHERE version >= 2");
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->Downloads({}, error).size(), 1);
        QVERIFY2(library->RecordReport(1, "text", "pdf", {}, "/r.txt", "/r.pdf", error), qPrintable(error));
        const VerifyResult verified = library->Verify();
        QVERIFY2(verified.ok, qPrintable(verified.problems.join('\n')));
    }
    QCOMPARE(Client(uri, "SELECT version FROM schema_version ORDER BY version"), QString("1\n2\n3\n4"));
    // A newer program's library is left alone.
    Client(uri, "INSERT INTO schema_version VALUES (5, 'later')");
    QVERIFY(!LoggerLibrary::Open(uri, error));
    QCOMPARE(error, QString("the library has schema version 5; this program knows up to 4"));
}

void TestLoggerLibrary::addressBoundsTheWaitForAServer_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QByteArray>("environment");
    QTest::addColumn<QString>("wait");
    QTest::newRow("none set") << "postgresql://db.example/lib" << QByteArray() << "connect_timeout=10";
    QTest::newRow("the address's own")
        << "postgresql://db.example/lib?connect_timeout=3" << QByteArray() << "connect_timeout='3'";
    QTest::newRow("a service's") << "service=lab" << QByteArray() << QString();
    QTest::newRow("the environment's")
        << "postgresql://db.example/lib" << QByteArray("PGCONNECT_TIMEOUT") << QString();
    QTest::newRow("the environment's service")
        << "postgresql://db.example/lib" << QByteArray("PGSERVICE") << QString();
}

void TestLoggerLibrary::addressBoundsTheWaitForAServer()
{
    QFETCH(QString, uri);
    QFETCH(QByteArray, environment);
    QFETCH(QString, wait);
    const QByteArray savedTimeout = qgetenv("PGCONNECT_TIMEOUT"), savedService = qgetenv("PGSERVICE");
    qunsetenv("PGCONNECT_TIMEOUT");
    qunsetenv("PGSERVICE");
    if (!environment.isEmpty())
        qputenv(environment, "5");
    LibraryAddress address;
    QString error;
    const bool parsed = ParseLibraryAddress(uri, address, error);
    for (const auto &[name, value] :
         {std::pair{"PGCONNECT_TIMEOUT", savedTimeout}, {"PGSERVICE", savedService}})
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    QVERIFY2(parsed, qPrintable(error));
    const QStringList waits = address.postgresOptions.split(' ').filter("connect_timeout=");
    QCOMPARE(waits, wait.isEmpty() ? QStringList() : QStringList{wait});
}

void TestLoggerLibrary::unusableLibrary_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("error");
    QTest::newRow("sqlite folder not creatable") << "sqlite:/proc/tevrok/library.sqlite"
                                                 << "/proc/tevrok: the folder cannot be created";
    QTest::newRow("sqlite without a path") << "sqlite:"
                                           << "\"sqlite:\" names no file";
    QTest::newRow("no server at the socket")
        << "postgresql:///lib?host=/nonexistent/socket&port=5999&connect_timeout=2"
        << "*/nonexistent/socket*";
    QTest::newRow("password in the URI")
        << "postgresql://anna:s3cret@db.example/lib?sslmode=require"
        << "the library address holds a password; keep it in ~/.pgpass or PGPASSFILE";
    QTest::newRow("not an address") << "postgresql://[broken:s3cret"
                                    << "*no PostgreSQL URI*";
    QTest::newRow("unknown option") << "service=lab frobnicate=1"
                                    << "*no PostgreSQL URI*";
}

void TestLoggerLibrary::unusableLibrary()
{
    QFETCH(QString, uri);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!LoggerLibrary::Open(uri, got));
    QVERIFY2(QRegExp(error, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(got), qPrintable(got));
    QVERIFY(!got.contains("s3cret"));
    QVERIFY(!got.contains('\n'));
}

void TestLoggerLibrary::fullDiskLosesNothing()
{
    const QString uri = "sqlite:" + dir.filePath("full.sqlite");
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const auto kept = library->StoreDownload(AlarmArchive(1, Morning()), AuditKind::Download, error);
    QVERIFY2(kept, qPrintable(error));
    // No file may grow past 64 KiB: a second download of 132 KB does not fit.
    rlimit saved{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = 64 * 1024;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tight) == 0);
    const auto refused = library->StoreDownload(AlarmArchive(2, Morning()), AuditKind::Download, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!refused);
    QVERIFY2(error.contains("full", Qt::CaseInsensitive) || error.contains("disk", Qt::CaseInsensitive),
             qPrintable(error));
    QCOMPARE(library->Downloads({}, error).size(), 1);
    QVERIFY(library->Verify().ok);
    QVERIFY(library->StoreDownload(AlarmArchive(2, Morning()), AuditKind::Download, error));
    QCOMPARE(QFile(uri.mid(7)).permissions() & 0x0077, QFileDevice::Permissions());
}

void TestLoggerLibrary::twoDesksAppendAtOnce_data()
{
    AddBackends();
    QTest::newRow("postgresql") << QString("postgresql");
}

void TestLoggerLibrary::twoDesksAppendAtOnce()
{
    FRESH_LIBRARY(uri);
    QString error;
    QVERIFY2(LoggerLibrary::Open(uri, error), qPrintable(error)); // the schema exists before both start
    QProcess desks[2];
    for (int i = 0; i < 2; ++i) {
        desks[i].setProcessChannelMode(QProcess::ForwardedChannels);
        desks[i].start(LIBRARY_WRITER, {uri, "200", QString::number(100000 * (i + 1))});
    }
    for (QProcess &desk : desks) {
        QVERIFY(desk.waitForFinished(240000));
        QCOMPARE(desk.exitCode(), 0);
    }
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    QCOMPARE(library->Downloads({}, error).size(), 400);
    QCOMPARE(Client(uri, "SELECT COUNT(*), MIN(seq), MAX(seq) FROM audit"), QString("400|1|400"));
    const VerifyResult verified = library->Verify();
    QVERIFY2(verified.ok, qPrintable(verified.problems.join('\n')));
}

void TestLoggerLibrary::loggerValuesKeepWhatTheLoggerForgot_data()
{
    AddBackends();
    BOTH_BACKENDS("union");
}

void TestLoggerLibrary::loggerValuesKeepWhatTheLoggerForgot()
{
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    // The second download has lost the first session's block and holds a new one.
    const DeviceTime t = Morning();
    FileHeader header = LoggerFixtures::HeaderFor(2);
    const LoggerFixtures::Record r{LoggerFixtures::RawOf(4.0)};
    const QByteArray older =
        LoggerFixtures::ArchiveBin(header, {LoggerFixtures::DataBlock(2, 1, t, 10, 3, r),
                                            LoggerFixtures::DataBlock(2, 2, t + 7200, 10, 2, r)});
    const QByteArray newer =
        LoggerFixtures::ArchiveBin(header, {LoggerFixtures::DataBlock(2, 2, t + 7200, 10, 2, r),
                                            LoggerFixtures::DataBlock(2, 3, t - 600, 10, 1, r)});
    QVERIFY(library->StoreDownload(older, AuditKind::Download, error));
    QVERIFY(library->StoreDownload(newer, AuditKind::Download, error));
    QVERIFY(library->StoreDownload(BasicSettings(123), AuditKind::Download, error)); // another logger
    quint32 model = 0;
    QStringList got;
    for (const ArchiveValue &value : library->LoggerValues("fa000123", model, error))
        got << QStringLiteral("%1 %2").arg(value.session).arg(DeviceTimeText(value.time));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(model, 2u);
    QCOMPARE(got, (QStringList{"1 01.03.2024 08:00", "1 01.03.2024 08:10", "1 01.03.2024 08:20",
                               "2 01.03.2024 10:00", "2 01.03.2024 10:10", "3 01.03.2024 07:50"}));
    QVERIFY(library->LoggerValues("fa999999", model, error).isEmpty());
}

void TestLoggerLibrary::reportsAreRecorded_data()
{
    AddBackends();
    BOTH_BACKENDS("report");
}

void TestLoggerLibrary::reportsAreRecorded()
{
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const auto id = library->StoreDownload(AlarmArchive(8, Morning()), AuditKind::Download, error);
    QVERIFY(id);
    QVERIFY2(library->RecordReport(*id, "text", "pdf", {{"values", "all"}}, "/r/a.txt", "/r/a.pdf", error),
             qPrintable(error));
    QVERIFY2(library->RecordReport(0, "t2", "p2", {}, "/r/b.txt", "/r/b.pdf", error), qPrintable(error));
    QVERIFY(!library->RecordReport(99, "t", "p", {}, "/x.txt", "/x.pdf", error));
    const QString textSha = QCryptographicHash::hash("text", QCryptographicHash::Sha256).toHex();
    QCOMPARE(Client(uri, "SELECT download_id, text_sha256, options, pdf_path FROM reports ORDER BY id"),
             QStringLiteral("%1|%2|{\"values\":\"all\"}|/r/a.pdf\n|%3|{}|/r/b.pdf")
                 .arg(*id)
                 .arg(textSha, QString(QCryptographicHash::hash("t2", QCryptographicHash::Sha256).toHex())));
    QVERIFY(library->Audit(
        {AuditKind::SettingsWrite, "fa000008", QString(), {{"interval", QJsonArray{10, 5}}}}, error));
    QCOMPARE(Client(uri, "SELECT kind, serial FROM audit ORDER BY seq"),
             QString("download|fa000008\nreport-issued|fa000008\nreport-issued|\nsettings-write|fa000008"));
    QVERIFY(library->Verify().ok);
}

QTEST_GUILESS_MAIN(TestLoggerLibrary)
#include "tst_loggerlibrary.moc"
