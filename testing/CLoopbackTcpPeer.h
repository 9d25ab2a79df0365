#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP peer on 127.0.0.1: either it listens and takes one connection, or it
// connects out.  It keeps every byte it receives.
class CLoopbackTcpPeer : public QObject
{
    Q_OBJECT

public:
    explicit CLoopbackTcpPeer(QObject *parent = nullptr);

    bool listen(quint16 port = 0);
    quint16 serverPort() const { return m_server.serverPort(); }
    bool waitForConnection(int timeoutMs = 5000);

    bool connectTo(quint16 port, int timeoutMs = 5000);

    bool isConnected() const;
    qint64 send(const QByteArray &data);
    bool waitForBytes(int count, int timeoutMs = 5000);
    bool waitForDisconnect(int timeoutMs = 5000);
    QByteArray received() const { return m_received; }
    QByteArray takeReceived();
    void disconnectPeer();

signals:
    void dataReceived();

private:
    void adopt(QTcpSocket *socket);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
};
