// The audit trail's writing side: each row bound to the one before it, and
// the rows stored before rows were bound, bound once by a migration row.

#include "library/LibraryPrivate.h"
#include "library/LibrarySchema.h"
#include "library/RowBinding.h"

#include <QJsonDocument>

namespace Library {

bool LoggerLibrary::ReadAuditTail(AuditTail &tail, QString &error)
{
    QSqlQuery *last = d->Run("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1", {}, error);
    if (!last)
        return false;
    // An empty table leaves the defaults, seq 0 and the genesis hash, so the first row appended
    // gets seq 1.
    tail = AuditTail();
    if (last->next())
        tail = AuditTail{last->value(0).toLongLong(), last->value(1).toString()};
    // The statement stays in the prepared map after this call, so its read is ended here instead
    // of lingering until the next run.
    last->finish();
    return true;
}

// Works inside the caller's transaction and opens none: the tail must still be the last row when
// the insert runs. A caller that has already read the tail passes it as knownTail, which saves the
// second read.
bool LoggerLibrary::AppendAudit(const AuditEvent &event, QString &error, const AuditTail *knownTail)
{
    AuditTail tail;
    if (knownTail)
        tail = *knownTail;
    else if (!ReadAuditTail(tail, error))
        return false;
    AuditRow row;
    row.seq = tail.seq + 1;
    row.previousHash = tail.hash;
    row.at = UtcNowText();
    row.kind = AuditKindName(event.kind);
    row.user = d->actor.user;
    row.host = d->actor.host;
    row.serialText = event.serialText;
    row.dataSha256 = event.dataSha256;
    row.details = QString::fromUtf8(QJsonDocument(event.details).toJson(QJsonDocument::Compact));
    // Comes last because the hash covers every field set above.
    row.hash = AuditRowHash(row);
    QVariantList values{row.seq};
    // The values follow the column list of the INSERT. Text turns null strings into empty ones,
    // which hash the same, so the stored row still matches its hash.
    for (const QString &text : {row.at, row.kind, row.user, row.host, row.serialText, row.dataSha256,
                                row.details, row.previousHash, row.hash})
        values << Text(text);
    return d->Run(
               "INSERT INTO audit (seq, at, kind, os_user, host, serial, data_sha256, details, previous_hash,"
               " hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               values, error) != nullptr;
}

namespace {
// Every row of the table, as bound: {"id": row SHA-256}.
std::optional<QJsonObject> RowHashes(QSqlDatabase &db, const char *table, const QVector<BoundColumn> &columns,
                                     QString &error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(ColumnList(columns), table))) {
        error = Failed(query);
        return std::nullopt;
    }
    QJsonObject hashes;
    // Column 0 becomes the key, so the column list has to begin with the id.
    while (query.next())
        hashes.insert(query.value(0).toString(), RowSha256(columns, RowObject(columns, query)));
    return hashes;
}
} // namespace

// Writes the number of an audit row that does not exist yet into the unbound rows, then appends
// that row. With a tail at seq 41, the rows get audit_seq 42 and the migration row becomes 42. The
// caller needs to hold one transaction around it all, or another writer could take the number.
bool LoggerLibrary::BindEarlierRows(QString &error)
{
    AuditTail tail;
    if (!ReadAuditTail(tail, error))
        return false;
    const qint64 seq = tail.seq + 1;
    for (const char *table : {"downloads", "reports"}) {
        QSqlQuery bind(d->db);
        bind.prepare(QStringLiteral("UPDATE %1 SET audit_seq = ? WHERE audit_seq IS NULL").arg(table));
        bind.addBindValue(seq);
        if (!bind.exec()) {
            error = Failed(bind);
            return false;
        }
    }
    // Hashed after the updates, so the hashes describe the rows as they now stand. A failure here
    // also leaves reports empty, and one check below covers both.
    const std::optional<QJsonObject> downloads = RowHashes(d->db, "downloads", DownloadRowColumns(), error);
    const std::optional<QJsonObject> reports =
        downloads ? RowHashes(d->db, "reports", ReportRowColumns(), error) : std::nullopt;
    if (!reports)
        return false;
    // With both tables empty there is nothing to bind, and no migration row is written.
    if (downloads->isEmpty() && reports->isEmpty())
        return true;
    const QJsonObject details{
        {"schema", RowBindingStep},
        {"note", "rows stored before stored rows were bound to the audit trail, bound as they were found"},
        {"downloads", *downloads},
        {"reports", *reports}};
    // Passing the tail read at the start guarantees the new row carries the seq already written
    // into the tables.
    return AppendAudit({AuditKind::Migration, QString(), QString(), details}, error, &tail);
}

bool LoggerLibrary::Audit(const AuditEvent &event, QString &error)
{
    WriteTransaction transaction(d->db, d->backend);
    // The chain stops at the first failure, so a commit is only tried once the row was inserted.
    return transaction.Begun(error) && AppendAudit(event, error) && transaction.Commit(error);
}

} // namespace Library
