#pragma once

#include <QString>

// One row of the device search's result list.
struct DeviceListStru
{
    int nRowNumber = 0;
    QString strDeviceCode;
    QString strDeviceType;
    QString strDescription;
    // Carried with every row; the designer neither shows nor reads them.
    QString strValidUntil = QStringLiteral("9999-12-31 23:59:59");
    QString strManufacturer = QStringLiteral("ZYN");
    QString strController = QStringLiteral("0");
    QString strZone;
};
