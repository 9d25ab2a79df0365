#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>

// The remote monitoring centre (and the remote query client) on loopback:
// it cuts the server's length-prefixed frames (4-byte little-endian length,
// UTF-8 text) out of whatever pieces arrive, and can send a request whole,
// split over writes, or raw bytes such as a huge length prefix.
class CFakeRemoteCentre : public QObject
{
    Q_OBJECT

public:
    explicit CFakeRemoteCentre(QObject *parent = nullptr);

    // From the given local address when one is given (another 127.x
    // address stands for another machine).
    bool connectTo(quint16 port, int timeoutMs = 3000, const QHostAddress &from = QHostAddress());
    void disconnectFromServer() { m_socket.disconnectFromHost(); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool waitForDisconnected(int timeoutMs = 3000);

    void sendRaw(const QByteArray &bytes);
    // A request frame of the query service: length, then "kind||from||to".
    void sendFrame(const QByteArray &text, int pieceSize = 0);
    static QByteArray frame(const QByteArray &text);

    // Records received, keep-alives ("a") left out; the keep-alives counted apart.
    bool waitForRecords(int count, int timeoutMs = 3000);
    bool waitForKeepAlives(int count, int timeoutMs = 3000);
    QStringList records() const { return m_records; }
    QList<QByteArray> rawFrames() const { return m_frames; }
    int keepAlives() const { return m_keepAlives; }

private:
    void readPending();

    QTcpSocket m_socket;
    QByteArray m_buffer;
    QStringList m_records;
    QList<QByteArray> m_frames;
    int m_keepAlives = 0;
};
