// The library's reading side: the loggers and downloads it holds, their
// bytes, the audit rows, the trail's head, and a logger's values gathered
// from all its downloads.

#include "base/Sha256.h"
#include "library/LibraryPrivate.h"
#include "library/StoredDownload.h"

#include <QVariant>

#include <map>

namespace Library {

namespace {
// SummaryOf() reads these columns by position, 0 for id up to 16 for os_user, so a column added or
// moved here has to be added or moved there as well.
const char DownloadColumns[] =
    "id, sha256, kind, model, serial, firmware, stored_at, logger_time, sessions, value_count,"
    " first_value, last_value, violations, minimum, maximum, workstation, os_user";

// A NULL time would read as 0 through toLongLong() and show as the first second of the clock; it
// is turned into an empty text instead.
QString OptionalTimeText(const QVariant &time)
{
    return time.isNull() ? QString() : DeviceTimeText(DeviceTime(time.toLongLong()));
}

DownloadSummary SummaryOf(const QSqlQuery &row)
{
    DownloadSummary summary;
    summary.id = row.value(0).toLongLong();
    summary.sha256 = row.value(1).toString();
    summary.kind = row.value(2).toString();
    summary.model = row.value(3).toUInt();
    summary.serialText = row.value(4).toString();
    summary.firmware = row.value(5).toString();
    summary.storedAt = QDateTime::fromString(row.value(6).toString(), Qt::ISODateWithMs);
    summary.loggerTime = OptionalTimeText(row.value(7));
    // The same column as loggerTime, kept as a number. A NULL gives 0 here and an empty text
    // there, so only the text tells a missing time from second 0.
    summary.loggerClock = DeviceTime(row.value(7).toLongLong());
    summary.sessions = row.value(8).toInt();
    summary.values = row.value(9).toInt();
    summary.firstValue = OptionalTimeText(row.value(10));
    summary.lastValue = OptionalTimeText(row.value(11));
    summary.violations = row.value(12).toInt() != 0;
    summary.minimum = row.value(13).toDouble();
    summary.maximum = row.value(14).toDouble();
    summary.workstation = row.value(15).toString();
    summary.user = row.value(16).toString();
    return summary;
}

// The logger's clock counts seconds of its own calendar since 1970 with no zone: the
// bound's fields read that way, for any year (a bound beyond the clock's range still compares).
qint64 LoggerClockSeconds(const QDateTime &bound)
{
    // Only the bound's date and time fields are taken and relabelled as UTC, so its own zone
    // shifts nothing: 1970-01-02 00:00 gives 86400 in whatever zone it was entered.
    return QDateTime(bound.date(), bound.time(), Qt::UTC).toSecsSinceEpoch();
}

QString AuditTimeText(const QDateTime &bound)
{
    // Here the bound's zone does count, unlike in LoggerClockSeconds(): 14:00 at UTC+2 becomes a
    // text with 12:00:00.000Z, to be compared with the UTC texts in the audit table.
    return bound.toUTC().toString(Qt::ISODateWithMs);
}

// Runs select with the conditions (each "column op ?", all to hold) and their values,
// in the given order, forward only; false with error.
bool SelectWhere(QSqlQuery &query, QString select, const QStringList &conditions, const QVariantList &bound,
                 const char *order, QString &error)
{
    // Without conditions there is no WHERE and the whole table is read. Two conditions such as "at
    // >= ?" and "kind = ?" become " WHERE at >= ? AND kind = ?".
    if (!conditions.isEmpty())
        select += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    select += QStringLiteral(" ORDER BY ") + QLatin1String(order);
    // Has to be set before the query is executed. The callers step through the result once with
    // next(), so Qt need not keep the rows it has passed.
    query.setForwardOnly(true);
    query.prepare(select);
    // Values are bound by position: the first fills the first question mark. A caller therefore
    // adds a condition and its values together and in the same order.
    for (const QVariant &value : bound)
        query.addBindValue(value);
    if (query.exec())
        return true;
    error = Failed(query);
    return false;
}
} // namespace

// An empty result means either no matching row or a failure, and only a failure writes to error. A
// caller that has to tell them apart passes in an empty text, as AddSignatures() does.
QVector<AuditRow> LoggerLibrary::AuditRows(const AuditQuery &filter, QString &error) const
{
    QStringList conditions;
    QVariantList bound;
    // SerialCondition() puts its own values into bound, so the conditions that follow must add
    // theirs after it.
    if (!filter.serialText.isEmpty())
        conditions << SerialCondition(filter.serialText, bound);
    // The times are ISO 8601 UTC texts, which sort as the times they name.
    if (filter.from.isValid()) {
        conditions << "at >= ?";
        bound << AuditTimeText(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << "at <= ?";
        bound << AuditTimeText(filter.to);
    }
    if (!filter.kind.isEmpty()) {
        conditions << "kind = ?";
        bound << filter.kind;
    }
    QSqlQuery query(d->db);
    QVector<AuditRow> rows;
    // Sorting by seq returns the rows in the order of the chain, which AddSignatures() relies on
    // to keep signatures in the order they were recorded.
    if (!SelectWhere(query, QStringLiteral("SELECT %1 FROM audit").arg(AuditColumns), conditions, bound,
                     "seq", error))
        return rows;
    while (query.next())
        rows << AuditRowOf(query);
    return rows;
}

std::optional<ChainHead> LoggerLibrary::Head(QString &error) const
{
    QSqlQuery query(d->db);
    if (!query.exec("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1")) {
        error = Failed(query);
        return std::nullopt;
    }
    // An empty trail is no failure: its head is row 0 with the genesis hash, the same head
    // Verify() reports when it finds no rows.
    if (!query.next())
        return ChainHead{0, AuditGenesisHash()};
    return ChainHead{query.value(0).toLongLong(), query.value(1).toString()};
}

// There are three outcomes: true when the trail contains that head, false when it does not, and no
// value with error when the database could not answer.
std::optional<bool> LoggerLibrary::HoldsHead(const ChainHead &head, QString &error) const
{
    // Head 0 belongs to the empty trail and has no row to look up, so its hash is compared with
    // the genesis hash. It stays held however many rows have been added since.
    if (head.seq == 0)
        return head.hash == AuditGenesisHash();
    QSqlQuery query(d->db);
    // Number and hash must match in one row. A row with the right seq but another hash counts as
    // not held.
    query.prepare("SELECT COUNT(*) FROM audit WHERE seq = ? AND hash = ?");
    query.addBindValue(head.seq);
    query.addBindValue(head.hash);
    if (!query.exec() || !query.next()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong() > 0;
}

QVector<LoggerSummary> LoggerLibrary::Loggers(QString &error) const
{
    QVector<LoggerSummary> loggers;
    QSqlQuery query(d->db);
    // Each serial becomes one row. MAX(violations) is nonzero as soon as one download had
    // violations: flags 0, 1, 0 give 1. MAX(stored_at) finds the newest ISO text, and serial
    // settles the order of loggers stored at the same moment.
    if (!query.exec("SELECT serial, MAX(model), MAX(stored_at), MAX(violations), COUNT(*) FROM downloads"
                    " GROUP BY serial ORDER BY MAX(stored_at) DESC, serial")) {
        error = Failed(query);
        return loggers;
    }
    while (query.next())
        loggers << LoggerSummary{query.value(0).toString(), query.value(1).toUInt(),
                                 QDateTime::fromString(query.value(2).toString(), Qt::ISODateWithMs),
                                 query.value(3).toInt() != 0, query.value(4).toInt()};
    return loggers;
}

QVector<DownloadSummary> LoggerLibrary::Downloads(const DownloadQuery &filter, QString &error) const
{
    QStringList conditions;
    QVariantList bound;
    if (!filter.serialText.isEmpty())
        conditions << SerialCondition(filter.serialText, bound);
    // The two bounds select downloads whose span of values overlaps the asked period, ends
    // included. A span of 100 to 200 is kept for 150 to 300, since 200 >= 150 and 100 <= 300, and
    // dropped for 201 to 300. A download without value times has NULL there, which no comparison
    // matches, so it drops out once a bound is set.
    if (filter.from.isValid()) {
        conditions << "last_value >= ?";
        bound << LoggerClockSeconds(filter.from);
    }
    if (filter.to.isValid()) {
        conditions << "first_value <= ?";
        bound << LoggerClockSeconds(filter.to);
    }
    if (filter.violationsOnly)
        conditions << "violations <> 0";
    QSqlQuery query(d->db);
    QVector<DownloadSummary> downloads;
    // Newest first; the id decides between downloads stored at the same time, so the order does
    // not vary between calls.
    if (!SelectWhere(query, QStringLiteral("SELECT %1 FROM downloads").arg(DownloadColumns), conditions,
                     bound, "stored_at DESC, id DESC", error))
        return downloads;
    while (query.next())
        downloads << SummaryOf(query);
    return downloads;
}

// The query stands on the download's row; false with error when there is none.
bool LoggerLibrary::SelectDownload(QSqlQuery &query, const QString &columns, qint64 id, QString &error) const
{
    // The column list goes into the SQL text as it stands, so it must come from the program and
    // not from input; the id is bound as a value.
    query.prepare(QStringLiteral("SELECT %1 FROM downloads WHERE id = ?").arg(columns));
    query.addBindValue(id);
    if (!query.exec()) {
        error = Failed(query);
        return false;
    }
    if (!query.next()) {
        error = QStringLiteral("the library holds no download %1").arg(id);
        return false;
    }
    return true;
}

std::optional<DownloadSummary> LoggerLibrary::Download(qint64 id, QString &error) const
{
    QSqlQuery query(d->db);
    if (!SelectDownload(query, DownloadColumns, id, error))
        return std::nullopt;
    return SummaryOf(query);
}

// Gives the id, 0 when these bytes are not stored, or no value with error when the lookup failed.
// A caller has to check for both of the last two.
std::optional<qint64> LoggerLibrary::StoredId(const QByteArray &bytes, QString &error) const
{
    QSqlQuery query(d->db);
    query.prepare("SELECT id FROM downloads WHERE sha256 = ?");
    // StoreDownload() hashes the bytes before packing them, so the same file is found here
    // regardless of how it is packed in the table.
    query.addBindValue(Sha256Hex(bytes));
    if (!query.exec()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.next() ? query.value(0).toLongLong() : 0;
}

std::optional<QByteArray> LoggerLibrary::DownloadBytes(qint64 id, QString &error) const
{
    QSqlQuery query(d->db);
    // The order matters: Unpacked() below is given 0 as the position of the bytes and 1 as that of
    // their packing.
    if (!SelectDownload(query, QStringLiteral("bytes, packed"), id, error))
        return std::nullopt;
    std::optional<QByteArray> bytes = Unpacked(query, 0, 1);
    if (!bytes)
        error = Unreadable(id);
    return bytes;
}

// Looks at the reports table only, which holds the hash of the PDF as issued. The hash of a signed
// copy goes into an audit row through RecordSignature() and is not found here.
std::optional<bool> LoggerLibrary::ReportRecorded(const QByteArray &pdfBytes, QString &error) const
{
    QSqlQuery query(d->db);
    query.prepare("SELECT COUNT(*) FROM reports WHERE pdf_sha256 = ?");
    query.addBindValue(Sha256Hex(pdfBytes));
    if (!query.exec() || !query.next()) {
        error = Failed(query);
        return std::nullopt;
    }
    return query.value(0).toLongLong() > 0;
}

// Unites the values of all downloads of one logger, sorted by session and then by time. The model
// is that of the download stored last; it is left untouched when the logger has no downloads.
QVector<ArchiveValue> LoggerLibrary::LoggerValues(const QString &serialText, quint32 &model,
                                                  QString &error) const
{
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    // The serial is compared exactly, without the SerialCondition() used by the list filters. The
    // order by id decides which copy of a repeated value is kept and which model is returned.
    query.prepare("SELECT bytes, logger_time, model, packed, id FROM downloads WHERE serial = ? ORDER BY id");
    query.addBindValue(serialText);
    if (!query.exec()) {
        error = Failed(query);
        return {};
    }
    // Successive downloads can repeat values, so session and time together form the key. If one
    // download has session 3 at 100 and 200 and the next has it at 200 and 300, three values
    // remain.
    std::map<std::pair<quint32, DeviceTime>, ArchiveValue> united;
    while (query.next()) {
        DecodedDownload decoded;
        QString reason;
        const auto unite = [&united](const ArchiveValue &value) {
            // emplace() leaves an existing entry alone, so the value from the earlier download
            // stays.
            united.emplace(std::make_pair(value.session, value.time), value);
        };
        const std::optional<QByteArray> bytes = Unpacked(query, 0, 3);
        if (!bytes) {
            error = Unreadable(query.value(4).toLongLong());
            // One unreadable download ends the call with an empty result, so a caller never takes
            // a partial series for the whole one.
            return {};
        }
        // The stored logger_time is passed where StoreDownload() passed the file time. The decoder
        // hands each value to unite, so no list per download is needed here.
        if (!DecodeStoredDownload(*bytes, DeviceTime(query.value(1).toLongLong()), decoded, reason, unite)) {
            error = reason;
            return {};
        }
        model = decoded.model;
    }
    QVector<ArchiveValue> values;
    values.reserve(int(united.size()));
    for (const auto &entry : united)
        values << entry.second;
    return values;
}

} // namespace Library
