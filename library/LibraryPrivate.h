#pragma once

// What the library's source files share: the connection with its prepared
// write statements, the audit trail's tail, and the readers of audit rows and
// stored bytes.

#include "library/AuditChain.h"
#include "library/LibraryConnection.h"
#include "library/LoggerLibrary.h"
#include "library/PackedBytes.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <map>
#include <optional>

namespace Library {

inline QString UtcNowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Empty, never NULL: the text columns are NOT NULL and hashed as stored.
inline QVariant Text(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

inline QString Failed(const QSqlQuery &query)
{
    return query.lastError().text().simplified();
}

constexpr char AuditColumns[] =
    "seq, at, kind, os_user, host, serial, data_sha256, details, previous_hash, hash";

// A query standing on a row of AuditColumns.
inline AuditRow AuditRowOf(const QSqlQuery &row)
{
    return AuditRow{row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toString(),
                    row.value(3).toString(),   row.value(4).toString(), row.value(5).toString(),
                    row.value(6).toString(),   row.value(7).toString(), row.value(8).toString(),
                    row.value(9).toString()};
}

inline std::optional<QByteArray> Unpacked(const QSqlQuery &query, int bytesColumn, int packedColumn)
{
    return UnpackBytes(query.value(bytesColumn).toByteArray(), query.value(packedColumn).toInt());
}

// "column IN (?, ...)" for the values, appended to bound.
inline QString InCondition(const char *column, const QStringList &values, QVariantList &bound)
{
    QStringList marks;
    for (const QString &value : values) {
        bound << value;
        marks << QStringLiteral("?");
    }
    return QStringLiteral("%1 IN (%2)").arg(QLatin1String(column), marks.join(QStringLiteral(", ")));
}

// "serial IN (?, ...)" for a serial as typed, its values appended to bound.
inline QString SerialCondition(const QString &typed, QVariantList &bound, const char *column = "serial")
{
    return InCondition(column, SerialCandidates(typed), bound);
}

inline QString Unreadable(qint64 id)
{
    return QStringLiteral("download %1: its stored bytes do not unpack").arg(id);
}

// The trail's last row, which the next row is bound to.
struct LoggerLibrary::AuditTail
{
    qint64 seq = 0;
    QString hash = AuditGenesisHash();
};

struct LoggerLibrary::Private
{
    QString uri;
    QString connectionName;
    Backend backend = Backend::Sqlite;
    QSqlDatabase db;
    Actor actor = Actor::Current();
    std::map<QString, QSqlQuery> prepared;

    // The statements of every write are prepared once a connection: the PostgreSQL
    // driver would otherwise prepare and drop each on the server at every call.
    // Null with error when the statement fails; it is then prepared afresh next time.
    QSqlQuery *Run(const char *statement, const QVariantList &values, QString &error)
    {
        const QString key = QString::fromLatin1(statement);
        auto it = prepared.find(key);
        if (it == prepared.end()) {
            QSqlQuery query(db);
            if (!query.prepare(key)) {
                error = Failed(query);
                return nullptr;
            }
            it = prepared.emplace(key, query).first;
        }
        QSqlQuery &query = it->second;
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (query.exec())
            return &query;
        error = Failed(query);
        prepared.erase(it);
        return nullptr;
    }
};

} // namespace Library
