#pragma once

// Opening the database a library address names: "sqlite:PATH", or for
// PostgreSQL a "postgresql://" / "postgres://" URI or a libpq keyword string
// such as "service=NAME", read by libpq itself so that every option (host,
// port, sslmode, service files, ~/.pgpass) means what libpq says it means.
// A password in the address is refused: it belongs in ~/.pgpass or
// PGPASSFILE, never in a setting, a log or a message.

#include <QSqlDatabase>
#include <QString>

namespace Library {

enum class Backend
{
    Sqlite,
    Postgres,
};

struct LibraryAddress
{
    Backend backend = Backend::Sqlite;
    QString sqlitePath;
    QString postgresOptions; // libpq keyword='value' pairs for the QPSQL driver
};

// False with a one-line error (never holding a password).
bool ParseLibraryAddress(const QString &uri, LibraryAddress &address, QString &error);

// Opens a connection of its own under connectionName: with create, a new
// SQLite file is created with mode 0600 (its folder too); without it a
// missing file is "no library at PATH". An SQLite file gets a busy timeout.
bool OpenLibraryDatabase(const LibraryAddress &address, const QString &connectionName, QSqlDatabase &db,
                         bool create, QString &error);
// What every connection of a library sets: WAL, full sync and foreign keys for
// SQLite, the lock wait for PostgreSQL. Only once the database is known to be a
// library (or empty and to become one): WAL rewrites a foreign file's header.
bool PrepareLibraryDatabase(QSqlDatabase &db, const LibraryAddress &address, QString &error);

// Where the address points, for messages: the SQLite path or the options without secrets.
QString LibraryPlace(const LibraryAddress &address);

// Runs one statement without values; false with the driver's one-line error.
bool ExecuteStatement(QSqlDatabase &db, const QString &statement, QString &error);

} // namespace Library
