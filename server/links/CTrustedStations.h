#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

// Station addresses that logged in as an account and have not failed a
// login since but for a slip or two.  Such a station's login is tested at
// once, however the account is being guessed from elsewhere: it knew the
// password before, from that very address.  A guesser cannot become one
// without the password, and a station loses its standing after a few failed
// logins in a row, under any name.  Only logins that succeeded add to it,
// and the oldest station gives way beyond a bound.
//
// Kept in a file (keepIn()) the stations outlast a restart of the server.
// The file names no account and no address in clear: each is kept as a
// digest salted with the file's own salt, which stands in the file too.
// Addresses and account names are few, so a reader of the file recovers
// them all by trying; the file is as secret as the accounts file: readable
// by its owner alone, written anew beside its place and renamed over it, a
// link in its place never followed (CPrivateFile).
class CTrustedStations
{
public:
    static const int kMaxStations = 1024;
    // Failed logins in a row a station may make and keep its standing.
    static constexpr int kSlipsKept = 2;

    // Reads the stations kept in the file, and keeps them there from now on.
    void keepIn(const QString &path);
    bool isTrusted(const QString &account, const QString &address) const;
    // The address logged in as some account and keeps its standing.
    bool isStation(const QString &address) const { return m_stations.contains(digest(address)); }
    void loggedIn(const QString &account, const QString &address);
    void failed(const QString &address);
    int count() const { return int(m_stations.size()); }

private:
    struct Station
    {
        QSet<QByteArray> accounts;
        quint64 lastLogin = 0;
        int failures = 0;
    };
    QByteArray digest(const QString &text) const;
    QByteArray pairDigest(const QString &account, const QString &address) const;
    void makeRoom();
    void load();
    void save() const;

    QHash<QByteArray, Station> m_stations;
    quint64 m_nLogins = 0;
    QByteArray m_salt;
    QString m_path;
};
