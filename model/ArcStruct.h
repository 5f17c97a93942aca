#pragma once

// The archive image: the logger's 256-byte memory blocks as they arrived
// (over NFC, good blocks only, in arrival order) or as ARCHIVE.BIN holds them
// (all 514 slots, bad ones marked). Each archive download owns one and
// derives from it; the views and reports read it through a pointer.

#include "model/DeviceTime.h"
#include "model/VialtoDataStruct.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

constexpr int ArcBlockSize = 256;
constexpr int ArcBlocksMax = 514;
constexpr int ArcBlockAreaSize = ArcBlocksMax * ArcBlockSize; // 131584 bytes in ARCHIVE.BIN
constexpr int ArcQuarterSize = 64;                            // one NFC answer
constexpr int ArcQuartersPerBlock = ArcBlockSize / ArcQuarterSize;

// Block kinds, the low four bits of the tag.
constexpr quint8 ArcKindData = 0;
constexpr quint8 ArcKindStatistics = 1;
constexpr quint8 ArcKindInvalid = 15; // set here on a block whose CRC failed after a USB load
constexpr quint16 ArcKindMask = 0x000F;

// Session number of the statistics block of the session still being recorded.
constexpr quint32 SessionInProgress = 0x3FF;

// Data block payload: start time, records, interval.
constexpr int ArcDataRecordsOffset = 4;
constexpr int ArcDataRecordsSize = 246;
constexpr int ArcDataIntervalOffset = 250;

#pragma pack(push, 1)
struct alignas(4) ArcBlock
{
    quint8 payload[251]; // by kind: data records or session statistics
    quint8 recordCount;  // data block: records in the payload
    quint16 tag;         // bits 15..4 session, bits 3..0 kind
    quint16 crc;         // CRC-16/MODBUS of bytes 0..253, low byte first

    quint32 Session() const { return quint32(tag) >> 4; }
    quint8 Kind() const { return quint8(tag & ArcKindMask); }
    quint16 ComputedCrc() const;
    bool CrcMatches() const { return ComputedCrc() == crc; }

    // Data blocks: time of record 0 and the interval between records.
    DeviceTime StartTime() const;
    quint8 RecordInterval() const { return payload[ArcDataIntervalOffset]; }
};
#pragma pack(pop)
static_assert(sizeof(ArcBlock) == ArcBlockSize, "archive block");
static_assert(offsetof(ArcBlock, recordCount) == 251 && offsetof(ArcBlock, tag) == 252, "archive block");
static_assert(offsetof(ArcBlock, crc) == 254, "archive block");

namespace VialtoDataStruct {

// Copied as one unit: after a USB load the archive image becomes the
// statistics image as well.
struct ArcStruct
{
    ArcBlock blocks[ArcBlocksMax] = {};
    qint32 count = 0; // slots of blocks holding a received block
};

} // namespace VialtoDataStruct

// count limited to 0..ArcBlocksMax, so that a stray count never walks off the image.
int UsedSlots(const VialtoDataStruct::ArcStruct &archive);

// False when the model keeps no archive, the index is outside the image, or
// the block's CRC fails. A good block gives its session number and, for a
// data block, adds its record count to *recordTotal when that is given.
bool CheckBlock(const VialtoDataStruct::ArcStruct &archive, quint32 model, int index, quint32 &session,
                quint32 *recordTotal = nullptr);

// The check after ARCHIVE.BIN was copied into the image: every one of the 514
// slots is checked, a failing block is marked ArcKindInvalid (nothing else of
// it changes), count becomes 514, state.records the sum of the good data
// blocks' record counts and state.sessions the session of the last good data
// block, or without one of the last good statistics block other than the
// session in progress (unchanged when there is none).
void CheckLoadedArchive(VialtoDataStruct::ArcStruct &archive, quint32 model,
                        VialtoDataStruct::StateStruct &state);

// Stores one NFC answer as quarter (quarter mod 4) of slot count. At most 64
// bytes are taken, and only as many as the answer has; the rest of a short
// quarter is zeroed so that the block fails its CRC instead of keeping older
// bytes. False, writing nothing, when all 514 slots are taken.
bool StoreQuarter(VialtoDataStruct::ArcStruct &archive, quint32 quarter, const QByteArray &answer);
