// The reports the library recorded and the signatures added to them after
// they were issued (review, approval): each signature is a report-signed audit
// row naming its report, inside the hash chain like every other row.

#include "base/Sha256.h"
#include "library/LibraryPrivate.h"
#include "library/LibrarySchema.h"

#include <QJsonDocument>

#include <map>

namespace Library {

namespace {
// Reads back the keys that RecordSignature() writes, so both must use the same names. A missing
// key gives an empty text, or an invalid time for signing_time.
ReportSignature SignatureOf(const AuditRow &row, const QJsonObject &details)
{
    return ReportSignature{
        details.value(QLatin1String("meaning")).toString(), details.value(QLatin1String("signer")).toString(),
        details.value(QLatin1String("certificate_sha256")).toString(),
        QDateTime::fromString(details.value(QLatin1String("signing_time")).toString(), Qt::ISODate).toUTC(),
        row.seq};
}

// Whole seconds in UTC: fractions are dropped, and SignatureOf() parses the same format.
QString Iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}
} // namespace

// The shared query behind Reports(), ReportIssuedAs() and RecordSignature(). The condition is SQL
// text using the aliases r and d, with its values in bound in the order of the question marks. The
// signatures stay empty until AddSignatures() fills them.
std::optional<QVector<ReportSummary>>
LoggerLibrary::SelectReports(const QString &condition, const QVariantList &bound, QString &error) const
{
    QSqlQuery query(d->db);
    query.setForwardOnly(true);
    // The LEFT JOIN keeps reports without a download, for which RecordReport() stores a NULL
    // download_id. They come back with download id 0 and an empty serial.
    query.prepare(QStringLiteral("SELECT r.id, r.download_id, d.serial, r.at, r.pdf_sha256, r.pdf_path,"
                                 " r.options, r.audit_seq FROM reports r"
                                 " LEFT JOIN downloads d ON d.id = r.download_id%1 ORDER BY r.id")
                      .arg(condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition));
    for (const QVariant &value : bound)
        query.addBindValue(value);
    if (!query.exec()) {
        error = Failed(query);
        return std::nullopt;
    }
    QVector<ReportSummary> reports;
    while (query.next()) {
        // The signer is taken from the options text; if that does not parse as a JSON object, the
        // signer is simply empty.
        const QJsonObject options = QJsonDocument::fromJson(query.value(6).toString().toUtf8()).object();
        reports << ReportSummary{query.value(0).toLongLong(),
                                 query.value(1).toLongLong(),
                                 query.value(2).toString(),
                                 QDateTime::fromString(query.value(3).toString(), Qt::ISODateWithMs),
                                 query.value(4).toString(),
                                 query.value(5).toString(),
                                 options.value(QLatin1String("signer")).toString(),
                                 query.value(7).toLongLong(),
                                 {}};
    }
    return reports;
}

// Each report's signatures from the report-signed rows, in the order they were recorded.
bool LoggerLibrary::AddSignatures(QVector<ReportSummary> &reports, QString &error) const
{
    QString failure; // AuditRows() says a failure only by this text
    // All signature rows are read once and matched in memory, whatever the number of reports,
    // instead of running a query for each report.
    const QVector<AuditRow> rows =
        AuditRows({QString(), {}, {}, AuditKindName(AuditKind::ReportSigned)}, failure);
    if (!failure.isEmpty()) {
        error = failure;
        return false;
    }
    std::map<qint64, ReportSummary *> byId;
    // The map points into the vector, so reports must not grow or shrink until the loop below is
    // done.
    for (ReportSummary &report : reports)
        byId[report.id] = &report;
    for (const AuditRow &row : rows) {
        const QJsonObject details = QJsonDocument::fromJson(row.details.toUtf8()).object();
        const auto found = byId.find(details.value(QLatin1String("report")).toVariant().toLongLong());
        // Signatures of reports outside the current selection are expected here and passed over.
        if (found != byId.end())
            found->second->signatures << SignatureOf(row, details);
    }
    return true;
}

// Picks, among the reports issued with one of these hashes, the one whose hash stands last in the
// list, so the order of hashes matters. A default summary means none matched; no value means a
// failure.
std::optional<ReportSummary> LoggerLibrary::ReportIssuedAs(const QStringList &hashes, QString &error) const
{
    if (hashes.isEmpty())
        return ReportSummary();
    QVariantList bound;
    // InCondition() fills bound while the arguments are being evaluated. SelectReports() takes
    // bound by reference, so it sees the values whichever argument is evaluated first.
    std::optional<QVector<ReportSummary>> reports =
        SelectReports(InCondition("r.pdf_sha256", hashes, bound), bound, error);
    if (!reports || !AddSignatures(*reports, error))
        return std::nullopt;
    ReportSummary longest;
    int longestIndex = -1;
    for (const ReportSummary &report : *reports) {
        // With hashes a, b, c and reports for a and c, the indexes are 0 and 2 and the report for
        // c wins. Reports sharing a hash keep the lowest id, since the rows come sorted by id and
        // an equal index does not replace.
        const int index = hashes.lastIndexOf(report.pdfSha256);
        if (index > longestIndex) {
            longest = report;
            longestIndex = index;
        }
    }
    return longest;
}

QVector<ReportSummary> LoggerLibrary::Reports(const QString &serialText, QString &error) const
{
    QVariantList bound;
    // The serial belongs to the joined download, so filtering by it also leaves out reports that
    // have no download.
    const QString condition =
        serialText.isEmpty() ? QString() : SerialCondition(serialText, bound, "d.serial");
    std::optional<QVector<ReportSummary>> reports = SelectReports(condition, bound, error);
    if (!reports || !AddSignatures(*reports, error))
        return {};
    return *reports;
}

// Leaves the row in reports unchanged, since Verify() checks it against its hash, and records the
// signature as an audit row only.
bool LoggerLibrary::RecordSignature(qint64 reportId, const ReportSignature &signature,
                                    const QByteArray &signedPdf, const QString &pdfPath, QString &error)
{
    WriteTransaction transaction(d->db, d->backend);
    if (!transaction.Begun(error))
        return false;
    // Read under the write lock: the row is bound to a report that is there.
    const std::optional<QVector<ReportSummary>> found =
        SelectReports(QStringLiteral("r.id = ?"), {reportId}, error);
    if (!found)
        return false;
    if (found->isEmpty()) {
        error = QStringLiteral("the library holds no report %1").arg(reportId);
        return false;
    }
    // report_pdf_sha256 is the hash of the PDF as issued, while the audit row's own data hash
    // below is that of the signed PDF, so the row ties the two files together.
    const QJsonObject details{{"report", reportId},
                              {"meaning", signature.meaning},
                              {"signer", signature.signer},
                              {"certificate_sha256", signature.certificateSha256},
                              {"signing_time", Iso(signature.signingTime)},
                              {"report_pdf_sha256", found->first().pdfSha256},
                              {"pdf_path", pdfPath}};
    // The commit is tried only after the audit row was appended; on an early return the
    // transaction's destructor rolls back.
    return AppendAudit({AuditKind::ReportSigned, found->first().serialText, Sha256Hex(signedPdf), details},
                       error) &&
           transaction.Commit(error);
}

} // namespace Library
