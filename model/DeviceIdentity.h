#pragma once

// What a logger is called and what its state says about its resources:
// names and serial text for the status panel and the reports, and the days
// of archive and battery left.

#include "model/VialtoDataStruct.h"

#include <QString>
#include <QtGlobal>

#include <optional>

struct DeviceIdentity
{
    QString prefix;     // serial prefix: "f0", "fa", "fi"; empty for the thermometer
    QString shortName;  // e.g. "Tevrok-Vialto-NFC " or, extended range, "Tevrok-Vialto-NFC-e"
    QString longName;   // the short name and the extra function, if any
    QString serialText; // prefix and six digits; the tag UID in hex for the thermometer
    int recordsPerBlock = 0;
    bool hasExtraFunction = false; // alarm and profile models
};

// Names are translated under the context "VialtoDataStruct" at the time of
// the call, so a language change shows on the next redraw.
DeviceIdentity DescribeDevice(const VialtoDataStruct::StateStruct &state, quint64 tagUid);

// Values the archive can still take; negative when a file holds more
// records than the logger's capacity.
qint64 ArchiveResourceValues(const VialtoDataStruct::StateStruct &state);
// Days of archive left at the current period; may be 0 or negative. The
// period comes from the settings image loaded in the settings editor.
int ArchiveResourceDays(const VialtoDataStruct::StateStruct &state,
                        const VialtoDataStruct::SettingsStruct::TSettings &settings);

// Whole days until batteryEnd; no value when the battery is to be replaced
// (the logger says so, or batteryEnd is not after the clock).
std::optional<quint32> BatteryResourceDays(const VialtoDataStruct::StateStruct &state);
