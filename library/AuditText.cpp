/*
 * Turns audit rows into readable text and CSV. Details holding a "changes" object are reworded as
 * old and new values, and the CSV export uses that same wording beside the local time. The hash
 * column still refers to the stored details, not to the reworded ones.
 */
#include "library/AuditText.h"

#include "base/CsvLine.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace Library {

QString AuditDetailsText(const AuditRow &row, const QString &noChange)
{
    // Text that is no JSON object parses to an empty one, so it takes the early return and is
    // shown unaltered.
    const QJsonObject details = QJsonDocument::fromJson(row.details.toUtf8()).object();
    if (!details.contains(QLatin1String("changes")))
        return row.details;
    const QJsonObject changes = details.value(QLatin1String("changes")).toObject();
    QStringList lines;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QJsonArray pair = it.value().toArray();
        lines << QStringLiteral("%1: %2 -> %3").arg(it.key(), pair.at(0).toString(), pair.at(1).toString());
    }
    QJsonObject rest = details;
    rest.remove(QLatin1String("changes"));
    const QString others = QString::fromUtf8(QJsonDocument(rest).toJson(QJsonDocument::Compact));
    // {"changes":{"A":["1","2"]},"n":3} reads as A: 1 -> 2 {"n":3}; when nothing but changes was
    // stored, the line ends in {}.
    return (lines.isEmpty() ? noChange : lines.join(QStringLiteral("; "))) + QLatin1Char(' ') + others;
}

QString AuditLocalTime(const AuditRow &row)
{
    return QDateTime::fromString(row.at, Qt::ISODateWithMs).toLocalTime().toString(Qt::ISODate);
}

QByteArray AuditCsv(const QVector<AuditRow> &rows)
{
    QString csv =
        QStringLiteral("seq,time_utc,time_local,user,host,event,serial,details,data_sha256,hash\r\n");
    for (const AuditRow &row : rows) {
        // The order must match the header line above, which is a separate literal.
        QStringList fields{QString::number(row.seq),
                           row.at,
                           AuditLocalTime(row),
                           row.user,
                           row.host,
                           row.kind,
                           row.serialText,
                           AuditDetailsText(row),
                           row.dataSha256,
                           row.hash};
        csv += CsvLine(fields);
    }
    return csv.toUtf8();
}

} // namespace Library
