/*
 * Picks the output property list, with column 6 as partner.
 */
#include "MulDevProperty1.h"

MulDevProperty1::MulDevProperty1(QObject *view, int unused)
    : MulDevPropertyDelegate(view, {false, 6, 2})
{
    Q_UNUSED(unused)
}
