#include "CServerSettings.h"

#include <QFile>
#include <QSettings>
#include <QTextCodec>

const char *const CServerSettings::kDefaultOperatorPassword = "qzw";

namespace {
void useGbk(QSettings &settings)
{
    if (QTextCodec *codec = QTextCodec::codecForName("GBK"))
        settings.setIniCodec(codec);
}
} // namespace

CServerSettings::CServerSettings(const QString &folder)
    : m_folder(folder)
{
}

QString CServerSettings::configPath() const
{
    return m_folder + QStringLiteral("/config.ini");
}

quint8 CServerSettings::mode() const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    useGbk(settings);
    bool ok = false;
    const int mode = settings.value(QStringLiteral("System/mode")).toString().trimmed().toInt(&ok);
    return ok ? quint8(mode) : 0;
}

int CServerSettings::positiveValue(const QString &key, int fallback) const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    useGbk(settings);
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

int CServerSettings::maxClients(int fallback) const
{
    return positiveValue(QStringLiteral("Limits/MaxClients"), fallback);
}

int CServerSettings::maxQueryThreads(int fallback) const
{
    return positiveValue(QStringLiteral("Limits/MaxQueryThreads"), fallback);
}

QString CServerSettings::netName() const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    useGbk(settings);
    return settings.value(QStringLiteral("System/NetName")).toString();
}

QHostAddress CServerSettings::beaconTarget(const QHostAddress &fallback) const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    const QHostAddress address(settings.value(QStringLiteral("Network/BeaconAddress")).toString().trimmed());
    return address.isNull() ? fallback : address;
}

QString CServerSettings::remoteCentre() const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    // An INI value with commas reads as a list.
    return settings.value(QStringLiteral("Network/RemoteCentre")).toStringList().join(QLatin1Char(','));
}

QString CServerSettings::defaultOperatorPassword() const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    useGbk(settings);
    return settings.value(QStringLiteral("System/OperatorPassword"), QLatin1String(kDefaultOperatorPassword))
        .toString();
}

QString CServerSettings::configuredTitle() const
{
    const QString path = m_folder + QStringLiteral("/ServerConfig.cfg");
    if (!QFile::exists(path))
        return QString();
    QSettings settings(path, QSettings::IniFormat);
    useGbk(settings);
    return settings.value(QStringLiteral("Server/Title")).toString();
}

bool CServerSettings::writeNetName(const QString &name) const
{
    QSettings settings(configPath(), QSettings::IniFormat);
    useGbk(settings);
    settings.setValue(QStringLiteral("System/NetName"), name);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
