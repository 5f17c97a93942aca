/*
 * Chains audit rows by SHA-256 and finds the first spot where stored rows stop fitting. Each row's
 * hash covers its predecessor's, with 64 zeros before the first row. The check carries the last
 * good hash forward and, at a misfit, consults the neighbouring rows to name the cause.
 */
#include "library/AuditChain.h"

#include "base/Sha256.h"

namespace Library {

QString AuditGenesisHash()
{
    return QString(64, QLatin1Char('0'));
}

QString AuditRowHash(const AuditRow &row)
{
    QByteArray text;
    // The field order is part of the hash: reordering breaks every stored row. Lengths count UTF-8
    // bytes, so "é" is written as "2:é".
    for (const QString &field : {QString::number(row.seq), row.at, row.kind, row.user, row.host,
                                 row.serialText, row.dataSha256, row.details, row.previousHash}) {
        const QByteArray bytes = field.toUtf8();
        text += QByteArray::number(bytes.size()) + ':' + bytes + '\n';
    }
    return Sha256Hex(text);
}

namespace {
QString RowName(const AuditRow &row)
{
    return QStringLiteral("audit row %1 (%2, %3)").arg(row.seq).arg(row.kind, row.at);
}

bool Intact(const AuditRow &row)
{
    return AuditRowHash(row) == row.hash;
}
} // namespace

QString FirstAuditBreak(const QVector<AuditRow> &rows)
{
    QString previous = AuditGenesisHash();
    for (int i = 0; i < rows.size(); ++i) {
        const AuditRow &row = rows[i];
        const qint64 expectedSeq = i == 0 ? 1 : rows[i - 1].seq + 1;
        const bool links = row.previousHash == previous && row.seq == expectedSeq;
        const bool intact = Intact(row);
        if (links && intact) {
            previous = row.hash;
            continue;
        }
        const bool hasNext = i + 1 < rows.size();
        const bool nextLinksHere = hasNext && rows[i + 1].previousHash == row.hash;
        const bool nextLinksOver = hasNext && rows[i + 1].previousHash == previous;
        // A row failing its own hash was edited in place if either neighbour still links to it;
        // with no link on either side it counts as inserted, as does an intact row the next one
        // skips over.
        if (!intact && (links || nextLinksHere))
            return RowName(row) + QStringLiteral(": changed");
        if (!intact || nextLinksOver)
            return RowName(row) + QStringLiteral(": inserted");
        // An intact row whose predecessor's hash differs: that row was rewritten with a
        // fresh hash when no number is missing, else rows before this one are gone.
        if (i > 0 && row.seq == expectedSeq)
            return RowName(rows[i - 1]) + QStringLiteral(": changed");
        return RowName(row) + QStringLiteral(": a row before it was removed");
    }
    return QString();
}

} // namespace Library
