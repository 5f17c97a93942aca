#include "app/LibraryRecorder.h"

#include "base/OutputTarget.h"
#include "base/Sha256.h"
#include "data/TGetDataWidgets.h"
#include "model/DeviceIdentity.h"
#include "model/LoggerFile.h"
#include "session/LoggerSession.h"
#include "session/SettingsFile.h"

#include <QFileInfo>
#include <QJsonArray>

using Library::AuditEvent;
using Library::AuditKind;

namespace {
// Every key whose value the write changed: {"KEY": ["old", "new"]}.
QJsonObject Changes(const SettingsFile::Entries &before, const SettingsFile::Entries &after)
{
    QJsonObject changes;
    for (int i = 0; i < after.size(); ++i) {
        const QString old =
            i < before.size() && before[i].first == after[i].first ? before[i].second : QString();
        if (old != after[i].second)
            changes.insert(after[i].first, QJsonArray{old, after[i].second});
    }
    return changes;
}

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
    : QObject(parent), session(session), uri(uri), library(Library::LoggerLibrary::Open(uri, problem))
{
}

LibraryRecorder::~LibraryRecorder() = default;

void LibraryRecorder::SayWhenUnavailable()
{
    if (!library)
        emit Status(tr("Библиотека недоступна: %1").arg(problem));
}

void LibraryRecorder::Fail(const QString &text)
{
    emit Status(text);
}

QString LibraryRecorder::SerialText() const
{
    return DescribeDevice(session->State(), session->TagUid()).serialText;
}

void LibraryRecorder::Store(const QByteArray &bytes, DeviceTime fileTime)
{
    if (!library) {
        Fail(tr("Загрузка не сохранена в библиотеке (данные остались в окне): %1").arg(problem));
        return;
    }
    QString error;
    const std::optional<qint64> id = library->StoreDownload(bytes, AuditKind::Download, error, fileTime);
    if (!id) {
        Fail(tr("Загрузка не сохранена в библиотеке (данные остались в окне): %1").arg(error));
        return;
    }
    shownDownload = *id;
    emit Status(QString());
}

void LibraryRecorder::StoreNfcDownload()
{
    Store(session->ShownBytes(), 0);
}

void LibraryRecorder::StoreVolume(const LoggerStorageInfo &volume)
{
    // The bytes the session read once for the volume shown.
    const QByteArray &bytes = session->FileBytes();
    if (!bytes.isEmpty())
        Store(bytes, volume.FileTime);
}

void LibraryRecorder::Audit(const AuditEvent &event)
{
    QString error;
    if (!library)
        Fail(tr("Событие не записано в журнал: %1").arg(problem));
    else if (!library->Audit(event, error))
        Fail(tr("Событие не записано в журнал: %1").arg(error));
}

void LibraryRecorder::RecordFileOpened(const QString &path, qint64 libraryId)
{
    shownDownload = libraryId;
    QJsonObject details{{"path", QFileInfo(path).absoluteFilePath()}};
    if (libraryId != 0)
        details.insert("download", libraryId);
    Audit(AuditEvent{AuditKind::FileOpened, SerialText(), Sha256Hex(session->FileBytes()), details});
}

void LibraryRecorder::RecordWrite(const FinishedWrite &write)
{
    const SettingsWriting &writing = write.writing;
    QJsonObject details{{"error", qint64(write.outcome.error)}, {"model", qint64(writing.model)}};
    AuditKind kind = AuditKind::StorageCommand;
    if (writing.kind == SettingsWriting::Settings) {
        kind = AuditKind::SettingsWrite;
        details.insert("changes", Changes(SettingsFile::SettingsEntries(write.settingsBefore, writing.model),
                                          SettingsFile::SettingsEntries(writing.settings, writing.model)));
        if (write.outcome.clockTried)
            details.insert("clockError", qint64(write.outcome.clockError));
    } else if (writing.kind == SettingsWriting::Factory) {
        kind = AuditKind::FactoryWrite;
        details.insert("changes", Changes(SettingsFile::FactoryEntries(write.factoryBefore),
                                          SettingsFile::FactoryEntries(writing.factoryImage)));
    }
    // A configured logger refuses the write with no error code: the changes were asked, not made.
    details.insert("written", write.Written());
    Audit(AuditEvent{kind, SerialText(), QString(), details});
}

// One report on its way out: what its rows say about it.
class LibraryRecorder::IssuedReport : public TReportLedger
{
public:
    IssuedReport(LibraryRecorder &recorder, const QJsonObject &options, qint64 downloadId,
                 const QString &serialText)
        : options(options), downloadId(downloadId), serialText(serialText), recorder(recorder)
    {
    }
    bool Issue(const TReportPaths &paths, const TReportBytes &bytes, QString &error) override
    {
        return recorder.RecordIssued(paths, bytes, *this, error);
    }
    void WriteFailed(const TReportPaths &paths, const QString &path, const QString &reason) override
    {
        recorder.RecordOutputFailed(paths, path, reason, *this);
    }

    const QJsonObject options;
    const qint64 downloadId;
    const QString serialText;

private:
    LibraryRecorder &recorder;
};

QStringList LibraryRecorder::OwnFiles() const
{
    if (library)
        return library->OwnFiles();
    // Not opened (locked, read-only, foreign) is still no place for a report.
    const QString sqlite = QStringLiteral("sqlite:");
    return uri.startsWith(sqlite) ? OutputTarget::SqliteFiles(uri.mid(sqlite.size())) : QStringList();
}

QString LibraryRecorder::Head()
{
    QString error;
    const std::optional<Library::ChainHead> head = library ? library->Head(error) : std::nullopt;
    return head ? head->Text() : QString();
}

std::unique_ptr<TReportLedger> LibraryRecorder::ReportLedger(int mode)
{
    return std::make_unique<IssuedReport>(*this, QJsonObject{{"content", ModeName(mode)}}, shownDownload,
                                          SerialText());
}

std::unique_ptr<TReportLedger> LibraryRecorder::HistoryReportLedger(const QString &serialText)
{
    return std::make_unique<IssuedReport>(
        *this, QJsonObject{{"content", "logger values"}, {"serial", serialText}}, 0, serialText);
}

namespace {
QString Absolute(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}
} // namespace

bool LibraryRecorder::RecordIssued(const TReportPaths &paths, const TReportBytes &bytes,
                                   const IssuedReport &report, QString &error)
{
    if (!library) {
        Fail(tr("Событие не записано в журнал: %1").arg(problem));
        return true;
    }
    QJsonObject options = report.options;
    options.insert("signer", bytes.signer);
    if (library->RecordReport(report.downloadId, bytes.text, bytes.pdf, options,
                              bytes.text.isEmpty() ? QString() : Absolute(paths.text), Absolute(paths.pdf),
                              error))
        return true;
    error = tr("библиотека не может записать отчёт: %1").arg(error);
    return false;
}

void LibraryRecorder::RecordOutputFailed(const TReportPaths &paths, const QString &path,
                                         const QString &reason, const IssuedReport &report)
{
    if (!library)
        return;
    const QJsonObject details{{"download", report.downloadId},
                              {"paths", QJsonArray{Absolute(paths.pdf), Absolute(paths.text)}},
                              {"path", Absolute(path)},
                              {"error", reason}};
    Audit(AuditEvent{AuditKind::OutputFailed, report.serialText, QString(), details});
}
