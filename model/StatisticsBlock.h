#pragma once

// The statistics block of one recording session, as the logger computed and
// stored it (kind 1). This program never recomputes these figures; it only
// decodes them for the statistics tree and the reports.

#include "model/ArcStruct.h"
#include "model/DeviceTime.h"

#include <QVector>
#include <QtGlobal>

#include <optional>

#pragma pack(push, 1)
// One violation of a profile range as the logger registered it.
struct ViolationRecord
{
    DeviceTime time;       // when the violation was registered
    quint16 durationRange; // bits 11..0 duration in minutes, bits 14..12 range index
    quint8 reserved[2];

    int Duration() const { return durationRange & 0x0FFF; }
    int RangeIndex() const { return (durationRange >> 12) & 0x07; } // range number = index + 1
};
#pragma pack(pop)
static_assert(sizeof(ViolationRecord) == 8, "violation record");

constexpr int ViolationRecordsMax = 10;

// Byte offsets of the statistics fields within the block.
namespace StatisticsOffset {
constexpr int ValuesCount = 4;
constexpr int TAvg = 8;
constexpr int TMax = 12;
constexpr int TMin = 16;
constexpr int Mkt = 20;
constexpr int SessionStart = 24;
constexpr int SessionEnd = 28;
constexpr int Closed = 48;
constexpr int FirstBlock = 52;
constexpr int LastBlock = 56;
constexpr int ViolationFlag = 60;
constexpr int Violations = 64;
constexpr int ViolationCount = 144;
} // namespace StatisticsOffset
static_assert(StatisticsOffset::Violations + ViolationRecordsMax * int(sizeof(ViolationRecord)) ==
                  StatisticsOffset::ViolationCount,
              "statistics block");

// A session part can be downloaded alone only within the logger's 2048 blocks.
constexpr quint32 SessionPartBlockLast = 2047;

struct SessionStatistics
{
    quint32 session; // tag bits 15..4; SessionInProgress for the session still recorded
    quint32 valuesCount;
    float tAvg; // degC
    float tMax;
    float tMin;
    float mkt; // mean kinetic temperature
    DeviceTime sessionStart;
    DeviceTime sessionEnd; // of the last value so far
    quint8 closed;         // 0 = the session was not closed
    quint32 firstBlock;    // first archive block of the session in the logger
    quint32 lastBlock;
    quint32 violationFlag;                           // alarm models: nonzero = a threshold was violated
    ViolationRecord violations[ViolationRecordsMax]; // profile models
    quint8 violationCount;                           // as stored; may exceed ViolationRecordsMax

    bool InProgress() const { return session == SessionInProgress; }
    // The session still recorded is shown under the logger's current session number.
    quint32 ShownNumber(quint32 currentSession) const { return InProgress() ? currentSession : session; }
    // The records to show: never more than the block holds.
    int ShownViolations() const { return qMin(int(violationCount), ViolationRecordsMax); }
    // 0 <= firstBlock <= lastBlock, 1 <= lastBlock, both within 2047.
    bool CanDownloadPart() const;
};

// The decoded statistics; no value unless the block's kind is statistics.
std::optional<SessionStatistics> DecodeStatisticsBlock(const ArcBlock &block);

// Every statistics block of the image's used slots, in slot order.
QVector<SessionStatistics> DecodeStatistics(const VialtoDataStruct::ArcStruct &image);

// The first of the sessions that carries the number; null if none.
const SessionStatistics *FindSession(const QVector<SessionStatistics> &sessions, quint32 session);
