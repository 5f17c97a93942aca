#pragma once

// Every value the logger library holds of one logger, gathered from all its
// downloads without repeats: what the logger itself has overwritten since
// stays. Shown as the archive table and chart, and reportable with the
// newest download's logger state and settings.

#include "reports/LoggerFileReports.h"

#include <QWidget>

#include <memory>

class ArcView;
class LibraryRecorder;
class QLabel;
class QPushButton;
class ReportJobs;
struct TJobEnd;
struct TReportPaths;

namespace Library {
class LibraryWorker;
}

class HistoryPage : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPage(QWidget *parent = nullptr);
    ~HistoryPage() override;

    // Asks the library thread for the logger's values, decoded there, and says
    // it waits; Shown() or Failed() when they come. An older question's answer is dropped.
    void Load(Library::LibraryWorker &library, const QString &serialText);
    // Where the page's reports are recorded before their files appear.
    void SetRecorder(LibraryRecorder *libraryRecorder) { recorder = libraryRecorder; }
    void Retranslate();
    ArcView *View() const { return view; }

signals:
    void Back();
    void Shown();
    // The library cannot give the logger's values.
    void Failed(const QString &error);

private:
    void writeReport();
    void onReportEnded(const TReportPaths &paths, const TJobEnd &end);
    void showTitle();

    QLabel *title;
    ArcView *view;
    QPushButton *reportButton;
    QPushButton *backButton;
    ReportJobs *jobs;
    LibraryRecorder *recorder = nullptr;
    quint64 asked = 0;
    bool waiting = false;
    QString serial;
    QVector<ArchiveValue> values;
    std::shared_ptr<const TLoggerFileImages> newest;
};
