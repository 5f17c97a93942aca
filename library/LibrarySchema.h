#pragma once

// The library's tables, created and migrated by numbered steps; the table
// schema_version holds one row per step applied. A library made by a newer
// program (a step this one does not know) is refused, never touched.

#include "library/LibraryConnection.h"

#include <QSqlDatabase>

namespace Library {

int LatestSchemaVersion();

// Writes are serialised by the database, not by this process: SQLite's
// BEGIN IMMEDIATE, PostgreSQL's transaction-scoped advisory lock. Rolls back
// unless committed.
class WriteTransaction
{
public:
    WriteTransaction(QSqlDatabase &db, Backend backend);
    ~WriteTransaction();
    bool Begun(QString &error) const;
    bool Commit(QString &error);

private:
    QSqlDatabase &db;
    bool begun = false;
    bool done = false;
    QString beginError;
};

// Brings the schema up to version upTo (LatestSchemaVersion() for the program).
bool MigrateLibrary(QSqlDatabase &db, Backend backend, int upTo, QString &error);
// The version the library holds; 0 for an empty database, -1 on an error.
int LibrarySchemaVersion(QSqlDatabase &db, QString &error);

} // namespace Library
