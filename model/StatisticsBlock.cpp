/*
 * Turns raw little-endian statistics blocks into SessionStatistics records. DecodeStatistics walks
 * the used slots in order and hands each to DecodeStatisticsBlock, which rejects blocks of another
 * kind. FindSession then searches the resulting vector by session number.
 */
#include "model/StatisticsBlock.h"

#include <QtEndian>

#include <cstring>

namespace {
quint32 ReadU32(const ArcBlock &block, int offset)
{
    return qFromLittleEndian<quint32>(block.payload + offset);
}

float ReadFloat(const ArcBlock &block, int offset)
{
    const quint32 bits = ReadU32(block, offset);
    float value;
    // Copying the bits keeps within the aliasing rules, which a pointer cast would break;
    // 0x41200000 becomes 10.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

bool SessionStatistics::CanDownloadPart() const
{
    // Blocks 0..1 pass, but 0..0 does not, because lastBlock must be at least 1.
    return firstBlock <= SessionPartBlockLast && lastBlock >= 1 && lastBlock <= SessionPartBlockLast &&
           firstBlock <= lastBlock;
}

std::optional<SessionStatistics> DecodeStatisticsBlock(const ArcBlock &block)
{
    if (block.Kind() != ArcKindStatistics)
        return std::nullopt;
    SessionStatistics s{};
    s.session = block.Session();
    s.valuesCount = ReadU32(block, StatisticsOffset::ValuesCount);
    s.tAvg = ReadFloat(block, StatisticsOffset::TAvg);
    s.tMax = ReadFloat(block, StatisticsOffset::TMax);
    s.tMin = ReadFloat(block, StatisticsOffset::TMin);
    s.mkt = ReadFloat(block, StatisticsOffset::Mkt);
    s.sessionStart = ReadU32(block, StatisticsOffset::SessionStart);
    s.sessionEnd = ReadU32(block, StatisticsOffset::SessionEnd);
    s.closed = block.payload[StatisticsOffset::Closed];
    s.firstBlock = ReadU32(block, StatisticsOffset::FirstBlock);
    s.lastBlock = ReadU32(block, StatisticsOffset::LastBlock);
    s.violationFlag = ReadU32(block, StatisticsOffset::ViolationFlag);
    // All ten records are copied whatever the stored count says, so readers must limit themselves
    // with ShownViolations().
    std::memcpy(s.violations, block.payload + StatisticsOffset::Violations, sizeof s.violations);
    s.violationCount = block.payload[StatisticsOffset::ViolationCount];
    return s;
}

QVector<SessionStatistics> DecodeStatistics(const VialtoDataStruct::ArcStruct &image)
{
    QVector<SessionStatistics> sessions;
    const int used = UsedSlots(image);
    for (int slot = 0; slot < used; ++slot)
        if (const std::optional<SessionStatistics> statistics = DecodeStatisticsBlock(image.blocks[slot]))
            sessions << *statistics;
    return sessions;
}

// The result points into the caller's vector, so it must not be used after that vector is changed
// or destroyed.
const SessionStatistics *FindSession(const QVector<SessionStatistics> &sessions, quint32 session)
{
    for (const SessionStatistics &statistics : sessions)
        if (statistics.session == session)
            return &statistics;
    return nullptr;
}
