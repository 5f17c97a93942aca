/*
 * Checks a signed PDF report and prints one labelled line per finding, ending in a single exit
 * code. Run refuses unreadable input first, then has the signature check yield one result that the
 * later steps share: its outcome, its signatures, and the digests and audit head printed in the
 * PDF. The text report and, when a URI is given, the library are compared with those printed
 * values. Each step prints its own verdict and returns a code, and FirstFailure picks the code
 * that counts, so one failure does not hide the lines of the others. An unsigned report ends the
 * run before these comparisons.
 */
#include "ReportVerify.h"

#include "library/LoggerLibrary.h"
#include "model/LoggerFileIo.h"
#include "reports/ReportDeployment.h"
#include "reports/ReportSigning.h"
#include "tools/common/ToolExit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <initializer_list>

namespace ReportVerify {
namespace {
// Names and the signature's texts come from whoever made the files: their
// control characters are shown as \xHH, so that none can fake a line or
// drive the terminal.
QString Escaped(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        // Characters of this category all lie below U+0100, so two hex digits are enough: an
        // escape character becomes \x1b and a newline \x0a. Text already escaped has none left, so
        // a path from Shown passes through Print unchanged.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString Shown(const QString &path)
{
    return Escaped(QDir::toNativeSeparators(path));
}

void Print(const QString &label, const QString &value)
{
    // The column is as wide as the longest label, "whole document signed" with its colon, 22
    // characters; a longer label would push its value out of line. Only the value is escaped, so
    // labels must stay literals of this code.
    std::printf("%-22s %s\n", qUtf8Printable(label + ':'), qUtf8Printable(Escaped(value)));
}

// Reading a FIFO would wait for a writer, a device or a socket would give
// whatever comes: only a regular file (or a missing one) is opened.
QString NotARegularFile(const QString &path)
{
    // An empty result means the path may be opened.
    const QString refusal = NonRegularFileRefusal(path);
    return refusal.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(Shown(path), refusal);
}

bool ReadAll(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    // On a failed open, bytes keeps its old content, so callers must test the result before using
    // it.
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
    const bool present = QFileInfo::exists(textPath);
    // A text report that exists but cannot be opened fails the check, even when the PDF prints no
    // digest.
    if (present && !ReadAll(textPath, text)) {
        verdict = QString("%1 cannot be read").arg(Shown(textPath));
        return false;
    }
    if (!present) {
        verdict = check.printedTextSha256.isEmpty() ? QString("none printed, none given")
                                                    : QString("the text report is missing");
        return check.printedTextSha256.isEmpty();
    }
    const QByteArray actual = TReportDigests::Sha256(text).toHex();
    // Both sides are compared as hex text, and toHex gives lower-case digits. With no digest
    // printed, a text report that is present cannot match and falls through to the "differs"
    // verdict, with "none" as the printed value.
    if (actual == check.printedTextSha256) {
        verdict = QString("matches %1").arg(Shown(textPath));
        return true;
    }
    verdict = QString("%1 differs: %2, printed %3")
                  .arg(Shown(textPath), QString::fromLatin1(actual),
                       check.printedTextSha256.isEmpty() ? QString("none")
                                                         : QString::fromLatin1(check.printedTextSha256));
    return false;
}

QString TextBeside(const QString &pdfPath)
{
    const QFileInfo info(pdfPath);
    // Only the last suffix is dropped: "a.b.pdf" gives "a.b.txt" in the same folder.
    return info.dir().filePath(info.completeBaseName() + ".txt");
}

void PrintTrust(const TSignatureCheck &check, const TVerifyTrust &trust)
{
    Print("trust database", check.trustDatabase);
    Print("trusted certificates", trust.trustedCertificates.isEmpty()
                                      ? QString("none listed")
                                      : QString("%1 listed").arg(trust.trustedCertificates.size()));
    Print("signatures", QString::number(check.signatures.size()));
}

void PrintSignature(const TSignatureInfo &signature)
{
    Print("meaning",
          signature.meaning.isEmpty() ? QString("none: not named by this program") : signature.meaning);
    Print("signature", signature.status);
    Print("signer", signature.signer);
    // Shown in UTC, so the line does not depend on the time zone of the machine that checks.
    Print("signing time", signature.signingTime.toUTC().toString(Qt::ISODate));
    Print("reason", signature.reason);
    if (!signature.location.isEmpty())
        Print("location", signature.location);
    Print("certificate", signature.certificate);
    Print("certificate SHA-256", signature.certificateSha256.isEmpty()
                                     ? QString("none in the signature")
                                     : QString::fromLatin1(signature.certificateSha256));
    // trustedBy is both the answer and its reason: empty means no trust was found, otherwise its
    // text is shown after "yes".
    Print("signer trusted", signature.trustedBy.isEmpty() ? QString("no: a stranger to this site")
                                                          : QString("yes: %1").arg(signature.trustedBy));
    Print("whole document signed", signature.wholeDocument ? "yes" : "no: bytes were added after signing");
}

int SignatureCode(TSignatureCheck::Outcome outcome)
{
    switch (outcome) {
    case TSignatureCheck::Outcome::InvalidSignature:
        return InvalidSignature;
    case TSignatureCheck::Outcome::NotWholeDocument:
        return NotWholeDocument;
    case TSignatureCheck::Outcome::ForeignSignature:
        return ForeignSignature;
    case TSignatureCheck::Outcome::OutOfSequence:
        return OutOfSequence;
    case TSignatureCheck::Outcome::ChangedAfterSigning:
        return ChangedAfterSigning;
    // Run returns for Unreadable and NotSigned before it asks for a code, so what reaches this
    // branch is a valid outcome. A new failing outcome needs its own case, or it would count as
    // good.
    default:
        return ToolExit::Good;
    }
}

// The codes of the checks in the order they count: the first failure gives the exit code.
int FirstFailure(std::initializer_list<int> codes)
{
    // The order of the list is the priority: {10, 7, 8} gives 10, and {0, 7, 9} gives 7. The
    // caller's checks have already run and printed their lines when the list arrives here.
    for (const int code : codes)
        if (code != ToolExit::Good)
            return code;
    return ToolExit::Good;
}

int Unavailable(const QString &error)
{
    return ToolExit::Fail(LibraryUnavailable, Escaped(error));
}

// The first problem names what a user looks for; the rest are counted.
QString BrokenChainText(const QStringList &problems)
{
    const QString first = "broken: " + problems.value(0);
    // Three problems give the first one followed by "(and 2 more problems)". value(0) yields an
    // empty string for an empty list instead of failing.
    return problems.size() > 1 ? first + QString(" (and %1 more problems)").arg(problems.size() - 1) : first;
}

// Whether the library still holds the audit row the report printed at
// issuing, and its chain is intact: a cut tail or a rebuilt chain shows.
int CheckPrintedHead(const Library::LoggerLibrary &library, const QString &printed)
{
    if (printed.isEmpty()) {
        Print("library head", "none printed");
        return ToolExit::Good;
    }
    const std::optional<Library::ChainHead> head = Library::ChainHead::Parse(printed);
    // A printed head that does not parse counts against the report, not against the library's
    // availability.
    if (!head) {
        Print("library head", printed + " is no audit row a library can hold");
        return NotFromLibrary;
    }
    QString error;
    const std::optional<bool> held = library.HoldsHead(*head, error);
    // No value means the library could not answer, which is a different exit code from the answer
    // "not held".
    if (!held)
        return Unavailable(error);
    Print("library head",
          printed + (*held ? QString(" held") : QString(" not held: the audit trail was cut or rebuilt")));
    // The chain is verified even when the row is not held, so both lines are printed. Neither test
    // covers the other: a trail with its tail cut can still be consistent, and a held row can sit
    // in a broken chain.
    const Library::VerifyResult chain = library.Verify();
    Print("library audit trail", chain.ok ? QString("intact") : BrokenChainText(chain.problems));
    return *held && chain.ok ? ToolExit::Good : NotFromLibrary;
}

// Reading only: a mistyped address never becomes an empty library.
int CheckLibrary(const QString &uri, const QByteArray &pdf, const QString &printedHead)
{
    QString error;
    const std::unique_ptr<Library::LoggerLibrary> library =
        Library::LoggerLibrary::Open(uri, error, Library::OpenMode::ExistingOnly);
    if (!library)
        return Unavailable(error);
    const std::optional<bool> recorded = library->ReportRecorded(pdf, error);
    if (!recorded)
        return Unavailable(error);
    Print("issued from library", *recorded ? "yes" : "no");
    // Both elements are evaluated before FirstFailure looks at them, so the head is checked even
    // for a report that was not recorded. NotFromLibrary then wins over a library that fails
    // during the head check.
    return FirstFailure(
        {*recorded ? ToolExit::Good : NotFromLibrary, CheckPrintedHead(*library, printedHead)});
}
} // namespace

int Run(const QString &pdfPath, const QString &textPath, const QString &libraryUri)
{
    const QString textReport = textPath.isEmpty() ? TextBeside(pdfPath) : textPath;
    // Both paths are tested before either is read. A missing text report passes here and is judged
    // later by CheckText.
    for (const QString &path : {pdfPath, textReport})
        if (const QString refusal = NotARegularFile(path); !refusal.isEmpty())
            return ToolExit::Fail(ToolExit::Refused, refusal);
    QByteArray pdf;
    if (!ReadAll(pdfPath, pdf))
        return ToolExit::Fail(
            ToolExit::Refused,
            QCoreApplication::translate("ReportTool", "%1: не читается").arg(Shown(pdfPath)));
    const TReportDeployment deployment = LoadReportDeployment();
    const TVerifyTrust &trust = deployment.verify;
    const TSignatureCheck check = CheckReportSignature(pdf, trust, deployment.signing.sequence);
    if (check.outcome == TSignatureCheck::Outcome::Unreadable)
        return ToolExit::Fail(
            ToolExit::Refused,
            QCoreApplication::translate("ReportTool", "%1: это не PDF или он испорчен").arg(Shown(pdfPath)));
    if (check.outcome == TSignatureCheck::Outcome::NotSigned) {
        Print("signature", "none: the report is not signed");
        return NotSigned;
    }
    PrintTrust(check, trust);
    for (const TSignatureInfo &signature : check.signatures)
        PrintSignature(signature);
    // With one signature there is no later signing to compare pages with. For other outcomes the
    // line is left out, and the exit code tells the failure.
    if (check.signatures.size() > 1 && (check.outcome == TSignatureCheck::Outcome::Valid ||
                                        check.outcome == TSignatureCheck::Outcome::ChangedAfterSigning))
        Print("pages since signing",
              check.changedAfterSigning.isEmpty() ? QString("unchanged") : check.changedAfterSigning);
    QString textVerdict;
    const bool textHolds = CheckText(check, textReport, textVerdict);
    Print("text report SHA-256", textVerdict);
    Print("logger data SHA-256", check.printedDataSha256.isEmpty()
                                     ? QString("none printed")
                                     : QString::fromLatin1(check.printedDataSha256));
    const int libraryCode =
        libraryUri.isEmpty() ? ToolExit::Good : CheckLibrary(libraryUri, pdf, check.printedLibraryHead);
    // The list sets the documented priority: the signature's own code, then the text report, then
    // the library.
    return FirstFailure(
        {SignatureCode(check.outcome), textHolds ? ToolExit::Good : TextMismatch, libraryCode});
}
} // namespace ReportVerify
