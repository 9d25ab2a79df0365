#pragma once

#include "OrvxLinkSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QUdpSocket>

class ControllerOrvx;

// The one socket on the local controller port that every UDP link shares:
// each datagram goes to the link of its sender's address, whatever port it
// was sent from: a controller's row names the server's own port, never the
// one the controller sends from.  A sender no row names is dropped before
// any decoding (logged once per sender), for the cost of a read and a lookup.
class CUdpControllerPort : public QObject
{
    Q_OBJECT

public:
    explicit CUdpControllerPort(const OrvxLinkSettings &settings, QObject *parent = nullptr);

    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    quint16 localPort() const { return m_socket.localPort(); }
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

signals:
    // A sender no controller row names: once per sender, for the first few.
    void unknownSenderHeard(const QString &address);

private:
    void readPending();
    void askForReceiveRoom();
    void reportDropped(const QHostAddress &sender);

    OrvxLinkSettings m_settings;
    QUdpSocket m_socket;
    QHash<QHostAddress, ControllerOrvx *> m_links;
    QSet<QString> m_reportedSenders;
    QByteArray m_readBuffer;
    qint64 m_nDropped = 0;
};
