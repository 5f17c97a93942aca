/*
 * Ties the two downloads, the report options and the write jobs into one data page over a shared
 * LoggerSession. OnShow is the hub: each download's GlobalRefresh leads there, and it refreshes
 * both views and then hands the archive's sessions to the options. Choices flow back from the
 * options to the chart and the table. The report and save handlers ask their questions first and
 * then start a job, whose course comes back through showJob, the progress lambda and onReportEnded
 * or onDataSaved. Both use the same ReportJobs, so a report and a save never overlap.
 */
#include "data/TGetDataWidgets.h"

#include "base/OutputRefusal.h"
#include "data/ArcChart.h"
#include "data/ArcView.h"
#include "data/ReportJobs.h"
#include "data/ReportOptions.h"
#include "data/TGetArc.h"
#include "data/TStatViewTree.h"
#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "model/StatisticsBlock.h"
#include "session/LoggerSession.h"
#include "ui/Dialogs.h"
#include "ui/PlatformWindow.h"
#include "ui/Styles.h"
#include "ui/TabPages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace VialtoDataStruct;

namespace {
// Tab indexes, which must match the order of the addTab calls. ReportTab is 2, which is also the
// tab count while the report page is not yet added; OnShow and Retranslate use it that way.
enum Tab
{
    StatisticsTab = 0,
    ArchiveTab = 1,
    ReportTab = 2
};

constexpr quint32 NfcArchiveModelsMask = ArchiveModelsMask & NfcDevicesMask;
} // namespace

TGetDataWidgets::TGetDataWidgets(LoggerSession *session, TaskbarProgress *taskbarProgress,
                                 const QStringList *storeModes, QWidget *parent)
    : QWidget(parent), jobs(new ReportJobs(this)), loggerSession(session), taskbarProgress(taskbarProgress),
      storeModes(storeModes)
{
    tabs = new QTabWidget(this);
    tabs->setObjectName("dataTabs");
    tabs->setStyleSheet(TabBarStyle.arg(14).arg(160).arg(20).arg(10));
    statisticsTree = new TStatViewTree;
    statisticsDownload =
        new TGetArc(session, LoggerSession::Statistics, taskbarProgress, statisticsTree, tabs);
    statisticsDownload->setObjectName("statisticsDownload");
    archiveView = new ArcView;
    archiveDownload = new TGetArc(session, LoggerSession::Archive, taskbarProgress, archiveView, tabs);
    archiveDownload->setObjectName("archiveDownload");
    tabs->addTab(statisticsDownload, QString());
    tabs->addTab(archiveDownload, QString());
    // Made here but not yet shown as a tab; OnShow adds it once statistics are shown.
    options = new ReportOptions(this);
    options->setObjectName("reportTab");
    AdoptPages(tabs, {options});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);

    connect(statisticsDownload, &TGetArc::GlobalRefresh, this, &TGetDataWidgets::OnShow);
    connect(archiveDownload, &TGetArc::GlobalRefresh, this, &TGetDataWidgets::OnShow);
    connect(statisticsTree, &TStatViewTree::DownloadButtonCreated, this,
            &TGetDataWidgets::OnDownloadButtonCreated);
    connect(options, &ReportOptions::FilterChanged, this, [this](const ReportFilter &filter) {
        archiveView->Chart()->SetHiddenSessions(filter.hiddenSessions);
    });
    connect(options, &ReportOptions::AllValuesChosen, this,
            [this] { archiveView->Table()->ShowFullModel(loggerSession->State().model); });
    connect(options, &ReportOptions::ReportClicked, this, &TGetDataWidgets::OnSaveReportButtonClicked);
    connect(options, &ReportOptions::SaveDataClicked, this, &TGetDataWidgets::OnSaveDataButtonClicked);
    connect(options, &ReportOptions::CancelClicked, jobs, &ReportJobs::Cancel);
    connect(jobs, &ReportJobs::RunningChanged, this, &TGetDataWidgets::showJob);
    connect(jobs, &ReportJobs::Progress, this, [this](int percent) {
        options->ShowProgress(percent);
        // this-> is needed, as the bare name would mean the constructor's parameter, which the
        // lambda doesn't capture.
        this->taskbarProgress->setValue(percent);
    });
    connect(jobs, &ReportJobs::ReportEnded, this, &TGetDataWidgets::onReportEnded);
    connect(jobs, &ReportJobs::DataSaved, this, &TGetDataWidgets::onDataSaved);
}

TGetDataWidgets::~TGetDataWidgets() = default;

const ArcStruct *TGetDataWidgets::ArchiveImage() const
{
    return &loggerSession->Image(LoggerSession::Archive);
}

const ArcStruct *TGetDataWidgets::StatisticsImage() const
{
    return &loggerSession->Image(LoggerSession::Statistics);
}

void TGetDataWidgets::Retranslate()
{
    tabs->setTabText(StatisticsTab, tr("СТАТИСТИКА"));
    tabs->setTabText(ArchiveTab, tr("АРХИВ"));
    if (tabs->count() > ReportTab)
        tabs->setTabText(ReportTab, tr("ОТЧЁТ"));
    options->Retranslate();
}

void TGetDataWidgets::ResetDownloads()
{
    statisticsDownload->Reset();
    archiveDownload->Reset();
}

// The order counts. nfcStorage is stored first because canSaveData reads it, OfferPartDownloads
// precedes the RefreshView that may rebuild the tree, and archiveDownload is refreshed before
// ArchiveSessions reads the values of archiveView.
void TGetDataWidgets::OnShow(bool nfc_storage)
{
    nfcStorage = nfc_storage;
    const LoggerSession &session = *loggerSession;
    const quint32 model = session.State().model;
    statisticsTree->OfferPartDownloads(nfc_storage && IsModelIn(model, NfcArchiveModelsMask));
    if (statisticsDownload->RefreshView(nfc_storage)) {
        // True just until the report page is added: two tabs make the count 2, and it is 3
        // afterwards. So data shown with nfc_storage false brings the report page to the front
        // only on that first occasion.
        if (tabs->count() == ReportTab) {
            tabs->addTab(options, QString());
            if (!nfc_storage)
                tabs->setCurrentIndex(ReportTab);
        }
        Retranslate();
    }
    const bool archiveShown = archiveDownload->RefreshView(nfc_storage);
    archiveView->Chart()->SetThresholds(ChartThresholds(session.Settings(), model));
    // A null pointer means that the settings give no store mode for this model; it is then taken
    // as storing everything.
    const qint32 *storeMode = session.Settings().StoreMode(model);
    options->ShowLogger(model, storeMode ? *storeMode : SettingsStruct::StoreModeAll, archiveShown,
                        ArchiveSessions(archiveView->Values()));
    archiveView->Table()->ShowFullModel(model);
    options->OfferSaveData(canSaveData());
}

bool TGetDataWidgets::canSaveData() const
{
    // A file or a volume is saved already; a download still running is not whole.
    const LoggerSession &session = *loggerSession;
    return nfcStorage && !session.Busy() && IsModelIn(session.State().model, NfcArchiveModelsMask) &&
           (UsedSlots(session.Image(LoggerSession::Archive)) > 0 ||
            UsedSlots(session.Image(LoggerSession::Statistics)) > 0);
}

void TGetDataWidgets::OnDownloadButtonCreated(QModelIndex, QPushButton *button, uint32_t session, uint32_t)
{
    // Holding the shared_ptr keeps the list alive while statistics points into it; the lambda
    // below takes copies of the numbers, not the pointer.
    const std::shared_ptr<const QVector<SessionStatistics>> sessions = loggerSession->Sessions();
    const SessionStatistics *statistics = FindSession(*sessions, session);
    if (!statistics || !statistics->CanDownloadPart()) {
        button->setEnabled(false);
        return;
    }
    // Block numbers become quarter numbers, each the start of its block: blocks 3 and 5 give 3 and
    // 5 times ArcQuartersPerBlock.
    const quint32 first = ArcQuartersPerBlock * statistics->firstBlock;
    const quint32 last = ArcQuartersPerBlock * statistics->lastBlock;
    connect(button, &QPushButton::clicked, this, [this, first, last, session] {
        archiveDownload->DownloadSessionPart(first, last, session);
        tabs->setCurrentIndex(ArchiveTab);
    });
}

// Collects the files that a report or a save must not overwrite: the library's own, the logger
// file in use and the two files of the logger's volume.
QStringList TGetDataWidgets::ProtectedFiles() const
{
    QStringList files = library ? library->OwnFiles() : QStringList();
    const LoggerStorageInfo &storage = std::as_const(*loggerSession).Storage();
    files << LoggerFilePath(storage);
    const QString root = storage.Volume.rootPath();
    // With an empty root QDir would stand for the current directory, and unrelated files there
    // would count as protected.
    if (!root.isEmpty())
        files << QDir(root).filePath(QLatin1String(LoggerFile::SettingsFileName))
              << QDir(root).filePath(QLatin1String(LoggerFile::ArchiveFileName));
    return files;
}

void TGetDataWidgets::showJob(bool running)
{
    options->ShowJob(running);
    taskbarProgress->setValue(0);
    taskbarProgress->setVisible(running);
}

// Gathers the data, the path, the answers and the options in the GUI thread, then moves them into
// one request. An empty or refused path, or a PDF not to be replaced, returns before a job exists,
// so nothing has to be undone.
void TGetDataWidgets::OnSaveReportButtonClicked()
{
    if (jobs->Running())
        return;
    TReportRequest request;
    // Taken before the file dialog because the proposed file name comes from it; the report is
    // composed from the same data.
    const TSessionReportData data = SessionReportData(*loggerSession, nfcStorage);
    const QString chosen = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения отчёта"),
        QDir(Dialogs::DocumentsFolder()).filePath(SessionReportName(data)),
        tr("Текстовый файл (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    request.paths = ReportPaths(chosen);
    const QString title = QApplication::applicationName();
    request.protectedFiles = ProtectedFiles();
    if (const QString refusal = TReportFiles::Refusal(request.paths, true, request.protectedFiles);
        !refusal.isEmpty()) {
        Dialogs::Critical(this, title, tr("Отчёт не создан: %1").arg(refusal));
        return;
    }
    // The dialog chose the text file; the PDF's path is derived by ReportPaths, so replacing an
    // existing PDF has to be asked about here.
    if (QFileInfo::exists(request.paths.pdf) &&
        !Dialogs::Current().Question(
            this, title,
            tr("Файл '%1' уже существует. Заменить его?").arg(QDir::toNativeSeparators(request.paths.pdf))))
        return;
    // Kept in a member because the answer is needed in onReportEnded, after the worker is done.
    openWhenWritten = Dialogs::Current().Question(this, title, tr("Открыть файлы отчёта после создания?"));
    const int mode = options->CurrentMode();
    TReportChoice choice = options->Choice();
    choice.storeModes = storeModes ? *storeModes : TStoreModes::Texts();
    request.compose = SessionReportComposer(data, std::move(choice));
    // A raw pointer that the worker asks for its head, so the library must outlive the job.
    // Without one the request has neither library nor ledger.
    request.library = library;
    request.ledger = library ? library->ReportLedger(mode) : nullptr;
    jobs->StartReport(std::move(request));
}

void TGetDataWidgets::onReportEnded(const TReportPaths &paths, const TJobEnd &end)
{
    if (end.cancelled)
        return;
    if (!end.done) {
        Dialogs::Critical(this, QApplication::applicationName(), tr("Отчёт не создан: %1").arg(end.failure));
        return;
    }
    Dialogs::Information(this, TReportFiles::SigningText(end.signer));
    if (openWhenWritten)
        openReportFiles(paths);
}

void TGetDataWidgets::OnSaveDataButtonClicked()
{
    if (jobs->Running())
        return;
    const VialtoDataStruct::StateStruct &state = loggerSession->State();
    // Joins serial, device time and file name with '_'. A device time of 14:07:09 ends its part
    // with 140709.
    const QString name = DescribeDevice(state, 0).serialText + '_' +
                         DeviceTimeToDateTime(state.time).toString("ddMMyyyy_hhmmss") + '_' +
                         QLatin1String(LoggerFile::ArchiveFileName);
    const QString path = Dialogs::Current().SaveFileName(
        this, tr("Файл для сохранения данных прибора"), QDir(Dialogs::DocumentsFolder()).filePath(name),
        tr("Данные прибора (*.BIN *.bin)"), QStringLiteral("BIN"));
    if (path.isEmpty())
        return;
    if (const QString refusal = TOutputRefusal::Text(path, ProtectedFiles()); !refusal.isEmpty()) {
        Dialogs::Critical(this, QApplication::applicationName(), tr("Файл не сохранён: %1").arg(refusal));
        return;
    }
    // The bytes are asked for after the dialogs and handed over as a QByteArray, so the worker
    // needn't touch the session.
    jobs->StartSaveData(loggerSession->ShownBytes(), path);
}

void TGetDataWidgets::onDataSaved(const QString &path, const TJobEnd &end)
{
    if (end.cancelled)
        return;
    if (!end.done) {
        Dialogs::Critical(this, QApplication::applicationName(),
                          tr("Не удалось сохранить файл '%1': %2. Прежний файл, если он был, не изменён.")
                              .arg(QDir::toNativeSeparators(path), end.failure));
        return;
    }
    Dialogs::Information(this,
                         tr("Данные прибора сохранены в файл '%1'. Откройте его, перетащив в окно программы.")
                             .arg(QDir::toNativeSeparators(path)));
}

void TGetDataWidgets::openReportFiles(const TReportPaths &paths)
{
    bool opened = Dialogs::Current().OpenWithDesktop(paths.pdf);
    // The call stands left of && so that the text file is opened even when the PDF could not be.
    opened = Dialogs::Current().OpenWithDesktop(paths.text) && opened;
    if (!opened)
        Dialogs::Information(this, tr("Не удалось открыть файлы отчёта. Они сохранены в папке %1")
                                       .arg(QDir::toNativeSeparators(QFileInfo(paths.text).absolutePath())));
}
