/*
 * Turns a library address into an open, configured database connection. ParseLibraryAddress picks
 * the backend and has libpq take PostgreSQL addresses apart; OpenLibraryDatabase then opens the
 * result under a connection name. PrepareLibraryDatabase is a separate later step, because its
 * settings can alter the file. Each step reports failure by returning false with a one-line error.
 */
#include "library/LibraryConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace Library {

namespace {
// The library waits this long for another desk's write before it gives up.
constexpr int BusyTimeoutMs = 10000;
// libpq waits for a silent server as long as TCP does, some two minutes, and the
// window would wait with it.
constexpr int ConnectTimeoutSeconds = 10;

QString Quoted(const QString &value)
{
    QString escaped = value;
    // Backslashes go first; the other way round, the one put before a quote would itself be
    // doubled. The value it's comes out as 'it\'s'.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

bool PostgresOptions(const QString &uri, QString &options, QString &error)
{
    char *parseError = nullptr;
    PQconninfoOption *parsed = PQconninfoParse(uri.toUtf8().constData(), &parseError);
    // libpq's message may quote the address, and with it a password: it is not repeated.
    PQfreemem(parseError);
    if (!parsed) {
        error = QStringLiteral("the library address is no PostgreSQL URI or connection string libpq accepts");
        return false;
    }
    QStringList pairs, keywords;
    // libpq lists every option it knows, ends the array with a null keyword and leaves val null
    // for those the address does not give.
    for (const PQconninfoOption *option = parsed; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == QLatin1String("password")) {
            error =
                QStringLiteral("the library address holds a password; keep it in ~/.pgpass or PGPASSFILE");
            // Leaves the loop instead of returning, so that the parsed options are still freed
            // below.
            break;
        }
        // The QPSQL driver turns every ';' of its options into a space.
        if (value.contains(QLatin1Char(';'))) {
            error =
                QStringLiteral("the library address option \"%1\" holds a ';', which the driver cannot pass")
                    .arg(keyword);
            break;
        }
        pairs << keyword + QLatin1Char('=') + Quoted(value);
        keywords << keyword;
    }
    PQconninfoFree(parsed);
    // A service file or the environment may set the wait: theirs is kept.
    const bool waitSet =
        keywords.contains(QLatin1String("connect_timeout")) || keywords.contains(QLatin1String("service")) ||
        !qEnvironmentVariableIsEmpty("PGCONNECT_TIMEOUT") || !qEnvironmentVariableIsEmpty("PGSERVICE");
    if (!waitSet)
        pairs << QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds);
    options = pairs.join(QLatin1Char(' '));
    return error.isEmpty();
}

bool CreatePrivateFile(const QString &path, QString &error)
{
    // An existing file is accepted as it is, its permissions untouched.
    if (QFileInfo::exists(path))
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("%1: the folder cannot be created").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since the check above, so a file made
    // by someone else is not taken for a new one. The file stays empty, which SQLite accepts as a
    // new database.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
} // namespace

bool ExecuteStatement(QSqlDatabase &db, const QString &statement, QString &error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    error = query.lastError().text().simplified();
    return false;
}

bool ParseLibraryAddress(const QString &uri, LibraryAddress &address, QString &error)
{
    address = LibraryAddress();
    if (uri.startsWith(QLatin1String("sqlite:"))) {
        address.sqlitePath = uri.mid(int(qstrlen("sqlite:")));
        if (address.sqlitePath.isEmpty()) {
            error = QStringLiteral("\"sqlite:\" names no file");
            return false;
        }
        return true;
    }
    // Anything without the exact prefix "sqlite:" is taken for PostgreSQL, a bare file path
    // included; libpq then accepts or refuses it.
    address.backend = Backend::Postgres;
    if (uri.trimmed().isEmpty()) {
        error = QStringLiteral("the library address is empty");
        return false;
    }
    return PostgresOptions(uri, address.postgresOptions, error);
}

QString LibraryPlace(const LibraryAddress &address)
{
    return address.backend == Backend::Sqlite ? address.sqlitePath : address.postgresOptions;
}

bool OpenLibraryDatabase(const LibraryAddress &address, const QString &connectionName, QSqlDatabase &db,
                         bool create, QString &error)
{
    const bool sqlite = address.backend == Backend::Sqlite;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(driver);
        return false;
    }
    // SQLite would create a missing file on open, so a mistyped path has to be caught before that.
    if (sqlite && !create && !QFileInfo::exists(address.sqlitePath)) {
        error = QStringLiteral("no library at %1").arg(address.sqlitePath);
        return false;
    }
    if (sqlite && create && !CreatePrivateFile(address.sqlitePath, error))
        return false;
    // Registers the connection before it is opened. After a failed open the name stays registered,
    // and db refers to it until the caller removes it.
    db = QSqlDatabase::addDatabase(driver, connectionName);
    if (sqlite) {
        db.setDatabaseName(address.sqlitePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    } else {
        db.setConnectOptions(address.postgresOptions);
    }
    if (!db.open()) {
        error = db.lastError().text().simplified();
        if (sqlite)
            error = QStringLiteral("%1: %2").arg(address.sqlitePath, error);
        return false;
    }
    return true;
}

bool PrepareLibraryDatabase(QSqlDatabase &db, const LibraryAddress &address, QString &error)
{
    // WAL mode is stored in the file, but synchronous and foreign_keys hold only for this
    // connection, so each new connection has to run this again.
    if (address.backend == Backend::Sqlite) {
        // FULL: a stored download and its audit row survive a power cut once committed.
        if (!ExecuteStatement(db, QStringLiteral("PRAGMA journal_mode=WAL"), error) ||
            !ExecuteStatement(db, QStringLiteral("PRAGMA synchronous=FULL"), error) ||
            !ExecuteStatement(db, QStringLiteral("PRAGMA foreign_keys=ON"), error)) {
            error = QStringLiteral("%1: %2").arg(address.sqlitePath, error);
            return false;
        }
        return true;
    }
    // PostgreSQL reads a bare number here as milliseconds: 10000 * 3 gives a lock wait of 30
    // seconds.
    return ExecuteStatement(db, QStringLiteral("SET lock_timeout = %1").arg(BusyTimeoutMs * 3), error);
}

} // namespace Library
