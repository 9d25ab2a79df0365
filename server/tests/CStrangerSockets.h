#pragma once

#include <QHostAddress>
#include <QList>

class QTcpSocket;

// Connections from other machines (other 127.x addresses) that connect to a
// service on loopback and never say a word: what a service's caps and
// deadlines for peers that have not yet proved who they are are tested with.
class CStrangerSockets
{
public:
    explicit CStrangerSockets(quint16 port);
    ~CStrangerSockets();
    CStrangerSockets(const CStrangerSockets &) = delete;
    CStrangerSockets &operator=(const CStrangerSockets &) = delete;

    // The caps table of a service that keeps 3 strangers in all, 2 from one
    // address: the addresses that connect and how many of them are kept.
    static void addCapsRows();

    // Starts a connection from the address; false when it cannot be bound.
    bool open(const QHostAddress &from);
    // A connection from the address, made (and perhaps closed at once since).
    bool connect(const QHostAddress &from, int timeoutMs = 5000);
    // Aborts and forgets every connection.
    void abortAll();

    const QList<QTcpSocket *> &sockets() const { return m_sockets; }
    int size() const { return int(m_sockets.size()); }
    int connectedCount() const;
    int closedCount() const;

private:
    const quint16 m_port;
    QList<QTcpSocket *> m_sockets;
};
