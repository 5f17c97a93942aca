#pragma once

// The data page's long writes, one at a time on a thread of their own: a
// report (built, signed, recorded in the library, its two files put in
// place) and "SAVE DATA" (the download encoded and written). The GUI thread
// only starts a job, shows its progress and takes its end; it never waits
// for one, except when this object goes (it cancels and lets the job stop).
// A cancelled job leaves no file: a report stops before it is recorded and
// put, a save before its write.

#include "reports/ReportFiles.h"
#include "reports/SessionReport.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class TMakePdf;

// Composes a report's content on the worker, once the library's head is
// known; the pointer keeps alive what the content refers to.
using TReportComposer = std::function<std::shared_ptr<const TReportContent>(const QString &libraryHead)>;

// The report of the session's data with the user's choice.
TReportComposer SessionReportComposer(TSessionReportData data, TReportChoice choice);

// One report the user asked for.
struct TReportRequest
{
    TReportComposer compose;
    TReportPaths paths;
    QStringList protectedFiles;
    TReportLibrary *library = nullptr; // asked for its head on the worker; null: none
    std::unique_ptr<TReportLedger> ledger;
};

// How a job ended.
struct TJobEnd
{
    bool done = false;
    bool cancelled = false;
    QString failure; // why not done, in one line
    QString signer;  // a report's signer; empty: not signed
};

class ReportJobs : public QObject
{
    Q_OBJECT
public:
    explicit ReportJobs(QObject *parent = nullptr);
    // Cancels the job still running and waits until it stops.
    ~ReportJobs() override;

    // False, starting nothing, while another job runs.
    bool StartReport(TReportRequest request);
    bool StartSaveData(const QByteArray &bytes, const QString &path);
    bool Running() const { return thread != nullptr; }
    // The job stops at its next step; ReportEnded or DataSaved then says it was cancelled.
    void Cancel() { cancelled = true; }

signals:
    void RunningChanged(bool running);
    // From the worker; queued to the receivers on the GUI thread.
    void Progress(int percent);
    void ReportEnded(const TReportPaths &paths, const TJobEnd &end);
    void DataSaved(const QString &path, const TJobEnd &end);

private:
    template <class Work, class Ended> void start(Work work, Ended ended);

    std::unique_ptr<TMakePdf> pdf; // used by one report at a time, on its worker
    QThread *thread = nullptr;
    std::atomic<bool> cancelled{false};
};
