/*
 * Opens a logger file by path, reads it into memory up to a size limit and hands the bytes to
 * LoadLoggerFile for decoding. ReadLoggerFileLoad starts from a volume's record and
 * OpenSavedLoggerFile from a path; both go through ReadWhole, which calls OpenRegularFile and then
 * ReadLoggerFileBytes. Opening reports a refusal as text, where an empty string means accepted;
 * the later stages leave a LoggerFileError in the load.
 */
#include "model/LoggerFileIo.h"

#include "base/OutputTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

LoggerFileError ReadLoggerFileBytes(QIODevice &file, QByteArray &bytes)
{
    bytes.clear();
    const qint64 limit = LoggerFile::SavedNfcMaxFileSize + 1;
    while (bytes.size() < limit) {
        // One read may return less than asked, so the loop runs until an empty chunk, which means
        // the end or an error. Asking only for the remainder keeps bytes from growing past limit.
        const QByteArray chunk = file.read(limit - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // A read that stopped short of the end of the file met a failing device.
    return !file.atEnd() && bytes.size() < limit ? LoggerFileError::ReadFailed : LoggerFileError::None;
}

namespace {
QString KindRefusal(OutputTarget::Refused kind)
{
    switch (kind) {
    case OutputTarget::Refused::Folder:
        return QCoreApplication::translate("LoggerFile", "папка, а не файл");
    case OutputTarget::Refused::Fifo:
        return QCoreApplication::translate("LoggerFile", "FIFO (именованный канал), а не файл");
    case OutputTarget::Refused::Socket:
        return QCoreApplication::translate("LoggerFile", "сокет, а не файл");
    case OutputTarget::Refused::Device:
        return QCoreApplication::translate("LoggerFile", "устройство, а не файл");
    case OutputTarget::Refused::NotRegular:
        return QCoreApplication::translate("LoggerFile", "не обычный файл");
    // Both give an empty string, which the callers take as no objection.
    case OutputTarget::Refused::None:
    case OutputTarget::Refused::Input:
        break;
    }
    return QString();
}

QString AccessRefusal(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QCoreApplication::translate("LoggerFile", "нет такого файла");
    case EACCES:
        return QCoreApplication::translate("LoggerFile", "не читается: нет прав на чтение");
    default:
        return QCoreApplication::translate("LoggerFile", "не читается: %1")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}
} // namespace

QString NonRegularFileRefusal(const QString &path)
{
    return KindRefusal(OutputTarget::KindOf(path));
}

QString LoggerFileReadRefusal(const QString &path)
{
    if (path.isEmpty())
        return AccessRefusal(ENOENT);
    // The kind is asked first because access() also succeeds on a folder or FIFO the user may
    // read.
    const QString kind = NonRegularFileRefusal(path);
    if (!kind.isEmpty())
        return kind;
    return ::access(QFile::encodeName(path).constData(), R_OK) == 0 ? QString() : AccessRefusal(errno);
}

bool OpenRegularFile(QFile &file, const QString &path, QString &refusal)
{
    refusal = LoggerFileReadRefusal(path);
    if (!refusal.isEmpty())
        return false;
    // O_NONBLOCK lets a read-only open of a FIFO return at once instead of waiting for a writer;
    // O_CLOEXEC closes the descriptor in programs this process executes.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        refusal = AccessRefusal(errno);
        return false;
    }
    // Asks about the descriptor, not the path, so the answer holds for the very file that will be
    // read even if the path was replaced meanwhile.
    refusal = KindRefusal(OutputTarget::KindOf(descriptor));
    // Non-blocking mode served only the open and is cleared before the first read. Once file.open
    // succeeds, AutoCloseHandle makes file the owner of the descriptor, so the success path must
    // not close it here.
    if (refusal.isEmpty() && ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0 &&
        file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (refusal.isEmpty())
        refusal = AccessRefusal(errno);
    ::close(descriptor);
    return false;
}

QByteArray LoggerFileBytes(const QString &path)
{
    QFile file;
    QString refusal;
    QByteArray bytes;
    // Bytes gathered before a read failure are dropped. An empty result can also come from a file
    // of length zero.
    if (!OpenRegularFile(file, path, refusal) || ReadLoggerFileBytes(file, bytes) != LoggerFileError::None)
        return QByteArray();
    return bytes;
}

QString LoggerFilePath(const LoggerStorageInfo &storage)
{
    if (!storage.FilePath.isEmpty())
        return storage.FilePath;
    // A record without a volume must not read a file of the current directory.
    if (storage.Volume.rootPath().isEmpty())
        return QString();
    return QDir(storage.Volume.rootPath())
        .filePath(
            QLatin1String(storage.SettingsOnly ? LoggerFile::SettingsFileName : LoggerFile::ArchiveFileName));
}

namespace {
// Reads the whole file at path into load.bytes; false with load's error set otherwise.
bool ReadWhole(const QString &path, LoggerFileLoad &load, QString *openError = nullptr)
{
    QFile file;
    QString refusal;
    if (!OpenRegularFile(file, path, refusal)) {
        load.images.error = LoggerFileError::CannotOpen;
        if (openError)
            *openError = refusal;
        return false;
    }
    load.images.error = ReadLoggerFileBytes(file, load.bytes);
    return load.images.error == LoggerFileError::None;
}
} // namespace

LoggerFileLoad ReadLoggerFileLoad(const LoggerStorageInfo &record)
{
    LoggerFileLoad load;
    load.record = record;
    if (!ReadWhole(LoggerFilePath(record), load))
        return load;
    // A settings-only volume's SETTINGS.BIN is a header and nothing else.
    load.bytes =
        record.SettingsOnly ? load.bytes.left(LoggerFile::BlockAreaOffset) : LoggerOwnPart(load.bytes);
    load.images = LoadLoggerFile(load.bytes, record.FileTime, record.Temperature);
    return load;
}

LoggerFileLoad LoadSavedLoggerBytes(const QByteArray &bytes, DeviceTime fileTime, const QString &name,
                                    QString &reason)
{
    LoggerFileLoad load;
    load.bytes = bytes;
    load.images = LoadLoggerFile(bytes, fileTime);
    if (!load.Good()) {
        reason = LoggerFileRefusalReason(load.images.error, load.images.header, bytes.size());
        return load;
    }
    const LoggerFileImages &images = load.images;
    // The state's code, not the header's: for a saved NFC download the two differ, for example 11
    // against 1.
    const quint32 model = images.state.model;
    // Model 2 with number 123456 gives 0x02000000 + 123456 = 33677888. The mask keeps the number's
    // upper byte out of the model bits.
    load.record.SerialNumber = (qint64(model) << 24) | (images.header.factory.serial & 0xFFFFFF);
    // A model 1 header takes 284 bytes, so a file of 284 is settings-only and one of 285 is not.
    load.record.SettingsOnly = bytes.size() <= LoggerFile::HeaderSize(images.header.model);
    load.record.FileTime = fileTime;
    load.record.FilePath = name;
    return load;
}

LoggerFileLoad OpenSavedLoggerFile(const QString &path, QString &reason)
{
    LoggerFileLoad load;
    QString openError;
    if (!ReadWhole(path, load, &openError)) {
        // openError is filled only when opening was refused; a read failure is worded from its
        // error code.
        reason = load.images.error == LoggerFileError::CannotOpen
                     ? openError
                     : LoggerFileRefusalReason(load.images.error, load.images.header, load.bytes.size());
        return load;
    }
    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(path).lastModified(), fileTime);
    return LoadSavedLoggerBytes(load.bytes, fileTime, path, reason);
}
