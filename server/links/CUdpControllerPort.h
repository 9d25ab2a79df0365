#pragma once

#include "OrvxLinkSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QUdpSocket>

class ControllerOrvx;

// The one socket on the local controller port that every UDP link shares:
// each datagram goes to the link of its sender's address, and only from the
// port its row names when it names one.  Anything else is dropped before any
// decoding (logged once per sender), so junk sent from a controller's address
// costs a read and a lookup, never a place in the controller's frame scanner.
class CUdpControllerPort : public QObject
{
    Q_OBJECT

public:
    explicit CUdpControllerPort(const OrvxLinkSettings &settings, QObject *parent = nullptr);

    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 localPort() const { return m_socket.localPort(); }
    const OrvxLinkSettings &settings() const { return m_settings; }

    // A link for an address that already has one gets nothing.  Port 0
    // takes the address's datagrams from any port.
    bool addLink(const QHostAddress &address, quint16 port, ControllerOrvx *link);
    void removeLink(ControllerOrvx *link);
    qint64 send(const QByteArray &datagram, const QHostAddress &address);

    // Peers compare as IPv4 when they are IPv4-mapped IPv6 addresses.
    static QHostAddress normalised(const QHostAddress &address);

    // Datagrams dropped because no link takes their sender's address and port.
    qint64 droppedDatagrams() const { return m_nDropped; }

private:
    struct Route
    {
        ControllerOrvx *link = nullptr;
        quint16 port = 0;
    };

    void readPending();
    void askForReceiveRoom();
    void reportDropped(const QHostAddress &sender, quint16 port, bool knownAddress);

    OrvxLinkSettings m_settings;
    QUdpSocket m_socket;
    QHash<QHostAddress, Route> m_links;
    QSet<QString> m_reportedSenders;
    QByteArray m_readBuffer;
    qint64 m_nDropped = 0;
};
