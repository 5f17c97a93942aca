#pragma once

// What a logger's settings may be and who may change them: the pages a model
// has, when its settings are writable, the limits of every value, the time
// zone a logger is given, and how a template's values are read and kept
// within those limits. The settings editor shows and edits by these rules;
// they need no widget.

#include "model/LoggerStorageInfo.h"
#include "model/VialtoDataStruct.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace SettingsRules {

enum class Page
{
    Common,
    Alarm,
    Profile,
    Patient,
    Factory
};

// The editor's pages for the model, in order; a logger in service mode shows only its factory page.
QList<Page> PagesFor(quint32 model, bool serviceMode);

// A logger is configured once: its settings are writable until it is both configured
// and has its clock set. A USB logger takes settings only on its SETTINGS.BIN volume,
// a saved file never, the thermometer always.
bool Writable(const VialtoDataStruct::StateStruct &state, const LoggerStorageInfo &storage);

struct Limits
{
    int minimum;
    int maximum;
};
constexpr Limits PeriodMinutes = {1, 60};
constexpr Limits StartDelayMinutes = {0, 240};
constexpr Limits LinesPerPage = {1, 10000};
constexpr Limits AlarmDurationMinutes = {0, 120}; // 0: no violation by duration
constexpr Limits ProfileDurationMinutes = {0, 3000};
constexpr int OwnerTextLength = 63;
constexpr int PatientTextLength = 127;
// Thresholds in degC: the sensor's normal range, or the extended one of "-e" loggers.
Limits ThresholdRange(const VialtoDataStruct::StateStruct &state);

// Time zones in minutes east of UTC. The settings store the hours with the sign
// and the minutes of the magnitude, so an offset between -59 and -1 minutes
// cannot be stored (no zone in use has one): it becomes the nearest whole hour.
constexpr int MaxOffsetMinutes = 899; // UTC+14:59
constexpr int MaxOffsetHours = 14;
constexpr int OffsetStepMinutes = 30;
int RepresentableOffset(int minutes);
// A stored zone as an offset; values a logger cannot hold are clamped into range.
int StoredOffset(qint32 hours, quint32 minutes);
// The zone a logger is shown with: the computer's for a writable logger (it is
// written with the settings), the logger's own otherwise.
// Stores the representable form of the offset in the settings: signed hours, minutes of the magnitude.
void SetTimeZone(VialtoDataStruct::SettingsStruct::TSettings &settings, int offsetMinutes);
int TimeZoneMinutes(bool writable, const VialtoDataStruct::SettingsStruct::TSettings &settings,
                    int computerOffsetMinutes);

// A template's values as the editor takes them: each present and readable value
// within its limits; an absent or unreadable one is empty and leaves its editor as it was.
struct TemplateRange
{
    std::optional<double> threshold;
    std::optional<int> duration;
    std::optional<bool> once;
    std::optional<bool> above;
};
struct TemplateSettings
{
    std::optional<QString> company, product, person;
    std::optional<int> period, delay, linesPerPage, storeMode;
    std::optional<bool> startByButton;
    std::optional<double> alarmHigh, alarmLow;
    std::optional<int> timeUp, timeDown;
    TemplateRange ranges[ProfileRangeCount];
    std::optional<QDateTime> start;
};
// storeModes: how many store modes the editor offers; current: the start time shown now,
// whose parts stand in for unreadable parts of the template's.
TemplateSettings ReadTemplate(const QMap<QString, QString> &values,
                              const VialtoDataStruct::StateStruct &state, int storeModes,
                              const QDateTime &currentStart);

} // namespace SettingsRules
