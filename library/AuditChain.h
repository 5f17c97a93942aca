#pragma once

// The audit trail's hash chain. Each row's hash is the SHA-256 of a
// canonical text of its fields and of the previous row's hash, so a row
// changed, inserted or removed behind the program's back breaks the chain
// where it happened. Pure functions: the store reads and writes the rows.

#include <QString>
#include <QVector>

namespace Library {

struct AuditRow
{
    qint64 seq = 0; // 1, 2, ... in the order the rows were appended
    QString at;     // UTC, ISO 8601 with milliseconds
    QString kind;
    QString user, host, serialText, dataSha256;
    QString details; // compact JSON, hashed as stored
    QString previousHash;
    QString hash;
};

// The previous hash of the first row.
QString AuditGenesisHash();
// Hex SHA-256 over every field but the hash itself, each as length:text so
// that no choice of texts makes two rows alike.
QString AuditRowHash(const AuditRow &row);

// Empty when the rows (in seq order) form an intact chain; otherwise one
// line naming the first row found changed, inserted, or after a removal.
QString FirstAuditBreak(const QVector<AuditRow> &rows);

} // namespace Library
