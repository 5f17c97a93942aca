/*
 * Maps a logger's model code to its serial prefix, name, settings image size and archive record
 * layout, and a prefix back to a code. The family lookups test masks, so a USB model and its NFC
 * twin get the same answer, while ModelName tells them apart and UsbModelOfPrefix yields USB codes
 * only. Codes that match nothing give 0 or an empty string.
 */
#include "model/ModelCodes.h"

namespace {
// Both layouts fill 246 bytes of a block: 123 * 2 and 82 * 3.
constexpr int TwoByteRecordsPerBlock = 123;
constexpr int ThreeByteRecordsPerBlock = 82;

struct PrefixRow
{
    const char *prefix;
    quint32 model;
};
constexpr PrefixRow UsbPrefixes[] = {
    {"f0", ModelUsb}, {"1f", ModelUsb}, {"fa", ModelUsbAlarm}, {"fi", ModelUsbProfile}};
constexpr int PrefixLength = 2;
} // namespace

QLatin1String SerialPrefix(quint32 model)
{
    if (IsModelIn(model, BaseModelsMask))
        return QLatin1String("f0");
    if (IsModelIn(model, AlarmModelsMask))
        return QLatin1String("fa");
    if (IsModelIn(model, ProfileModelsMask))
        return QLatin1String("fi");
    return QLatin1String();
}

quint32 UsbModelOfPrefix(const QString &text, Qt::CaseSensitivity caseSensitivity)
{
    // A text shorter than two characters is taken whole and matches no row, so it ends in 0.
    const QStringRef prefix = text.leftRef(PrefixLength);
    for (const PrefixRow &row : UsbPrefixes)
        if (prefix.compare(QLatin1String(row.prefix), caseSensitivity) == 0)
            return row.model;
    return 0;
}

QString ModelName(quint32 model)
{
    switch (model) {
    case ModelUsb:
        return QStringLiteral("Tevrok-Vialto-USB");
    case ModelUsbAlarm:
        return QStringLiteral("Tevrok-Vialto-USB-A");
    case ModelUsbProfile:
        return QStringLiteral("Tevrok-Vialto-USB-I");
    case ModelThermometer:
        return QStringLiteral("KT35");
    case ModelNfc:
        return QStringLiteral("Tevrok-Vialto-NFC");
    case ModelNfcAlarm:
        return QStringLiteral("Tevrok-Vialto-NFC-A");
    case ModelNfcProfile:
        return QStringLiteral("Tevrok-Vialto-NFC-I");
    default:
        return QString();
    }
}

int SettingsImageSize(quint32 model)
{
    if (IsModelIn(model, BaseModelsMask))
        return 240;
    if (IsModelIn(model, AlarmModelsMask))
        return 256;
    if (IsModelIn(model, ProfileModelsMask))
        return 336;
    return 0;
}

int ArchiveRecordSize(quint32 model)
{
    // Must come before the archive test, because ArchiveModelsMask includes the profile models: in
    // the other order codes 3 and 13 would get 2 bytes.
    if (IsModelIn(model, ProfileModelsMask))
        return 3;
    if (IsModelIn(model, ArchiveModelsMask))
        return 2;
    return 0;
}

int ArchiveRecordsPerBlock(quint32 model)
{
    switch (ArchiveRecordSize(model)) {
    case 2:
        return TwoByteRecordsPerBlock;
    case 3:
        return ThreeByteRecordsPerBlock;
    default:
        return 0;
    }
}
