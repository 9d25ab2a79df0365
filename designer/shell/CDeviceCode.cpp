/*
 * Turns a DeviceInfo row into codes, a type label and a zone number, with the controller type
 * choosing the recipe. Zone-based types are tested first, then type 234 and the number-based types
 * where they differ, and the rest fall to a default. Some columns are read by name and others by
 * position, so rows must keep the table's column order.
 */
#include "CDeviceCode.h"

#include "CDeviceAddress.h"

#include <QSqlRecord>
#include <QVariant>

namespace {

// The digits are a minimum width: 7 in three digits gives "007", while 1234 stays whole.
QString padded(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString text(const QSqlRecord &row, const char *name)
{
    return row.value(QLatin1String(name)).toString();
}

int number(const QSqlRecord &row, const char *name)
{
    return row.value(QLatin1String(name)).toInt();
}

// The positional columns of the configuration tool's DeviceInfo table.
int numberAt(const QSqlRecord &row, int position)
{
    return row.value(position).toInt();
}

} // namespace

bool CDeviceCode::numberBased(int controllerType)
{
    switch (controllerType) {
    case 31: case 32: case 230: case 231: case 232: case 233: case 251: case 252: case 253:
        return true;
    default:
        return false;
    }
}

QString CDeviceCode::defaultCode(const QSqlRecord &row)
{
    return text(row, "DeviceNumber") + padded(number(row, "DeviceType"), 2);
}

QString CDeviceCode::deviceCode(const QSqlRecord &row, int controllerType)
{
    // The zone as a number, as the download sends it: a zone text without
    // its leading zeros names the same device.
    if (zoneBased(controllerType))
        return CDeviceAddress::layoutNumber(controllerType, number(row, "ZoneNo"), number(row, "ZoneLocalNo"),
                                            number(row, "DeviceType"));
    // Controller 1, loop 2 and one-code 15 give "01" + "02" + "015" + "00" = "010201500".
    if (controllerType == 234)
        return padded(number(row, "ControllerID"), 2) + padded(number(row, "LoopId"), 2)
               + padded(number(row, "DevOneCode"), 3) + QStringLiteral("00");
    // DeviceNumber "12" with 5 at position 1 and 9 at position 6 gives "1200509".
    if (numberBased(controllerType))
        return text(row, "DeviceNumber") + padded(numberAt(row, 1), 3) + padded(numberAt(row, 6), 2);
    return defaultCode(row);
}

QString CDeviceCode::zoneCode(const QSqlRecord &row, int controllerType)
{
    if (zoneBased(controllerType))
        return CDeviceAddress::zoneText(number(row, "ZoneNo"))
               + padded(number(row, "ZoneLocalNo"), CDeviceAddress::zoneLocalDigits(controllerType));
    if (controllerType == 234)
        return deviceCode(row, controllerType);
    return row.value(2).toString() + padded(numberAt(row, 3), 3);
}

QString CDeviceCode::typeLabel(int deviceType, const QString &name, int controllerType)
{
    return padded(deviceType, CDeviceAddress::typeDigits(controllerType)) + QLatin1Char('-') + name;
}

bool CDeviceCode::skipped(const QSqlRecord &row, int controllerType)
{
    static const QString zeros = QStringLiteral("000000");
    if (zoneBased(controllerType))
        return number(row, "ZoneNo") == 0 || deviceCode(row, controllerType).startsWith(zeros);
    // Tests the default code, not deviceCode(): DeviceNumber "0000" with type 0 gives "000000" and
    // is skipped, while type 5 gives "000005" and is kept.
    if (numberBased(controllerType))
        return defaultCode(row).startsWith(zeros);
    return false;
}

int CDeviceCode::zoneNumber(const QSqlRecord &row, int controllerType)
{
    if (zoneBased(controllerType))
        return number(row, "ZoneNo");
    // Only the first three characters count: "01205" gives zone 12, and a start that is no number
    // gives 0.
    return text(row, "ZoneNo").left(3).toInt();
}
