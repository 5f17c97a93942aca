#include "nfc/tagHandler.h"

#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/ReaderSelector.h"

#include <QDir>
#include <QFileInfo>
#include <QTimerEvent>

namespace {
constexpr int tickMs = 100;
// While no reader is found the search backs off, doubling its pause up to
// this many ticks: a missing reader or service then costs one context every
// few seconds instead of ten a second. pcsc-lite's reader-change notification
// is no help here: with a zero timeout it only sees changes made during the call.
constexpr int maxSearchPauseTicks = 32;
const QString loggerVolumeLabel = QStringLiteral("TEVROK");
// A settings-only logger volume is a FAT volume of exactly this size.
constexpr qint64 settingsVolumeBytes = 0x13E00;

bool isAsciiDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

// Statuses by which the service says that it, the context or the reader is gone.
bool readerLost(LONG status)
{
    switch (status) {
    case LONG(SCARD_E_NO_SERVICE):
    case LONG(SCARD_E_SERVICE_STOPPED):
    case LONG(SCARD_E_INVALID_HANDLE):
    case LONG(SCARD_E_UNKNOWN_READER):
    case LONG(SCARD_E_READER_UNAVAILABLE):
    case LONG(SCARD_E_NO_READERS_AVAILABLE):
        return true;
    default:
        return false;
    }
}

bool onlyDigitsAndPoints(const QString &name)
{
    for (const QChar c : name)
        if (!isAsciiDigit(c) && c != '.')
            return false;
    return !name.isEmpty();
}
} // namespace

tagHandler::tagHandler(NTAG_I2C_API *tag, QObject *parent)
    : QTimer(parent), tagApi(tag), readerDialog(std::make_unique<ReaderSelector>(tag))
{
    setInterval(tickMs);
    start();
}

tagHandler::~tagHandler() = default;

void tagHandler::timerEvent(QTimerEvent *event)
{
    QTimer::timerEvent(event);
    if (event->timerId() != timerId())
        return;
    // A USB logger suppresses NFC polling, a tag in the field volume scanning.
    if (Storage.SerialNumber == 0)
        pollNfc();
    if (!TagPresent)
        pollStorage();
}

void tagHandler::pollNfc()
{
    if (!tagApi->IsReaderFound() && !searchReader())
        return;

    DWORD eventState = 0;
    const LONG status = tagApi->Device().Reader().GetReaderState(eventState);
    const bool present = (eventState & SCARD_STATE_PRESENT) != 0;
    if (status == SCARD_S_SUCCESS && present) {
        if (!TagPresent && identify()) {
            TagPresent = true;
            emit TagEvent(*tagApi);
        }
    } else if (status == SCARD_S_SUCCESS || status == LONG(SCARD_W_REMOVED_CARD)) {
        reportTagGone();
    } else if (readerLost(status)) {
        loseReader();
    }
}

bool tagHandler::searchReader()
{
    if (ticksUntilSearch > 0) {
        --ticksUntilSearch;
        return false;
    }
    // A program started without a reader takes the first one that appears.
    if (tagApi->Device().Reader().ReaderName().isEmpty())
        readerDialog->FillReaders();
    if (!tagApi->FindReader()) {
        tagApi->ReleaseReader();
        searchPauseTicks = qMin(qMax(1, searchPauseTicks * 2), maxSearchPauseTicks);
        ticksUntilSearch = searchPauseTicks;
        return false;
    }
    searchPauseTicks = 0;
    ReaderName = tagApi->Device().Reader().ReaderName();
    emit ReaderConnection(ReaderName);
    return true;
}

void tagHandler::loseReader()
{
    // The context and any card handle are dead with the service or the reader.
    tagApi->ReleaseReader();
    tagApi->ClearReaderFound();
    reportTagGone();
}

void tagHandler::reportTagGone()
{
    if (!TagPresent)
        return;
    TagPresent = false;
    emit TagRemovedEvent(*tagApi);
}

bool tagHandler::identify()
{
    DWORD protocol = 0;
    if (tagApi->Device().ConnectTag(protocol) != SCARD_S_SUCCESS)
        return false;
    if (!IsNtagI2cPlus(tagApi->IdentifyTagType())) {
        tagApi->DisconnectTag();
        return false;
    }
    // Read as the logger's own reader does; the answers do not decide acceptance.
    QByteArray page;
    tagApi->Device().FastRead(0xE3, 0xE3, page);
    AccessConfig config;
    tagApi->ReadAccessConfig(config);
    QByteArray sram;
    tagApi->ReadSram(sram);
    tagApi->DisconnectTag();
    return true;
}

bool tagHandler::stillAttached(const QList<MountedVolume> &volumes) const
{
    for (const MountedVolume &volume : volumes) {
        if (!volume.valid || !volume.ready)
            continue;
        const std::optional<StorageInfoStruct> record = CheckVolume(volume);
        if (record && record->SerialNumber == Storage.SerialNumber)
            return true;
    }
    return false;
}

void tagHandler::pollStorage()
{
    const QList<MountedVolume> volumes = volumeSource();
    if (Storage.SerialNumber != 0) {
        if (stillAttached(volumes))
            return;
        Storage.SerialNumber = 0;
        emit TagRemovedEvent(Storage);
    }
    for (const MountedVolume &volume : volumes) {
        if (std::optional<StorageInfoStruct> record = CheckVolume(volume)) {
            Storage = *record;
            emit TagEvent(Storage);
            return;
        }
    }
}

std::optional<tagHandler::StorageInfoStruct> tagHandler::CheckVolume(const MountedVolume &volume)
{
    if (!volume.valid || !volume.ready || volume.name != loggerVolumeLabel)
        return std::nullopt;

    StorageInfoStruct record;
    const QString archivePath = volume.rootPath + "ARCHIVE.BIN";
    const QString settingsPath = volume.rootPath + "SETTINGS.BIN";
    QString dataFile;
    if (QFileInfo::exists(archivePath) && volume.fileSystemType == "FAT32") {
        record.SettingsOnly = false;
        dataFile = archivePath;
    } else if (QFileInfo::exists(settingsPath) && volume.fileSystemType == "FAT" &&
               volume.bytesTotal == settingsVolumeBytes) {
        record.SettingsOnly = true;
        dataFile = settingsPath;
    } else {
        return std::nullopt;
    }

    for (const QString &entry : QDir(volume.rootPath).entryList()) {
        if (!record.TemperatureValid && onlyDigitsAndPoints(entry)) {
            const std::optional<float> temperature = TemperatureFromEntry(entry);
            record.Temperature = temperature.value_or(0.0f);
            record.TemperatureValid = temperature.has_value();
            continue;
        }
        if (const std::optional<qint64> serial = SerialNumberFromEntry(entry))
            record.SerialNumber = *serial;
    }

    DeviceTime fileTime = 0;
    DateTimeToDeviceTime(QFileInfo(dataFile).lastModified(), fileTime);
    record.FileTime = fileTime;
    record.Volume = QStorageInfo(volume.rootPath);
    return record;
}

std::optional<float> tagHandler::TemperatureFromEntry(const QString &name)
{
    if (!onlyDigitsAndPoints(name))
        return std::nullopt;
    bool ok = false;
    const float value = name.toFloat(&ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

std::optional<qint64> tagHandler::SerialNumberFromEntry(const QString &name)
{
    // Two characters of model prefix, then exactly six digits.
    const QString stem = name.section('.', 0, 0);
    constexpr int prefixLength = 2;
    constexpr int digits = 6;
    if (stem.size() < prefixLength + digits)
        return std::nullopt;
    for (int i = prefixLength; i < prefixLength + digits; ++i)
        if (!isAsciiDigit(stem.at(i)))
            return std::nullopt;
    if (stem.size() > prefixLength + digits && isAsciiDigit(stem.at(prefixLength + digits)))
        return std::nullopt;
    const qint64 number = stem.mid(prefixLength, digits).toLongLong();
    return (qint64(UsbModelOfPrefix(stem, Qt::CaseInsensitive)) << 24) + number;
}
