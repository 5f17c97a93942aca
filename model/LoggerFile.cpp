#include "model/LoggerFile.h"

#include "base/Crc16.h"
#include "base/LogCategories.h"
#include "model/ModelCodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

namespace LoggerFile {

quint32 ModelFromPrefix(const QByteArray &prefixField)
{
    const QByteArray text = prefixField.left(PrefixSize).split('\0').first();
    const QByteArray prefix = text.left(2);
    if (prefix == "f0" || prefix == "1f")
        return ModelUsb;
    if (prefix == "fa")
        return ModelUsbAlarm;
    if (prefix == "fi")
        return ModelUsbProfile;
    return 0;
}

QByteArray PrefixOf(quint32 model)
{
    switch (model) {
    case ModelUsb:
        return "f0";
    case ModelUsbAlarm:
        return "fa";
    case ModelUsbProfile:
        return "fi";
    default:
        return QByteArray();
    }
}

int HeaderSize(quint32 model)
{
    return IsModelIn(model, UsbModelsMask) ? CrcCoveredSize(model) + TrailerSize : 0;
}

int CrcCoveredSize(quint32 model)
{
    // prefix, factory image, settings image, status bytes, battery end
    return IsModelIn(model, UsbModelsMask)
               ? PrefixSize + int(sizeof(TManufactureSettings)) + SettingsImageSize(model) + 8
               : 0;
}

} // namespace LoggerFile

namespace {
// Offsets within the header that follow the settings image.
struct HeaderTail
{
    quint8 status;
    quint8 extStatus;
    quint8 options;
    quint8 reserved;
    quint32 batteryEnd;
    quint8 versionMajor;
    quint8 versionMinor;
    quint16 crc;
    quint8 crc32[4];
};
static_assert(sizeof(HeaderTail) == 16, "header tail");
} // namespace

LoggerFileError DecodeLoggerFileHeader(const QByteArray &bytes, LoggerFileHeader &header)
{
    using namespace LoggerFile;
    if (bytes.size() < PrefixSize)
        return LoggerFileError::TooShort;
    header.prefix = bytes.left(PrefixSize).split('\0').first();
    header.model = ModelFromPrefix(bytes);
    if (header.model == 0)
        return LoggerFileError::UnknownModel;
    if (bytes.size() < HeaderSize(header.model))
        return LoggerFileError::TooShort;

    const char *data = bytes.constData();
    const int settingsSize = SettingsImageSize(header.model);
    std::memcpy(&header.factory, data + PrefixSize, sizeof header.factory);
    std::memset(&header.settings, 0, sizeof header.settings);
    std::memcpy(&header.settings, data + PrefixSize + sizeof header.factory, size_t(settingsSize));

    HeaderTail tail;
    std::memcpy(&tail, data + PrefixSize + sizeof header.factory + settingsSize, sizeof tail);
    header.status = tail.status;
    header.extStatus = tail.extStatus;
    header.options = tail.options;
    header.reserved = tail.reserved;
    header.batteryEnd = qFromLittleEndian(tail.batteryEnd);
    header.versionMajor = tail.versionMajor;
    header.versionMinor = tail.versionMinor;
    header.storedCrc = qFromLittleEndian(tail.crc);
    header.crc32 = qFromBigEndian<quint32>(tail.crc32);
    header.computedCrc = Crc16::Modbus(reinterpret_cast<const quint8 *>(data), CrcCoveredSize(header.model));
    return header.storedCrc == header.computedCrc ? LoggerFileError::None : LoggerFileError::BadCrc;
}

void ApplyLoggerFileHeader(const LoggerFileHeader &header, const LoggerStorageInfo &storage,
                           TManufactureSettings *factory,
                           VialtoDataStruct::SettingsStruct::TSettings *settings,
                           VialtoDataStruct::StateStruct &state)
{
    if (factory)
        *factory = header.factory;
    if (settings)
        std::memcpy(settings, &header.settings, size_t(SettingsImageSize(header.model)));

    state.model = header.model;
    state.version = quint32(header.versionMajor) << 16 | header.versionMinor;
    state.serial = quint32(header.factory.serial);
    state.temperature = storage.Temperature;
    state.time = storage.FileTime;
    state.archiveBlocks = 0;
    state.sessions = 0;
    state.records = 0;
    state.status = header.status;
    state.extStatus = header.extStatus;
    state.options = header.options;
    state.reserved = header.reserved;
    state.batteryEnd = header.batteryEnd;
    state.crc32 = header.crc32;
}

int LoadArchiveBlockArea(const QByteArray &area, VialtoDataStruct::ArcStruct &archive)
{
    const int wholeBlocks = qMin(int(area.size()) / ArcBlockSize, ArcBlocksMax);
    std::memcpy(archive.blocks, area.constData(), size_t(wholeBlocks) * ArcBlockSize);
    std::memset(archive.blocks + wholeBlocks, 0, size_t(ArcBlocksMax - wholeBlocks) * ArcBlockSize);
    if (wholeBlocks < ArcBlocksMax)
        qCDebug(lcDownload) << "ARCHIVE.BIN holds" << wholeBlocks << "whole blocks of" << ArcBlocksMax;
    return wholeBlocks;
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

LoggerFileError ReadLoggerFileAt(const QString &path, const LoggerStorageInfo &storage,
                                 TManufactureSettings *factory,
                                 VialtoDataStruct::SettingsStruct::TSettings *settings,
                                 VialtoDataStruct::ArcStruct *archive, VialtoDataStruct::StateStruct &state)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return LoggerFileError::CannotOpen;

    // The prefix says how long the header is; nothing past it is read.
    QByteArray bytes = file.read(LoggerFile::PrefixSize);
    const quint32 model = LoggerFile::ModelFromPrefix(bytes);
    if (model != 0)
        bytes += file.read(LoggerFile::HeaderSize(model) - bytes.size());
    LoggerFileHeader header;
    const LoggerFileError error = DecodeLoggerFileHeader(bytes, header);
    if (error != LoggerFileError::None)
        return error;

    QByteArray area;
    const bool readArea = archive && !storage.SettingsOnly;
    if (readArea && file.size() > LoggerFile::BlockAreaOffset && file.seek(LoggerFile::BlockAreaOffset))
        area = file.read(ArcBlockAreaSize);

    ApplyLoggerFileHeader(header, storage, factory, settings, state);
    if (readArea)
        LoadArchiveBlockArea(area, *archive);
    return LoggerFileError::None;
}

bool ReadLoggerFile(const LoggerStorageInfo &storage, TManufactureSettings *factory,
                    VialtoDataStruct::SettingsStruct::TSettings *settings,
                    VialtoDataStruct::ArcStruct *archive, VialtoDataStruct::StateStruct &state)
{
    return ReadLoggerFileAt(LoggerFilePath(storage), storage, factory, settings, archive, state) ==
           LoggerFileError::None;
}

namespace {
QString Hex16(quint16 value)
{
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}
} // namespace

QString LoggerFileRefusalReason(LoggerFileError error, const LoggerFileHeader &header, int size)
{
    switch (error) {
    case LoggerFileError::TooShort:
        return header.model == 0 ? QStringLiteral("too short: %1 bytes, not even the model prefix").arg(size)
                                 : QStringLiteral("too short: %1 bytes, the header of model %2 needs %3")
                                       .arg(size)
                                       .arg(header.model)
                                       .arg(LoggerFile::HeaderSize(header.model));
    case LoggerFileError::UnknownModel:
        return QStringLiteral("unknown model prefix \"%1\"")
            .arg(QString::fromLatin1(header.prefix.toPercentEncoding()));
    case LoggerFileError::BadCrc:
        return QStringLiteral("bad header CRC: stored %1, computed %2")
            .arg(Hex16(header.storedCrc), Hex16(header.computedCrc));
    case LoggerFileError::TooLong:
        return QStringLiteral("too long: more than %1 bytes").arg(LoggerFile::ArchiveSize);
    default:
        return QStringLiteral("cannot be read");
    }
}

LoggerFileError OpenSavedLoggerFile(const QString &path, LoggerStorageInfo &storage, QString &reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return LoggerFileError::CannotOpen;
    }
    // A header and 514 blocks at most: a larger file is read no further.
    const QByteArray bytes = file.read(LoggerFile::ArchiveSize + 1);
    LoggerFileHeader header;
    const LoggerFileError error = bytes.size() > LoggerFile::ArchiveSize
                                      ? LoggerFileError::TooLong
                                      : DecodeLoggerFileHeader(bytes, header);
    if (error != LoggerFileError::None) {
        reason = LoggerFileRefusalReason(error, header, bytes.size());
        return error;
    }
    LoggerStorageInfo opened;
    opened.SerialNumber = (qint64(header.model) << 24) | (header.factory.serial & 0xFFFFFF);
    opened.SettingsOnly = bytes.size() <= LoggerFile::HeaderSize(header.model);
    DateTimeToDeviceTime(QFileInfo(file).lastModified(), opened.FileTime);
    opened.FilePath = path;
    storage = opened;
    return LoggerFileError::None;
}
