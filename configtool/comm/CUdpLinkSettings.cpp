/*
 * Takes the heartbeat address from Config.ini; a missing or unparsable entry yields a null address
 * and leaves the broadcast default in place.
 */
#include "CUdpLinkSettings.h"

#include <QSettings>

CUdpLinkSettings CUdpLinkSettings::load(const QString &appFolder)
{
    CUdpLinkSettings settings;
    QSettings ini(appFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    ini.setIniCodec("GBK");
    const QHostAddress address(ini.value(QStringLiteral("Network/HeartbeatAddress")).toString());
    if (!address.isNull())
        settings.heartbeatAddress = address;
    return settings;
}
