#pragma once

#include "OrvxLinkSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>

#include <vector>

class ControllerOrvx;

// The one socket on the local controller port that every UDP link shares:
// each datagram goes to the link of its sender's address, whatever port it
// was sent from: a controller's row names the server's own port, never the
// one the controller sends from.  A sender no row names is dropped before
// any decoding (logged once per sender), for the cost of a read and a lookup.
// Datagrams are read in batches, and only so many in a turn of the event
// loop: a flood from strangers leaves logins, queries and the clients' sends
// their turns, while the controllers' datagrams among it are still read.
class CUdpControllerPort : public QObject
{
    Q_OBJECT

public:
    explicit CUdpControllerPort(const OrvxLinkSettings &settings, QObject *parent = nullptr);

    ~CUdpControllerPort() override;

    bool isBound() const { return m_descriptor >= 0; }
    quint16 localPort() const { return m_nLocalPort; }
    const OrvxLinkSettings &settings() const { return m_settings; }

    // A link for an address that already has one gets nothing.
    bool addLink(const QHostAddress &address, ControllerOrvx *link);
    void removeLink(ControllerOrvx *link);
    qint64 send(const QByteArray &datagram, const QHostAddress &address);

    // Peers compare as IPv4 when they are IPv4-mapped IPv6 addresses.
    static QHostAddress normalised(const QHostAddress &address);

    // Datagrams dropped because no link takes their sender's address.
    qint64 droppedDatagrams() const { return m_nDropped; }

    // How many unlisted senders the operator is told of; the daily log
    // names more.
    static constexpr int ToldSenders = 8;
    // Datagrams read in one turn of the event loop at most.
    static constexpr int DatagramsPerTurn = 1024;

signals:
    // A sender no controller row names: once per sender, for the first few.
    void unknownSenderHeard(const QString &address);

private:
    bool bind(quint16 port);
    void warnOfSmallRoom() const;
    void readPending();
    int readBatch();
    void reportDropped(quint32 sender);

    OrvxLinkSettings m_settings;
    int m_descriptor = -1;
    quint16 m_nLocalPort = 0;
    QSocketNotifier *m_pReadable = nullptr;
    QHash<QHostAddress, ControllerOrvx *> m_links;
    // The same links by IPv4 address, as the system gives a sender.
    QHash<quint32, ControllerOrvx *> m_linksByIpv4;
    QSet<quint32> m_reportedSenders;
    std::vector<char> m_readBuffer;
    qint64 m_nDropped = 0;
    // The system stamps each datagram with the time it took it in.
    bool m_bStamped = false;
};
