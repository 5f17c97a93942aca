#pragma once

// Keeps what the window does with loggers in the logger library without
// asking: every completed download and every volume read (their bytes), the
// settings, storage and factory writes, the files opened and the reports
// issued, with their audit rows. A library that cannot be opened or written
// only says so: the window's data stay as they are. A report, though, is
// recorded before its files appear, and an open library that cannot record
// it stops it.

#include "data/TGetDataWidgets.h"
#include "library/LoggerLibrary.h"
#include "link/LinkWorker.h"

#include <QObject>

#include <memory>

class LoggerSession;
struct FinishedWrite;
struct LoggerStorageInfo;

class LibraryRecorder : public QObject, public TReportLibrary
{
    Q_OBJECT
public:
    LibraryRecorder(LoggerSession *session, const QString &uri, QObject *parent = nullptr);
    ~LibraryRecorder() override;

    // Null when the library could not be opened (Problem() says why).
    Library::LoggerLibrary *Store() const { return library.get(); }
    QString Problem() const { return problem; }
    // Status() with the reason when the library could not be opened.
    void SayWhenUnavailable();

    // The stored download the window shows (0: none, or data not in the library).
    qint64 ShownDownload() const { return shownDownload; }
    void ForgetShown() { shownDownload = 0; }

    void StoreNfcDownload();
    void StoreVolume(const LoggerStorageInfo &volume);
    void RecordFileOpened(const QString &path, qint64 libraryId = 0);
    // Each changed key, old -> new; connected to LoggerSession::WriteFinished.
    void RecordWrite(const FinishedWrite &write);

    // The library's files, also when it could not be opened.
    QStringList OwnFiles() const override;
    QString Head() override;
    // A report of the download shown.
    std::unique_ptr<TReportLedger> ReportLedger(int mode) override;
    // A report of a logger's values gathered from the library's downloads.
    std::unique_ptr<TReportLedger> HistoryReportLedger(const QString &serialText);

signals:
    // A store or audit failed, or the library is not available; an empty text clears it.
    void Status(const QString &text);

private:
    void Store(const QByteArray &bytes, DeviceTime fileTime);
    void Audit(const Library::AuditEvent &event);
    class IssuedReport;
    // False with error when the open library cannot record the report;
    // without a library the report goes unrecorded and the status says so.
    bool RecordIssued(const TReportPaths &paths, const TReportBytes &bytes, const IssuedReport &report,
                      QString &error);
    void RecordOutputFailed(const TReportPaths &paths, const QString &path, const QString &reason,
                            const IssuedReport &report);
    QString SerialText() const;
    void Fail(const QString &text);

    LoggerSession *session;
    QString uri;
    QString problem; // before the library: opening it may fill it
    std::unique_ptr<Library::LoggerLibrary> library;
    qint64 shownDownload = 0;
};
