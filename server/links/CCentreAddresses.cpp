/*
 * Splits a setting's text into addresses and tests peers against them, both sides normalised alike
 * so that isEqual() can match them.
 */
#include "CCentreAddresses.h"

#include "CUdpControllerPort.h"

#include <QRegularExpression>

CCentreAddresses CCentreAddresses::parse(const QString &text, QStringList *rejected)
{
    CCentreAddresses centre;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    // Counts entries before they are checked: "abc" is named with an empty list, while ", ;" stays
    // unnamed.
    centre.m_bNamed = !entries.isEmpty();
    for (const QString &entry : entries) {
        // QHostAddress resolves no host names, so a name ends up in rejected.
        const QHostAddress address(entry);
        if (address.isNull()) {
            if (rejected)
                rejected->append(entry);
            continue;
        }
        centre.m_addresses.append(CUdpControllerPort::normalised(address));
    }
    return centre;
}

bool CCentreAddresses::admits(const QHostAddress &peer) const
{
    if (!m_bNamed)
        return true;
    const QHostAddress address = CUdpControllerPort::normalised(peer);
    for (const QHostAddress &centre : m_addresses) {
        if (centre.isEqual(address))
            return true;
    }
    return false;
}
