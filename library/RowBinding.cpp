/*
 * Turns a table row into JSON and into one canonical text whose SHA-256 can be recorded and
 * compared later. The column lists drive every step: one list gives the SELECT its order,
 * RowObject its names and types by position, and RowSha256 its hashing order. ChangedColumns
 * formats values with the same ValueText as the hash, so a difference it reports also changes the
 * hash.
 */
#include "library/RowBinding.h"

#include "base/Sha256.h"

#include <QJsonDocument>
#include <QVariant>

namespace Library {

// Adding, renaming or reordering an entry changes the text RowSha256 builds, so hashes recorded
// with the old list would no longer match.
const QVector<BoundColumn> &DownloadRowColumns()
{
    static const QVector<BoundColumn> columns{
        {"id", ColumnType::Integer},          {"sha256", ColumnType::Text},
        {"kind", ColumnType::Text},           {"model", ColumnType::Integer},
        {"serial", ColumnType::Text},         {"firmware", ColumnType::Text},
        {"stored_at", ColumnType::Text},      {"logger_time", ColumnType::Integer},
        {"sessions", ColumnType::Integer},    {"value_count", ColumnType::Integer},
        {"first_value", ColumnType::Integer}, {"last_value", ColumnType::Integer},
        {"violations", ColumnType::Integer},  {"minimum", ColumnType::Real},
        {"maximum", ColumnType::Real},        {"workstation", ColumnType::Text},
        {"os_user", ColumnType::Text},        {"audit_seq", ColumnType::Integer}};
    return columns;
}

const QVector<BoundColumn> &ReportRowColumns()
{
    static const QVector<BoundColumn> columns{
        {"id", ColumnType::Integer},       {"download_id", ColumnType::Integer},
        {"at", ColumnType::Text},          {"os_user", ColumnType::Text},
        {"host", ColumnType::Text},        {"text_sha256", ColumnType::Text},
        {"pdf_sha256", ColumnType::Text},  {"options", ColumnType::Text},
        {"text_path", ColumnType::Text},   {"pdf_path", ColumnType::Text},
        {"audit_seq", ColumnType::Integer}};
    return columns;
}

QString ColumnList(const QVector<BoundColumn> &columns)
{
    QStringList names;
    for (const BoundColumn &column : columns)
        names << QString::fromLatin1(column.name);
    return names.join(QStringLiteral(", "));
}

namespace {
QJsonValue JsonOf(ColumnType type, const QVariant &value)
{
    // Tested before the conversions, which would turn NULL into 0 or an empty string and lose the
    // difference.
    if (value.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (type) {
    case ColumnType::Integer:
        return QJsonValue(value.toLongLong());
    case ColumnType::Real:
        return QJsonValue(value.toDouble());
    case ColumnType::Text:
        break;
    }
    return QJsonValue(value.toString());
}

// Shortest text that reads back as the same double; integers as integers.
QString ValueText(ColumnType type, const QJsonValue &value)
{
    switch (type) {
    case ColumnType::Integer:
        // The number passes through a double, which is exact for integers up to 2^53.
        return QString::number(qint64(value.toDouble()));
    case ColumnType::Real:
        // 17 significant digits identify any double: 0.1 becomes 0.10000000000000001, and 2 stays
        // 2.
        return QString::number(value.toDouble(), 'g', 17);
    case ColumnType::Text:
        break;
    }
    return value.toString();
}
} // namespace

QJsonObject RowObject(const QVector<BoundColumn> &columns, const QVariantList &values)
{
    QJsonObject row;
    // A list shorter than the columns yields null for the missing ones, as value() returns an
    // invalid QVariant past the end.
    for (int i = 0; i < columns.size(); ++i)
        row.insert(QString::fromLatin1(columns[i].name), JsonOf(columns[i].type, values.value(i)));
    return row;
}

QJsonObject RowObject(const QVector<BoundColumn> &columns, const QSqlQuery &query)
{
    QVariantList values;
    // Read by position, so the SELECT must start with ColumnList() of the same columns.
    for (int i = 0; i < columns.size(); ++i)
        values << query.value(i);
    return RowObject(columns, values);
}

QString RowSha256(const QVector<BoundColumn> &columns, const QJsonObject &row)
{
    QByteArray text;
    for (const BoundColumn &column : columns) {
        const QJsonValue value = row.value(QString::fromLatin1(column.name));
        text += column.name;
        // A column absent from the JSON hashes the same as NULL.
        if (value.isNull() || value.isUndefined()) {
            text += " null\n";
            continue;
        }
        const QByteArray bytes = ValueText(column.type, value).toUtf8();
        // The length, in UTF-8 bytes, keeps spaces or newlines inside a value from passing for
        // another column. A kind of nfc gives "kind 3:nfc", and the text null gives "kind 4:null"
        // where NULL gives "kind null".
        text += ' ' + QByteArray::number(bytes.size()) + ':' + bytes + '\n';
    }
    return Sha256Hex(text);
}

QStringList ChangedColumns(const QVector<BoundColumn> &columns, const QJsonObject &recorded,
                           const QJsonObject &now)
{
    const auto shown = [](ColumnType type, const QJsonValue &value) {
        return value.isNull() || value.isUndefined() ? QStringLiteral("null") : ValueText(type, value);
    };
    QStringList changed;
    for (const BoundColumn &column : columns) {
        const QString name = QString::fromLatin1(column.name);
        const QString before = shown(column.type, recorded.value(name)),
                      after = shown(column.type, now.value(name));
        // Compared as formatted text, so a minimum going from 2 to 2.5 is listed as "minimum (2 ->
        // 2.5)".
        if (before != after)
            changed << QStringLiteral("%1 (%2 -> %3)").arg(name, before, after);
    }
    return changed;
}

} // namespace Library
