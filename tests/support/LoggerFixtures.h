#pragma once

// Builders of logger data for tests and for the logger simulator, written
// from the documented layouts (not through the decoding code under test):
// the images, SETTINGS.BIN and ARCHIVE.BIN, and archive data and statistics
// blocks for every model, each with a good or a deliberately broken CRC.
//
// Typical use:
//   auto header = LoggerFixtures::HeaderFor(ModelUsbAlarm);
//   header.batteryEnd = 1700000000;
//   QByteArray settingsBin = LoggerFixtures::SettingsBin(header);
//   ArcBlock data = LoggerFixtures::DataBlock(ModelUsbAlarm, 3, start, 10, {{700}, {701}});
//   QByteArray archiveBin = LoggerFixtures::ArchiveBin(header, {data, stats});

#include "model/ArcStruct.h"
#include "model/DeviceTime.h"
#include "model/LoggerFile.h"
#include "model/ModelCodes.h"
#include "model/StatisticsBlock.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QVector>

#include <cstring>
#include <memory>

namespace LoggerFixtures {

enum class Crc
{
    Good,
    Broken
};

// --- Images ----------------------------------------------------------------

// Factory image with calibration points 0/0.5 and 40/39.5 degC and the serial.
TManufactureSettings Factory(qint32 serial = 123);

// A settings record filled as a configured logger of the model would be:
// texts "ООО Тест" / "Вакцина" / "Иванов И.И.", period 10, delay 0, start by
// button, 20 lines per page, zone +3:00; alarm models 8.0/2.0 degC and
// 30/30 minutes; profile models ranges 1 (above 8.0, 60 min, once) and 2
// (below 2.0, 30 min, cumulative), the others off; store mode 0; the
// thermometer a patient record. Bytes beyond the model's image are 0.
VialtoDataStruct::SettingsStruct::TSettings Settings(quint32 model);

// A state image of a configured, recording logger with clock set, memory and
// sensor OK: firmware 1.5, 21.5 degC, time 2024-03-01 12:00:00, battery end
// a year later, 3 archive blocks, 2 sessions, 300 records.
VialtoDataStruct::StateStruct State(quint32 model, quint32 serial = 123);

// The bytes of any image or block, as the logger holds it.
template <class T> QByteArray Bytes(const T &image)
{
    return QByteArray(reinterpret_cast<const char *>(&image), int(sizeof image));
}
// The image of bytes; the size must match exactly (false otherwise).
template <class T> bool FromBytes(const QByteArray &bytes, T &image)
{
    if (bytes.size() != int(sizeof image))
        return false;
    std::memcpy(&image, bytes.constData(), sizeof image);
    return true;
}

// --- Logger files ----------------------------------------------------------

// Everything a SETTINGS.BIN header holds (the CRC-16 fields are not used:
// the builders compute the CRC). HeaderFor fills it for a model (1, 2 or 3)
// as a logger with Factory(), Settings(model) and State(model) writes it, with
// crc32 0x12345678.
using FileHeader = LoggerFileHeader;
FileHeader HeaderFor(quint32 model);

// SETTINGS.BIN: exactly 44 + settings image size bytes (284, 300, 380), the
// CRC-16/MODBUS of bytes 0..35+N low byte first (broken: inverted).
QByteArray SettingsBin(const FileHeader &header, Crc crc = Crc::Good);
QByteArray SettingsBin(quint32 model, Crc crc = Crc::Good);

// ARCHIVE.BIN: the header padded with zeros to 512 bytes, then 514 slots of
// 256 bytes; blocks fill slots 0.., the remaining slots are erased memory
// (0xFF). Always 132096 bytes; cut it with QByteArray::left for short files.
QByteArray ArchiveBin(const FileHeader &header, const QVector<ArcBlock> &blocks, Crc headerCrc = Crc::Good);

// --- Archive blocks ---------------------------------------------------------

// One measurement. raw: 11-bit raw temperature (degC = raw x 0.1 - 50).
// violation: two-byte records put its three low bits into bits 15..13;
// three-byte records store it whole as the mask of violated ranges.
// lowBattery exists in two-byte records only.
struct Record
{
    quint16 raw = 700;
    bool sensorError = false;
    bool lowBattery = false;
    quint8 violation = 0;
};
// The raw value of a temperature in degC, rounded to 0.1.
quint16 RawOf(double celsius);

// A data block (kind 0) of an archive model with the records in the model's
// layout (2 bytes for 1, 2, 11, 12; 3 bytes for 3, 13). At most as many
// records as the payload holds are written; recordCount is their number.
ArcBlock DataBlock(quint32 model, quint32 session, DeviceTime startTime, quint8 intervalMinutes,
                   const QVector<Record> &records, Crc crc = Crc::Good);
// A data block of count copies of one record.
ArcBlock DataBlock(quint32 model, quint32 session, DeviceTime startTime, quint8 intervalMinutes, int count,
                   Record record = Record(), Crc crc = Crc::Good);

// The statistics of one session as the logger stores them (kind 1).
struct Statistics
{
    quint32 session = 1; // SessionInProgress for the session being recorded
    quint32 valuesCount = 0;
    float tAvg = 0;
    float tMax = 0;
    float tMin = 0;
    float mkt = 0;
    DeviceTime sessionStart = 0;
    DeviceTime sessionEnd = 0;
    quint8 closed = 1;
    quint32 firstBlock = 0;
    quint32 lastBlock = 0;
    quint32 violationFlag = 0;
    QVector<ViolationRecord> violations; // at most 10 are written
    int violationCount = -1;             // -1: the number of violations; else stored as given
};
ArcBlock StatisticsBlock(const Statistics &statistics, Crc crc = Crc::Good);
// The statistics block of a closed session with nothing else filled in.
ArcBlock StatisticsBlock(quint32 session, Crc crc = Crc::Good);
// A violation record: duration in minutes (12 bits), 0-based range index.
ViolationRecord Violation(DeviceTime time, int durationMinutes, int rangeIndex);

// Sets the tag (session, kind) of any block and seals it again.
void SetTag(ArcBlock &block, quint32 session, quint8 kind, Crc crc = Crc::Good);
// Recomputes the CRC of bytes 0..253 (low byte first), or stores a broken one.
void Seal(ArcBlock &block, Crc crc = Crc::Good);
// 256 bytes of one value, e.g. 0x00 or 0xFF (both fail the CRC check).
ArcBlock FilledBlock(quint8 byte);

// Quarter i (0..3) of a block: the 64 bytes one NFC answer carries.
QByteArray Quarter(const ArcBlock &block, int i);

// An archive or statistics image holding the blocks in slots 0.. (at most
// 514), count = their number; the image is too large for the stack.
std::unique_ptr<VialtoDataStruct::ArcStruct> ArchiveImage(const QVector<ArcBlock> &blocks);

} // namespace LoggerFixtures
