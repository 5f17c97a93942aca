#pragma once

// Turning archive blocks into measured values: one function shared by the
// archive table and chart, the statistics tree and both reports, so that
// they all agree on what a block holds.

#include "model/ArcStruct.h"
#include "model/DeviceTime.h"

#include <QVector>
#include <QtGlobal>

struct ArchiveValue
{
    int slot;        // image slot of the block the value came from
    quint32 session; // the block's session number
    DeviceTime time; // startTime + recordInterval minutes x record index
    quint16 raw;     // 11-bit raw temperature
    double celsius;  // raw x 0.1 - 50
    bool sensorError;
    bool lowBattery;      // two-byte records only
    bool violation;       // two-byte: bits 15..13 (shown for alarm models only); three-byte: mask != 0
    quint8 violationMask; // three-byte records: bit i = profile range i + 1 violated
};
// A full archive holds some 62,000 values: they are copied as plain bytes.
Q_DECLARE_TYPEINFO(ArchiveValue, Q_PRIMITIVE_TYPE);

// 0 reads -50.0 degC, 500 reads 0.0 degC, 2047 reads +154.7 degC. Computed
// as (raw - 500) / 10 so that whole tenths come out exact.
double RawToCelsius(quint16 raw);

// A data block is used when its kind is data and its record count is within
// the model's limit (123 two-byte or 82 three-byte records); otherwise it is
// skipped whole. Models without an archive have no usable blocks.
bool IsUsableDataBlock(const ArcBlock &block, quint32 model);

// The values of one block in record order; empty for a block that is not a
// usable data block.
QVector<ArchiveValue> DataBlockValues(const ArcBlock &block, int slot, quint32 model);

// The values of the used slots of the image in slot order (never sorted by
// time or session). The CRC is not checked here: the image holds received
// blocks only, and a USB load has already marked the bad ones.
QVector<ArchiveValue> ArchiveValues(const VialtoDataStruct::ArcStruct &archive, quint32 model);

// Blocks of an image that hold something but give no values: a failed CRC
// (erased or zeroed slots do not count) and data blocks that claim more
// records than the model's block holds. The reports say how many.
struct LeftOutBlocks
{
    int badCrc = 0;
    int overfull = 0;
    bool Any() const { return badCrc != 0 || overfull != 0; }
};
LeftOutBlocks CountLeftOutBlocks(const VialtoDataStruct::ArcStruct &archive, quint32 model);

// Session numbers in value order, a new entry whenever the number differs
// from the previous value's, so a session that comes back makes a second entry.
QVector<quint32> ArchiveSessions(const QVector<ArchiveValue> &values);
