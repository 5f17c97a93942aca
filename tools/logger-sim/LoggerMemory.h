#pragma once

// The logger's memory as its firmware sees it: the state, settings and factory
// images, the running clock, and the two block memories read by quarters (the
// archive by function 0x20, the statistics by 0x21).
//
// Archive memory: the data blocks of every session in order, block n at
// quarters 4n..4n+3; while a session is being recorded, its newest block is
// still in the logger's RAM and shows at the last block of the address range.
// Statistics memory: block n - 1 holds closed session n; the session being
// recorded shows at the last block of its address range, under the session
// number 0x3FF. Addresses that hold nothing answer with exception 2.

#include "Scenario.h"

#include "model/ArcStruct.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QVector>

#include <optional>

namespace LoggerSim {

// Last block of each vendor function's address range (65536 and 4096 quarters).
constexpr quint32 ArchiveLastBlock = 65536 / ArcQuartersPerBlock - 1;
constexpr quint32 StatisticsLastBlock = 4096 / ArcQuartersPerBlock - 1;

class LoggerMemory
{
public:
    explicit LoggerMemory(const Scenario &scenario);

    // The state image now: the clock runs from the scenario's clock or from the last setting.
    VialtoDataStruct::StateStruct State() const;
    VialtoDataStruct::SettingsStruct::TSettings &Settings() { return settings; }
    TManufactureSettings &Factory() { return factory; }
    const VialtoDataStruct::SettingsStruct::TSettings &Settings() const { return settings; }
    const TManufactureSettings &Factory() const { return factory; }
    quint32 Model() const { return state.model; }

    // The 64 bytes of a quarter; no value where the logger holds nothing.
    std::optional<QByteArray> Quarter(MemoryArea area, quint32 quarter) const;

    // What the firmware does on the writes it takes.
    void SettingsWritten();
    void ClockWritten(DeviceTime time);
    void FactoryWritten();
    void StorageModeOrdered();

    // The blocks as a USB logger's ARCHIVE.BIN holds them: each session's data
    // blocks followed by its statistics block. A broken archive block N is
    // broken in slot N of the file as well.
    QVector<ArcBlock> FileBlocks() const;

private:
    const ArcBlock *Block(MemoryArea area, quint32 block) const;
    ArcBlock *Block(MemoryArea area, quint32 block);
    void BreakCrcs(const Faults &faults);

    VialtoDataStruct::StateStruct state{};
    VialtoDataStruct::SettingsStruct::TSettings settings{};
    TManufactureSettings factory{};
    QElapsedTimer sinceClock; // the clock is state.time plus this

    QVector<ArcBlock> archive;          // block n = archive block n
    std::optional<ArcBlock> archiveRam; // the newest block of the session being recorded
    QVector<ArcBlock> statistics;       // block n = closed session n + 1
    std::optional<ArcBlock> statisticsInProgress;
    QVector<ArcBlock> fileBlocks;
};

} // namespace LoggerSim
