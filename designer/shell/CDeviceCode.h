#pragma once

#include "CDeviceAddress.h"

#include <QString>

class QSqlRecord;

// How one DeviceInfo row of the project database becomes a palette entry:
// the code under which a placed device is held in its project, the code
// shown in the palette and the type label, all by the controller type.
class CDeviceCode
{
public:
    // Code under which the device is placed (its devicenumber).
    static QString deviceCode(const QSqlRecord &row, int controllerType);
    // Code shown in the palette's first column.
    static QString zoneCode(const QSqlRecord &row, int controllerType);
    // "%02d-name" ("%03d-name" for the Vex family); a type without a name
    // gives a label ending with the dash.
    static QString typeLabel(int deviceType, const QString &name, int controllerType);
    // Rows the palette never offers: zone-based devices of zone 0 and rows
    // whose code starts with six zeros.
    static bool skipped(const QSqlRecord &row, int controllerType);
    // Zone number the device record carries.
    static int zoneNumber(const QSqlRecord &row, int controllerType);

    static bool zoneBased(int controllerType) { return CDeviceAddress::zoneAddressed(controllerType); }
    static bool numberBased(int controllerType);

private:
    static QString defaultCode(const QSqlRecord &row);
};
