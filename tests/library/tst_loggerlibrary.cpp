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
#include "library/PackedBytes.h"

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

Q_DECLARE_METATYPE(Library::OpenMode)

namespace {
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    void readingCreatesNothing_data();
    void readingCreatesNothing();
    void fullDiskLosesNothing();
    void fourDesksAppendAtOnce_data();
    void fourDesksAppendAtOnce();
    void loggerValuesKeepWhatTheLoggerForgot_data();
    void loggerValuesKeepWhatTheLoggerForgot();
    void reportsAreRecorded_data();
    void reportsAreRecorded();
    void auditRowsAndHead_data();
    void auditRowsAndHead();
    void signaturesBoundToTheirReport_data();
    void signaturesBoundToTheirReport();

private:
    void AddBackends();
    // A new empty library of the backend of the current row; skips without a server.
    QString FreshLibrary();
    // SQL through the backend's own client (sqlite3 or psql).
    QString Client(const QString &uri, const QString &sql);
    // Rewrites audit row 2 and every hash after it with the chain's own rule.
    void RebuildChain(const QString &uri, LoggerLibrary &library);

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
        QTest::addRow("%s: serial by its number", b.data())
            << backend << "2" << QDate() << QDate() << false << QStringList{"fa000002"};
        QTest::addRow("%s: serial as shown, in capitals", b.data())
            << backend << "FA000003" << QDate() << QDate() << false << QStringList{"fa000003"};
        QTest::addRow("%s: up to a day beyond the logger clock", b.data())
            << backend << QString() << QDate() << QDate(2099, 12, 31) << false
            << QStringList{"fa000003", "fa000002", "fa000001"};
        QTest::addRow("%s: from a day beyond the logger clock", b.data())
            << backend << QString() << QDate(2100, 1, 1) << QDate() << false << QStringList{};
        QTest::addRow("%s: from long before it", b.data())
            << backend << QString() << QDate(1900, 1, 1) << QDate(9999, 12, 31) << false
            << QStringList{"fa000003", "fa000002", "fa000001"};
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
    DownloadQuery query{serial, QDateTime(), QDateTime(), violationsOnly};
    if (from.isValid())
        query.from = QDateTime(from, QTime(0, 0));
    if (to.isValid())
        query.to = QDateTime(to, QTime(23, 59, 59, 999));
    for (const DownloadSummary &d : library->Downloads(query, error))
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
    QTest::addColumn<QString>("sql"); // "REBUILD": the chain rewritten with the hash rule
    QTest::addColumn<bool>("expectHead");
    QTest::addColumn<QStringList>("problems"); // wildcard patterns, in order
    const QByteArray other = AlarmArchive(7, Morning());
    const QString otherSha = QCryptographicHash::hash(other, QCryptographicHash::Sha256).toHex();
    for (const QString backend : {"sqlite", "postgresql"}) {
        const QByteArray b = backend.toLatin1();
        const QString packedOther = HexLiteral(backend == "sqlite" ? "sqlite:" : "", *PackBytes(other));
        QTest::addRow("%s: untouched", b.data()) << backend << QString() << false << QStringList();
        QTest::addRow("%s: untouched, head expected", b.data())
            << backend << QString() << true << QStringList();
        QTest::addRow("%s: audit row changed", b.data())
            << backend << "UPDATE audit SET os_user = 'eve' WHERE seq = 2" << false
            << QStringList{"audit row 2 (import, *): changed"};
        QTest::addRow("%s: audit row removed", b.data())
            << backend << "DELETE FROM audit WHERE seq = 2" << false
            << QStringList{"audit row 3 (download, *): a row before it was removed",
                           "download 2: its audit row 2 is missing"};
        QTest::addRow("%s: audit row inserted", b.data())
            << backend
            << "INSERT INTO audit SELECT 9, at, kind, os_user, host, serial, data_sha256, details, "
               "previous_hash, hash"
               " FROM audit WHERE seq = 1"
            << false << QStringList{"audit row 9 (download, *): inserted"};
        QTest::addRow("%s: stored bytes changed", b.data())
            << backend
            << "UPDATE downloads SET bytes = (SELECT bytes FROM downloads WHERE id = 1) WHERE id = 2" << false
            << QStringList{"download 2: its bytes no longer match its SHA-256"};
        QTest::addRow("%s: stored bytes cut", b.data())
            << backend << "UPDATE downloads SET bytes = substr(bytes, 2) WHERE id = 2" << false
            << QStringList{"download 2: its stored bytes do not unpack"};
        QTest::addRow("%s: searchable column changed", b.data())
            << backend << "UPDATE downloads SET violations = 0 WHERE id = 3" << false
            << QStringList{"download 3: changed since audit row 3 stored it: violations (1 -> 0)"};
        QTest::addRow("%s: download deleted", b.data())
            << backend << "DELETE FROM downloads WHERE id = 2" << false
            << QStringList{"download 2 is missing (stored by audit row 2)"};
        QTest::addRow("%s: bytes and SHA-256 replaced together", b.data())
            << backend
            << QStringLiteral("UPDATE downloads SET bytes = %1, packed = 2, sha256 = '%2' WHERE id = 2")
                   .arg(packedOther, otherSha)
            << false
            << QStringList{
                   "download 2: its bytes and SHA-256 were replaced since audit row 2 stored them (sha256 "
                   "(* -> " +
                   otherSha + "))"};
        QTest::addRow("%s: report row forged", b.data())
            << backend
            << "INSERT INTO reports (download_id, at, os_user, host, text_sha256, pdf_sha256, options,"
               " text_path, pdf_path) SELECT download_id, at, os_user, host, text_sha256, 'forged', options,"
               " text_path, pdf_path FROM reports"
            << false << QStringList{"report 2: no audit row binds it (inserted behind the program's back)"};
        QTest::addRow("%s: report row changed", b.data())
            << backend << "UPDATE reports SET pdf_sha256 = 'f00'" << false
            << QStringList{"report 1: changed since audit row 4 stored it: pdf_sha256 (* -> f00)"};
        QTest::addRow("%s: last audit row deleted", b.data())
            << backend << "DELETE FROM audit WHERE seq = 4" << false
            << QStringList{"report 1: its audit row 4 is missing"};
        QTest::addRow("%s: tail cut with its rows, unseen", b.data())
            << backend << "DELETE FROM reports; DELETE FROM audit WHERE seq = 4" << false << QStringList();
        QTest::addRow("%s: tail cut with its rows, head expected", b.data())
            << backend << "DELETE FROM reports; DELETE FROM audit WHERE seq = 4" << true
            << QStringList{"the trail ends at row 3 before the expected head 4:*: rows were cut off"};
        QTest::addRow("%s: chain rebuilt, unseen", b.data())
            << backend << "REBUILD" << false << QStringList();
        QTest::addRow("%s: chain rebuilt, head expected", b.data())
            << backend << "REBUILD" << true
            << QStringList{"audit row 4 is not the expected head 4:*: the trail was rebuilt"};
    }
}

void TestLoggerLibrary::RebuildChain(const QString &uri, LoggerLibrary &library)
{
    QString error;
    QVector<AuditRow> rows = library.AuditRows({}, error);
    QString previous = AuditGenesisHash();
    QString sql;
    for (AuditRow &row : rows) {
        if (row.seq == 2)
            row.user = "eve";
        row.previousHash = previous;
        row.hash = AuditRowHash(row);
        previous = row.hash;
        sql += QStringLiteral(
                   "UPDATE audit SET os_user = '%1', previous_hash = '%2', hash = '%3' WHERE seq = %4;\n")
                   .arg(row.user, row.previousHash, row.hash)
                   .arg(row.seq);
    }
    Client(uri, sql);
}

void TestLoggerLibrary::verifyFindsTampering()
{
    QFETCH(QString, sql);
    QFETCH(bool, expectHead);
    QFETCH(QStringList, problems);
    FRESH_LIBRARY(uri);
    QString error;
    std::optional<ChainHead> head;
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        const auto first = library->StoreDownload(AlarmArchive(1, Morning()), AuditKind::Download, error);
        QVERIFY(first);
        QVERIFY(library->StoreDownload(AlarmArchive(2, Morning()), AuditKind::Import, error));
        QVERIFY(library->StoreDownload(AlarmArchive(3, Morning()), AuditKind::Download, error));
        QVERIFY2(library->RecordReport(*first, "text", "pdf", {}, "/r/a.txt", "/r/a.pdf", error),
                 qPrintable(error));
        head = library->Head(error);
        QVERIFY(head && head->seq == 4);
        if (sql == "REBUILD")
            RebuildChain(uri, *library);
    }
    if (!sql.isEmpty() && sql != "REBUILD")
        Client(uri, sql);
    const auto library = LoggerLibrary::Open(uri, error, OpenMode::ExistingOnly);
    QVERIFY2(library, qPrintable(error));
    const VerifyResult result = library->Verify(expectHead ? head : std::nullopt);
    QCOMPARE(result.ok, problems.isEmpty());
    QVERIFY2(result.problems.size() == problems.size(), qPrintable(result.problems.join('\n')));
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(QRegExp(problems[i], Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(result.problems[i]),
                 qPrintable(result.problems[i]));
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
    QCOMPARE(Client(uri, "SELECT version FROM schema_version ORDER BY version"), QString("1\n2\n3\n4\n5"));
    QCOMPARE(Client(uri, "SELECT packed, audit_seq FROM downloads"), QString("2|1"));
    const QByteArray stored = AlarmArchive(1, Morning());
    const QString unbound =
        "; ALTER TABLE downloads DROP COLUMN audit_seq; ALTER TABLE reports DROP COLUMN audit_seq";
    // From version 3: a download packed with zlib reads as it was; rows stored before
    // they were bound get a migration row that binds them as found.
    Client(uri, "UPDATE downloads SET packed = 1, bytes = " + HexLiteral(uri, qCompress(stored, 1)) +
                    "; DELETE FROM schema_version WHERE version >= 4" + unbound);
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->DownloadBytes(1, error).value_or(QByteArray()), stored);
        const VerifyResult verified = library->Verify();
        QVERIFY2(verified.ok, qPrintable(verified.problems.join('\n')));
        const QVector<AuditRow> migrations = library->AuditRows({QString(), {}, {}, "migration"}, error);
        QCOMPARE(migrations.size(), 1);
        QVERIFY2(migrations.first().details.contains("\"downloads\":{\"1\":"),
                 qPrintable(migrations.first().details));
        QVERIFY(migrations.first().details.contains("bound as they were found"));
    }
    QCOMPARE(Client(uri, "SELECT audit_seq FROM downloads"), QString("2"));
    // A row changed after the migration bound it is found.
    Client(uri, "UPDATE downloads SET serial = 'fa999999'");
    QCOMPARE(LoggerLibrary::Open(uri, error)->Verify().problems,
             QStringList{"download 1: changed since audit row 2 bound it"});
    Client(uri, "UPDATE downloads SET serial = 'fa000001'");
    // From version 2: downloads stored whole, before they were packed, read as they were.
    Client(uri,
           "UPDATE downloads SET bytes = " + HexLiteral(uri, stored) +
               "; ALTER TABLE downloads DROP COLUMN packed; DELETE FROM schema_version WHERE version >= 3" +
               unbound);
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->DownloadBytes(1, error).value_or(QByteArray()), stored);
        const VerifyResult verified = library->Verify();
        QVERIFY2(verified.ok, qPrintable(verified.problems.join('\n')));
    }
    // From version 1: what step 2 made is gone, the data of step 1 stays.
    Client(uri,
           "DROP TABLE reports; ALTER TABLE downloads DROP COLUMN packed; ALTER TABLE downloads DROP COLUMN "
           "audit_seq; DELETE FROM schema_version WHERE version >= 2");
    {
        const auto library = LoggerLibrary::Open(uri, error);
        QVERIFY2(library, qPrintable(error));
        QCOMPARE(library->Downloads({}, error).size(), 1);
        QVERIFY2(library->RecordReport(1, "text", "pdf", {}, "/r.txt", "/r.pdf", error), qPrintable(error));
        const VerifyResult verified = library->Verify();
        QVERIFY2(verified.ok, qPrintable(verified.problems.join('\n')));
    }
    QCOMPARE(Client(uri, "SELECT version FROM schema_version ORDER BY version"), QString("1\n2\n3\n4\n5"));
    // A newer program's library is left alone.
    Client(uri, "INSERT INTO schema_version VALUES (6, 'later')");
    QVERIFY(!LoggerLibrary::Open(uri, error));
    QCOMPARE(error, QString("the library has schema version 6; this program knows up to 5"));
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

void TestLoggerLibrary::readingCreatesNothing_data()
{
    QTest::addColumn<QByteArray>("contents"); // SQL for sqlite3; empty: no file at all
    QTest::addColumn<OpenMode>("mode");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing, reading") << QByteArray() << OpenMode::ExistingOnly << "no library at *";
    QTest::newRow("empty file, reading")
        << QByteArray("VACUUM") << OpenMode::ExistingOnly << "no library at *";
    QTest::newRow("foreign tables, reading")
        << QByteArray("CREATE TABLE invoices (id INTEGER)") << OpenMode::ExistingOnly
        << "* is no logger library: it holds other tables";
    QTest::newRow("foreign tables, storing")
        << QByteArray("CREATE TABLE invoices (id INTEGER)") << OpenMode::CreateOrMigrate
        << "* is no logger library: it holds other tables";
}

void TestLoggerLibrary::readingCreatesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(OpenMode, mode);
    QFETCH(QString, error);
    const QString path = dir.filePath(QStringLiteral("foreign%1.sqlite").arg(++libraries));
    if (!contents.isEmpty())
        Client("sqlite:" + path, QString::fromUtf8(contents));
    const QByteArray before = QFile::exists(path) ? FileBytes(path) : QByteArray();
    QString got;
    QVERIFY(!LoggerLibrary::Open("sqlite:" + path, got, mode));
    QVERIFY2(QRegExp(error, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(got), qPrintable(got));
    QCOMPARE(QFile::exists(path), !contents.isEmpty());
    if (!contents.isEmpty())
        QCOMPARE(FileBytes(path), before);
    QVERIFY(!QFile::exists(path + "-wal") || QFileInfo(path + "-wal").size() == 0);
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

void TestLoggerLibrary::fourDesksAppendAtOnce_data()
{
    AddBackends();
    QTest::addColumn<QString>("isolation"); // the database's default for every transaction
    for (const char *level : {"read committed", "repeatable read", "serializable"})
        QTest::addRow("postgresql: %s", level) << QString("postgresql") << QString(level);
}

void TestLoggerLibrary::fourDesksAppendAtOnce()
{
    QFETCH(QString, isolation);
    FRESH_LIBRARY(uri);
    QString error;
    QVERIFY2(LoggerLibrary::Open(uri, error), qPrintable(error)); // the schema exists before they start
    const QString database = Client(uri, "SELECT current_database()");
    Client(uri, QStringLiteral("ALTER DATABASE %1 SET default_transaction_isolation = '%2'")
                    .arg(database, isolation));
    QCOMPARE(Client(uri, "SHOW default_transaction_isolation"), isolation);
    QProcess desks[4];
    for (int i = 0; i < 4; ++i) {
        desks[i].setProcessChannelMode(QProcess::ForwardedChannels);
        desks[i].start(LIBRARY_WRITER, {uri, "100", QString::number(100000 * (i + 1))});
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

void TestLoggerLibrary::auditRowsAndHead_data()
{
    AddBackends();
    BOTH_BACKENDS("trail");
}

void TestLoggerLibrary::auditRowsAndHead()
{
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    QCOMPARE(library->Head(error)->Text(), "0:" + AuditGenesisHash());
    QVERIFY(library->StoreDownload(AlarmArchive(654321, Morning()), AuditKind::Download, error));
    QVERIFY(library->Audit({AuditKind::SettingsWrite, "fa654321", QString(), {}}, error));
    QVERIFY(library->StoreDownload(BasicSettings(12), AuditKind::Import, error));
    const auto seqs = [&](const AuditQuery &query) {
        QStringList got;
        for (const AuditRow &row : library->AuditRows(query, error))
            got << QString::number(row.seq);
        return got.join(',');
    };
    QCOMPARE(seqs({}), QString("1,2,3"));
    QCOMPARE(seqs({"654321", {}, {}, QString()}), QString("1,2"));
    QCOMPARE(seqs({"fa654321", {}, {}, "settings-write"}), QString("2"));
    QCOMPARE(seqs({"12", {}, {}, QString()}), QString("3"));
    const QDateTime now = QDateTime::currentDateTime();
    QCOMPARE(seqs({QString(), now.addSecs(-60), now.addSecs(60), QString()}), QString("1,2,3"));
    QCOMPARE(seqs({QString(), now.addSecs(60), QDateTime(), QString()}), QString());
    QCOMPARE(seqs({QString(), QDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59)), QString()}),
             QString());
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const std::optional<ChainHead> head = library->Head(error);
    QVERIFY(head && head->seq == 3);
    QCOMPARE(ChainHead::Parse(head->Text()), head);
    QCOMPARE(library->HoldsHead(*head, error), std::optional<bool>(true));
    QCOMPARE(library->HoldsHead({2, head->hash}, error), std::optional<bool>(false));
    for (const QString &text : QStringList{"3:", "x:" + head->hash, "3:" + head->hash.toUpper(),
                                           "3:" + head->hash + " ", "-3:" + head->hash})
        QVERIFY2(!ChainHead::Parse(text), qPrintable(text));
}

void TestLoggerLibrary::signaturesBoundToTheirReport_data()
{
    AddBackends();
    QTest::addColumn<QString>("sql"); // run after the signatures; empty: none
    QTest::addColumn<QString>("problem");
    for (const QString backend : {"sqlite", "postgresql"}) {
        const QByteArray b = backend.toLatin1();
        QTest::addRow("%s: untouched", b.data()) << backend << QString() << QString();
        QTest::addRow("%s: signer changed", b.data())
            << backend << "UPDATE audit SET details = replace(details, 'Anna', 'Eve') WHERE seq = 3"
            << "audit row 3 (report-signed, *): changed";
    }
}

void TestLoggerLibrary::signaturesBoundToTheirReport()
{
    QFETCH(QString, sql);
    QFETCH(QString, problem);
    FRESH_LIBRARY(uri);
    QString error;
    const auto library = LoggerLibrary::Open(uri, error);
    QVERIFY2(library, qPrintable(error));
    const auto id = library->StoreDownload(AlarmArchive(8, Morning()), AuditKind::Download, error);
    QVERIFY(id);
    QVERIFY2(
        library->RecordReport(*id, "text", "issued", {{"signer", "Ivan"}}, "/r/a.txt", "/r/a.pdf", error),
        qPrintable(error));
    const auto sha = [](const QByteArray &bytes) {
        return QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    };
    // The longest revision the library recorded; none of these: no report.
    const auto found = library->ReportIssuedAs({sha("iss"), sha("issued"), sha("issued+review")}, error);
    QVERIFY2(found && found->id == 1 && found->issuer == "Ivan", qPrintable(error));
    QCOMPARE(library->ReportIssuedAs({sha("other")}, error)->id, qint64(0));
    const QDateTime when(QDate(2026, 12, 18), QTime(10, 15), Qt::UTC);
    QVERIFY2(library->RecordSignature(1, {"approved", "Anna", "ab12", when, 0}, "issued+approval", "/r/a.pdf",
                                      error),
             qPrintable(error));
    QVERIFY(!library->RecordSignature(7, {"approved", "Anna", "ab12", when, 0}, "x", "/r/x.pdf", error));
    QCOMPARE(error, QString("the library holds no report 7"));
    const QVector<ReportSummary> reports = library->Reports("fa000008", error);
    QVERIFY2(reports.size() == 1, qPrintable(error));
    QCOMPARE(reports[0].signatures.size(), 1);
    const ReportSignature recorded = reports[0].signatures[0];
    QCOMPARE(recorded.meaning + recorded.signer + recorded.certificateSha256, QString("approvedAnnaab12"));
    QCOMPARE(recorded.signingTime, when);
    QCOMPARE(recorded.auditSeq, qint64(3));
    QVERIFY(library->Reports("fa000009", error).isEmpty());
    if (!sql.isEmpty())
        Client(uri, sql);
    const VerifyResult result = library->Verify();
    QVERIFY2(result.ok == problem.isEmpty(), qPrintable(result.problems.join('\n')));
    if (!problem.isEmpty())
        QVERIFY2(QRegExp(problem, Qt::CaseSensitive, QRegExp::Wildcard).exactMatch(result.problems.value(0)),
                 qPrintable(result.problems.join('\n')));
}

QTEST_GUILESS_MAIN(TestLoggerLibrary)
#include "tst_loggerlibrary.moc"
