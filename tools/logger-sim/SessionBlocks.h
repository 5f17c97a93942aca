#pragma once

// A logger's recording of one session in its own block format: the data blocks
// holding the values, and the statistics the logger computes for its
// statistics block (count, minimum, maximum, average, mean kinetic
// temperature, violation flag or violation records, first and last block).
// The block layouts are the test fixture builders'.

#include "Scenario.h"

#include "model/ArcStruct.h"
#include "tests/support/LoggerFixtures.h"

#include <QVector>

namespace LoggerSim {

// Activation energy over the gas constant of the mean kinetic temperature.
constexpr double MktDeltaHOverR = 10000.0; // K

// Mean kinetic temperature of values in degC; 0 for none.
double MeanKineticTemperature(const QVector<double> &celsius);

// The values' data blocks in `model`'s record layout, each block starting where
// the previous one ended.
QVector<ArcBlock> SessionDataBlocks(const SessionScript &session, quint32 sessionNumber, quint32 model);

// The statistics as the logger computes them. Values with a sensor error are
// counted but left out of the temperatures. A session still being recorded is
// filed under SessionInProgress. Profile models register each run of values
// outside a range counted "once" as one violation, and all runs of a range
// counted in sum as one violation with the total duration.
LoggerFixtures::Statistics ComputeStatistics(const SessionScript &session, quint32 sessionNumber,
                                             quint32 model,
                                             const VialtoDataStruct::SettingsStruct::TSettings &settings,
                                             quint32 firstBlock, quint32 lastBlock);

} // namespace LoggerSim
