/*
 * Picks the line-check list, with column 5 as partner.
 */
#include "MulDevProperty2.h"

MulDevProperty2::MulDevProperty2(QObject *view, int unused)
    : MulDevPropertyDelegate(view, {true, 5, 1})
{
    Q_UNUSED(unused)
}
