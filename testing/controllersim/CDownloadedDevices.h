#pragma once

#include "SimulatorMessages.h"

#include <QHash>
#include <QPair>
#include <QString>

// The device definitions a controller keeps from the configuration tool's
// download: for each loop and address the code and type the download gave
// the device, and its description, which the controller reports with every
// event of the device.  Only the records of this controller are kept.
class CDownloadedDevices
{
public:
    struct Device
    {
        SimulatorMessages::DeviceCode code;
        QString description;
    };

    // The most devices one controller keeps: 256 loops of 256 addresses.
    static constexpr int MaxDevices = 256 * 256;

    CDownloadedDevices(SimulatorMessages::Series series, int controllerId);

    // Takes one command of the tool's link; returns the number of device
    // records it defined for this controller (0 for any other command).
    int take(const QString &command);
    bool find(int loop, int address, Device *device) const;
    int count() const { return m_devices.size(); }

private:
    // Reads the records of "@Download$<count>$<records>@"; false at the
    // first record it does not know, so the rest is not misread.
    int readRecords(const QStringList &fields);
    void keepDevice(const QStringList &record);

    SimulatorMessages::Series m_series;
    int m_controllerId;
    QHash<QPair<int, int>, Device> m_devices;
};
