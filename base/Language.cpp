#include "base/Language.h"

#include <QCoreApplication>

namespace Language {
bool EnglishInUse()
{
    // The catalogue gives this word its English name.
    return QCoreApplication::translate("Language", "русский") != QStringLiteral("русский");
}
} // namespace Language
