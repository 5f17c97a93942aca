// Settings templates (*.tpl) as a user may load them from anywhere.

#include "FuzzSupport.h"

#include "session/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const auto parsed = SettingsFile::ParseTemplate(Fuzz::Bytes(data, size)))
        for (auto it = parsed->values.cbegin(); it != parsed->values.cend(); ++it)
            SettingsFile::WithoutControlCharacters(it.value());
    return 0;
}
