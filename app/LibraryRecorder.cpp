#include "app/LibraryRecorder.h"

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
    : QObject(parent), session(session), library(Library::LoggerLibrary::Open(uri, problem))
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
    Store(EncodeSavedNfcDownload(session->Settings(), session->State(),
                                 session->Image(LoggerSession::Archive),
                                 session->Image(LoggerSession::Statistics)),
          0);
}

void LibraryRecorder::StoreVolume(const LoggerStorageInfo &volume)
{
    const QByteArray bytes = LoggerFileBytes(LoggerFilePath(volume));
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
    Audit(AuditEvent{AuditKind::FileOpened, SerialText(), Sha256Hex(LoggerFileBytes(path)), details});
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

void LibraryRecorder::RecordReport(const QString &textPath, const QString &pdfPath, int mode,
                                   const QString &signer)
{
    RecordIssued(textPath, pdfPath, QJsonObject{{"content", ModeName(mode)}, {"signer", signer}},
                 shownDownload);
}

void LibraryRecorder::RecordHistoryReport(const QString &textPath, const QString &pdfPath,
                                          const QString &serialText, const QString &signer)
{
    RecordIssued(textPath, pdfPath,
                 QJsonObject{{"content", "logger values"}, {"serial", serialText}, {"signer", signer}}, 0);
}

void LibraryRecorder::RecordIssued(const QString &textPath, const QString &pdfPath,
                                   const QJsonObject &options, qint64 downloadId)
{
    QString error;
    if (!library)
        Fail(tr("Событие не записано в журнал: %1").arg(problem));
    else if (!library->RecordReportFiles(downloadId, options, textPath, pdfPath, error))
        Fail(tr("Событие не записано в журнал: %1").arg(error));
}
