#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

// A UDP peer on 127.0.0.1 that keeps every datagram it receives.
class CLoopbackUdpPeer : public QObject
{
    Q_OBJECT

public:
    struct Datagram
    {
        QByteArray data;
        QHostAddress sender;
        quint16 senderPort = 0;
    };

    explicit CLoopbackUdpPeer(QObject *parent = nullptr);

    // Port 0 takes any free port.
    bool bind(quint16 port = 0);
    quint16 port() const { return m_socket.localPort(); }

    qint64 sendTo(const QByteArray &data, quint16 port);
    bool waitForDatagrams(int count, int timeoutMs = 5000);
    QList<Datagram> datagrams() const { return m_datagrams; }
    Datagram takeFirst() { return m_datagrams.takeFirst(); }
    void clear() { m_datagrams.clear(); }

signals:
    void received(const QByteArray &data);

private:
    void readPending();

    QUdpSocket m_socket;
    QList<Datagram> m_datagrams;
};
