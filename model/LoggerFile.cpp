/*
 * Reads and writes the logger's archive file: a header with its own CRC, an area of archive blocks
 * and, for a download made over NFC, a saved section behind them. Loading decodes and checks the
 * header, then the saved section, and only then fills the state and block images. Encoding builds
 * the same layout from images in memory. The header always carries a USB model, so an NFC logger
 * is stored under its USB counterpart and its real model comes back from the saved section.
 */
#include "model/LoggerFile.h"

#include "base/Crc16.h"
#include "base/LogCategories.h"
#include "model/ModelCodes.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstring>

namespace LoggerFile {

// Empty for a model that is not a USB one, as the header cannot name it.
QByteArray PrefixOf(quint32 model)
{
    const QLatin1String prefix = IsModelIn(model, UsbModelsMask) ? SerialPrefix(model) : QLatin1String();
    return QByteArray(prefix.latin1(), prefix.size());
}

// Maps an NFC model to its USB counterpart and a USB model to itself; 0 means the model has no
// file form. Callers compare the result with their own model to tell NFC from USB.
quint32 FileModelOf(quint32 model)
{
    switch (model) {
    case ModelNfc:
        return ModelUsb;
    case ModelNfcAlarm:
        return ModelUsbAlarm;
    case ModelNfcProfile:
        return ModelUsbProfile;
    default:
        return IsModelIn(model, UsbModelsMask) ? model : 0;
    }
}

int HeaderSize(quint32 model)
{
    return IsModelIn(model, UsbModelsMask) ? CrcCoveredSize(model) + TrailerSize : 0;
}

// The final 8 are the four status bytes and the battery end, the first half of HeaderTail. The
// version, the CRC itself and crc32 lie outside the sum. The size varies with the model through
// its settings image, so the model must be known first.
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
    // Kept as bytes because this field is big-endian in the file, unlike batteryEnd and crc.
    quint8 crc32[4];
};
// The struct is copied to and from the file as raw bytes, so any padding would shift the fields.
static_assert(sizeof(HeaderTail) == 16, "header tail");
} // namespace

// Works in stages, since the prefix gives the model and the model gives the header's size. What
// was decoded before a failure stays in header, where LoggerFileRefusalReason picks it up.
LoggerFileError DecodeLoggerFileHeader(const QByteArray &bytes, LoggerFileHeader &header)
{
    using namespace LoggerFile;
    if (bytes.size() < PrefixSize)
        return LoggerFileError::TooShort;
    header.leading = bytes.left(PrefixSize);
    // The prefix may be shorter than its field; everything from the first NUL on is padding. split
    // returns at least one piece, so first() is valid even for an empty prefix.
    header.prefix = header.leading.split('\0').first();
    header.model = UsbModelOfPrefix(QString::fromLatin1(header.prefix), Qt::CaseSensitive);
    if (header.model == 0)
        return LoggerFileError::UnknownModel;
    // Must pass before the copies below, which read up to HeaderSize without further checks.
    if (bytes.size() < HeaderSize(header.model))
        return LoggerFileError::TooShort;

    const char *data = bytes.constData();
    const int settingsSize = SettingsImageSize(header.model);
    std::memcpy(&header.factory, data + PrefixSize, sizeof header.factory);
    // A model's settings image may be shorter than the struct; clearing first keeps old bytes out
    // of the remainder.
    std::memset(&header.settings, 0, sizeof header.settings);
    std::memcpy(&header.settings, data + PrefixSize + sizeof header.factory, size_t(settingsSize));

    HeaderTail tail;
    // Copied rather than cast, because the tail's offset depends on the settings size and need not
    // be aligned.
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
    // All fields are filled even when the sums differ, so the refusal text can show both.
    return header.storedCrc == header.computedCrc ? LoggerFileError::None : LoggerFileError::BadCrc;
}

// Spreads a decoded header over the images the program works with; factory and settings may be
// null when the caller does not want them.
void ApplyLoggerFileHeader(const LoggerFileHeader &header, const LoggerStorageInfo &storage,
                           TManufactureSettings *factory,
                           VialtoDataStruct::SettingsStruct::TSettings *settings,
                           VialtoDataStruct::StateStruct &state)
{
    if (factory)
        *factory = header.factory;
    // Copies only the model's part of the settings, so the caller's bytes beyond it keep their
    // values.
    if (settings)
        std::memcpy(settings, &header.settings, size_t(SettingsImageSize(header.model)));

    state.model = header.model;
    // Major goes to the upper half, minor to the lower: 1.2 becomes 0x00010002. LoggerFileHeaderOf
    // takes it apart the same way.
    state.version = quint32(header.versionMajor) << 16 | header.versionMinor;
    state.serial = quint32(header.factory.serial);
    // The header holds neither temperature nor time; both come from the storage info.
    state.temperature = storage.Temperature;
    state.time = storage.FileTime;
    // The header has no counters, so they start at zero; LoadLoggerFile hands the state to
    // CheckLoadedArchive once the blocks are in.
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

// The reverse of ApplyLoggerFileHeader. fileModel is passed separately because state.model may be
// an NFC model, which has no prefix of its own here. The CRC is left to EncodeHeader.
LoggerFileHeader LoggerFileHeaderOf(quint32 fileModel, const VialtoDataStruct::StateStruct &state,
                                    const TManufactureSettings &factory,
                                    const VialtoDataStruct::SettingsStruct::TSettings &settings)
{
    LoggerFileHeader header;
    header.model = fileModel;
    header.prefix = LoggerFile::PrefixOf(fileModel);
    header.factory = factory;
    header.settings = settings;
    header.status = state.status;
    header.extStatus = state.extStatus;
    header.options = state.options;
    header.reserved = state.reserved;
    header.batteryEnd = state.batteryEnd;
    header.versionMajor = quint8(state.version >> 16);
    header.versionMinor = quint8(state.version);
    header.crc32 = state.crc32;
    return header;
}

namespace {
QByteArray EncodeHeader(const LoggerFileHeader &fields)
{
    using namespace LoggerFile;
    // Padded or cut to exactly PrefixSize, since every later offset counts from there.
    QByteArray header = fields.prefix.leftJustified(PrefixSize, '\0', true);
    header.append(reinterpret_cast<const char *>(&fields.factory), sizeof fields.factory);
    header.append(reinterpret_cast<const char *>(&fields.settings), SettingsImageSize(fields.model));
    HeaderTail tail{};
    tail.status = fields.status;
    tail.extStatus = fields.extStatus;
    tail.options = fields.options;
    tail.reserved = fields.reserved;
    tail.batteryEnd = qToLittleEndian(quint32(fields.batteryEnd));
    tail.versionMajor = fields.versionMajor;
    tail.versionMinor = fields.versionMinor;
    qToBigEndian(fields.crc32, tail.crc32);
    header.append(reinterpret_cast<const char *>(&tail), sizeof tail);
    // The CRC covers everything before the firmware version's successor field.
    const int covered = CrcCoveredSize(fields.model);
    // Written in place once the header is complete; the 2 skips the version bytes between the
    // covered part and the CRC field.
    qToLittleEndian(Crc16::Modbus(reinterpret_cast<const quint8 *>(header.constData()), covered),
                    header.data() + covered + 2);
    return header;
}

QByteArray BlocksOf(const VialtoDataStruct::ArcStruct &image)
{
    // Takes the used slots only, as raw blocks; the caller adds any padding.
    return QByteArray(reinterpret_cast<const char *>(image.blocks), UsedSlots(image) * ArcBlockSize);
}

bool HasSavedSection(const QByteArray &bytes)
{
    using namespace LoggerFile;
    // The size test comes first so that the pointer stays inside the data. fromRawData copies
    // nothing, which is fine here because the views do not outlive the expression.
    return bytes.size() > ArchiveSize &&
           QByteArray::fromRawData(bytes.constData() + ArchiveSize, bytes.size() - ArchiveSize)
               .startsWith(QByteArray::fromRawData(SavedNfcMagic, SavedNfcMagicSize));
}

// Section layout: magic, state, 4-byte block count, statistics blocks, 2-byte CRC. saved is
// written only after every check has passed, so a refused section leaves it as it was.
LoggerFileError DecodeSavedSection(const QByteArray &section, quint32 fileModel, SavedNfcDownload &saved)
{
    using namespace LoggerFile;
    // Guarantees that the state and the count can be read before the real length is known.
    if (section.size() < SavedNfcFixedSize)
        return LoggerFileError::BadSavedSection;
    const char *data = section.constData();
    VialtoDataStruct::StateStruct state;
    std::memcpy(&state, data + SavedNfcMagicSize, sizeof state);
    const quint32 count = qFromLittleEndian<quint32>(data + SavedNfcMagicSize + sizeof state);
    const int blocksOffset = SavedNfcMagicSize + int(sizeof state) + 4;
    // The count is bounded first, so that the multiplication after it works on a small number. The
    // length must match exactly. The state must be of the NFC model whose counterpart the header
    // names; since FileModelOf returns a USB model unchanged, the last test is what rules that
    // out.
    if (count > quint32(ArcBlocksMax) || section.size() != SavedNfcFixedSize + int(count) * ArcBlockSize ||
        FileModelOf(state.model) != fileModel || IsModelIn(state.model, UsbModelsMask))
        return LoggerFileError::BadSavedSection;
    const int crcOffset = section.size() - 2;
    // The sum runs from the magic to the last block, everything but the CRC itself.
    if (Crc16::Modbus(reinterpret_cast<const quint8 *>(data), crcOffset) !=
        qFromLittleEndian<quint16>(data + crcOffset))
        return LoggerFileError::BadSavedSection;
    saved.present = true;
    saved.state = state;
    saved.statistics.resize(int(count));
    std::memcpy(saved.statistics.data(), data + blocksOffset, size_t(count) * ArcBlockSize);
    return LoggerFileError::None;
}
} // namespace

// Gives the bytes that DecodeLoggerFile reads back: header, full-size block area, saved section.
// The result is empty when the model is not an NFC one with a USB counterpart.
QByteArray EncodeSavedNfcDownload(const VialtoDataStruct::SettingsStruct::TSettings &settings,
                                  const VialtoDataStruct::StateStruct &state,
                                  const VialtoDataStruct::ArcStruct &archive,
                                  const VialtoDataStruct::ArcStruct &statistics)
{
    using namespace LoggerFile;
    const quint32 fileModel = FileModelOf(state.model);
    if (fileModel == 0 || fileModel == state.model)
        return QByteArray();
    // Outside service mode the calibration is not read over NFC: the factory image holds the serial only.
    TManufactureSettings factory{};
    factory.serial = qint32(state.serial);
    QByteArray file = EncodeHeader(LoggerFileHeaderOf(fileModel, state, factory, settings))
                          .leftJustified(BlockAreaOffset, '\0');
    // Padded to the full area even when few slots are used, because HasSavedSection looks for the
    // section at the fixed offset ArchiveSize.
    file += BlocksOf(archive).leftJustified(ArcBlockAreaSize, '\0');

    QByteArray section(SavedNfcMagic, SavedNfcMagicSize);
    section.append(reinterpret_cast<const char *>(&state), sizeof state);
    const QByteArray statisticsBlocks = BlocksOf(statistics);
    char count[4];
    // Counts blocks, not bytes; the decoder derives the section's exact length from it.
    qToLittleEndian(quint32(statisticsBlocks.size() / ArcBlockSize), count);
    section.append(count, sizeof count);
    section += statisticsBlocks;
    char crc[2];
    // Has to be computed before the CRC is appended, so that it covers the same bytes the decoder
    // sums.
    qToLittleEndian(Crc16::Modbus(section), crc);
    section.append(crc, sizeof crc);
    return file + section;
}

LoggerFileError DecodeLoggerFile(const QByteArray &bytes, LoggerFileHeader &header, SavedNfcDownload &saved)
{
    using namespace LoggerFile;
    const LoggerFileError error = DecodeLoggerFileHeader(bytes, header);
    // A header error takes precedence. A file of ArchiveSize or less has no saved section, and
    // saved is left untouched.
    if (error != LoggerFileError::None || bytes.size() <= ArchiveSize)
        return error;
    // Bytes behind the block area are accepted only as a saved section, recognised by its magic.
    if (bytes.size() > SavedNfcMaxFileSize || !HasSavedSection(bytes))
        return LoggerFileError::TooLong;
    return DecodeSavedSection(bytes.mid(ArchiveSize), header.model, saved);
}

// Fills the whole image whatever the size of area: a block cut short at the end is dropped, and
// the slots after the last whole block are zeroed. Two and a half blocks load as two.
int LoadArchiveBlockArea(const QByteArray &area, VialtoDataStruct::ArcStruct &archive)
{
    const int wholeBlocks = qMin(int(area.size()) / ArcBlockSize, ArcBlocksMax);
    std::memcpy(archive.blocks, area.constData(), size_t(wholeBlocks) * ArcBlockSize);
    std::memset(archive.blocks + wholeBlocks, 0, size_t(ArcBlocksMax - wholeBlocks) * ArcBlockSize);
    if (wholeBlocks < ArcBlocksMax)
        qCDebug(lcDownload) << "ARCHIVE.BIN holds" << wholeBlocks << "whole blocks of" << ArcBlocksMax;
    return wholeBlocks;
}

// Drops what follows ArchiveSize unless it starts a saved section; a shorter file is returned
// whole, since left() does not go past the end.
QByteArray LoggerOwnPart(const QByteArray &bytes)
{
    return HasSavedSection(bytes) ? bytes : bytes.left(LoggerFile::ArchiveSize);
}

namespace {
void TakeSavedStatistics(const SavedNfcDownload &saved, VialtoDataStruct::ArcStruct &statistics)
{
    const int count = qMin(int(saved.statistics.size()), ArcBlocksMax);
    std::memcpy(statistics.blocks, saved.statistics.constData(), size_t(count) * ArcBlockSize);
    statistics.count = count;
}
} // namespace

// On an error only the header, the error and an untouched archive image are set; statistics is not
// assigned, so callers must look at error first.
LoggerFileImages LoadLoggerFile(const QByteArray &bytes, DeviceTime fileTime, float temperature)
{
    LoggerFileImages images;
    images.archive = std::make_shared<VialtoDataStruct::ArcStruct>();
    SavedNfcDownload saved;
    images.error = DecodeLoggerFile(bytes, images.header, saved);
    if (images.error != LoggerFileError::None)
        return images;
    LoggerStorageInfo origin;
    origin.FileTime = fileTime;
    origin.Temperature = temperature;
    // No factory image is asked for here; it remains available in images.header.
    ApplyLoggerFileHeader(images.header, origin, nullptr, &images.settings, images.state);
    // The header named the USB counterpart. The NFC model has to be in place before
    // CheckLoadedArchive, which is given the model.
    if (saved.present)
        images.state.model = saved.state.model;
    images.savedNfc = saved.present;
    // False for a file that ends with its header area; the archive image then stays as it was
    // created.
    images.blockArea = bytes.size() > LoggerFile::BlockAreaOffset;
    if (images.blockArea) {
        // The length limit keeps a saved section from being read as archive blocks.
        LoadArchiveBlockArea(bytes.mid(LoggerFile::BlockAreaOffset, ArcBlockAreaSize), *images.archive);
        CheckLoadedArchive(*images.archive, images.state.model, images.state);
    }
    if (saved.present) {
        // The logger's own state, counters included, as it reported them.
        images.state = saved.state;
        // Comes after the archive check, so the saved state replaces whatever the check left in
        // images.state.
        images.statistics = std::make_shared<VialtoDataStruct::ArcStruct>();
        TakeSavedStatistics(saved, *images.statistics);
    } else {
        // A copy, not a shared pointer, so that a change to one image does not reach the other.
        images.statistics = std::make_shared<VialtoDataStruct::ArcStruct>(*images.archive);
    }
    return images;
}

namespace {
QString Hex16(quint16 value)
{
    // Pads to four digits: 26 is shown as 0x001a.
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}
} // namespace

// Words the refusal for the user from what decoding left in header. size is the file's length,
// except for ReadFailed, where it is the number of bytes got before the device failed.
QString LoggerFileRefusalReason(LoggerFileError error, const LoggerFileHeader &header, int size)
{
    switch (error) {
    case LoggerFileError::TooShort:
        // Model 0 means that not even the prefix was there; otherwise the model is known, and so
        // is the size its header needs.
        return header.model == 0
                   ? QCoreApplication::translate("LoggerFile",
                                                 "слишком короткий: %1 байт, нет даже префикса модели")
                         .arg(size)
                   : QCoreApplication::translate("LoggerFile",
                                                 "слишком короткий: %1 байт, а заголовку модели %2 нужно %3")
                         .arg(size)
                         .arg(header.model)
                         .arg(LoggerFile::HeaderSize(header.model));
    case LoggerFileError::UnknownModel:
        // Shown in hex because the bytes of a foreign file may not be printable.
        return QCoreApplication::translate("LoggerFile", "не файл логгера (первые байты: %1)")
            .arg(QString::fromLatin1(header.leading.toHex(' ').toUpper()));
    case LoggerFileError::BadCrc:
        return QCoreApplication::translate("LoggerFile",
                                           "испорчен заголовок: записана контрольная сумма %1, вычислена %2")
            .arg(Hex16(header.storedCrc), Hex16(header.computedCrc));
    case LoggerFileError::TooLong:
        return QCoreApplication::translate(
                   "LoggerFile",
                   "слишком длинный: %1 байт, в ARCHIVE.BIN их %2, и сохранённой загрузки NFC за ними нет")
            .arg(size)
            .arg(LoggerFile::ArchiveSize);
    case LoggerFileError::ReadFailed:
        return QCoreApplication::translate("LoggerFile", "устройство отказало после %1 байт").arg(size);
    case LoggerFileError::BadSavedSection:
        // Reports only the bytes behind the archive's fixed size, the part that failed to decode.
        return QCoreApplication::translate(
                   "LoggerFile", "%1 байт после блоков архива не составляют целой сохранённой загрузки NFC")
            .arg(size - LoggerFile::ArchiveSize);
    default:
        return QCoreApplication::translate("LoggerFile", "не читается");
    }
}
