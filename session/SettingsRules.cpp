/*
 * Decides which pages a model shows, whether its settings may change, and how a template's values
 * and a time zone are brought into range, with no state kept between calls. A template value is
 * parsed from text to an optional, then clamped or turned into a flag, and an empty optional
 * passes through these steps unchanged. The time zone functions go through RepresentableOffset, so
 * a zone stored by SetTimeZone comes back from StoredOffset as the same offset.
 */
#include "session/SettingsRules.h"

#include "model/DeviceTime.h"
#include "model/ModelCodes.h"
#include "session/SettingsFile.h"

#include <cmath>
#include <cstdlib>

using namespace VialtoDataStruct;

namespace SettingsRules {

QList<Page> PagesFor(quint32 model, bool serviceMode)
{
    if (serviceMode)
        return {Page::Factory};
    QList<Page> pages;
    if (IsModelIn(model, ArchiveModelsMask))
        pages << Page::Common;
    if (IsModelIn(model, AlarmModelsMask))
        pages << Page::Alarm;
    if (IsModelIn(model, ProfileModelsMask))
        pages << Page::Profile;
    if (model == ModelThermometer)
        pages << Page::Patient;
    return pages;
}

bool Writable(const StateStruct &state, const LoggerStorageInfo &storage)
{
    // Tested before the model, so a thermometer's saved file is not writable either.
    if (!storage.FilePath.isEmpty())
        return false;
    if (state.model == ModelThermometer)
        return true;
    const quint8 done = StatusConfigured | StatusClockSet;
    const bool configurable = (state.status & done) != done;
    if (IsModelIn(state.model, UsbModelsMask))
        return configurable && storage.SettingsOnly;
    return configurable;
}

Limits ThresholdRange(const StateStruct &state)
{
    return (state.options & OptionExtendedRange) ? Limits{-40, 120} : Limits{-25, 55};
}

int RepresentableOffset(int minutes)
{
    minutes = qBound(-MaxOffsetMinutes, minutes, MaxOffsetMinutes);
    // Hours of 0 carry no sign, so -45 would be stored as 0 and 45 and read back as +45. Hence -59
    // to -30 become -60, and -29 to -1 become 0; +45 needs no change.
    if (minutes < 0 && minutes > -60)
        return minutes <= -OffsetStepMinutes ? -60 : 0;
    return minutes;
}

int StoredOffset(qint32 hours, quint32 minutes)
{
    // Widened to 64 bits because the magnitude of the smallest qint32 does not fit in 32. The two
    // limits give at most 14 * 60 + 59 = 899, which is MaxOffsetMinutes.
    const int magnitude =
        int(qMin<qint64>(std::abs(qint64(hours)), MaxOffsetHours)) * 60 + int(qMin<quint32>(minutes, 59));
    return RepresentableOffset(hours < 0 ? -magnitude : magnitude);
}

void SetTimeZone(SettingsStruct::TSettings &settings, int offsetMinutes)
{
    const int offset = RepresentableOffset(offsetMinutes);
    // Integer division truncates toward zero: -210 gives -3 hours and 30 minutes, which
    // StoredOffset turns back into -210.
    settings.utcHours = offset / 60;
    settings.utcMinutes = quint32(std::abs(offset) % 60);
}

int TimeZoneMinutes(bool writable, const SettingsStruct::TSettings &settings, int computerOffsetMinutes)
{
    return writable ? RepresentableOffset(computerOffsetMinutes)
                    : StoredOffset(settings.utcHours, settings.utcMinutes);
}

namespace {
std::optional<int> Int(const QMap<QString, QString> &values, const QString &key)
{
    bool ok = false;
    const int value = values.value(key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> Double(const QMap<QString, QString> &values, const QString &key)
{
    bool ok = false;
    const double value = values.value(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> Bounded(const std::optional<int> &value, Limits limits)
{
    return value ? std::optional<int>(qBound(limits.minimum, *value, limits.maximum)) : std::nullopt;
}

// Thresholds keep one decimal, as the editors show them.
std::optional<double> Bounded(const std::optional<double> &value, Limits limits)
{
    if (!value)
        return std::nullopt;
    // Clamping comes first; the limits are whole numbers, so rounding cannot leave the range. With
    // -25 to 55, 8.14 becomes 8.1 and 70 becomes 55.
    return std::round(qBound(double(limits.minimum), *value, double(limits.maximum)) * 10) / 10;
}

std::optional<bool> Flag(const std::optional<int> &value)
{
    return value ? std::optional<bool>(*value != 0) : std::nullopt;
}

std::optional<QString> Text(const QMap<QString, QString> &values, const char *key)
{
    // A key present with an empty value gives an empty text, not an empty optional. Control
    // characters go before the cut, so they use up none of the 63 characters.
    if (!values.contains(key))
        return std::nullopt;
    return SettingsFile::WithoutControlCharacters(values.value(key)).left(OwnerTextLength);
}

// An absent part starts the day or the year; an unreadable one keeps the current start's.
std::optional<QDateTime> StartTime(const QMap<QString, QString> &values, const QDateTime &current)
{
    auto part = [&values](const char *key, int absent, int unreadable) {
        if (!values.contains(key))
            return absent;
        return Int(values, key).value_or(unreadable);
    };
    // The year counts from 2000. YEAR=24 with no MONTH and an unreadable DATE gives January 2024
    // on the current start's day.
    const QDate date(part("YEAR", 0, current.date().year() - 2000) + 2000,
                     part("MONTH", 1, current.date().month()), part("DATE", 1, current.date().day()));
    const QTime time(part("HOURS", 0, current.time().hour()), part("MINUTES", 0, current.time().minute()));
    const QDateTime start = DeviceDateTime(date, time);
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
}
} // namespace

TemplateSettings ReadTemplate(const QMap<QString, QString> &values, const StateStruct &state, int storeModes,
                              const QDateTime &currentStart)
{
    TemplateSettings read;
    read.company = Text(values, "COMPANY");
    read.product = Text(values, "PRODUCT");
    read.person = Text(values, "PERSON");
    read.period = Bounded(Int(values, "PERIOD"), PeriodMinutes);
    read.delay = Bounded(Int(values, "DELAY"), StartDelayMinutes);
    read.linesPerPage = Bounded(Int(values, "LINESPERPAGE"), LinesPerPage);
    read.startByButton = Flag(Int(values, "BUTTON"));
    const std::optional<int> storeMode = Int(values, "STOREMODE");
    // A mode is a choice, not a quantity, so one out of range is dropped rather than clamped: with
    // three modes, 2 is kept and 3 is ignored.
    if (storeMode && *storeMode >= 0 && *storeMode < storeModes)
        read.storeMode = storeMode;
    // The same template can give different values on different loggers: 80 stays 80 with
    // OptionExtendedRange and becomes 55 without it.
    const Limits thresholds = ThresholdRange(state);
    read.alarmHigh = Bounded(Double(values, "TUP"), thresholds);
    read.alarmLow = Bounded(Double(values, "TDOWN"), thresholds);
    read.timeUp = Bounded(Int(values, "TIMEUP"), AlarmDurationMinutes);
    read.timeDown = Bounded(Int(values, "TIMEDOWN"), AlarmDurationMinutes);
    for (int i = 0; i < ProfileRangeCount; ++i) {
        const QString n = QString::number(i + 1);
        TemplateRange &range = read.ranges[i];
        range.threshold = Bounded(Double(values, "T" + n), thresholds);
        range.duration = Bounded(Int(values, "TIME" + n), ProfileDurationMinutes);
        range.once = Flag(Int(values, "ONCE" + n));
        range.above = Flag(Int(values, "MAX" + n));
    }
    read.start = StartTime(values, currentStart);
    // The time zone always follows the computer: UTCH and UTCM are not read.
    return read;
}

} // namespace SettingsRules
