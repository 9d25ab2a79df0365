#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

// An Orvx-series controller on a loopback address (127.0.0.1, or another
// 127.x address so that several controllers differ by address).  It sends
// messages to the server's controller port whole, split over several
// datagrams, joined in one, with a bad CRC or as garbage, and records every
// datagram the server sends it (acknowledgements, commands).
class CFakeUdpController : public QObject
{
    Q_OBJECT

public:
    explicit CFakeUdpController(QObject *parent = nullptr);

    // Port 0 takes any free port.
    bool bind(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    QHostAddress address() const { return m_socket.localAddress(); }
    quint16 port() const { return m_socket.localPort(); }
    // The CommValue text a controller row holds for this controller.
    QString commValue() const;

    void setServerPort(quint16 port) { m_serverPort = port; }
    void setServerAddress(const QHostAddress &address) { m_serverAddress = address; }
    void sendDatagram(const QByteArray &bytes);
    void sendMessage(quint8 code, const QByteArray &data);
    void sendSplit(const QByteArray &bytes, int pieceSize);

    bool waitForDatagrams(int count, int timeoutMs = 3000);
    bool staysSilent(int waitMs);
    QList<QByteArray> datagrams() const { return m_received; }
    void clear() { m_received.clear(); }

    // A message of the UDP series: address bytes 02 02, then code, panel,
    // sequence and the rest.
    static QByteArray message(quint8 code, quint8 panel, quint8 sequence, const QByteArray &rest = QByteArray());

signals:
    // Datagrams from the server were recorded.
    void received();

private:
    void readPending();

    QUdpSocket m_socket;
    QHostAddress m_serverAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 m_serverPort = 9002;
    QList<QByteArray> m_received;
};
