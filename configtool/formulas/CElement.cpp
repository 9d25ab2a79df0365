/*
 * Copies a formula element and classifies its address by which of its four number fields are
 * filled.
 */
#include "CElement.h"

CElement *CElement::clone() const
{
    // The caller owns the copy.
    return new CElement(*this);
}

int CElement::number(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

int CElement::addressKind() const
{
    const int zone0 = number(Zone0);
    const int device0 = number(DevNum0);
    const int zone1 = number(Zone1);
    const int device1 = number(DevNum1);
    // Fields are compared as numbers, so "", "0" and "00" all count as unset. Zone 000012 with
    // device 05 and no end gives 3; adding end device 09 gives 2.
    if (zone0 >= 1 && device0 == 0 && zone1 == 0 && device1 == 0)
        return 0;
    if (zone0 > 0 && device0 > 0 && zone1 == 0 && device1 == 0)
        return 3;
    if (zone0 > 0 && device0 > 0 && device1 > 0 && zone1 == 0)
        return 2;
    if (zone0 > 0 && zone1 > 0 && device0 == 0 && device1 == 0)
        return Step > 0 ? 4 : 1;
    if (zone0 == 0 && device0 == 0 && zone1 == 0 && device1 == 0)
        return 5;
    return 0;
}

bool CElement::isAddressed() const
{
    return number(Zone1) > 0 || number(DevNum1) > 0;
}
