/*
 * Turns a report's content into a text file and a PDF and puts them on disk. TReportFiles::Write
 * leads the way: it checks the target paths, lets Build make both files in memory, has the ledger
 * record them, and lets Put write them. Building everything before the first write means that a
 * drawing or signing failure leaves the disk as it was. An empty failure text together with a
 * false result stands for a cancel, so each step has to keep the two apart.
 */
#include "reports/ReportFiles.h"

#include "base/OutputRefusal.h"
#include "model/DurableFile.h"
#include "reports/ReportSigning.h"
#include "reports/TMakePdf.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

QByteArray TextReportBytes(const QString &text)
{
    // The auditors' tools read these bytes: Windows-1251, CR LF, no byte-order mark.
    QByteArray bytes;
    // One byte for each character plus the added CR of each line end: "a\nb" has 3 characters and
    // becomes 4 bytes.
    bytes.reserve(text.size() + text.count('\n'));
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec("Windows-1251");
    int start = 0;
    for (int end = text.indexOf('\n'); end >= 0; start = end + 1, end = text.indexOf('\n', start))
        stream << text.midRef(start, end - start) << "\r\n";
    // What follows the last line end is written without a new one; for "a\n" that is nothing, and
    // the result is "a\r\n".
    stream << text.midRef(start);
    // QTextStream buffers its output, so the bytes could be incomplete on return without this.
    stream.flush();
    return bytes;
}

// Only a last suffix of txt or pdf, in either case of letters, is taken off. A name like "a.b"
// keeps its dot and gives "a.b.txt" and "a.b.pdf", while "x.TXT" stays as chosen beside "x.pdf".
TReportPaths ReportPaths(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString suffix = info.suffix().toLower();
    const QString base =
        info.dir().filePath(suffix == "txt" || suffix == "pdf" ? info.completeBaseName() : info.fileName());
    return TReportPaths{suffix == "txt" ? chosen : base + ".txt", base + ".pdf"};
}

QString TReportFiles::Refusal(const TReportPaths &paths, bool withText, const QStringList &protectedFiles)
{
    if (!withText)
        return TOutputRefusal::Text(paths.pdf, protectedFiles);
    // Each path joins the other's protected files, so the two can't be the same file. The PDF's
    // refusal comes first; the text path is checked only when the PDF's is accepted.
    const QString pdf = TOutputRefusal::Text(paths.pdf, protectedFiles + QStringList{paths.text});
    return pdf.isEmpty() ? TOutputRefusal::Text(paths.text, protectedFiles + QStringList{paths.pdf}) : pdf;
}

bool TReportFiles::Build(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths,
                         bool withText, TReportBytes &bytes, QString &failure,
                         std::function<bool(double done)> drawn)
{
    // The text comes before the PDF because its digest is printed there. Empty bytes are also how
    // Put learns that no text file is wanted.
    bytes.text = withText ? TextReportBytes(content.Text()) : QByteArray();
    bool stopped = false;
    // Without a drawn callback the observer lets drawing go on. When drawn returns false, stopped
    // remembers it, so that a cancel can be told from a failed document below.
    pdf.SetDrawObserver([&drawn, &stopped](double done) { return !(stopped = drawn && !drawn(done)); });
    const bool built =
        content.DrawPdf(pdf, paths.pdf, withText ? TReportDigests::Sha256(bytes.text) : QByteArray()) &&
        pdf.DocumentBytes(bytes.pdf);
    // The observer refers to local variables of this call, and pdf lives on after it.
    pdf.SetDrawObserver({});
    if (!built) {
        failure = stopped ? QString() : pdf.ErrorText();
        return false;
    }
    QString error;
    // Signing works on the finished document bytes, so nothing may change the PDF after this step.
    if (!SignWhenConfigured(pdf.Deployment().signing, bytes.pdf, bytes.signer, error)) {
        failure = tr("Отчёт нельзя подписать: %1").arg(error);
        return false;
    }
    return true;
}

bool TReportFiles::Put(const TReportPaths &paths, const TReportBytes &bytes, QString &failedPath,
                       QString &reason)
{
    // QSaveFile writes to a temporary file and replaces the target at commit(); leaving early
    // without a commit discards what was written.
    QSaveFile pdfFile(paths.pdf);
    QSaveFile textFile(paths.text);
    const auto failed = [&](QSaveFile &file) {
        failedPath = file.fileName();
        reason = file.errorString();
        return false;
    };
    // Unbuffered: a full volume or a file-size limit shows at the write, with its reason.
    const auto open = [&](QSaveFile &file, const QByteArray &content) {
        return (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                DurableFile::WriteAll(file, content)) ||
               failed(file);
    };
    const bool withText = !bytes.text.isEmpty();
    if (!open(pdfFile, bytes.pdf) || (withText && !open(textFile, bytes.text)))
        return false;
    // Both files are complete before either replaces an earlier one.
    for (QSaveFile *file : {&pdfFile, &textFile}) {
        // A text file that was never opened is skipped here, which covers the report without text.
        if (file->isOpen() && !file->commit())
            return failed(*file);
    }
    return true;
}

namespace {
// Percent of a report's work done after each step: drawing the PDF takes most.
constexpr int BuiltPercent = 85;
constexpr int IssuedPercent = 90;
constexpr int PutPercent = 100;
} // namespace

bool TReportFiles::Write(const TReportContent &content, TMakePdf &pdf, const TReportPaths &paths,
                         bool withText, QString &failure, QString *signer, const TReportGuard &guard)
{
    const auto progress = [&guard](int percent) {
        if (guard.progress)
            guard.progress(percent);
    };
    // Clears failure even when nothing was cancelled. It may therefore be asked only after an
    // earlier failure text has been dealt with; the || below keeps a refusal's text by not calling
    // it.
    const auto cancelled = [&guard, &failure] {
        failure.clear();
        return guard.cancelled && guard.cancelled();
    };
    failure = Refusal(paths, withText, guard.protectedFiles);
    if (!failure.isEmpty() || cancelled())
        return false;
    TReportBytes bytes;
    const auto drawn = [&](double done) {
        // Maps the drawn share onto the range between the two marks: 0.5 gives 10 + int(0.5 * 75)
        // = 47 percent.
        progress(ComposedPercent + int(done * (BuiltPercent - ComposedPercent)));
        return !(guard.cancelled && guard.cancelled());
    };
    if (!Build(content, pdf, paths, withText, bytes, failure, drawn))
        return false;
    progress(BuiltPercent);
    // The last chance to cancel: once the ledger has recorded the report, the files are written
    // without asking again.
    if (cancelled() || (guard.ledger && !guard.ledger->Issue(paths, bytes, failure)))
        return false;
    progress(IssuedPercent);
    QString failedPath, reason;
    if (!Put(paths, bytes, failedPath, reason)) {
        // The report is already recorded at this point, so the ledger has to hear that its files
        // did not appear.
        if (guard.ledger)
            guard.ledger->WriteFailed(paths, failedPath, reason);
        failure = WriteFailureText(failedPath, reason);
        return false;
    }
    progress(PutPercent);
    if (signer)
        *signer = bytes.signer;
    return true;
}

QString TReportFiles::WriteFailureText(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, so a "%2" inside the path is not mistaken for the place
    // of the reason.
    return tr("Ошибка при записи файла '%1': %2").arg(QDir::toNativeSeparators(path), reason);
}

QString TReportFiles::SigningText(const QString &signer)
{
    return signer.isEmpty() ? tr("Отчёт не подписан") : tr("Отчёт подписан: %1").arg(signer);
}
