/*
 * Checks and fills the archive image. StoreQuarter writes NFC answers into the slot that count
 * points at, while CheckLoadedArchive judges a whole loaded image through CheckBlock and derives
 * the state's record and session numbers. A block's contents count only once its CRC matches.
 */
#include "model/ArcStruct.h"

#include "base/Crc16.h"
#include "model/ModelCodes.h"

#include <QtEndian>

#include <cstring>
#include <optional>

quint16 ArcBlock::ComputedCrc() const
{
    return Crc16::Modbus(reinterpret_cast<const quint8 *>(this), offsetof(ArcBlock, crc));
}

DeviceTime ArcBlock::StartTime() const
{
    return qFromLittleEndian<quint32>(payload);
}

int UsedSlots(const VialtoDataStruct::ArcStruct &archive)
{
    return qBound(0, int(archive.count), ArcBlocksMax);
}

bool CheckBlock(const VialtoDataStruct::ArcStruct &archive, quint32 model, int index, quint32 &session,
                quint32 *recordTotal)
{
    // The index is tested before the block is touched.
    if (!IsModelIn(model, ArchiveModelsMask) || index < 0 || index >= ArcBlocksMax)
        return false;
    const ArcBlock &block = archive.blocks[index];
    if (!block.CrcMatches())
        return false;
    session = block.Session();
    if (recordTotal && block.Kind() == ArcKindData)
        *recordTotal += block.recordCount;
    return true;
}

void CheckLoadedArchive(VialtoDataStruct::ArcStruct &archive, quint32 model,
                        VialtoDataStruct::StateStruct &state)
{
    state.records = 0;
    std::optional<quint32> lastData, lastStatistics;
    for (int slot = 0; slot < ArcBlocksMax; ++slot) {
        quint32 session = 0;
        // Only the kind bits are set, so a tag of 0x0120 becomes 0x012F and still reads as session
        // 18. For a model without an archive every slot is marked.
        if (!CheckBlock(archive, model, slot, session, &state.records))
            archive.blocks[slot].tag |= ArcKindMask;
        else if (archive.blocks[slot].Kind() == ArcKindData)
            lastData = session;
        // The statistics of the session still recorded carry a placeholder
        // number, not a session count.
        else if (session != SessionInProgress)
            lastStatistics = session;
    }
    // The logger files its statistics after its data: the closed sessions'
    // statistics can stand behind the data of the session it still records.
    if (lastData || lastStatistics)
        state.sessions = lastData ? *lastData : *lastStatistics;
    archive.count = ArcBlocksMax;
}

bool StoreQuarter(VialtoDataStruct::ArcStruct &archive, quint32 quarter, const QByteArray &answer)
{
    // The count is not advanced here; all four quarters of a block must arrive under the same
    // count.
    if (archive.count < 0 || archive.count >= ArcBlocksMax)
        return false;
    // Quarter 6 is 6 mod 4 = 2 and starts at byte 128 of the block.
    quint8 *target = reinterpret_cast<quint8 *>(&archive.blocks[archive.count]) +
                     ArcQuarterSize * (quarter % ArcQuartersPerBlock);
    const int taken = qMin(int(answer.size()), ArcQuarterSize);
    std::memcpy(target, answer.constData(), size_t(taken));
    std::memset(target + taken, 0, size_t(ArcQuarterSize - taken));
    return true;
}
