/*
 * Only the exact value "true" of CI counts; unset gives false.
 */
#include "TestSupport.h"

#include <QtGlobal>

namespace TestSupport {
bool requireRealComponents()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}
} // namespace TestSupport
