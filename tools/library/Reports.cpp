// reports: the reports the library recorded, the signatures each carries and
// the next one it waits for in the deployment's signing sequence.

#include "LibraryTool.h"
#include "reports/ReportDeployment.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

using namespace Library;

namespace {
// The issuing signature as the report's row recorded it, then those added since.
QVector<ReportSignature> Signatures(const ReportSummary &report, const TSigningSequence &sequence)
{
    // The issuer is recorded in the report's own row and not among its signatures, so it is given
    // the first meaning of the sequence here and put in front. Its certificate hash stays empty. A
    // report without an issuer, or a deployment without meanings, yields only the added
    // signatures.
    QVector<ReportSignature> signatures;
    if (!report.issuer.isEmpty() && !sequence.meanings.isEmpty())
        signatures << ReportSignature{sequence.meanings[0].key, report.issuer, QString(), report.issuedAt,
                                      report.auditSeq};
    return signatures + report.signatures;
}

// The meaning after the furthest one signed; empty when the sequence is complete.
QString WaitsFor(const QVector<ReportSignature> &signatures, const TSigningSequence &sequence)
{
    // Takes the furthest position, not the first gap. With meanings A, B, C, a report signed A
    // waits for B, and one signed A and C waits for nothing, though B is absent. A meaning that
    // the sequence does not know has a negative index, so adding 1 gives at most 0 and it does not
    // move next.
    int next = 0;
    for (const ReportSignature &signature : signatures)
        next = std::max(next, sequence.IndexOf(signature.meaning) + 1);
    return next < sequence.meanings.size() ? sequence.meanings[next].key : QString();
}

// Converted first because the text names UTC. Seconds are cut off and not rounded, so 10:59:59
// shows as 10:59.
QString MinuteText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
}

// waitsFor is passed in rather than worked out again, so that the filter, this line and the JSON
// agree. The six columns are cleaned one by one before the tabs are put between them.
QString LineOf(const ReportSummary &report, const QVector<ReportSignature> &signatures,
               const QString &waitsFor)
{
    QStringList signedBy;
    for (const ReportSignature &signature : signatures)
        signedBy << QStringLiteral("%1: %2 %3")
                        .arg(signature.meaning, signature.signer, MinuteText(signature.signingTime));
    QStringList fields{QString::number(report.id),
                       report.serialText,
                       MinuteText(report.issuedAt),
                       QFileInfo(report.pdfPath).fileName(),
                       signedBy.isEmpty() ? QCoreApplication::translate("LibraryTool", "нет подписей")
                                          : signedBy.join(QStringLiteral("; ")),
                       waitsFor.isEmpty()
                           ? QCoreApplication::translate("LibraryTool", "подписан полностью")
                           : QCoreApplication::translate("LibraryTool", "ждёт: %1").arg(waitsFor)};
    for (QString &field : fields)
        field = ToolFiles::Printable(field);
    return fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// waits_for and complete both come from waitsFor and cannot disagree: an empty one gives null and
// true, a key gives that key and false. Signing times are given to the second, the issue time to
// the millisecond.
QJsonObject JsonOf(const ReportSummary &report, const QVector<ReportSignature> &signatures,
                   const QString &waitsFor)
{
    QJsonArray signed_;
    for (const ReportSignature &signature : signatures)
        signed_ << QJsonObject{{"meaning", signature.meaning},
                               {"signer", signature.signer},
                               {"certificate_sha256", signature.certificateSha256},
                               {"signing_time", signature.signingTime.toUTC().toString(Qt::ISODate)},
                               {"audit_seq", signature.auditSeq}};
    return {{"id", report.id},
            {"download", report.downloadId},
            {"serial", report.serialText},
            {"issued_at", report.issuedAt.toUTC().toString(Qt::ISODateWithMs)},
            {"file", QFileInfo(report.pdfPath).fileName()},
            {"pdf_path", report.pdfPath},
            {"pdf_sha256", report.pdfSha256},
            {"signatures", signed_},
            {"waits_for", waitsFor.isEmpty() ? QJsonValue() : QJsonValue(waitsFor)},
            {"complete", waitsFor.isEmpty()}};
}

// Lists the accepted values for the usage error, so the message follows the deployment's own
// sequence.
QStringList Keys(const TSigningSequence &sequence)
{
    QStringList keys;
    for (const TSigningMeaning &meaning : sequence.meanings)
        keys << meaning.key;
    return keys;
}
} // namespace

int ListReports(const LibraryTool &tool)
{
    // Loaded once, so all reports of a run are measured against the same sequence. The state is
    // worked out from it on each run, so a changed deployment can change what an old report waits
    // for.
    const TSigningSequence sequence = LoadReportDeployment().signing.sequence;
    const bool filtered = tool.parser.isSet(tool.o.waiting);
    const QString waiting = tool.parser.value(tool.o.waiting);
    // An unknown meaning is refused before the library is read; otherwise a typing error would
    // look like a list with nothing waiting.
    if (filtered && sequence.IndexOf(waiting) < 0)
        return ToolExit::Usage(
            QCoreApplication::translate("LibraryTool", "--waiting принимает одно из: %1, а не \"%2\"")
                .arg(Keys(sequence).join(QStringLiteral(", ")), waiting));
    QString error;
    const QVector<ReportSummary> reports = tool.library.Reports(tool.parser.value(tool.o.serial), error);
    if (!error.isEmpty())
        return ToolExit::Fail(ToolExit::Unavailable, error);
    const bool json = tool.parser.isSet(tool.o.json);
    QJsonArray array;
    for (const ReportSummary &report : reports) {
        const QVector<ReportSignature> signatures = Signatures(report, sequence);
        const QString waitsFor = WaitsFor(signatures, sequence);
        // What a report waits for depends on the deployment, so the filter works here on the
        // computed value, while the serial is handed to the library.
        if (filtered && waitsFor != waiting)
            continue;
        if (json)
            array << JsonOf(report, signatures, waitsFor);
        else
            Print(LineOf(report, signatures, waitsFor));
    }
    // Printed even when no report passed the filter, so a JSON reader gets an empty array and not
    // empty output.
    if (json)
        PrintJson(array);
    return ToolExit::Good;
}
