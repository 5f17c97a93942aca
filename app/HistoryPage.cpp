#include "app/HistoryPage.h"

#include "app/LibraryRecorder.h"
#include "data/ArcView.h"
#include "library/LoggerLibrary.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HistoryPage::HistoryPage(QWidget *parent)
    : QWidget(parent), title(new QLabel(this)), view(new ArcView(this)), reportButton(new QPushButton(this)),
      backButton(new QPushButton(this)), pdf(std::make_unique<TMakePdf>())
{
    title->setObjectName("historyTitle");
    title->setStyleSheet(LabelStyle);
    title->setWordWrap(true);
    reportButton->setObjectName("historyReportButton");
    backButton->setObjectName("historyBackButton");
    for (QPushButton *button : {reportButton, backButton})
        button->setStyleSheet(ButtonStyle12);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(reportButton);
    buttons->addWidget(backButton);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(view, 1);
    layout->addLayout(buttons);
    connect(reportButton, &QPushButton::clicked, this, &HistoryPage::writeReport);
    connect(backButton, &QPushButton::clicked, this, &HistoryPage::Back);
    Retranslate();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::Retranslate()
{
    reportButton->setText(tr("СФОРМИРОВАТЬ ОТЧЁТ"));
    backButton->setText(tr("НАЗАД"));
    showTitle();
}

void HistoryPage::showTitle()
{
    title->setText(tr("Прибор %1: все значения из загрузок в библиотеке, %2").arg(serial).arg(values.size()));
}

bool HistoryPage::Show(const Library::LoggerLibrary &library, const QString &serialText, QString &error)
{
    Library::DownloadQuery query;
    query.serialText = serialText;
    const QVector<Library::DownloadSummary> downloads = library.Downloads(query, error);
    if (downloads.isEmpty())
        return false;
    const std::optional<QByteArray> bytes = library.DownloadBytes(downloads.first().id, error);
    if (!bytes)
        return false;
    TLoggerFileImages images;
    if (LoadArchiveBytes(*bytes, downloads.first().loggerClock, images) != LoggerFileError::None) {
        error = tr("загрузка %1 не читается").arg(downloads.first().id);
        return false;
    }
    quint32 model = 0;
    QVector<ArchiveValue> gathered = library.LoggerValues(serialText, model, error);
    if (!error.isEmpty())
        return false;
    newest = std::move(images);
    serial = serialText;
    values = std::move(gathered);
    view->ShowValues(values, model);
    showTitle();
    return true;
}

void HistoryPage::writeReport()
{
    TLoggerFileReport report(newest, ReportValues::All, SystemClock::Now(), values);
    // Gathered from several downloads, the values are no one file's bytes.
    report.input.dataSha256.clear();
    const QString chosen = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения отчёта"),
        QDir(Dialogs::DocumentsFolder()).filePath(report.content.DefaultName()), tr("Текстовый файл (*.txt)"),
        QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    const TReportPaths paths = ReportPaths(chosen);
    std::unique_ptr<TReportLedger> ledger;
    TReportGuard guard;
    if (recorder) {
        report.input.libraryHead = recorder->Head();
        ledger = recorder->HistoryReportLedger(serial);
        guard = TReportGuard{recorder->OwnFiles(), ledger.get()};
    }
    QString failure, signer;
    if (!TReportFiles::Write(report.content, *pdf, paths, true, failure, &signer, guard)) {
        Dialogs::Critical(this, QString(), tr("Отчёт не создан: %1").arg(failure));
        return;
    }
    Dialogs::Information(this, TReportFiles::SigningText(signer));
}
