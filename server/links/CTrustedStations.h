#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Station addresses that logged in as an account and have not failed a
// login since.  Such a station's login is tested at once, however the
// account is being guessed from elsewhere: it knew the password before,
// from that very address.  A guesser cannot become one without the
// password, and a station loses its standing with its first failed login,
// under any name.  Only logins that succeeded add to it, and the oldest
// station gives way beyond a bound.
class CTrustedStations
{
public:
    static const int kMaxStations = 1024;

    bool isTrusted(const QString &account, const QString &address) const;
    void loggedIn(const QString &account, const QString &address);
    void failed(const QString &address) { m_stations.remove(address); }
    int count() const { return int(m_stations.size()); }

private:
    struct Station
    {
        QSet<QString> accounts;
        quint64 lastLogin = 0;
    };
    void makeRoom();

    QHash<QString, Station> m_stations;
    quint64 m_nLogins = 0;
};
