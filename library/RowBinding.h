#pragma once

// Binds each stored download and report row to the audit row that stored it.
// The audit row keeps the row's columns and the SHA-256 of their canonical
// text; since the audit row is itself in the hash chain, a column changed, a
// row removed or a row slipped in behind the program's back no longer goes
// unseen. Pure functions: the store reads and writes the rows.

#include <QJsonObject>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace Library {

enum class ColumnType
{
    Integer,
    Real,
    Text,
};

struct BoundColumn
{
    const char *name;
    ColumnType type;
};

// The bound columns of each table, in the order the hash takes them.
const QVector<BoundColumn> &DownloadRowColumns();
const QVector<BoundColumn> &ReportRowColumns();
// "a, b, c" for a SELECT of those columns.
QString ColumnList(const QVector<BoundColumn> &columns);

// The row as JSON (null for NULL): from values in column order, or from a
// query standing on a row whose first columns are these.
QJsonObject RowObject(const QVector<BoundColumn> &columns, const QVariantList &values);
QJsonObject RowObject(const QVector<BoundColumn> &columns, const QSqlQuery &row);
// Hex SHA-256 of the row's canonical text: each column as name, then its
// value as length:text, NULL apart from every text.
QString RowSha256(const QVector<BoundColumn> &columns, const QJsonObject &row);
// "name (old -> new)" for each column whose value differs.
QStringList ChangedColumns(const QVector<BoundColumn> &columns, const QJsonObject &recorded,
                           const QJsonObject &now);

} // namespace Library
