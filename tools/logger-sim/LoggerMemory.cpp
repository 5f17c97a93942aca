/*
 * Builds the logger's block memories from the scenario in the constructor and afterwards serves
 * them by block and quarter. Each session's blocks go to fileBlocks in one run and are also split
 * between the archive and statistics memories, so a block can have different numbers in the two
 * layouts. The handlers for writes adjust only the state image, from which State derives the
 * running clock.
 */
#include "LoggerMemory.h"

#include "SessionBlocks.h"

#include "model/ModelCodes.h"

#include <utility>

namespace LoggerSim {

LoggerMemory::LoggerMemory(const Scenario &scenario)
    : state(scenario.state), settings(scenario.settings), factory(scenario.factory)
{
    sinceClock.start();
    for (int i = 0; i < scenario.sessions.size(); ++i) {
        const SessionScript &session = scenario.sessions[i];
        const quint32 number = quint32(i + 1);
        QVector<ArcBlock> blocks = SessionDataBlocks(session, number, state.model);
        // Numbered before this session's blocks are appended: with 10 blocks stored and 3 new
        // ones, the session spans 10 to 12. Without data blocks, last equals first.
        const quint32 firstBlock = quint32(archive.size());
        const quint32 lastBlock = firstBlock + quint32(qMax(0, blocks.size() - 1));
        const ArcBlock statisticsBlock = LoggerFixtures::StatisticsBlock(
            ComputeStatistics(session, number, state.model, settings, firstBlock, lastBlock));
        // Must precede takeLast below, so that the file also holds the newest block of a session
        // still being recorded.
        fileBlocks << blocks << statisticsBlock;
        if (session.closed) {
            statistics.append(statisticsBlock);
        } else {
            statisticsInProgress = statisticsBlock;
            if (!blocks.isEmpty())
                archiveRam = blocks.takeLast();
        }
        archive << blocks;
        state.records += quint32(session.samples.size());
    }
    state.archiveBlocks = quint32(archive.size());
    state.sessions = quint32(scenario.sessions.size());
    BreakCrcs(scenario.faults);
}

void LoggerMemory::BreakCrcs(const Faults &faults)
{
    const auto breakBlock = [](ArcBlock *block) {
        if (block)
            LoggerFixtures::Seal(*block, LoggerFixtures::Crc::Broken);
    };
    for (quint32 block : faults.archiveBrokenBlocks) {
        breakBlock(Block(MemoryArea::Archive, block));
        // Slot N of the file need not be archive block N: if session 1 has 3 data blocks, slot 3
        // is its statistics block, while archive block 3 belongs to session 2. Numbers beyond
        // either layout are ignored.
        breakBlock(block < quint32(fileBlocks.size()) ? &fileBlocks[int(block)] : nullptr);
    }
    for (quint32 block : faults.statisticsBrokenBlocks)
        breakBlock(Block(MemoryArea::Statistics, block));
}

VialtoDataStruct::StateStruct LoggerMemory::State() const
{
    VialtoDataStruct::StateStruct now = state;
    // Only whole seconds count: 2500 ms add 2.
    now.time = state.time + DeviceTime(sinceClock.elapsed() / 1000);
    return now;
}

const ArcBlock *LoggerMemory::Block(MemoryArea area, quint32 block) const
{
    const bool isArchive = area == MemoryArea::Archive;
    const QVector<ArcBlock> &blocks = isArchive ? archive : statistics;
    const std::optional<ArcBlock> &last = isArchive ? archiveRam : statisticsInProgress;
    if (block < quint32(blocks.size()))
        return &blocks[int(block)];
    if (block == (isArchive ? ArchiveLastBlock : StatisticsLastBlock) && last)
        return &*last;
    return nullptr;
}

ArcBlock *LoggerMemory::Block(MemoryArea area, quint32 block)
{
    return const_cast<ArcBlock *>(std::as_const(*this).Block(area, block));
}

std::optional<QByteArray> LoggerMemory::Quarter(MemoryArea area, quint32 quarter) const
{
    const ArcBlock *block = Block(area, quarter / ArcQuartersPerBlock);
    if (!block)
        return std::nullopt;
    const char *bytes = reinterpret_cast<const char *>(block);
    // Quarter 6, for example, is quarter 2 of block 1 and starts at byte 128. The bytes are
    // copied, so the result does not depend on the block afterwards.
    return QByteArray(bytes + quarter % ArcQuartersPerBlock * ArcQuarterSize, ArcQuarterSize);
}

void LoggerMemory::SettingsWritten()
{
    state.status |= VialtoDataStruct::StatusConfigured;
}

void LoggerMemory::ClockWritten(DeviceTime time)
{
    state.time = time;
    // Restarted together with the new base time; otherwise the time already elapsed would be added
    // on top of it.
    sinceClock.restart();
    state.status |= VialtoDataStruct::StatusConfigured | VialtoDataStruct::StatusClockSet;
}

void LoggerMemory::FactoryWritten()
{
    state.serial = quint32(factory.serial);
}

void LoggerMemory::StorageModeOrdered()
{
    // The old mode bits are cleared first, and the other status bits stay as they are.
    state.status = (state.status & ~VialtoDataStruct::StatusModeMask) | VialtoDataStruct::StatusModeOff;
}

QVector<ArcBlock> LoggerMemory::FileBlocks() const
{
    return fileBlocks;
}

} // namespace LoggerSim
