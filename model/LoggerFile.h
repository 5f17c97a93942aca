#pragma once

// The files of a USB logger's volume. SETTINGS.BIN is a header: model prefix,
// factory image, settings image, status bytes, battery end, firmware version
// and a CRC-16/MODBUS. ARCHIVE.BIN is the same header padded to 512 bytes,
// followed by the 514 archive blocks.
//
// A file shorter than its header is refused. A short block area of
// ARCHIVE.BIN is accepted: the whole blocks it holds are kept and every slot
// it does not fill completely is zeroed, so the check after the load marks
// those slots invalid and the views show what the logger did write. A copy
// cut short still shows its settings and its first sessions, and no slot
// keeps blocks of a logger read earlier.
//
// A download over NFC saved by this application is the ARCHIVE.BIN of the
// logger's USB twin (the model with the same settings layout), followed by a
// section no logger writes:
//   offset     size   content
//   0          8      "TVNFCDL1"
//   8          44     the state image as the logger reported it (NFC model code)
//   52         4      number S of statistics blocks, little-endian, 0..514
//   56         256*S  the statistics blocks in the order they arrived
//   56+256*S   2      CRC-16/MODBUS of the section's bytes before it, low byte first
// Over NFC the statistics come from a memory of their own, and a full archive
// leaves no slot for them, so they travel in the section; the block slots
// hold the archive download's blocks in their order, the rest zeroed. A
// reader that knows only the logger's own files sees the settings and the
// archive of the USB twin.

#include "model/ArcStruct.h"
#include "model/DeviceTime.h"
#include "model/LoggerStorageInfo.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

namespace LoggerFile {
constexpr int PrefixSize = 8;        // model prefix text, NUL-padded
constexpr int TrailerSize = 8;       // version major, minor, CRC, crc32
constexpr int BlockAreaOffset = 512; // ARCHIVE.BIN: the header is padded to here
constexpr int ArchiveSize = BlockAreaOffset + ArcBlockAreaSize;
constexpr const char *SettingsFileName = "SETTINGS.BIN";
constexpr const char *ArchiveFileName = "ARCHIVE.BIN";
constexpr char SavedNfcMagic[] = "TVNFCDL1";
constexpr int SavedNfcMagicSize = 8;
constexpr int SavedNfcFixedSize = SavedNfcMagicSize + int(sizeof(VialtoDataStruct::StateStruct)) + 4 + 2;
constexpr int SavedNfcMaxFileSize = ArchiveSize + SavedNfcFixedSize + ArcBlockAreaSize;

// The prefix a logger of the model writes ("f0", "fa", "fi"); empty for
// models without files.
QByteArray PrefixOf(quint32 model);
// The model whose files hold a logger's data: the USB model itself, the USB
// twin of an NFC logger with an archive (11 -> 1, 12 -> 2, 13 -> 3); 0 for
// the others.
quint32 FileModelOf(quint32 model);
// 44 + the settings image size: 284, 300 or 380 bytes; 0 for other models.
int HeaderSize(quint32 model);
// The CRC covers the header up to the firmware version: 36 + the settings
// image size bytes.
int CrcCoveredSize(quint32 model);
} // namespace LoggerFile

enum class LoggerFileError
{
    None,
    CannotOpen,
    TooShort,     // shorter than the header its prefix announces
    UnknownModel, // the prefix names no USB logger
    BadCrc,
    TooLong,         // larger than an ARCHIVE.BIN with the largest saved NFC section
    BadSavedSection, // bytes after the block area that are no intact saved NFC section
    ReadFailed,      // the volume failed in the middle of the file (a stick pulled out)
};

struct LoggerFileHeader
{
    quint32 model = 0;
    QByteArray prefix;  // the prefix text up to its first NUL
    QByteArray leading; // the first PrefixSize bytes as they are, to show a foreign file by
    TManufactureSettings factory{};
    // The first SettingsImageSize(model) bytes come from the file; the rest is 0.
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    quint8 status = 0; // state image bytes 32..35
    quint8 extStatus = 0;
    quint8 options = 0;
    quint8 reserved = 0;
    DeviceTime batteryEnd = 0;
    quint8 versionMajor = 0;
    quint8 versionMinor = 0;
    quint16 storedCrc = 0;
    quint16 computedCrc = 0;
    quint32 crc32 = 0; // stored most significant byte first
};

// The header a USB logger of fileModel (1, 2 or 3) writes for these images:
// its prefix, the state's status bytes, battery end, firmware version (one
// byte for each part) and crc32. The CRC-16 fields are left 0: the encoder
// computes the stored one.
LoggerFileHeader LoggerFileHeaderOf(quint32 fileModel, const VialtoDataStruct::StateStruct &state,
                                    const TManufactureSettings &factory,
                                    const VialtoDataStruct::SettingsStruct::TSettings &settings);

// What a saved NFC download adds to its ARCHIVE.BIN (see the top of this file).
struct SavedNfcDownload
{
    bool present = false;
    VialtoDataStruct::StateStruct state{};
    QVector<ArcBlock> statistics;
};

// The whole file of a saved NFC download: the header of the USB twin, the
// archive image's used slots, the section. The header's factory image holds
// the state's serial only: outside service mode the calibration is not read
// over NFC. Empty when the state's model is no NFC logger with an archive.
QByteArray EncodeSavedNfcDownload(const VialtoDataStruct::SettingsStruct::TSettings &settings,
                                  const VialtoDataStruct::StateStruct &state,
                                  const VialtoDataStruct::ArcStruct &archive,
                                  const VialtoDataStruct::ArcStruct &statistics);

// Decodes the header and, when the bytes go on past the block area, the saved
// NFC section, whose state must belong to an NFC twin of the header's model.
LoggerFileError DecodeLoggerFile(const QByteArray &bytes, LoggerFileHeader &header, SavedNfcDownload &saved);

// What the logger's own reader takes of a file of its volume: a saved NFC
// section is kept, anything else after the block area is left out.
QByteArray LoggerOwnPart(const QByteArray &bytes);

// The images one logger file's bytes decode to, the same for every reader of
// them: the window, the library, the inspector and the report program.
struct LoggerFileImages
{
    LoggerFileError error = LoggerFileError::None;
    LoggerFileHeader header;
    // The bytes were a saved NFC download: its state and statistics came with it.
    bool savedNfc = false;
    // The bytes hold a block area: the archive image is the checked area.
    bool blockArea = false;
    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    // Never null. Over USB the statistics image is the archive image.
    std::shared_ptr<VialtoDataStruct::ArcStruct> archive;
    std::shared_ptr<VialtoDataStruct::ArcStruct> statistics;
};

// Settings and state from the header (the clock is fileTime, the temperature
// as given), the block area, when there is one, checked (CheckLoadedArchive);
// a saved NFC download brings its own state and statistics blocks. On an
// error only error and what was decoded of the header say anything.
LoggerFileImages LoadLoggerFile(const QByteArray &bytes, DeviceTime fileTime, float temperature = 0);

// Decodes the header at the start of bytes; reads nothing beyond them. On
// None and on BadCrc the whole header is filled (a bad one only to say what
// is wrong with it); on the other errors only what was decoded so far.
LoggerFileError DecodeLoggerFileHeader(const QByteArray &bytes, LoggerFileHeader &header);

// Stores a good header into the images as a USB load does: the factory image
// (when given), the model's part of the settings image (the rest of the
// record is kept), and the whole state image, whose temperature and time come
// from the volume and whose archive counters are 0.
void ApplyLoggerFileHeader(const LoggerFileHeader &header, const LoggerStorageInfo &storage,
                           TManufactureSettings *factory,
                           VialtoDataStruct::SettingsStruct::TSettings *settings,
                           VialtoDataStruct::StateStruct &state);

// Copies the block area of ARCHIVE.BIN into the slots unchanged, at most 514
// blocks; a slot the area does not fill completely is zeroed. count is not
// touched. Returns the number of whole blocks copied.
int LoadArchiveBlockArea(const QByteArray &area, VialtoDataStruct::ArcStruct &archive);

// Why a file is refused, in one line in the user's language (the window and
// the tools print the same).
QString LoggerFileRefusalReason(LoggerFileError error, const LoggerFileHeader &header, int size);
