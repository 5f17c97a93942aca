// Verifying a library: the audit chain, each stored row against the audit row
// that binds it (both ways), and each download's bytes against its SHA-256.

#include "base/Sha256.h"
#include "library/LibraryPrivate.h"
#include "library/RowBinding.h"

#include <QJsonDocument>
#include <QSet>

namespace Library {

namespace {
// What an audit row recorded of a stored row: its columns (empty for rows
// bound by the migration, which kept their hashes only) and their hash.
struct Binding
{
    qint64 seq = 0;
    QJsonObject row;
    QString rowSha256;
};
using Bindings = std::map<qint64, Binding>;

// One table's side of the check. CollectBindings() fills the bindings, RowProblem() removes the
// one for each row it meets, and what is left at the end are rows that have gone missing.
struct TableCheck
{
    // Also the key under which a migration's audit row lists this table's hashes.
    const char *table;
    const char *what; // "download", "report"
    // Held by reference, so the column list must outlive the check.
    const QVector<BoundColumn> &columns;
    Bindings bindings;
};

// Notes which stored row an audit row vouches for. Downloads and imports bind a row in downloads,
// issued reports one in reports, and a migration binds many rows of both tables; the other kinds
// bind nothing.
void CollectBindings(const AuditRow &audit, TableCheck &downloads, TableCheck &reports)
{
    const bool stored =
        audit.kind == AuditKindName(AuditKind::Download) || audit.kind == AuditKindName(AuditKind::Import);
    const bool issued = audit.kind == AuditKindName(AuditKind::ReportIssued);
    const bool migration = audit.kind == AuditKindName(AuditKind::Migration);
    if (!stored && !issued && !migration)
        return;
    const QJsonObject details = QJsonDocument::fromJson(audit.details.toUtf8()).object();
    if (migration) {
        for (TableCheck *check : {&downloads, &reports}) {
            // The object maps row ids to hashes, so an entry "7" becomes the binding of row 7.
            // JSON keys are texts, hence the conversion. The columns stay empty because only the
            // hash was recorded.
            const QJsonObject hashes = details.value(QLatin1String(check->table)).toObject();
            for (auto it = hashes.begin(); it != hashes.end(); ++it)
                check->bindings[it.key().toLongLong()] = Binding{audit.seq, {}, it.value().toString()};
        }
        return;
    }
    if (!details.contains(QLatin1String("row")))
        return; // a download stored again, or a row from before rows were bound
    TableCheck &check = stored ? downloads : reports;
    const qint64 id =
        details.value(stored ? QLatin1String("download") : QLatin1String("report")).toVariant().toLongLong();
    // Rows arrive in the order of the chain, so if two audit rows bind the same id the later one
    // counts.
    check.bindings[id] = Binding{audit.seq, details.value(QLatin1String("row")).toObject(),
                                 details.value(QLatin1String("row_sha256")).toString()};
}

// The row against the audit row that bound it; empty when it holds.
QString RowProblem(TableCheck &check, const QJsonObject &now, const QSet<qint64> &auditSeqs)
{
    const qint64 id = now.value(QLatin1String("id")).toVariant().toLongLong();
    const QString name = QStringLiteral("%1 %2").arg(QLatin1String(check.what)).arg(id);
    const QJsonValue named = now.value(QLatin1String("audit_seq"));
    const auto found = check.bindings.find(id);
    // An unbound row falls into one of three cases: it names no audit row, it names one that
    // exists but does not record it, or it names one that is not in the trail.
    if (found == check.bindings.end()) {
        if (named.isNull())
            return name + QStringLiteral(": no audit row binds it (inserted behind the program's back)");
        const qint64 seq = named.toVariant().toLongLong();
        return auditSeqs.contains(seq)
                   ? name + QStringLiteral(
                                ": audit row %1 does not record it (inserted behind the program's back)")
                                .arg(seq)
                   : name + QStringLiteral(": its audit row %1 is missing").arg(seq);
    }
    const Binding binding = found->second;
    // Removed before the hashes are compared, so a changed row is reported as changed and not as
    // missing too.
    check.bindings.erase(found);
    if (RowSha256(check.columns, now) == binding.rowSha256)
        return QString();
    // The migration kept no columns, so the message can say that the row changed but not where.
    if (binding.row.isEmpty())
        return name + QStringLiteral(": changed since audit row %1 bound it").arg(binding.seq);
    const QStringList changed = ChangedColumns(check.columns, binding.row, now);
    // The space ends the column name, so a longer name that merely begins with sha256 does not
    // match. When this is the only change, the bytes may still agree with the new hash, and the
    // message says so.
    if (changed.size() == 1 && changed.first().startsWith(QLatin1String("sha256 ")))
        return name +
               QStringLiteral(": its bytes and SHA-256 were replaced since audit row %1 stored them (%2)")
                   .arg(binding.seq)
                   .arg(changed.first());
    return name + QStringLiteral(": changed since audit row %1 stored it: %2")
                      .arg(binding.seq)
                      .arg(changed.join(QStringLiteral(", ")));
}

// Compares the trail with a head noted earlier. The trail may have grown since, so the expected
// row is looked up rather than compared with the last one.
QString HeadProblem(const QVector<AuditRow> &rows, const ChainHead &expected)
{
    // Head 0 is that of an empty trail, and every trail starts from there.
    if (expected.seq == 0)
        return QString();
    const qint64 last = rows.isEmpty() ? 0 : rows.last().seq;
    // With an expected head at row 12 and a last row 10, rows are gone from the end. An empty
    // trail counts as ending at 0.
    if (expected.seq > last)
        return QStringLiteral("the trail ends at row %1 before the expected head %2: rows were cut off")
            .arg(last)
            .arg(expected.Text());
    for (const AuditRow &row : rows) {
        if (row.seq == expected.seq)
            return row.hash == expected.hash
                       ? QString()
                       : QStringLiteral("audit row %1 is not the expected head %2: the trail was rebuilt")
                             .arg(row.seq)
                             .arg(expected.Text());
    }
    // Reached when the number lies within the trail but no row has it, which means a gap.
    return QStringLiteral("the trail holds no row %1 of the expected head %2")
        .arg(expected.seq)
        .arg(expected.Text());
}
} // namespace

// Gathers all the problems it finds instead of stopping at the first; only a query that fails ends
// it early. The audit trail is read before the tables, because their rows are judged by the
// bindings it yields.
VerifyResult LoggerLibrary::Verify(const std::optional<ChainHead> &expected) const
{
    VerifyResult result;
    // The checks return an empty text when all is well, so their results can be passed in
    // directly.
    const auto problem = [&result](const QString &text) {
        if (text.isEmpty())
            return;
        result.ok = false;
        result.problems << text;
    };
    QSqlQuery audit(d->db);
    audit.setForwardOnly(true);
    if (!audit.exec(QStringLiteral("SELECT %1 FROM audit ORDER BY seq").arg(AuditColumns))) {
        problem(Failed(audit));
        return result;
    }
    TableCheck downloads{"downloads", "download", DownloadRowColumns(), {}};
    TableCheck reports{"reports", "report", ReportRowColumns(), {}};
    QVector<AuditRow> rows;
    QSet<qint64> auditSeqs;
    while (audit.next()) {
        rows << AuditRowOf(audit);
        auditSeqs.insert(rows.last().seq);
        CollectBindings(rows.last(), downloads, reports);
    }
    if (!rows.isEmpty())
        result.head = ChainHead{rows.last().seq, rows.last().hash};
    else
        result.head = ChainHead{0, AuditGenesisHash()};
    problem(FirstAuditBreak(rows));
    if (expected)
        problem(HeadProblem(rows, *expected));

    QSqlQuery stored(d->db);
    stored.setForwardOnly(true);
    // The bytes and their packing are selected right after the row's columns, so they sit at
    // positions size and size + 1.
    const int bytesColumn = DownloadRowColumns().size();
    if (!stored.exec(QStringLiteral("SELECT %1, bytes, packed FROM downloads ORDER BY id")
                         .arg(ColumnList(DownloadRowColumns())))) {
        problem(Failed(stored));
        return result;
    }
    while (stored.next()) {
        const qint64 id = stored.value(0).toLongLong();
        // Two separate checks: the bytes against the sha256 column, then the columns against the
        // audit row. Replacing bytes and hash together passes the first but not the second.
        const std::optional<QByteArray> bytes = Unpacked(stored, bytesColumn, bytesColumn + 1);
        if (!bytes)
            problem(Unreadable(id));
        else if (Sha256Hex(*bytes) != stored.value(1).toString())
            problem(QStringLiteral("download %1: its bytes no longer match its SHA-256").arg(id));
        problem(RowProblem(downloads, RowObject(DownloadRowColumns(), stored), auditSeqs));
    }
    QSqlQuery issued(d->db);
    issued.setForwardOnly(true);
    if (!issued.exec(
            QStringLiteral("SELECT %1 FROM reports ORDER BY id").arg(ColumnList(ReportRowColumns())))) {
        problem(Failed(issued));
        return result;
    }
    while (issued.next())
        problem(RowProblem(reports, RowObject(ReportRowColumns(), issued), auditSeqs));
    // Bindings still present belong to rows that neither loop met, so those rows were deleted.
    for (const TableCheck *check : {&downloads, &reports}) {
        for (const auto &missing : check->bindings)
            problem(QStringLiteral("%1 %2 is missing (stored by audit row %3)")
                        .arg(QLatin1String(check->what))
                        .arg(missing.first)
                        .arg(missing.second.seq));
    }
    return result;
}

} // namespace Library
