/*
 * Finds the store mode in the settings union, where the alarm tail has it at byte 252 and the
 * profile tail at 332.
 */
#include "model/VialtoDataStruct.h"

#include "model/ModelCodes.h"

namespace VialtoDataStruct {
namespace SettingsStruct {

qint32 *TSettings::StoreMode(quint32 model)
{
    // The cast removes only the const added on this line.
    return const_cast<qint32 *>(static_cast<const TSettings *>(this)->StoreMode(model));
}

const qint32 *TSettings::StoreMode(quint32 model) const
{
    if (IsModelIn(model, AlarmModelsMask))
        return &alarm.storeMode;
    if (IsModelIn(model, ProfileModelsMask))
        return &profile.storeMode;
    return nullptr;
}

} // namespace SettingsStruct
} // namespace VialtoDataStruct
