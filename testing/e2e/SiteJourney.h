#pragma once

// The steps of a site drill that act in the configuration tool's window, as
// its engineer does, and the reading of what the fake controller received.
#include "CDeviceAddress.h"
#include "CFakeController.h"
#include "DrillShots.h"
#include "WindowJourney.h"

#include <QProcess>

namespace SiteJourney {

// One device record of a download as the controller received it.
struct ReceivedDevice
{
    int controller = 0;
    int loop = 0;
    int address = 0;
    QString code;
    int deviceType = 0;
    QString description;

    // Where the record puts the device, read by the one addressing rule.
    CDeviceAddress addressing(int series) const { return CDeviceAddress::fromDownload(series, code, deviceType); }
};

// The device records among the commands the controller took: each is
// "101&7&" and eleven fields, the records of a command joined by "&".
inline QList<ReceivedDevice> receivedDevices(const QStringList &commands)
{
    constexpr int fields = 11;
    QList<ReceivedDevice> devices;
    for (QString command : commands) {
        if (!command.startsWith(QLatin1String("@Download$")))
            continue;
        command.remove(QLatin1Char('@'));
        const QStringList parts = command.split(QLatin1Char('&'));
        for (int i = 0; i + 1 + fields < parts.size(); ++i) {
            if (!parts.at(i).endsWith(QLatin1String("101")) || parts.at(i + 1) != QLatin1String("7"))
                continue;
            const QStringList record = parts.mid(i + 2, fields);
            ReceivedDevice device;
            device.controller = record.at(0).toInt();
            device.loop = record.at(1).toInt();
            device.address = record.at(2).toInt();
            device.code = record.at(3);
            device.deviceType = record.at(4).toInt();
            device.description = record.at(6);
            devices.append(device);
            i += 1 + fields;
        }
    }
    return devices;
}

inline ReceivedDevice receivedDevice(const CFakeController &controller, const QString &description)
{
    for (const ReceivedDevice &device : receivedDevices(controller.commands())) {
        if (device.description == description)
            return device;
    }
    return ReceivedDevice();
}

// Runs the layout step (SiteLayoutMain.cpp) and returns its output; the
// exit code goes to *code. A drill that keeps pictures of its steps has the
// designer's window on its own screen and names the picture it leaves.
inline QByteArray runLayoutStep(const QStringList &arguments, int *code, const QString &shotName = QString())
{
    QProcess step;
    step.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (DrillShots::wanted())
        environment.insert(QStringLiteral("ZYN_DRILL_SHOT_NAME"), shotName);
    else
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    step.setProcessEnvironment(environment);
    step.start(QStringLiteral(ZYN_SITE_LAYOUT), arguments);
    if (!step.waitForFinished(120000)) {
        step.kill();
        step.waitForFinished();
        *code = -1;
    } else {
        *code = step.exitStatus() == QProcess::NormalExit ? step.exitCode() : -1;
    }
    return step.readAll();
}

} // namespace SiteJourney
