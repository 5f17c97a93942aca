/*
 * Registers both embedded resource sets through global functions, as Q_INIT_RESOURCE cannot work
 * inside a namespace.
 */
#include "resources/Resources.h"

#include <QtGlobal>

static void initImages()
{
    Q_INIT_RESOURCE(images);
}

static void initTranslations()
{
    Q_INIT_RESOURCE(translations);
}

namespace Resources {
void init()
{
    initImages();
    initTranslations();
}
} // namespace Resources
