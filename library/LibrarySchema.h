#pragma once

// The library's tables, created and migrated by numbered steps; the table
// schema_version holds one row per step applied. A library made by a newer
// program (a step this one does not know) is refused, never touched.

#include "library/LibraryConnection.h"

#include <QSqlDatabase>

#include <functional>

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

// The schema step that binds stored rows to their audit rows.
constexpr int RowBindingStep = 5;

// Brings the schema up to version upTo (LatestSchemaVersion() for the program).
// afterStep runs inside the migration's transaction after each step's SQL,
// for the steps that need more than SQL.
using AfterStep = std::function<bool(int step, QString &error)>;
bool MigrateLibrary(QSqlDatabase &db, Backend backend, int upTo, QString &error,
                    const AfterStep &afterStep = {});
// The version the library holds; 0 for an empty database, -1 on an error.
int LibrarySchemaVersion(QSqlDatabase &db, QString &error);

} // namespace Library
