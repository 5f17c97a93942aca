#include "model/ModelCodes.h"

namespace {
constexpr int TwoByteRecordsPerBlock = 123;
constexpr int ThreeByteRecordsPerBlock = 82;
} // namespace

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
