#pragma once

#include <QHostAddress>
#include <QString>

// config.ini and ServerConfig.cfg of the application folder (GBK INI files).
class CServerSettings
{
public:
    // The operator password the server starts with when FireServerInfo.cfg
    // holds none; a site changes it under System/OperatorPassword.
    static const char *const kDefaultOperatorPassword;

    explicit CServerSettings(const QString &folder);

    // System/mode; absent or not a number gives 0.
    quint8 mode() const;
    QString netName() const;
    QString defaultOperatorPassword() const;
    // /Server/Title of ServerConfig.cfg; empty when the file or key is absent.
    QString configuredTitle() const;
    // Network/BeaconAddress: where the UDP controller links send their
    // beacon; fallback (the broadcast address on a site) when absent or not
    // an address.
    QHostAddress beaconTarget(const QHostAddress &fallback) const;
    // Network/RemoteCentre: the address or addresses (separated by commas)
    // of the site's remote monitoring centre, as written; empty when absent.
    QString remoteCentre() const;
    bool writeNetName(const QString &name) const;
    // Limits/MaxClients and Limits/MaxQueryThreads: how many monitoring
    // clients, and remote queries, are served at once; fallback when absent
    // or not a positive number.
    int maxClients(int fallback) const;
    int maxQueryThreads(int fallback) const;

    QString configPath() const;

private:
    int positiveValue(const QString &key, int fallback) const;

    QString m_folder;
};
