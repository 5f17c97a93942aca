/*
 * Turns one scripted session into what the logger would have stored for it: data blocks cut from
 * the samples, and figures computed over the same samples. Both paths take their times from
 * SampleTime, so block starts, violation starts and the session end agree with each other. The
 * functions keep no state and work from their arguments alone; the caller decides the block
 * numbers first and hands them to ComputeStatistics, which just files them.
 */
#include "SessionBlocks.h"

#include "model/ArchiveValues.h"
#include "model/ModelCodes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace LoggerSim {
namespace {

constexpr double KelvinOffset = 273.15;
constexpr int SecondsPerMinute = 60;
constexpr int DurationMax = 0x0FFF; // minutes in 12 bits

// Sample 0 lies at the session start itself: with a 10-minute interval, sample 3 is at start +
// 1800 s.
DeviceTime SampleTime(const SessionScript &session, int index)
{
    return session.start + DeviceTime(session.intervalMinutes) * SecondsPerMinute * DeviceTime(index);
}

// Scans the samples once per range, turning each unbroken run of that range's violation bit into a
// duration. Ranges are handled one after another, so the records come out grouped by range and
// need the sort at the end.
QVector<ViolationRecord> ProfileViolations(const SessionScript &session,
                                           const VialtoDataStruct::SettingsStruct::TSettings &settings)
{
    QVector<ViolationRecord> records;
    for (int range = 0; range < ProfileRangeCount; ++range) {
        const bool once = settings.profile.range[range].flags & ProfileRangeOnce;
        int summary = -1; // index of the range's record when counted in sum
        int runStart = -1;
        // Goes one step past the last sample, where violated is false, so a run that lasts to the
        // end of the session is still closed and recorded.
        for (int i = 0; i <= session.samples.size(); ++i) {
            const bool violated = i < session.samples.size() && (session.samples[i].violation >> range & 1);
            if (violated && runStart < 0)
                runStart = i;
            if (violated || runStart < 0)
                continue;
            // Each sample stands for a whole interval: samples 2 to 4 at 10 minutes give runStart
            // 2, i 5 and 30 minutes.
            const int minutes = (i - runStart) * session.intervalMinutes;
            if (once || summary < 0) {
                records.append(LoggerFixtures::Violation(SampleTime(session, runStart),
                                                         qMin(minutes, DurationMax), range));
                summary = once ? -1 : records.size() - 1;
            } else {
                // Later runs add to the first one's record, which keeps its start time. The total
                // stops at DurationMax: 4000 + 200 minutes becomes 4095.
                ViolationRecord &total = records[summary];
                total = LoggerFixtures::Violation(total.time, qMin(total.Duration() + minutes, DurationMax),
                                                  range);
            }
            runStart = -1;
        }
    }
    // Stable, so violations that start at the same moment stay in range order.
    std::stable_sort(records.begin(), records.end(),
                     [](const ViolationRecord &a, const ViolationRecord &b) { return a.time < b.time; });
    return records;
}

} // namespace

double MeanKineticTemperature(const QVector<double> &celsius)
{
    // An empty list would divide by zero below.
    if (celsius.isEmpty())
        return 0;
    double sum = 0;
    for (double value : celsius)
        sum += std::exp(-MktDeltaHOverR / (value + KelvinOffset));
    // Undoes the exponential on the mean, so equal values give themselves back and warm ones weigh
    // more: 0 and 20 degC give about 14.8, not 10.
    return MktDeltaHOverR / -std::log(sum / celsius.size()) - KelvinOffset;
}

QVector<ArcBlock> SessionDataBlocks(const SessionScript &session, quint32 sessionNumber, quint32 model)
{
    const int perBlock = ArchiveRecordsPerBlock(model);
    QVector<ArcBlock> blocks;
    // A model with no records per block yields no blocks; without the perBlock test a step of 0
    // would never end the loop. The last block may be shorter, as mid() stops at the end.
    for (int first = 0; perBlock > 0 && first < session.samples.size(); first += perBlock)
        blocks.append(LoggerFixtures::DataBlock(model, sessionNumber, SampleTime(session, first),
                                                quint8(session.intervalMinutes),
                                                session.samples.mid(first, perBlock)));
    return blocks;
}

LoggerFixtures::Statistics ComputeStatistics(const SessionScript &session, quint32 sessionNumber,
                                             quint32 model,
                                             const VialtoDataStruct::SettingsStruct::TSettings &settings,
                                             quint32 firstBlock, quint32 lastBlock)
{
    LoggerFixtures::Statistics s;
    s.session = session.closed ? sessionNumber : SessionInProgress;
    s.valuesCount = quint32(session.samples.size());
    QVector<double> temperatures;
    bool violated = false;
    for (const Sample &sample : session.samples) {
        // Taken before the sensor error test, so a faulty sample's violation bits still count.
        violated |= sample.violation != 0;
        if (!sample.sensorError)
            temperatures.append(RawToCelsius(sample.raw));
    }
    // With no usable value the temperature fields keep their initial contents, and
    // minmax_element's end iterators are not dereferenced.
    if (!temperatures.isEmpty()) {
        const auto [minimum, maximum] = std::minmax_element(temperatures.cbegin(), temperatures.cend());
        s.tMin = float(*minimum);
        s.tMax = float(*maximum);
        s.tAvg =
            float(std::accumulate(temperatures.cbegin(), temperatures.cend(), 0.0) / temperatures.size());
        s.mkt = float(MeanKineticTemperature(temperatures));
    }
    s.sessionStart = session.start;
    // The end is the time of the last sample, not one interval later; an empty session ends where
    // it starts.
    s.sessionEnd = SampleTime(session, qMax(0, session.samples.size() - 1));
    s.closed = session.closed ? 1 : 0;
    s.firstBlock = firstBlock;
    s.lastBlock = lastBlock;
    if (IsModelIn(model, AlarmModelsMask))
        s.violationFlag = violated ? 1 : 0;
    if (IsModelIn(model, ProfileModelsMask)) {
        s.violations = ProfileViolations(session, settings);
        s.violationCount = qMin(s.violations.size(), 0xFF);
    }
    return s;
}

} // namespace LoggerSim
