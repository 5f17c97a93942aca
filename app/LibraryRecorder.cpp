/*
 * Turns what the window does with a logger into jobs for the library's thread. The recording
 * methods take what they need from the session on the caller's thread, copy it into a job and
 * return; the job stores the bytes or writes the audit row, and reports trouble by Status(). The
 * id of the shown download is changed only inside such jobs, so it follows the order in which they
 * were posted. Reports go the other way: a ledger object waits for the library's answer, first in
 * Issue(), then in WriteFailed() if an output could not be written, and both name the same
 * download.
 */
#include "app/LibraryRecorder.h"

#include "base/Sha256.h"
#include "data/TGetDataWidgets.h"
#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "session/LoggerSession.h"
#include "session/SeriesLine.h"
#include "session/SettingsFile.h"

#include <QFileInfo>
#include <QJsonArray>

using Library::AuditEvent;
using Library::AuditKind;
using Library::OpenedLibrary;

namespace {
// The name goes into a report's recorded options as "content", so it is fixed text and not passed
// through tr(). A mode outside the four cases gives "unknown".
QString ModeName(int mode)
{
    switch (mode) {
    case TGetDataWidgets::ModeValues:
        return QStringLiteral("values");
    case TGetDataWidgets::ModeViolations:
        return QStringLiteral("violations");
    case TGetDataWidgets::ModeStatistics:
        return QStringLiteral("statistics");
    case TGetDataWidgets::ModeChart:
        return QStringLiteral("chart");
    }
    return QStringLiteral("unknown");
}
} // namespace

LibraryRecorder::LibraryRecorder(LoggerSession *session, const QString &uri, QObject *parent)
    : QObject(parent), session(session), worker(std::make_unique<Library::LibraryWorker>(uri))
{
    // Status() is also emitted from the library thread, and a queued delivery has to copy its
    // argument through Qt's metatype system; the type is registered before the first job is asked.
    qRegisterMetaType<LibraryStatus>();
    worker->Ask(
        this, [](const OpenedLibrary &library) { return library.problem; },
        [this](const QString &why) { opened(why); });
}

LibraryRecorder::~LibraryRecorder() = default;

void LibraryRecorder::opened(const QString &why)
{
    problem = why;
    SayState();
}

void LibraryRecorder::SayState()
{
    // Three states in one optional: unset gives Opening, a non-empty text gives Unavailable with
    // that text, and an empty text gives a default status, whose kind is Fine.
    if (!problem)
        emit Status({LibraryStatus::Opening, QString()});
    else if (!problem->isEmpty())
        emit Status({LibraryStatus::Unavailable, *problem});
    else
        emit Status({});
}

QString LibraryRecorder::StatusText(const LibraryStatus &status)
{
    switch (status.kind) {
    case LibraryStatus::Fine:
        break;
    case LibraryStatus::Opening:
        return tr("Библиотека открывается…");
    case LibraryStatus::Unavailable:
        return tr("Библиотека недоступна: %1").arg(status.detail);
    case LibraryStatus::NotStored:
        return tr("Загрузка не сохранена в библиотеке (данные остались в окне): %1").arg(status.detail);
    case LibraryStatus::NotAudited:
        return tr("Событие не записано в журнал: %1").arg(status.detail);
    }
    return QString();
}

QString LibraryRecorder::serialText() const
{
    return DescribeDevice(session->State(), session->TagUid()).serialText;
}

qint64 LibraryRecorder::ShownDownload() const
{
    // An empty job that waits its turn behind those already posted: after StoreBytes() followed by
    // ShownDownload(), the store has finished before the id is read. The caller is blocked until
    // then.
    worker->Call([](const OpenedLibrary &) {});
    return shownDownload;
}

void LibraryRecorder::ForgetShown()
{
    // Posted rather than set here, so that a store posted earlier cannot bring its id back
    // afterwards.
    worker->Post([this](const OpenedLibrary &) { shownDownload = 0; });
}

void LibraryRecorder::storeNow(OpenedLibrary &opened, const QByteArray &bytes, DeviceTime fileTime)
{
    if (bytes.isEmpty())
        return; // the volume's file could not be read: the window says so
    // Starts as the reason the library did not open. With no library StoreDownload() is not called
    // and this reason is what the status shows; otherwise the call receives the variable for its
    // own error.
    QString error = opened.problem;
    const std::optional<qint64> id =
        opened.library ? opened.library->StoreDownload(bytes, AuditKind::Download, error, fileTime)
                       : std::nullopt;
    if (!id) {
        emit Status({LibraryStatus::NotStored, error});
        return;
    }
    // Set in the same job as the store, so a job that runs later, such as a report's Issue(),
    // finds the new id.
    shownDownload = *id;
    emit Status({});
}

void LibraryRecorder::StoreNfcDownload()
{
    StoreBytes(session->ShownBytes(), 0);
}

void LibraryRecorder::StoreBytes(const QByteArray &bytes, DeviceTime fileTime)
{
    // Captured by value: the job may run after the caller's bytes are gone or the session has
    // moved on to another logger.
    worker->Post([this, bytes, fileTime](OpenedLibrary &opened) { storeNow(opened, bytes, fileTime); });
}

void LibraryRecorder::StoreVolume(const LoggerStorageInfo &volume)
{
    // The bytes the session read once for the volume shown.
    const QByteArray &bytes = session->FileBytes();
    if (!bytes.isEmpty())
        StoreBytes(bytes, volume.FileTime);
}

void LibraryRecorder::auditNow(OpenedLibrary &opened, const AuditEvent &event)
{
    // The same pattern as in storeNow(). A successful row emits nothing, so it does not clear a
    // message left by an earlier failure.
    QString error = opened.problem;
    if (!opened.library || !opened.library->Audit(event, error))
        emit Status({LibraryStatus::NotAudited, error});
}

void LibraryRecorder::audit(const AuditEvent &event)
{
    worker->Post([this, event](OpenedLibrary &opened) { auditNow(opened, event); });
}

void LibraryRecorder::RecordFileOpened(const QString &path, qint64 libraryId)
{
    // A stored download opens from its bytes: its name is no path on this computer.
    QJsonObject details{{"path", libraryId != 0 ? path : QFileInfo(path).absoluteFilePath()}};
    if (libraryId != 0)
        details.insert("download", libraryId);
    // The serial and digest are read from the session now, not in the job, which may run when
    // another logger is shown.
    const AuditEvent event{AuditKind::FileOpened, serialText(), Sha256Hex(session->FileBytes()), details};
    // Not sent through audit(), because the shown id must change on the library thread too. A file
    // from disk has libraryId 0, so a report of it is not linked to the download shown before.
    worker->Post([this, libraryId, event](OpenedLibrary &opened) {
        shownDownload = libraryId;
        auditNow(opened, event);
    });
}

void LibraryRecorder::RecordWrite(const FinishedWrite &write)
{
    const SettingsWriting &writing = write.writing;
    QJsonObject details{{"error", qint64(write.outcome.error)}, {"model", qint64(writing.model)}};
    // Stays so for a writing that is neither Settings nor Factory; such a row carries no
    // "changes".
    AuditKind kind = AuditKind::StorageCommand;
    if (writing.kind == SettingsWriting::Settings) {
        kind = AuditKind::SettingsWrite;
        // Both sides are turned into entries for the same model, the one written to, so that they
        // compare key by key.
        details.insert("changes", SettingsFile::Changes(
                                      SettingsFile::SettingsEntries(write.settingsBefore, writing.model),
                                      SettingsFile::SettingsEntries(writing.settings, writing.model)));
        // The key is present only if setting the clock was tried; its absence is not the same as a
        // value of zero.
        if (write.outcome.clockTried)
            details.insert("clockError", qint64(write.outcome.clockError));
    } else if (writing.kind == SettingsWriting::Factory) {
        kind = AuditKind::FactoryWrite;
        details.insert("changes", SettingsFile::Changes(SettingsFile::FactoryEntries(write.factoryBefore),
                                                        SettingsFile::FactoryEntries(writing.factoryImage)));
    }
    // A configured logger refuses the write with no error code: the changes were asked, not made.
    details.insert("written", write.Written());
    audit(AuditEvent{kind, serialText(), QString(), details});
}

void LibraryRecorder::RecordSeriesLine(const SeriesLine &line, const SeriesRecord &series)
{
    audit(AuditEvent{AuditKind::SettingsWrite, line.serialText, QString(), SeriesAuditDetails(line, series)});
}

// One report on its way out: what its rows say about it. Its calls wait
// for the library thread; the report's own worker thread makes them.
class LibraryRecorder::IssuedReport : public TReportLedger
{
public:
    // downloadId: none for the download shown when the report is issued.
    IssuedReport(LibraryRecorder &recorder, const QJsonObject &options, std::optional<qint64> downloadId,
                 const QString &serialText)
        : options(options), serialText(serialText), downloadId(downloadId), recorder(recorder)
    {
    }
    bool Issue(const TReportPaths &paths, const TReportBytes &bytes, QString &error) override
    {
        // Capturing by reference is possible because Call() returns only after the job has run; a
        // posted job would outlive these arguments.
        return recorder.worker->Call([&](OpenedLibrary &opened) {
            // Fixed at the first Issue() and kept. If download 12 is shown now and the user then
            // opens 15, a later WriteFailed() still names 12. An id given to the constructor, even
            // 0, is not replaced.
            if (!downloadId)
                downloadId = recorder.shownDownload.load();
            return recorder.recordIssued(opened, paths, bytes, *this, error);
        });
    }
    void WriteFailed(const TReportPaths &paths, const QString &path, const QString &reason) override
    {
        recorder.worker->Call(
            [&](OpenedLibrary &opened) { recorder.recordOutputFailed(opened, paths, path, reason, *this); });
    }
    qint64 DownloadId() const { return downloadId.value_or(0); }

    const QJsonObject options;
    const QString serialText;

private:
    std::optional<qint64> downloadId;
    // A plain reference: the recorder must outlive each ledger it hands out.
    LibraryRecorder &recorder;
};

QStringList LibraryRecorder::OwnFiles() const
{
    return worker->OwnFiles();
}

QString LibraryRecorder::Head()
{
    // An unopened library and a failed reading of the head both give an empty text; the reason is
    // not passed on.
    return worker->Call([](const OpenedLibrary &opened) {
        QString error;
        const std::optional<Library::ChainHead> head =
            opened.library ? opened.library->Head(error) : std::nullopt;
        return head ? head->Text() : QString();
    });
}

std::unique_ptr<TReportLedger> LibraryRecorder::ReportLedger(int mode)
{
    // The serial is read from the session here, on the caller's thread, so the ledger need not
    // touch the session from the report's thread. The download is left open until Issue().
    return std::make_unique<IssuedReport>(*this, QJsonObject{{"content", ModeName(mode)}}, std::nullopt,
                                          serialText());
}

std::unique_ptr<TReportLedger> LibraryRecorder::HistoryReportLedger(const QString &serialText)
{
    // The explicit 0 means no single download: with std::nullopt, Issue() would tie the report to
    // whatever the window shows.
    return std::make_unique<IssuedReport>(
        *this, QJsonObject{{"content", "logger values"}, {"serial", serialText}}, 0, serialText);
}

namespace {
QString Absolute(const QString &path)
{
    // An empty path stays empty instead of being resolved against the working directory.
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}
} // namespace

bool LibraryRecorder::recordIssued(OpenedLibrary &opened, const TReportPaths &paths,
                                   const TReportBytes &bytes, const IssuedReport &report, QString &error)
{
    if (!opened.library) {
        emit Status({LibraryStatus::NotAudited, opened.problem});
        return true;
    }
    // The report's own options are const, so the signer is added to a copy.
    QJsonObject options = report.options;
    options.insert("signer", bytes.signer);
    // The text file's path is recorded only when there is text: with empty bytes.text the path is
    // empty even if paths.text is set.
    if (opened.library->RecordReport(report.DownloadId(), bytes.text, bytes.pdf, options,
                                     bytes.text.isEmpty() ? QString() : Absolute(paths.text),
                                     Absolute(paths.pdf), error))
        return true;
    // This failure goes back to the report through error and the false result, not through
    // Status().
    error = tr("библиотека не может записать отчёт: %1").arg(error);
    return false;
}

void LibraryRecorder::recordOutputFailed(OpenedLibrary &opened, const TReportPaths &paths,
                                         const QString &path, const QString &reason,
                                         const IssuedReport &report)
{
    // Without a library recordIssued() let the report pass unrecorded and already said so, so
    // there is no row to follow up.
    if (!opened.library)
        return;
    // "paths" holds both outputs the report was meant to have, "path" the one that failed.
    const QJsonObject details{{"download", report.DownloadId()},
                              {"paths", QJsonArray{Absolute(paths.pdf), Absolute(paths.text)}},
                              {"path", Absolute(path)},
                              {"error", reason}};
    auditNow(opened, AuditEvent{AuditKind::OutputFailed, report.serialText, QString(), details});
}
