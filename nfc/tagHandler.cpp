/*
 * Finds loggers in two ways, as an NFC tag on the reader and as a mounted USB volume, and reports
 * their arrival and removal by signals. The card watch, the mount table watch and a retry timer
 * all lead to checkAfterChange and from there to Poll. TagPresent and Storage.SerialNumber hold
 * what was last reported, and each of them holds back the other path. A tag is identified over a
 * connection that is closed again before its arrival is announced.
 */
#include "nfc/tagHandler.h"

#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "nfc/CardWatch.h"
#include "nfc/MountTableWatch.h"
#include "nfc/NTAG_I2C_API.h"
#include "nfc/ReaderList.h"
#include "nfc/RetryPause.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
const QString loggerVolumeLabel = QStringLiteral("TEVROK");
// A settings-only logger volume is a FAT volume of exactly this size.
constexpr qint64 settingsVolumeBytes = 0x13E00;

// QChar::isDigit would also accept the digits of other scripts, which do not belong in a serial
// number or temperature name.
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
    // The loop finds nothing wrong with an empty name, so that case is turned down here.
    return !name.isEmpty();
}
} // namespace

tagHandler::tagHandler(NTAG_I2C_API *tag, QObject *parent) : QObject(parent), tagApi(tag) {}

tagHandler::~tagHandler()
{
    Stop();
}

void tagHandler::Start()
{
    if (IsStarted())
        return;
    if (preferredReader.isEmpty())
        ReaderList::ChooseFirst(tagApi->Device().Reader());
    else
        tagApi->Device().Reader().SetReaderName(preferredReader);
    cardWatch = new CardWatch(this);
    // Queued, so that the check runs later from the event loop and not inside the watch's own
    // signal.
    connect(cardWatch, &CardWatch::Changed, this, &tagHandler::checkAfterChange, Qt::QueuedConnection);
    mountWatch = new MountTableWatch(this);
    connect(mountWatch, &MountTableWatch::Changed, this, &tagHandler::checkAfterChange);
    identificationRetry = new QTimer(this);
    identificationRetry->setSingleShot(true);
    connect(identificationRetry, &QTimer::timeout, this, &tagHandler::checkAfterChange);
    cardWatch->Start();
    // Changes are reported only from now on, so one check is needed for a tag or volume that is
    // already there. It is queued to let Start return before any event goes out.
    QMetaObject::invokeMethod(this, &tagHandler::checkAfterChange, Qt::QueuedConnection);
}

void tagHandler::Stop()
{
    if (!IsStarted())
        return;
    // The watch is stopped before it is deleted, and the pointers are cleared because
    // retryIdentification tests its timer for null.
    cardWatch->Stop();
    delete cardWatch;
    cardWatch = nullptr;
    delete mountWatch;
    mountWatch = nullptr;
    delete identificationRetry;
    identificationRetry = nullptr;
    identificationPauseMs = 0;
}

// Changes announced before a Stop may still be queued; they are not followed.
void tagHandler::checkAfterChange()
{
    if (IsStarted())
        Poll();
}

void tagHandler::Poll()
{
    // A USB logger suppresses the NFC check, a tag in the field the volume scan.
    if (Storage.SerialNumber == 0)
        pollNfc();
    if (!TagPresent)
        pollStorage();
    emit Checked();
}

void tagHandler::ForgetTag()
{
    // No removal is announced. If the tag still lies on the reader, the queued check identifies it
    // again and sends a fresh TagEvent.
    TagPresent = false;
    QMetaObject::invokeMethod(this, &tagHandler::checkAfterChange, Qt::QueuedConnection);
}

void tagHandler::pollNfc()
{
    if (!tagApi->IsReaderFound() && !searchReader())
        return;

    DWORD eventState = 0;
    const LONG status = tagApi->Device().Reader().GetReaderState(eventState);
    const bool present = (eventState & SCARD_STATE_PRESENT) != 0;
    // Three outcomes change something: a card present, a card absent, and a lost reader. Any other
    // status leaves TagPresent as it was, so a passing error does not look like a removal.
    if (status == SCARD_S_SUCCESS && present) {
        if (TagPresent)
            return;
        if (!identify()) {
            retryIdentification();
            return;
        }
        identificationPauseMs = 0;
        // Set before the signal, so that a slot calling ForgetTag is not overruled when it
        // returns.
        TagPresent = true;
        emit TagEvent(*tagApi);
    } else if (status == SCARD_S_SUCCESS || status == LONG(SCARD_W_REMOVED_CARD)) {
        // The next card starts again with the shortest pause, even if the last one had used up its
        // retries.
        identificationPauseMs = 0;
        reportTagGone();
    } else if (readerLost(status)) {
        loseReader();
    }
}

void tagHandler::retryIdentification()
{
    // After the longest pause the next change of the card decides: a foreign
    // card left on the reader is not asked for ever.
    if (!identificationRetry || identificationPauseMs == RetryPause::LongestMs)
        return;
    identificationPauseMs = RetryPause::Next(identificationPauseMs);
    identificationRetry->start(identificationPauseMs);
}

bool tagHandler::searchReader()
{
    // A program started without a reader takes the first one that appears.
    if (tagApi->Device().Reader().ReaderName().isEmpty())
        ReaderList::ChooseFirst(tagApi->Device().Reader());
    if (!tagApi->FindReader()) {
        // The search may have opened a context even though the reader was not listed; it is given
        // back here.
        tagApi->ReleaseReader();
        return false;
    }
    ReaderName = tagApi->Device().Reader().ReaderName();
    emit ReaderConnection(ReaderName);
    return true;
}

void tagHandler::loseReader()
{
    // The context and any card handle are dead with the service or the reader.
    tagApi->ReleaseReader();
    // Makes the next pollNfc search for the reader instead of asking a dead context for its state.
    tagApi->ClearReaderFound();
    identificationPauseMs = 0;
    reportTagGone();
}

void tagHandler::reportTagGone()
{
    if (!TagPresent)
        return;
    // Cleared before the signal, so slots already see the tag as gone and a second call announces
    // nothing.
    TagPresent = false;
    emit TagRemovedEvent(*tagApi);
}

bool tagHandler::identify()
{
    DWORD protocol = 0;
    // The connect is exclusive and can block for half a second while another program holds the
    // card. After it succeeds, every way out of this method has to disconnect.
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
    // Lets go of the card before pollNfc announces the tag, so that a receiver can open a
    // connection of its own.
    tagApi->DisconnectTag();
    return true;
}

bool tagHandler::stillAttached(const QList<MountedVolume> &volumes) const
{
    for (const MountedVolume &volume : volumes) {
        if (!volume.valid || !volume.ready)
            continue;
        const std::optional<StorageInfoStruct> record = CheckVolume(volume);
        // The serial number is compared, not the path, so a logger that was mounted again
        // elsewhere between two checks counts as the same one.
        if (record && record->SerialNumber == Storage.SerialNumber)
            return true;
    }
    return false;
}

void tagHandler::pollStorage()
{
    // Listed once, so the removal test and the search below judge the same set of volumes. When
    // one logger has gone and another is already mounted, a single round reports both the removal
    // and the arrival.
    const QList<MountedVolume> volumes = volumeSource();
    if (Storage.SerialNumber != 0) {
        if (stillAttached(volumes))
            return;
        // Zero stands for "no logger attached" and lets Poll check the NFC reader again. Receivers
        // of the removal already find it at zero.
        Storage.SerialNumber = 0;
        emit TagRemovedEvent(Storage);
    }
    for (const MountedVolume &volume : volumes) {
        if (std::optional<StorageInfoStruct> record = CheckVolume(volume)) {
            Storage = *record;
            emit TagEvent(Storage);
            // The first matching volume wins; further loggers are not looked at while this one
            // stays attached.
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
    // The archive is tried first, so a FAT32 volume holding both files counts as a full logger. A
    // FAT32 volume with only SETTINGS.BIN fits neither case, and the settings case also asks for
    // exactly 81408 bytes.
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

    // The logger tells its temperature and serial number through the names of its directory
    // entries, not through their content.
    for (const QString &entry : QDir(volume.rootPath).entryList()) {
        // entryList also returns "." and "..", which consist of points only. They fail as numbers
        // and leave TemperatureValid false, so a later entry such as "21.5" is still tried. After
        // the first valid temperature the test is skipped.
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
    // toFloat alone would also take names such as "1e5" or "nan". The digit test lets "1.2.3"
    // through, and the conversion then rejects it.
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
    // A seventh digit rules the name out, while another character may follow: "AB123456X" passes
    // and "AB1234567" does not.
    if (stem.size() > prefixLength + digits && isAsciiDigit(stem.at(prefixLength + digits)))
        return std::nullopt;
    const qint64 number = stem.mid(prefixLength, digits).toLongLong();
    // The model code sits above bit 24, and the largest number, 999999, is below 16777216, so the
    // two parts cannot overlap. With a model code of 5, "AB123456" gives 83886080 + 123456 =
    // 84009536. Widening to 64 bits before the shift keeps larger codes from overflowing.
    return (qint64(UsbModelOfPrefix(stem, Qt::CaseInsensitive)) << 24) + number;
}
