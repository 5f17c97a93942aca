#include "ReportVerify.h"

#include "data/ReportContent.h"
#include "library/LoggerLibrary.h"
#include "reports/ReportSigning.h"
#include "tools/common/ToolExit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace ReportVerify {
namespace {
void Print(const QString &label, const QString &value)
{
    std::printf("%-22s %s\n", qUtf8Printable(label + ':'), qUtf8Printable(value));
}

bool ReadAll(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return true;
}

// The text check holds when the PDF prints no text digest and no text report
// is at hand, or when the text report's digest is the printed one.
bool CheckText(const TSignatureCheck &check, const QString &textPath, QString &verdict)
{
    QByteArray text;
    const bool present = !textPath.isEmpty() && QFileInfo::exists(textPath);
    if (present && !ReadAll(textPath, text)) {
        verdict = QString("%1 cannot be read").arg(textPath);
        return false;
    }
    if (!present) {
        verdict = check.printedTextSha256.isEmpty() ? QString("none printed, none given")
                                                    : QString("the text report is missing");
        return check.printedTextSha256.isEmpty();
    }
    const QByteArray actual = TReportDigests::Sha256(text).toHex();
    if (actual == check.printedTextSha256) {
        verdict = QString("matches %1").arg(textPath);
        return true;
    }
    verdict = QString("%1 differs: %2, printed %3")
                  .arg(textPath, QString::fromLatin1(actual),
                       check.printedTextSha256.isEmpty() ? QString("none")
                                                         : QString::fromLatin1(check.printedTextSha256));
    return false;
}

QString TextBeside(const QString &pdfPath)
{
    const QFileInfo info(pdfPath);
    return info.dir().filePath(info.completeBaseName() + ".txt");
}
} // namespace

int Run(const QString &pdfPath, const QString &textPath, const QString &libraryUri)
{
    QByteArray pdf;
    if (!ReadAll(pdfPath, pdf))
        return ToolExit::Fail(ToolExit::Refused, QString("%1: cannot be read").arg(pdfPath));
    TSignatureCheck check = CheckReportSignature(pdf);
    if (check.outcome == TSignatureCheck::Outcome::Unreadable)
        return ToolExit::Fail(ToolExit::Refused, QString("%1: not a readable PDF").arg(pdfPath));
    if (check.outcome == TSignatureCheck::Outcome::NotSigned) {
        Print("signature", "none: the report is not signed");
        return NotSigned;
    }
    Print("signature", check.status);
    Print("signer", check.signer);
    Print("signing time", check.signingTime.toUTC().toString(Qt::ISODate));
    Print("reason", check.reason);
    if (!check.location.isEmpty())
        Print("location", check.location);
    Print("certificate", check.certificate);
    Print("whole document signed", check.wholeDocument ? "yes" : "no: bytes were added after signing");
    QString textVerdict;
    const bool textHolds = CheckText(check, textPath.isEmpty() ? TextBeside(pdfPath) : textPath, textVerdict);
    Print("text report SHA-256", textVerdict);
    Print("logger data SHA-256", check.printedDataSha256.isEmpty()
                                     ? QString("none printed")
                                     : QString::fromLatin1(check.printedDataSha256));
    if (!libraryUri.isEmpty()) {
        QString error;
        const std::unique_ptr<Library::LoggerLibrary> library =
            Library::LoggerLibrary::Open(libraryUri, error);
        check.issuedFromLibrary = library ? library->ReportRecorded(pdf, error) : std::nullopt;
        if (!check.issuedFromLibrary)
            return ToolExit::Fail(LibraryUnavailable, error);
        Print("issued from library", *check.issuedFromLibrary ? "yes" : "no");
    }
    if (check.outcome == TSignatureCheck::Outcome::InvalidSignature)
        return InvalidSignature;
    if (check.outcome == TSignatureCheck::Outcome::NotWholeDocument)
        return NotWholeDocument;
    if (!textHolds)
        return TextMismatch;
    return check.issuedFromLibrary.value_or(true) ? ToolExit::Good : NotFromLibrary;
}
} // namespace ReportVerify
