#pragma once

#include <QString>

// One controller model with its limits, keyed in CConfig by controller name.
struct ControllerTypeInfo
{
    QString name;
    QString model;
    int type = 250;
    int korSeriesType = 0;
    int fitType = 0;
    int masterController = 1;
    int deviceInLoop = 1;
    int maxHandKeyPanel = 1;
    int handKeyInPanel = 0;
    int maxMulDevPanel = 1;
    int mulDeviceInPanel = 0;
    int maxDisplayPanel = 1;
    int displayInPanel = 0;
    int netnodeInPanel = 0;
    int spare = 1;
    int maxNetNode = 0;
    int maxLoop = 0;
};
