#include "ReportSign.h"

#include "ReportVerify.h"
#include "base/Sha256.h"
#include "library/LoggerLibrary.h"
#include "model/DurableFile.h"
#include "model/LoggerFileIo.h"
#include "reports/ReportDeployment.h"
#include "reports/ReportSigning.h"
#include "tools/common/ToolExit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cstdio>
#include <memory>

namespace ReportSign {
namespace {
// The file as it stood at the end of each revision, shortest first, by hex
// SHA-256: the report as issued is one of them, each later signature an
// incremental update after it.
QStringList RevisionHashes(const QByteArray &pdf)
{
    static const QByteArray eof("%%EOF");
    QStringList hashes;
    for (int at = pdf.indexOf(eof); at >= 0; at = pdf.indexOf(eof, at + 1)) {
        const int end = at + eof.size();
        hashes << Sha256Hex(pdf.left(end));
        // The line end after the marker belongs to the revision when its writer put one.
        const int lineEnd = pdf.mid(end, 2) == "\r\n"                      ? 2
                            : QByteArray("\r\n").contains(pdf.mid(end, 1)) ? 1
                                                                           : 0;
        if (lineEnd > 0)
            hashes << Sha256Hex(pdf.left(end + lineEnd));
    }
    return hashes;
}

// The library's record of the report being signed; no library without --library.
struct Ledger
{
    std::unique_ptr<Library::LoggerLibrary> library;
    Library::ReportSummary report;
};

// Good with the ledger, or the exit code after its one line: a report the
// library never recorded is refused before anyone is asked for a password.
int FindReport(const Request &request, const QByteArray &pdf, Ledger &ledger)
{
    if (request.libraryUri.isEmpty())
        return ToolExit::Good;
    QString error;
    // Reading first: a mistyped address never becomes an empty library.
    ledger.library = Library::LoggerLibrary::Open(request.libraryUri, error, Library::OpenMode::ExistingOnly);
    const std::optional<Library::ReportSummary> report =
        ledger.library ? ledger.library->ReportIssuedAs(RevisionHashes(pdf), error) : std::nullopt;
    if (!report)
        return ToolExit::Fail(ReportVerify::LibraryUnavailable, error);
    if (report->id == 0)
        return ToolExit::Fail(
            ReportVerify::NotFromLibrary,
            QCoreApplication::translate("ReportTool", "%1: библиотека %2 не записала выдачу этого отчёта")
                .arg(request.pdfPath, request.libraryUri));
    ledger.report = *report;
    return ToolExit::Good;
}

// The signature just added, as the signed file says it; empty meaning when it cannot be read back.
Library::ReportSignature AddedSignature(const QByteArray &signedPdf)
{
    const QVector<TSignatureInfo> signatures = ReportSignatures(signedPdf);
    const TSignatureInfo added = signatures.value(signatures.size() - 1);
    return {added.meaning, added.signer, QString::fromLatin1(added.certificateSha256),
            added.signingTime.toUTC(), 0};
}

// The signature recorded before the signed file replaces the report, so that
// no signature the library does not know of appears.
int Record(Ledger &ledger, const Request &request, const QByteArray &signedPdf)
{
    if (!ledger.library)
        return ToolExit::Good;
    const Library::ReportSignature signature = AddedSignature(signedPdf);
    if (signature.meaning != request.meaning)
        return ToolExit::Fail(ToolExit::WriteFailed,
                              QCoreApplication::translate("ReportTool", "%1: добавленная подпись не читается")
                                  .arg(request.pdfPath));
    QString error;
    if (!ledger.library->RecordSignature(ledger.report.id, signature, signedPdf,
                                         QFileInfo(request.pdfPath).absoluteFilePath(), error))
        return ToolExit::Fail(ReportVerify::LibraryUnavailable, error);
    return ToolExit::Good;
}

// The trail says the recorded signature never reached the file.
void RecordWriteFailure(Ledger &ledger, const Request &request, const QByteArray &signedPdf,
                        const QString &reason)
{
    if (!ledger.library)
        return;
    const QJsonObject details{{"report", ledger.report.id},
                              {"path", QFileInfo(request.pdfPath).absoluteFilePath()},
                              {"error", reason}};
    QString error; // the write's own failure is what the user is told
    ledger.library->Audit(
        {Library::AuditKind::OutputFailed, ledger.report.serialText, Sha256Hex(signedPdf), details}, error);
}
} // namespace

int Run(const Request &request)
{
    QFile file;
    QString refusal;
    if (!OpenRegularFile(file, request.pdfPath, refusal))
        return ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(request.pdfPath, refusal));
    const QByteArray pdf = file.readAll();
    file.close();
    Ledger ledger;
    if (const int refused = FindReport(request, pdf, ledger); refused != ToolExit::Good)
        return refused;

    const std::optional<TSigningIdentity> identity = PersonSigning::Identity(
        request.key,
        QCoreApplication::translate("ReportTool", "Пароль ключа для подписи \"%1\": ").arg(request.meaning));
    if (!identity)
        return ToolExit::Usage(QCoreApplication::translate(
            "ReportTool", "нет терминала, чтобы спросить пароль ключа: передайте его с --password-stdin"));
    TReportSigner signer(*identity);
    QByteArray signedPdf;
    if (!signer.Sign(pdf, request.meaning, signedPdf))
        return ToolExit::Fail(ToolExit::Refused,
                              QStringLiteral("%1: %2").arg(request.pdfPath, signer.ErrorText()));
    if (const int failed = Record(ledger, request, signedPdf); failed != ToolExit::Good)
        return failed;
    QString reason;
    if (!DurableFile::Write(request.pdfPath, signedPdf, DurableFile::SyncToDevice, &reason)) {
        RecordWriteFailure(ledger, request, signedPdf, reason);
        return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: %2").arg(request.pdfPath, reason));
    }
    std::printf("%s\n", qUtf8Printable(QCoreApplication::translate("ReportTool", "Отчёт подписан (%1): %2")
                                           .arg(request.meaning, signer.SignerName())));
    return ToolExit::Good;
}

} // namespace ReportSign
