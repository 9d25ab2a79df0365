#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The addresses a site names for its remote monitoring centre.  The centre's
// link only receives and its queries carry no credential, so its address is
// all that tells the centre from a stranger.  None named (every settings file
// written before the setting existed) lets any peer be the centre; named,
// only a peer from one of them is.
class CCentreAddresses
{
public:
    CCentreAddresses() = default;

    // Addresses separated by commas, semicolons or blanks; entries that are
    // not addresses are left out and listed in rejected.  Text that names
    // something but no valid address admits nobody: a mistyped setting
    // never opens the ports to everyone.
    static CCentreAddresses parse(const QString &text, QStringList *rejected = nullptr);

    bool isNamed() const { return m_bNamed; }
    // A peer's address as the socket gives it (IPv4 mapped into IPv6 too).
    bool admits(const QHostAddress &peer) const;
    QList<QHostAddress> addresses() const { return m_addresses; }

private:
    QList<QHostAddress> m_addresses;
    bool m_bNamed = false;
};
