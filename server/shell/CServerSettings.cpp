/*
 * Reads the server's site settings from two INI files in one folder and writes one value back, the
 * network name. The object keeps only the folder: each getter builds a path and a key, and valueOf
 * opens the file for that single read. A path taken by something other than a regular file yields
 * no settings, so the getters give their fallbacks and writeNetName returns false.
 */
#include "CServerSettings.h"

#include "CRegularFile.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTextCodec>

#include <memory>

const char *const CServerSettings::kDefaultOperatorPassword = "qzw";

namespace {
void useGbk(QSettings &settings)
{
    // A Qt build without this codec gives null; QSettings then keeps its own INI decoding.
    if (QTextCodec *codec = QTextCodec::codecForName("GBK"))
        settings.setIniCodec(codec);
}

// The file's settings; none when something else than a regular file stands
// in its place (a named pipe would hold the server at its start).
std::unique_ptr<QSettings> openSettings(const QString &path)
{
    if (!CRegularFile::isMissingOrRegular(path)) {
        // Every value read opens the file again, so without this set one bad path would repeat the
        // warning at each getter. It lives as long as the process.
        static QSet<QString> told;
        if (!told.contains(path)) {
            told.insert(path);
            qWarning("Settings file %s is no regular file: it is not read, the defaults hold", qPrintable(path));
        }
        return nullptr;
    }
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // The codec has to be set before the first value is read, since it governs how the file's
    // bytes are decoded.
    useGbk(*settings);
    return settings;
}

QVariant valueOf(const QString &path, const QString &key, const QVariant &fallback = QVariant())
{
    const std::unique_ptr<QSettings> settings = openSettings(path);
    return settings ? settings->value(key, fallback) : fallback;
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
    bool ok = false;
    const int mode = valueOf(configPath(), QStringLiteral("System/mode")).toString().trimmed().toInt(&ok);
    return ok ? quint8(mode) : 0;
}

int CServerSettings::positiveValue(const QString &key, int fallback) const
{
    bool ok = false;
    // Text such as "abc", "0" or "-5" gives the fallback, while " 20 " is trimmed and gives 20.
    const int value = valueOf(configPath(), key).toString().trimmed().toInt(&ok);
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
    return valueOf(configPath(), QStringLiteral("System/NetName")).toString();
}

QHostAddress CServerSettings::beaconTarget(const QHostAddress &fallback) const
{
    // Text that does not parse, the empty text of an absent key included, makes a null address.
    const QHostAddress address(valueOf(configPath(), QStringLiteral("Network/BeaconAddress")).toString().trimmed());
    return address.isNull() ? fallback : address;
}

QString CServerSettings::remoteCentre() const
{
    // An INI value with commas reads as a list.
    return valueOf(configPath(), QStringLiteral("Network/RemoteCentre")).toStringList().join(QLatin1Char(','));
}

QString CServerSettings::defaultOperatorPassword() const
{
    return valueOf(configPath(), QStringLiteral("System/OperatorPassword"), QLatin1String(kDefaultOperatorPassword))
        .toString();
}

QString CServerSettings::configuredTitle() const
{
    const QString path = m_folder + QStringLiteral("/ServerConfig.cfg");
    if (!QFile::exists(path))
        return QString();
    return valueOf(path, QStringLiteral("Server/Title")).toString();
}

bool CServerSettings::writeNetName(const QString &name) const
{
    const std::unique_ptr<QSettings> settings = openSettings(configPath());
    if (!settings)
        return false;
    settings->setValue(QStringLiteral("System/NetName"), name);
    // setValue changes only the copy in memory; sync writes the file, so status is asked after it.
    settings->sync();
    return settings->status() == QSettings::NoError;
}
