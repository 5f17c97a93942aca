// audit --report: the selected rows of the trail printed as a protected PDF
// and signed "reviewed" by the person who ran it; the review is recorded in
// the trail before its file appears.

#include "LibraryTool.h"
#include "base/OutputTarget.h"
#include "library/AuditText.h"
#include "reports/ReportContent.h"
#include "reports/ReportSigning.h"
#include "reports/SigningSequence.h"
#include "reports/TMakePdf.h"
#include "tools/common/ToolExit.h"
#include "tools/common/ToolFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

using namespace Library;

namespace {
// The texts of the printed review, in the tool's language.
class AuditReview
{
    Q_DECLARE_TR_FUNCTIONS(AuditReview)
};

constexpr float TitleSize = 18;
constexpr float HeaderSize = 14;
constexpr float RowSize = 12;
constexpr int MaxRowLines = 30; // a reviewed row is shown whole; half a page at most
constexpr int HashShown = 12;   // hex digits: enough to find the row, short enough for its column
const QVector<double> SummaryWidths{250, 0};
const QVector<double> RowWidths{40, 150, 80, 80, 100, 70, 0, 100};

// What the review is of: the rows, how they were chosen, and the chain as read.
struct Review
{
    QString libraryUri;
    QString filters;
    QVector<AuditRow> rows;
    VerifyResult chain;
};

// The one signature this document takes: the reviewer's.
TSigningSequence ReviewSequence()
{
    return TSigningSequence::Parse({QStringLiteral("reviewed:Проверил:Reviewed")}, false);
}

QString FiltersText(const LibraryTool &tool)
{
    QStringList given;
    for (const QCommandLineOption *option : {&tool.o.serial, &tool.o.event, &tool.o.from, &tool.o.to})
        if (tool.parser.isSet(*option))
            given << QStringLiteral("--%1 %2").arg(option->names().first(), tool.parser.value(*option));
    return given.isEmpty() ? AuditReview::tr("все строки") : given.join(QLatin1Char(' '));
}

QString RowsText(const QVector<AuditRow> &rows)
{
    if (rows.isEmpty())
        return AuditReview::tr("нет");
    return AuditReview::tr("%1 (с %2 по %3)").arg(rows.size()).arg(rows.first().seq).arg(rows.last().seq);
}

// The rows under a header repeated on each page they continue on.
void DrawRows(TMakePdf &pdf, const QVector<AuditRow> &rows)
{
    const QStringList header{AuditReview::tr("№"),
                             AuditReview::tr("Время (UTC)"),
                             AuditReview::tr("Пользователь"),
                             AuditReview::tr("Компьютер"),
                             AuditReview::tr("Событие"),
                             AuditReview::tr("Номер"),
                             AuditReview::tr("Изменения (было -> стало)"),
                             AuditReview::tr("Хеш")};
    QVector<QStringList> cells;
    cells.reserve(rows.size());
    for (const AuditRow &row : rows)
        cells.append({QString::number(row.seq), row.at, row.user, row.host, row.kind, row.serialText,
                      AuditDetailsText(row), row.hash.left(HashShown)});
    pdf.AddTable({header, RowWidths, HeaderSize, RowSize, MaxRowLines}, cells);
}

// The unsigned document, or the engine's error.
std::optional<QByteArray> DrawReview(const Review &review, const QString &path, QString &error)
{
    // Always signed: the signature's visible text takes the document's font, as a signed report's does.
    TReportDeployment deployment = LoadReportDeployment();
    deployment.signing.configured = true;
    TMakePdf pdf(deployment);
    const QString title = AuditReview::tr("ПРОВЕРКА ЖУРНАЛА БИБЛИОТЕКИ");
    if (!pdf.BeginDocument(path, title, review.chain.head.Text())) {
        error = pdf.ErrorText();
        return std::nullopt;
    }
    pdf.NewPage();
    pdf.AddSectionTitle(title, TitleSize);
    pdf.AddTable({{}, SummaryWidths, HeaderSize, RowSize, MaxRowLines},
                 {{AuditReview::tr("Библиотека"), review.libraryUri},
                  {AuditReview::tr("Отбор"), review.filters},
                  {AuditReview::tr("Последняя строка журнала"), review.chain.head.Text()},
                  {AuditReview::tr("Цепочка журнала"),
                   review.chain.ok ? AuditReview::tr("цел") : review.chain.problems.join('\n')},
                  {AuditReview::tr("Строк"), RowsText(review.rows)}});
    DrawRows(pdf, review.rows);
    DrawSignaturesPage(pdf, ReviewSequence());
    QByteArray bytes;
    if (!pdf.DocumentBytes(bytes)) {
        error = pdf.ErrorText();
        return std::nullopt;
    }
    return bytes;
}

PersonSigning::Key KeyOf(const LibraryTool &tool)
{
    return {tool.parser.value(tool.o.person.nickname), tool.parser.value(tool.o.person.database),
            tool.parser.isSet(tool.o.person.passwordStdin)};
}

// What the trail records of the review besides the file's path and SHA-256.
QJsonObject ReviewDetails(const Review &review, const TSignatureInfo &signature)
{
    return {{"signer", signature.signer},
            {"certificate_sha256", QString::fromLatin1(signature.certificateSha256)},
            {"filters", review.filters},
            {"first_seq", review.rows.isEmpty() ? 0 : review.rows.first().seq},
            {"last_seq", review.rows.isEmpty() ? 0 : review.rows.last().seq},
            {"rows", review.rows.size()},
            {"head", review.chain.head.Text()}};
}
} // namespace

int ReviewAudit(const LibraryTool &tool, const AuditQuery &query, const QVector<AuditRow> &rows)
{
    const QString name =
        QStringLiteral("audit-review-%1.pdf")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    const QString folder = tool.parser.value(tool.o.report);
    if (const QString refusal = ToolFiles::FolderRefusal(folder); !refusal.isEmpty())
        return ToolExit::Usage(refusal);
    const QString path = QDir(folder).filePath(name);
    // Refused before anyone is asked for a password; a signed review is never replaced.
    if (QFileInfo::exists(path))
        return ToolExit::Fail(
            ToolExit::WriteFailed,
            QCoreApplication::translate("LibraryTool", "%1: файл уже есть").arg(ToolFiles::Printable(path)));
    if (const QString refusal = OutputTarget::Refusal(path, tool.library.OwnFiles()); !refusal.isEmpty())
        return ToolExit::Fail(ToolExit::WriteFailed, refusal);
    const Review review{tool.library.Uri(), FiltersText(tool), rows, tool.library.Verify()};
    QString error;
    const std::optional<QByteArray> pdf = DrawReview(review, path, error);
    if (!pdf)
        return ToolExit::Fail(ToolExit::WriteFailed, QStringLiteral("%1: %2").arg(path, error));
    std::optional<TSigningIdentity> identity = PersonSigning::Identity(
        KeyOf(tool),
        QCoreApplication::translate("LibraryTool", "Пароль ключа для подписи проверки журнала: "));
    if (!identity)
        return ToolExit::Usage(QCoreApplication::translate(
            "LibraryTool", "нет терминала, чтобы спросить пароль ключа: передайте его с --password-stdin"));
    identity->sequence = ReviewSequence();
    TReportSigner signer(*identity);
    QByteArray signedPdf;
    if (!signer.Sign(*pdf, QStringLiteral("reviewed"), signedPdf))
        return ToolExit::Fail(ToolExit::Refused, QStringLiteral("%1: %2").arg(path, signer.ErrorText()));
    const QVector<TSignatureInfo> signatures = ReportSignatures(signedPdf);
    const int written = WriteRecordedOutput(tool, path, signedPdf,
                                            {AuditKind::AuditReviewed, query.serialText, QString(),
                                             ReviewDetails(review, signatures.value(signatures.size() - 1))});
    if (written == ToolExit::Good)
        Print(QCoreApplication::translate("LibraryTool", "Проверка журнала подписана (%1): %2\n")
                  .arg(ToolFiles::Printable(path), signer.SignerName()));
    return written;
}
