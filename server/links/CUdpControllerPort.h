#pragma once

#include "OrvxLinkSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QUdpSocket>

class ControllerOrvx;

// The one socket on the local controller port that every UDP link shares:
// each datagram goes to the link of its sender's address; datagrams of
// senders no link knows are dropped (logged once per sender).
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

private:
    void readPending();
    void askForReceiveRoom();

    OrvxLinkSettings m_settings;
    QUdpSocket m_socket;
    QHash<QString, ControllerOrvx *> m_links;
    QSet<QString> m_reportedSenders;
};
