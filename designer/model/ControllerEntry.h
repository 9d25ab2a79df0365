#pragma once

#include <QString>

// One controller present on a layout, keyed in the project's controller map
// by its number; the device search offers these.
struct ControllerEntry
{
    explicit ControllerEntry(const QString &controllerId = QString(), int controllerType = 0)
        : strControllerId(controllerId), nControllerType(controllerType)
    {
    }

    QString strControllerId;
    int nControllerType = 0;
    // Carried for the layout of the record; this system does not use them.
    qint32 nReserved1 = 0;
    qint32 nReserved2 = 0;
    qint32 nReserved3 = 0;
    bool bReserved1 = false;
    bool bReserved2 = true;
    bool bReserved3 = false;
    bool bReserved4 = false;
    qint32 nReserved4 = 0;
    qint32 nReserved5 = 0;
    qint32 nReserved6 = 0;
};
