/*
 * Tests the model against the family masks in turn, then against the thermometer's code; the first
 * match decides the area.
 */
#include "model/RegisterMap.h"

namespace RegisterMap {

std::optional<Area> SettingsArea(quint32 model)
{
    if (IsModelIn(model, BaseModelsMask))
        return BaseSettings;
    if (IsModelIn(model, AlarmModelsMask))
        return AlarmSettings;
    if (IsModelIn(model, ProfileModelsMask))
        return ProfileSettings;
    if (model == ModelThermometer)
        return Patient;
    return std::nullopt;
}

} // namespace RegisterMap
