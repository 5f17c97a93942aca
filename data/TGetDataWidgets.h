#pragma once

// The "ДАННЫЕ" page of the device workspace: the statistics download with its
// statistics tree, the archive download with its table, and the report tab,
// on which the user chooses what a report holds: sessions, all values or only
// those with violations (by user thresholds for loggers that record none),
// chart, statistics. It keeps the downloads in step with the connection and
// builds the report's value list and note from those choices.

#include "data/ReportContent.h"
#include "model/ArcStruct.h"
#include "model/VialtoDataStruct.h"

#include <QModelIndex>
#include <QWidget>

#include <memory>

class ArcView;
class QButtonGroup;
class LoggerSession;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
struct ReportFilter;
class QTabWidget;
class TGetArc;
class TMakePdf;
class TStatViewTree;
class TaskbarProgress;

// The logger library as the data page's writes see it; the application
// fills it in.
class TReportLibrary
{
public:
    virtual ~TReportLibrary() = default;
    // The files no save may replace (an SQLite library's database, -wal, -shm).
    virtual QStringList OwnFiles() const = 0;
    // The audit head a report prints ("SEQ:HASH"); empty: none.
    virtual QString Head() = 0;
    // Where a report of the data page with this content (a Mode) is recorded
    // before its files appear.
    virtual std::unique_ptr<TReportLedger> ReportLedger(int mode) = 0;
};

class TGetDataWidgets : public QWidget
{
    Q_OBJECT
public:
    // Report contents, as CurrentMode and UpdateReportOptions number them.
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
    // Forgets both images and the report's value list, so that a new logger starts from nothing.
    void ResetDownloads();

    const VialtoDataStruct::ArcStruct *ArchiveImage() const;
    const VialtoDataStruct::ArcStruct *StatisticsImage() const;
    TGetArc *ArchiveDownload() const { return archiveDownload; }
    TGetArc *StatisticsDownload() const { return statisticsDownload; }
    ArcView *ArchiveView() const { return archiveView; }
    TStatViewTree *StatisticsTree() const { return statisticsTree; }
    // Null: no library; the report and SAVE DATA then protect only the file shown.
    void SetLibrary(TReportLibrary *reportLibrary) { library = reportLibrary; }
    // Files no save or report of the window may replace: the library's, the logger file or volume files
    // shown.
    QStringList ProtectedFiles() const;

public slots:
    void OnShow(bool nfc_storage = true);
    void OnSessionsFilterItemChanged(QListWidgetItem *item);
    void OnDownloadButtonCreated(QModelIndex index, QPushButton *button, uint32_t session, uint32_t model);
    // Writes the text report and its PDF companion and offers to open them.
    void OnSaveReportButtonClicked();
    // Saves what was downloaded over NFC as an ARCHIVE.BIN that opens later
    // as the logger itself would show (model/LoggerFile.h).
    void OnSaveDataButtonClicked();

private:
    void buildReportTab();
    TReportInput reportInput();
    void openReportFiles(const TReportPaths &paths);
    // What no save may replace: the logger file or volume shown, the library's files.
    void connectRadios();
    QGroupBox *makeGroup(QWidget *content);
    int CurrentMode();
    void UpdateReportOptions(int mode);
    void ApplyFilter();
    ReportFilter reportFilter() const;
    QString filterNote() const;
    void rebuildSessionList();
    void clearReportRows();
    bool canSaveData() const;
    // Checks the radio, which unchecks the other three; nullptr unchecks all four.
    void check(QRadioButton *radio);

    QTabWidget *tabs;
    TStatViewTree *statisticsTree;
    TGetArc *statisticsDownload;
    ArcView *archiveView;
    TGetArc *archiveDownload;
    QWidget *reportTab;
    QGroupBox *contentGroup;
    QRadioButton *valuesRadio;
    QRadioButton *violationsRadio;
    QRadioButton *chartRadio;
    QRadioButton *statisticsRadio;
    QButtonGroup *radioGroup;
    QGroupBox *thresholdsGroup;
    QLabel *upperLabel;
    QLabel *lowerLabel;
    QDoubleSpinBox *upperThreshold;
    QDoubleSpinBox *lowerThreshold;
    QGroupBox *sessionsGroup;
    QListWidget *sessionList;
    QPushButton *reportButton;
    QPushButton *saveDataButton;

    LoggerSession *loggerSession;
    const VialtoDataStruct::StateStruct *state;
    const VialtoDataStruct::SettingsStruct::TSettings *settingsImage;
    const QStringList *storeModes;
    std::unique_ptr<TMakePdf> pdf;
    TReportLibrary *library = nullptr;
    bool archiveShown = false;
    bool nfcStorage = true;
    bool filtering = false;
};
