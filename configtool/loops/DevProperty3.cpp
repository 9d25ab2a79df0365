/*
 * Sets up the shared delegate with option list 2 and partner column 6 for type 2.
 */
#include "DevProperty3.h"

DevProperty3::DevProperty3(QObject *view, int unused)
    : DevPropertyDelegate(view, {2, 6, {2}, QT_TRANSLATE_NOOP("DevPropertyDelegate", "Led开启")})
{
    Q_UNUSED(unused)
}
