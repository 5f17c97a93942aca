/*
 * Builds a logger's structures and byte images with fixed values. Factory, Settings and State fill
 * the structures for a model and HeaderFor joins them; SettingsBin lays a header out as bytes and
 * ArchiveBin puts the blocks after it. DataBlock and StatisticsBlock fill a payload, then SetTag
 * writes session and kind and calls Seal for the checksum. That order matters, because a change
 * made after Seal leaves the stored checksum stale. Crc::Broken stores the checksum inverted and
 * leaves the other bytes as they are.
 */
#include "LoggerFixtures.h"

#include "base/Crc16.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace LoggerFixtures {

namespace {
using VialtoDataStruct::SettingsStruct::TSettings;

constexpr int LoggerFileBlockAreaOffset = 512;
constexpr int BlockSlots = 514;
constexpr DeviceTime March1st2024Noon = 1709294400;
constexpr DeviceTime OneYear = 365 * 86400;

// Windows-1251 bytes, written here directly so that the fixtures do not
// depend on the text conversion under test.
const QByteArray CompanyText = QByteArray::fromHex("cecece20d2e5f1f2");      // ООО Тест
const QByteArray ProductText = QByteArray::fromHex("c2e0eaf6e8ede0");        // Вакцина
const QByteArray PersonText = QByteArray::fromHex("c8e2e0edeee220c82ec82e"); // Иванов И.И.
const QByteArray PatientText =
    QByteArray::fromHex("cfe5f2f0eee220cfb8f2f020cfe5f2f0eee2e8f7"); // Петров Пётр Петрович
const QByteArray IntoleranceText = QByteArray::fromHex("cfe5ede8f6e8ebebe8ed"); // Пенициллин
const QByteArray DiagnosisText = QByteArray::fromHex("ced0c2c8");               // ОРВИ

// At most N - 1 bytes are copied, so the field ends in a zero; a longer text is cut.
template <int N> void PutText(char (&field)[N], const QByteArray &text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), size_t(qMin(int(text.size()), N - 1)));
}

// Overwrites four bytes in place, lowest first. The array must already reach offset + 4, as
// nothing here makes it longer.
void PutU32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void PutFloat(QByteArray &bytes, int offset, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(bytes, offset, bits);
}

// How much of the settings goes into the file for a model. The alarm mask is tested first, as in
// Settings.
int SettingsBytes(quint32 model)
{
    if (IsModelIn(model, AlarmModelsMask))
        return 256;
    if (IsModelIn(model, ProfileModelsMask))
        return 336;
    return 240;
}

ProfileRange Range(quint8 flags, float threshold, qint32 duration)
{
    ProfileRange range{};
    range.flags = flags;
    range.threshold = threshold;
    range.duration = duration;
    return range;
}
} // namespace

TManufactureSettings Factory(qint32 serial)
{
    TManufactureSettings factory{};
    factory.p0True = 0.0f;
    factory.p0Measured = 0.5f;
    factory.p1True = 40.0f;
    factory.p1Measured = 39.5f;
    factory.serial = serial;
    return factory;
}

TSettings Settings(quint32 model)
{
    TSettings settings{};
    // The thermometer gets patient data only and returns before the company and recording fields
    // are set.
    if (model == ModelThermometer) {
        PutText(settings.patient.patientName, PatientText);
        settings.patient.sexAge = 45 * 2 + 1;
        settings.patient.blood = 0x01 | 0x04; // A(II) Rh-
        PutText(settings.patient.intolerance, IntoleranceText);
        settings.patient.admission = March1st2024Noon;
        PutText(settings.patient.diagnosis, DiagnosisText);
        return settings;
    }
    PutText(settings.company, CompanyText);
    PutText(settings.product, ProductText);
    PutText(settings.person, PersonText);
    settings.period = 10;
    settings.delay = 0;
    settings.startByButton = 1;
    settings.startDay = 1;
    settings.startMonth = 3;
    settings.startYear = 24;
    settings.startHour = 12;
    settings.startMinute = 0;
    settings.linesPerPage = 20;
    settings.utcHours = 3;
    settings.utcMinutes = 0;
    if (IsModelIn(model, AlarmModelsMask)) {
        settings.alarm.alarmHigh = 8.0f;
        settings.alarm.alarmLow = 2.0f;
        settings.alarm.timeUp = 30;
        settings.alarm.timeDown = 30;
        settings.alarm.storeMode = VialtoDataStruct::SettingsStruct::StoreModeAll;
    } else if (IsModelIn(model, ProfileModelsMask)) {
        settings.profile.range[0] = Range(ProfileRangeOnce | ProfileRangeAbove, 8.0f, 60);
        settings.profile.range[1] = Range(0, 2.0f, 30);
        settings.profile.storeMode = VialtoDataStruct::SettingsStruct::StoreModeAll;
    }
    return settings;
}

VialtoDataStruct::StateStruct State(quint32 model, quint32 serial)
{
    VialtoDataStruct::StateStruct state{};
    state.model = model;
    state.version = 1 << 16 | 5;
    state.serial = serial;
    state.temperature = 21.5f;
    state.time = March1st2024Noon;
    state.archiveBlocks = 3;
    state.sessions = 2;
    state.records = 300;
    state.status = VialtoDataStruct::StatusModeRecording | VialtoDataStruct::StatusConfigured |
                   VialtoDataStruct::StatusClockSet | VialtoDataStruct::StatusMemoryOk |
                   VialtoDataStruct::StatusSensorOk;
    state.batteryEnd = March1st2024Noon + OneYear;
    return state;
}

FileHeader HeaderFor(quint32 model)
{
    FileHeader header = LoggerFileHeaderOf(model, State(model), Factory(), Settings(model));
    // Four different bytes make their order visible: SettingsBin writes them highest first, as 12
    // 34 56 78.
    header.crc32 = 0x12345678;
    return header;
}

QByteArray SettingsBin(const FileHeader &header, Crc crc)
{
    // prefix 8 | factory 20 | settings N | status 4 | battery end 4 | major | minor | CRC 2 | crc32 4
    const int n = SettingsBytes(header.model);
    QByteArray bytes = header.prefix.left(8).leftJustified(8, '\0');
    bytes += Bytes(header.factory);
    bytes += Bytes(header.settings).left(n);
    bytes += char(header.status);
    bytes += char(header.extStatus);
    bytes += char(header.options);
    bytes += char(header.reserved);
    bytes += QByteArray(4, '\0');
    // Prefix 8, factory 20 and status 4 make the 32. With 240 bytes of settings the battery end
    // lands at 272, in the four zeros just appended.
    PutU32(bytes, 32 + n, header.batteryEnd);
    // Covers everything appended so far, 276 bytes in that case. The version and crc32 that follow
    // are outside it, so this has to stay before them.
    quint16 checksum = Crc16::Modbus(bytes);
    if (crc == Crc::Broken)
        checksum = quint16(~checksum);
    bytes += char(header.versionMajor);
    bytes += char(header.versionMinor);
    bytes += char(checksum & 0xFF);
    bytes += char(checksum >> 8);
    bytes += char(header.crc32 >> 24);
    bytes += char(header.crc32 >> 16);
    bytes += char(header.crc32 >> 8);
    bytes += char(header.crc32);
    return bytes;
}

QByteArray SettingsBin(quint32 model, Crc crc)
{
    return SettingsBin(HeaderFor(model), crc);
}

QByteArray ArchiveBin(const FileHeader &header, const QVector<ArcBlock> &blocks, Crc headerCrc)
{
    QByteArray bytes = SettingsBin(header, headerCrc).leftJustified(LoggerFileBlockAreaOffset, '\0');
    // The file has the same length for any number of blocks: slots without one are filled with
    // 0xFF, and blocks beyond the 514th are left out.
    for (int slot = 0; slot < BlockSlots; ++slot)
        bytes += slot < blocks.size() ? Bytes(blocks[slot]) : QByteArray(int(sizeof(ArcBlock)), '\xFF');
    return bytes;
}

quint16 RawOf(double celsius)
{
    // Tenths of a degree, shifted by 500: 21.5 gives 715 and -50 gives 0. Rounding keeps a product
    // just under a whole number from losing a tenth. From -50.1 down the result wraps round.
    return quint16(std::lround(celsius * 10) + 500);
}

ArcBlock DataBlock(quint32 model, quint32 session, DeviceTime startTime, quint8 intervalMinutes,
                   const QVector<Record> &records, Crc crc)
{
    const bool threeBytes = IsModelIn(model, ProfileModelsMask);
    const int recordSize = threeBytes ? 3 : 2;
    // 123 records of two bytes or 82 of three fill payload bytes 4 to 249, right up to the
    // interval at 250. Records beyond that are dropped.
    const int capacity = 246 / recordSize;
    ArcBlock block{};
    qToLittleEndian(startTime, block.payload);
    block.payload[250] = intervalMinutes;
    const int count = qMin(int(records.size()), capacity);
    for (int j = 0; j < count; ++j) {
        const Record &r = records[j];
        quint8 *at = block.payload + 4 + j * recordSize;
        if (threeBytes) {
            at[0] = quint8(r.raw & 0xFF);
            // A raw value of 715 is 0x2CB, stored as CB 02, or as CB 0A with a sensor error. This
            // form does not store lowBattery.
            at[1] = quint8(((r.raw >> 8) & 0x07) | (r.sensorError ? 0x08 : 0));
            at[2] = r.violation;
        } else {
            // Bits 0 to 10 hold the raw value, 11 the sensor error, 12 the low battery and 13 to
            // 15 the violation. A raw 715 with a low battery and violation 1 gives 0x32CB.
            const quint16 word = quint16((r.raw & 0x07FF) | (r.sensorError ? 0x0800 : 0) |
                                         (r.lowBattery ? 0x1000 : 0) | ((r.violation & 0x07) << 13));
            qToLittleEndian(word, at);
        }
    }
    block.recordCount = quint8(count);
    SetTag(block, session, ArcKindData, crc);
    return block;
}

ArcBlock DataBlock(quint32 model, quint32 session, DeviceTime startTime, quint8 intervalMinutes, int count,
                   Record record, Crc crc)
{
    return DataBlock(model, session, startTime, intervalMinutes, QVector<Record>(count, record), crc);
}

ArcBlock StatisticsBlock(const Statistics &s, Crc crc)
{
    QByteArray payload(251, '\0');
    PutU32(payload, 4, s.valuesCount);
    PutFloat(payload, 8, s.tAvg);
    PutFloat(payload, 12, s.tMax);
    PutFloat(payload, 16, s.tMin);
    PutFloat(payload, 20, s.mkt);
    PutU32(payload, 24, s.sessionStart);
    PutU32(payload, 28, s.sessionEnd);
    payload[48] = char(s.closed);
    PutU32(payload, 52, s.firstBlock);
    PutU32(payload, 56, s.lastBlock);
    PutU32(payload, 60, s.violationFlag);
    // Ten entries of eight bytes fill 64 to 143, just before the count at 144.
    const int written = qMin(int(s.violations.size()), 10);
    for (int i = 0; i < written; ++i)
        payload.replace(64 + 8 * i, 8, Bytes(s.violations[i]));
    // A negative count stands for the number of entries written; another value is stored as given,
    // even if it differs from that number.
    payload[144] = char(s.violationCount < 0 ? written : s.violationCount);

    ArcBlock block{};
    std::memcpy(block.payload, payload.constData(), sizeof block.payload);
    SetTag(block, s.session, ArcKindStatistics, crc);
    return block;
}

ArcBlock StatisticsBlock(quint32 session, Crc crc)
{
    Statistics statistics;
    statistics.session = session;
    return StatisticsBlock(statistics, crc);
}

ViolationRecord Violation(DeviceTime time, int durationMinutes, int rangeIndex)
{
    ViolationRecord record{};
    record.time = time;
    // Duration in bits 0 to 11, range in 12 to 14: 90 minutes in range 2 gives 0x205A. A duration
    // of 4096 would become 0.
    record.durationRange = quint16((durationMinutes & 0x0FFF) | ((rangeIndex & 0x07) << 12));
    return record;
}

void SetTag(ArcBlock &block, quint32 session, quint8 kind, Crc crc)
{
    // Session 5 with kind 1 gives 0x51. Only 12 bits of the session fit, so 4096 is stored as 0.
    block.tag = quint16((session & 0x0FFF) << 4 | (kind & 0x0F));
    Seal(block, crc);
}

void Seal(ArcBlock &block, Crc crc)
{
    // The checksum covers bytes 0 to 253 and goes into the two after them, low byte first.
    const quint16 checksum = Crc16::Modbus(reinterpret_cast<const quint8 *>(&block), 254);
    const quint16 stored = crc == Crc::Good ? checksum : quint16(~checksum);
    reinterpret_cast<quint8 *>(&block)[254] = quint8(stored & 0xFF);
    reinterpret_cast<quint8 *>(&block)[255] = quint8(stored >> 8);
}

ArcBlock FilledBlock(quint8 byte)
{
    ArcBlock block;
    std::memset(&block, byte, sizeof block);
    return block;
}

QByteArray Quarter(const ArcBlock &block, int i)
{
    // Only the two lowest bits of i count, so 5 gives quarter 1, bytes 64 to 127.
    return Bytes(block).mid(64 * (i & 3), 64);
}

std::unique_ptr<VialtoDataStruct::ArcStruct> ArchiveImage(const QVector<ArcBlock> &blocks)
{
    auto image = std::make_unique<VialtoDataStruct::ArcStruct>();
    // Capped before the copy, which takes its end from count; blocks beyond ArcBlocksMax are left
    // out.
    image->count = qMin(int(blocks.size()), ArcBlocksMax);
    std::copy(blocks.cbegin(), blocks.cbegin() + image->count, image->blocks);
    return image;
}

} // namespace LoggerFixtures
