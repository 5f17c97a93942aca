/*
 * Runs one write job at a time on a QThread made for it. StartReport and StartSaveData pack their
 * input into a worker lambda and hand it to start, which shares a TJobEnd with that lambda and,
 * once the thread has finished, passes it on in this object's own thread. The atomic cancelled
 * flag carries a cancel to the worker, which polls it.
 */
#include "data/ReportJobs.h"

#include "model/DurableFile.h"
#include "model/SystemClock.h"
#include "reports/TMakePdf.h"

#include <QThread>

TReportComposer SessionReportComposer(TSessionReportData data, TReportChoice choice)
{
    return [data = std::move(data), choice = std::move(choice)](const QString &libraryHead) {
        const auto report = std::make_shared<TSessionReport>(data, choice, SystemClock::Now(), libraryHead);
        return std::shared_ptr<const TReportContent>(report, &report->content);
    };
}

ReportJobs::ReportJobs(QObject *parent) : QObject(parent), pdf(std::make_unique<TMakePdf>()) {}

ReportJobs::~ReportJobs()
{
    if (!thread)
        return;
    cancelled = true;
    thread->wait();
    // The finished handler is queued to this object and can't run any more, so the thread is
    // deleted here.
    delete thread;
}

template <class Work, class Ended> void ReportJobs::start(Work work, Ended ended)
{
    cancelled = false;
    auto end = std::make_shared<TJobEnd>();
    thread = QThread::create([work, end] { *end = work(); });
    connect(thread, &QThread::finished, this, [this, ended, end] {
        thread->deleteLater();
        // Running() turns false before RunningChanged and ended, so a slot called from ended may
        // start the next job.
        thread = nullptr;
        emit RunningChanged(false);
        ended(*end);
    });
    emit RunningChanged(true);
    emit Progress(0);
    thread->start();
}

bool ReportJobs::StartReport(TReportRequest request)
{
    if (Running())
        return false;
    // start copies the worker lambda, and a request with its unique_ptr can't be copied, so a
    // shared_ptr holds it.
    auto shared = std::make_shared<TReportRequest>(std::move(request));
    const TReportPaths paths = shared->paths;
    start(
        [this, shared] {
            const TReportRequest &r = *shared;
            const QString head = r.library ? r.library->Head() : QString();
            const std::shared_ptr<const TReportContent> content = r.compose(head);
            emit Progress(TReportFiles::ComposedPercent);
            TJobEnd end;
            const TReportGuard guard{r.protectedFiles, r.ledger.get(),
                                     [this](int percent) { emit Progress(percent); },
                                     [this] { return bool(cancelled); }};
            end.done = TReportFiles::Write(*content, *pdf, r.paths, true, end.failure, &end.signer, guard);
            // A cancel that comes once the files are written, or after a failure, changes nothing:
            // done or the failure wins.
            end.cancelled = !end.done && end.failure.isEmpty() && cancelled;
            return end;
        },
        [this, paths](const TJobEnd &end) { emit ReportEnded(paths, end); });
    return true;
}

bool ReportJobs::StartSaveData(const QByteArray &bytes, const QString &path)
{
    if (Running())
        return false;
    start(
        [this, bytes, path] {
            TJobEnd end;
            end.cancelled = cancelled;
            if (!end.cancelled)
                end.done = DurableFile::Write(path, bytes, DurableFile::SyncToDevice, &end.failure);
            emit Progress(100);
            return end;
        },
        [this, path](const TJobEnd &end) { emit DataSaved(path, end); });
    return true;
}
