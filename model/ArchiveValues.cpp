#include "model/ArchiveValues.h"

#include "model/ModelCodes.h"

#include <QtEndian>

#include <algorithm>

namespace {
constexpr quint16 RawMask = 0x07FF;

// Two-byte record: bits 10..0 raw, 11 sensor error, 12 low battery, 15..13 violation.
void DecodeTwoByteRecord(const quint8 *record, ArchiveValue &value)
{
    const quint16 word = qFromLittleEndian<quint16>(record);
    value.raw = word & RawMask;
    value.sensorError = word & 0x0800;
    value.lowBattery = word & 0x1000;
    value.violation = word & 0xE000;
    value.violationMask = 0;
}

// Three-byte record: raw bits 7..0, then raw bits 10..8 and the sensor error
// in bit 3, then the violation mask of the profile ranges.
void DecodeThreeByteRecord(const quint8 *record, ArchiveValue &value)
{
    value.raw = quint16(record[0] | ((record[1] & 0x07) << 8));
    value.sensorError = record[1] & 0x08;
    value.lowBattery = false;
    value.violationMask = record[2];
    value.violation = record[2] != 0;
}
} // namespace

double RawToCelsius(quint16 raw)
{
    return (int(raw & RawMask) - 500) / 10.0;
}

bool IsUsableDataBlock(const ArcBlock &block, quint32 model)
{
    const int limit = ArchiveRecordsPerBlock(model);
    return limit > 0 && block.Kind() == ArcKindData && block.recordCount <= limit;
}

namespace {
void AppendDataBlockValues(const ArcBlock &block, int slot, quint32 model, QVector<ArchiveValue> &values)
{
    if (!IsUsableDataBlock(block, model))
        return;
    const int recordSize = ArchiveRecordSize(model);
    const DeviceTime start = block.StartTime();
    const quint32 step = block.RecordInterval() * 60u;
    const int first = values.size();
    values.resize(first + block.recordCount); // zeroed
    // Filled in place: a value built aside and copied in stalled on every record.
    ArchiveValue *out = values.data() + first;
    for (int j = 0; j < block.recordCount; ++j) {
        const quint8 *record = block.payload + ArcDataRecordsOffset + j * recordSize;
        ArchiveValue &value = out[j];
        value.slot = slot;
        value.session = block.Session();
        value.time = start + step * quint32(j); // wraps as the logger's 32-bit clock does
        if (recordSize == 2)
            DecodeTwoByteRecord(record, value);
        else
            DecodeThreeByteRecord(record, value);
        value.celsius = RawToCelsius(value.raw);
    }
}
} // namespace

QVector<ArchiveValue> DataBlockValues(const ArcBlock &block, int slot, quint32 model)
{
    QVector<ArchiveValue> values;
    values.reserve(IsUsableDataBlock(block, model) ? block.recordCount : 0);
    AppendDataBlockValues(block, slot, model, values);
    return values;
}

QVector<ArchiveValue> ArchiveValues(const VialtoDataStruct::ArcStruct &archive, quint32 model)
{
    const int used = UsedSlots(archive);
    int total = 0;
    for (int slot = 0; slot < used; ++slot)
        total += IsUsableDataBlock(archive.blocks[slot], model) ? archive.blocks[slot].recordCount : 0;
    QVector<ArchiveValue> values;
    values.reserve(total);
    for (int slot = 0; slot < used; ++slot)
        AppendDataBlockValues(archive.blocks[slot], slot, model, values);
    return values;
}

namespace {
bool Uniform(const ArcBlock &block, quint8 fill)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(&block);
    return std::all_of(bytes, bytes + sizeof block, [fill](quint8 byte) { return byte == fill; });
}

// Erased memory, or slots a short file left zeroed; a USB load has marked
// them invalid like any failed block, so their kind bits say nothing.
bool IsBlank(ArcBlock block)
{
    block.tag |= ArcKindMask;
    if (Uniform(block, 0xFF))
        return true;
    block.tag &= ~ArcKindMask;
    return Uniform(block, 0x00);
}
} // namespace

LeftOutBlocks CountLeftOutBlocks(const VialtoDataStruct::ArcStruct &archive, quint32 model)
{
    LeftOutBlocks left;
    if (!IsModelIn(model, ArchiveModelsMask))
        return left;
    const int used = UsedSlots(archive);
    for (int slot = 0; slot < used; ++slot) {
        const ArcBlock &block = archive.blocks[slot];
        if (IsBlank(block))
            continue;
        if (!block.CrcMatches())
            ++left.badCrc;
        else if (block.Kind() == ArcKindData && !IsUsableDataBlock(block, model))
            ++left.overfull;
    }
    return left;
}

QVector<quint32> ArchiveSessions(const QVector<ArchiveValue> &values)
{
    QVector<quint32> sessions;
    for (const ArchiveValue &value : values) {
        if (sessions.isEmpty() || sessions.last() != value.session)
            sessions.append(value.session);
    }
    return sessions;
}
