#pragma once

// The "ДАННЫЕ" page of the device workspace: the statistics download with its
// statistics tree, the archive download with its table, and the report tab
// (ReportOptions), on which the user chooses what a report holds. It keeps
// the downloads in step with the connection, asks where the report or the
// saved data goes, and hands the writing to a worker (ReportJobs): the
// report is made from the session's data, never from the views.

#include "model/ArcStruct.h"
#include "model/VialtoDataStruct.h"
#include "reports/ReportFiles.h"

#include <QModelIndex>
#include <QWidget>

class ArcView;
class LoggerSession;
class QPushButton;
class QTabWidget;
class ReportJobs;
class ReportOptions;
class TGetArc;
class TStatViewTree;
class TaskbarProgress;
struct TJobEnd;

class TGetDataWidgets : public QWidget
{
    Q_OBJECT
public:
    // Report contents, as ReportOptions::CurrentMode numbers them.
    enum Mode
    {
        ModeValues = 0,
        ModeViolations = 1,
        ModeStatistics = 2,
        ModeChart = 3
    };

    TGetDataWidgets(LoggerSession *session, TaskbarProgress *taskbarProgress, const QStringList *storeModes,
                    QWidget *parent = nullptr);
    ~TGetDataWidgets() override;

    void Retranslate();
    // Clears both views, so that a new logger starts from nothing. A report or
    // save still running goes on with the data it copied.
    void ResetDownloads();

    const VialtoDataStruct::ArcStruct *ArchiveImage() const;
    const VialtoDataStruct::ArcStruct *StatisticsImage() const;
    TGetArc *ArchiveDownload() const { return archiveDownload; }
    TGetArc *StatisticsDownload() const { return statisticsDownload; }
    ArcView *ArchiveView() const { return archiveView; }
    TStatViewTree *StatisticsTree() const { return statisticsTree; }
    ReportOptions *Options() const { return options; }
    ReportJobs *Jobs() const { return jobs; }
    // Null: no library; the report and SAVE DATA then protect only the file shown.
    void SetLibrary(TReportLibrary *reportLibrary) { library = reportLibrary; }
    // Files no save or report of the window may replace: the library's, the logger file or volume files
    // shown.
    QStringList ProtectedFiles() const;

public slots:
    void OnShow(bool nfc_storage = true);
    void OnDownloadButtonCreated(QModelIndex index, QPushButton *button, uint32_t session, uint32_t model);
    // Asks for the report's file, then writes the text report and its PDF
    // companion on the worker and offers to open them.
    void OnSaveReportButtonClicked();
    // Saves what was downloaded over NFC as an ARCHIVE.BIN that opens later
    // as the logger itself would show (model/LoggerFile.h), on the worker.
    void OnSaveDataButtonClicked();

private:
    bool canSaveData() const;
    void showJob(bool running);
    void onReportEnded(const TReportPaths &paths, const TJobEnd &end);
    void onDataSaved(const QString &path, const TJobEnd &end);
    void openReportFiles(const TReportPaths &paths);

    QTabWidget *tabs;
    TStatViewTree *statisticsTree;
    TGetArc *statisticsDownload;
    ArcView *archiveView;
    TGetArc *archiveDownload;
    ReportOptions *options;
    ReportJobs *jobs;

    LoggerSession *loggerSession;
    TaskbarProgress *taskbarProgress;
    const QStringList *storeModes;
    TReportLibrary *library = nullptr;
    bool nfcStorage = true;
    bool openWhenWritten = false;
};
