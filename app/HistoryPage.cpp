/*
 * Gathers the values the library holds of one logger, shows them as an archive and writes reports
 * from them. Load() sends ReadHistory() to the library thread; its answer is moved into `newest`
 * and `values`, which feed both the view and HistoryReportComposer(). `waiting` and the state of
 * the report jobs decide through showTitle() what the title says and whether a report can be
 * started. A report needs a finished Load(), and it is recorded in the library only if a recorder
 * was set.
 */
#include "app/HistoryPage.h"

#include "app/LibraryRecorder.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "library/LibraryWorker.h"
#include "model/SystemClock.h"
#include "ui/Dialogs.h"
#include "ui/Styles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HistoryPage::HistoryPage(QWidget *parent)
    : QWidget(parent), title(new QLabel(this)), view(new ArcView(this)), reportButton(new QPushButton(this)),
      backButton(new QPushButton(this)), jobs(new ReportJobs(this))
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
    // showTitle() also sets the report button, so it has to run whenever a job starts or ends.
    connect(jobs, &ReportJobs::RunningChanged, this, &HistoryPage::showTitle);
    connect(jobs, &ReportJobs::ReportEnded, this, &HistoryPage::onReportEnded);
    Retranslate();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::Retranslate()
{
    reportButton->setText(tr("СФОРМИРОВАТЬ ОТЧЁТ"));
    backButton->setText(tr("НАЗАД"));
    showTitle();
}

// The one place that derives the title and the button from the page's state; call it after each
// change of `waiting`, `serial` or `values`.
void HistoryPage::showTitle()
{
    title->setText(
        waiting ? tr("Прибор %1: чтение библиотеки…").arg(serial)
                : tr("Прибор %1: все значения из загрузок в библиотеке, %2").arg(serial).arg(values.size()));
    reportButton->setEnabled(!waiting && !jobs->Running());
}

namespace {
// What the library holds of one logger, read and decoded on the library thread.
struct History
{
    TLoggerFileImages newest;
    QVector<ArchiveValue> values;
    quint32 model = 0;
    QString error;
};

// Stops at the first step that fails and leaves the reason in `error`, which Load() checks before
// it uses anything else. The result is shared so that the images and values reach the page without
// being copied.
std::shared_ptr<History> ReadHistory(const Library::OpenedLibrary &opened, const QString &serialText)
{
    auto history = std::make_shared<History>();
    QString &error = history->error;
    if (!opened.library) {
        error = opened.problem;
        return history;
    }
    const Library::LoggerLibrary &library = *opened.library;
    Library::DownloadQuery query;
    query.serialText = serialText;
    const QVector<Library::DownloadSummary> downloads = library.Downloads(query, error);
    // No downloads without an error means that the logger is not in the library. It gets a text of
    // its own, since an empty error would pass for success.
    if (downloads.isEmpty()) {
        if (error.isEmpty())
            error = HistoryPage::tr("в библиотеке нет загрузок прибора %1").arg(serialText);
        return history;
    }
    // The first download is taken as the newest, so this relies on the order in which Downloads()
    // lists them. Its state and settings head the report.
    const std::optional<QByteArray> bytes = library.DownloadBytes(downloads.first().id, error);
    if (!bytes)
        return history;
    if (LoadArchiveBytes(*bytes, downloads.first().loggerClock, history->newest) != LoggerFileError::None) {
        error = HistoryPage::tr("загрузка %1 не читается").arg(downloads.first().id);
        return history;
    }
    // The values come from all of the logger's downloads, unlike the images above, which come from
    // one. The call also fills in the model that the view needs.
    history->values = library.LoggerValues(serialText, history->model, error);
    return history;
}
} // namespace

void HistoryPage::Load(Library::LibraryWorker &library, const QString &serialText)
{
    // Loading logger A and then B takes tickets 1 and 2; if A's values arrive late, 1 is not 2 and
    // they are dropped.
    const quint64 ticket = ++asked;
    // Nothing of another logger stays in view while its values come.
    serial = serialText;
    values.clear();
    view->ShowValues(values, 0);
    waiting = true;
    showTitle();
    library.Ask(
        this, [serialText](const Library::OpenedLibrary &opened) { return ReadHistory(opened, serialText); },
        [this, ticket](const std::shared_ptr<History> &history) {
            if (ticket != asked)
                return;
            waiting = false;
            if (!history->error.isEmpty()) {
                showTitle();
                emit Failed(history->error);
                return;
            }
            // Held as shared and constant, so a report still being composed keeps its images when
            // another Load() replaces this pointer.
            newest = std::make_shared<const TLoggerFileImages>(std::move(history->newest));
            values = std::move(history->values);
            view->ShowValues(values, history->model);
            showTitle();
            emit Shown();
        });
}

// The values gathered from several downloads, with the newest one's state and settings.
TReportComposer HistoryReportComposer(std::shared_ptr<const TLoggerFileImages> newest,
                                      QVector<ArchiveValue> values)
{
    // The composer owns its share of the images and its own copy of the values, so it does not
    // touch the page when it runs later. The report's time is taken when it runs, and the library
    // head is known only then.
    return [newest = std::move(newest), values = std::move(values)](const QString &libraryHead) {
        const auto report =
            std::make_shared<TLoggerFileReport>(*newest, ReportValues::All, SystemClock::Now(), values);
        // Gathered from several downloads, the values are no one file's bytes.
        report->input.dataSha256.clear();
        report->input.libraryHead = libraryHead;
        // The pointer leads to the content but shares ownership of the whole report, which
        // therefore lives as long as its content is used.
        return std::shared_ptr<const TReportContent>(report, &report->content);
    };
}

void HistoryPage::writeReport()
{
    if (!newest || jobs->Running())
        return;
    // Only a logger without a set clock names its report by the last value shown.
    const bool clockSet = newest->state.status & VialtoDataStruct::StatusClockSet;
    const QString name =
        ReportName(newest->state, 0,
                   clockSet || values.isEmpty() ? QDateTime() : DeviceTimeToDateTime(values.last().time));
    const QString chosen = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения отчёта"), QDir(Dialogs::DocumentsFolder()).filePath(name),
        tr("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    TReportRequest request;
    request.compose = HistoryReportComposer(newest, values);
    request.paths = ReportPaths(chosen);
    // The ledger, the library and the files that must not be overwritten all come from the
    // recorder; without one the request goes out with none of them.
    if (recorder) {
        request.library = recorder;
        request.ledger = recorder->HistoryReportLedger(serial);
        request.protectedFiles = recorder->OwnFiles();
    }
    jobs->StartReport(std::move(request));
}

// A cancelled job is passed over silently, because the user asked for it; a failure and a success
// each get a dialog.
void HistoryPage::onReportEnded(const TReportPaths &, const TJobEnd &end)
{
    if (end.cancelled)
        return;
    if (!end.done) {
        Dialogs::Critical(this, QString(), tr("Отчёт не создан: %1").arg(end.failure));
        return;
    }
    Dialogs::Information(this, TReportFiles::SigningText(end.signer));
}
