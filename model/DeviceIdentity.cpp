/*
 * Works out from a logger's state image what to call the device and how much archive and battery
 * it has left. DescribeDevice picks a table row by model code, translates its texts and only then
 * puts in the range marker, so a translation has to keep the "$". The resource functions are plain
 * arithmetic on the same state and need no earlier call.
 */
#include "model/DeviceIdentity.h"

#include "model/ModelCodes.h"

#include <QCoreApplication>

#include <limits>

namespace {
constexpr int ArchiveDataBlocks = 512;
constexpr qint64 MinutesPerDay = 1440;
constexpr quint32 SecondsPerDay = 86400;

struct ModelRow
{
    const char *displayName; // "$" is replaced by the range marker
    const char *suffix;      // extra function of the long name; null for none
};

// QT_TRANSLATE_NOOP only marks the literal for extraction; Translated looks it up at run time and
// must use the same context name.
const char *const AlarmSuffix = QT_TRANSLATE_NOOP("VialtoDataStruct", " (с функцией сигнализатора)");
const char *const ProfileSuffix = QT_TRANSLATE_NOOP("VialtoDataStruct", " (с функцией термоиндикатора)");
const ModelRow ThermometerRow = {QT_TRANSLATE_NOOP("VialtoDataStruct", "KT35 NFC-ТЕРМОМЕТР$"), nullptr};

ModelRow RowOf(quint32 model)
{
    switch (model) {
    case ModelUsb:
        return {"Tevrok-Vialto-USB$", nullptr};
    case ModelUsbAlarm:
        return {"Tevrok-Vialto-USB-A$", AlarmSuffix};
    case ModelUsbProfile:
        return {"Tevrok-Vialto-USB-I$", ProfileSuffix};
    case ModelNfc:
        return {"Tevrok-Vialto-NFC$", nullptr};
    case ModelNfcAlarm:
        return {"Tevrok-Vialto-NFC-A$", AlarmSuffix};
    case ModelNfcProfile:
        return {"Tevrok-Vialto-NFC-I$", ProfileSuffix};
    default:
        // Every code not listed above is shown under the thermometer's name.
        return ThermometerRow;
    }
}

QString Translated(const char *text)
{
    return text ? QCoreApplication::translate("VialtoDataStruct", text) : QString();
}
} // namespace

DeviceIdentity DescribeDevice(const VialtoDataStruct::StateStruct &state, quint64 tagUid)
{
    const ModelRow row = RowOf(state.model);
    const QString rangeMarker =
        (state.options & VialtoDataStruct::OptionExtendedRange) ? QStringLiteral("-e") : QStringLiteral(" ");
    const QString displayName = Translated(row.displayName);

    DeviceIdentity identity;
    identity.prefix = SerialPrefix(state.model);
    // Replaces in a copy, because the long name below still needs displayName with its "$".
    identity.shortName = QString(displayName).replace(QLatin1Char('$'), rangeMarker);
    identity.longName = QString(displayName + Translated(row.suffix)).replace(QLatin1Char('$'), rangeMarker);
    // Serial 42 with prefix "f0" gives "f0000042"; six digits is a minimum width, so a longer
    // serial is not cut.
    identity.serialText =
        state.model == ModelThermometer
            ? QString::number(tagUid, 16)
            : QStringLiteral("%1%2").arg(identity.prefix).arg(state.serial, 6, 10, QLatin1Char('0'));
    identity.recordsPerBlock = ArchiveRecordsPerBlock(state.model);
    identity.hasExtraFunction = IsModelIn(state.model, AlarmModelsMask | ProfileModelsMask);
    return identity;
}

qint64 ArchiveResourceValues(const VialtoDataStruct::StateStruct &state)
{
    // 64-bit so that a counter the logger reports out of range cannot overflow.
    return qint64(ArchiveRecordsPerBlock(state.model)) * ArchiveDataBlocks - state.records;
}

int ArchiveResourceDays(const VialtoDataStruct::StateStruct &state,
                        const VialtoDataStruct::SettingsStruct::TSettings &settings)
{
    // An empty archive of 123-record blocks takes 123 x 512 = 62976 values; at a period of 10
    // minutes that is 629760 / 1440 = 437 days. The division truncates towards zero, so an overrun
    // of less than a day also gives 0.
    const qint64 days = ArchiveResourceValues(state) * settings.period / MinutesPerDay;
    return int(qBound<qint64>(std::numeric_limits<int>::min(), days, std::numeric_limits<int>::max()));
}

std::optional<quint32> BatteryResourceDays(const VialtoDataStruct::StateStruct &state)
{
    // The comparison must come before the subtraction below, which is unsigned and would wrap to a
    // huge number of days.
    if ((state.extStatus & VialtoDataStruct::ExtStatusBatteryExhausted) || state.batteryEnd <= state.time)
        return std::nullopt;
    return (state.batteryEnd - state.time) / SecondsPerDay;
}
