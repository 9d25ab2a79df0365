/*
 * Sets up DevPropertyDelegate with the constants that describe this column.
 */
#include "FlashlightSet.h"

FlashlightSet::FlashlightSet(QObject *view, int unused)
    : DevPropertyDelegate(view, {0, 6, {1, 51, 52}, QT_TRANSLATE_NOOP("DevPropertyDelegate", "Led正常")})
{
    Q_UNUSED(unused)
}
