#pragma once

// Keeps what the window does with loggers in the logger library without
// asking: every completed download and every volume read (their bytes), the
// settings, storage and factory writes, the files opened and the reports
// issued, with their audit rows. The library lives on its own thread
// (Library::LibraryWorker): the window posts and goes on, and a library that
// is slow, cannot be opened or written only says so by Status(): the
// window's data stay as they are. A report, though, is recorded before its
// files appear, and an open library that cannot record it stops it.

#include "data/TGetDataWidgets.h"
#include "library/LibraryWorker.h"
#include "model/DeviceTime.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>

class LoggerSession;
struct FinishedWrite;
struct LoggerStorageInfo;
struct SeriesLine;
struct SeriesRecord;

// What the line under the title says of the library: kept as facts, so that
// it is said again in the language the user switches to.
struct LibraryStatus
{
    enum Kind
    {
        Fine,
        Opening,
        Unavailable,
        NotStored,
        NotAudited
    };
    Kind kind = Fine;
    QString detail; // the library's own words: why
};
Q_DECLARE_METATYPE(LibraryStatus)

class LibraryRecorder : public QObject, public TReportLibrary
{
    Q_OBJECT
public:
    // Returns at once: the library opens on its thread.
    LibraryRecorder(LoggerSession *session, const QString &uri, QObject *parent = nullptr);
    ~LibraryRecorder() override;

    // The library's thread, for the pages that query it.
    Library::LibraryWorker &Worker() const { return *worker; }
    QString Uri() const { return worker->Uri(); }
    // Status() with the library's state: opening, or why it could not be opened; nothing once open.
    void SayState();
    // The status in the current language; empty when there is nothing to say.
    static QString StatusText(const LibraryStatus &status);

    // The stored download the window shows (0: none, or data not in the
    // library), as the library thread knows it once the jobs posted so far are done.
    qint64 ShownDownload() const;
    void ForgetShown();

    void StoreNfcDownload();
    // Stores the bytes the session read of the volume shown.
    void StoreVolume(const LoggerStorageInfo &volume);
    // Bytes already read: a saved NFC download (fileTime 0) or a logger's own file with its file time.
    void StoreBytes(const QByteArray &bytes, DeviceTime fileTime);
    // The file the session opened (its bytes' digest); libraryId: the stored download it came from.
    void RecordFileOpened(const QString &path, qint64 libraryId = 0);
    // Each changed key, old -> new; connected to LoggerSession::WriteFinished.
    void RecordWrite(const FinishedWrite &write);
    // A logger of a series, configured or refused: its row of the series.
    void RecordSeriesLine(const SeriesLine &line, const SeriesRecord &series);

    // The library's files, also when it could not be opened. Any thread.
    QStringList OwnFiles() const override;
    // Head() and the ledgers' Issue() and WriteFailed() wait for the library
    // thread: they are meant for a report's worker thread.
    QString Head() override;
    // A report of the download shown.
    std::unique_ptr<TReportLedger> ReportLedger(int mode) override;
    // A report of a logger's values gathered from the library's downloads.
    std::unique_ptr<TReportLedger> HistoryReportLedger(const QString &serialText);

signals:
    // A store or audit failed, or the library is opening or not available;
    // Fine clears it. Emitted from the library thread too (queued to the window).
    void Status(const LibraryStatus &status);

private:
    void opened(const QString &problem);
    // On the library thread.
    void storeNow(Library::OpenedLibrary &opened, const QByteArray &bytes, DeviceTime fileTime);
    void auditNow(Library::OpenedLibrary &opened, const Library::AuditEvent &event);
    void audit(const Library::AuditEvent &event);
    class IssuedReport;
    // On the library thread. False with error when the open library cannot
    // record the report; without a library the report goes unrecorded and the status says so.
    bool recordIssued(Library::OpenedLibrary &opened, const TReportPaths &paths, const TReportBytes &bytes,
                      const IssuedReport &report, QString &error);
    void recordOutputFailed(Library::OpenedLibrary &opened, const TReportPaths &paths, const QString &path,
                            const QString &reason, const IssuedReport &report);
    QString serialText() const;

    LoggerSession *session;
    // Null until the library thread has answered; then empty when open, or why not.
    std::optional<QString> problem;
    // Written on the library thread only.
    std::atomic<qint64> shownDownload{0};
    // Declared last, so destroyed first: its jobs end before the rest goes.
    std::unique_ptr<Library::LibraryWorker> worker;
};
