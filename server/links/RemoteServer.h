#pragma once

#include "CAcceptTurns.h"
#include "CCentreAddresses.h"
#include "CPeerLogThrottle.h"
#include "ListenBacklog.h"
#include "RemoteTiming.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTimer>
#include <QVariant>

class QTcpSocket;

// The remote monitoring centre's port (2009).  Every record the router takes
// as news is written to every centre connection; the clients hear
// "RemoteOK" at each connection and "RemoteFailed" when no centre has come
// back within the grace time.  A site has one centre: the connections are
// few, from one address fewer still, and when the site names its centre's
// addresses only those count; anyone else is refused at once, closed with no
// object made for it (see CAcceptTurns).  All of them
// are served here, on the main thread, without a thread or a queue of their
// own: writes never wait, one timer sends every keep-alive, and a centre
// that takes no bytes for the write wait is closed.
class RemoteServer : public QTcpServer
{
    Q_OBJECT

public:
    // Room for the centre to come back while the system still holds its
    // previous connection, not for a crowd.
    static const int kMaxConnections = 4;
    static const int kMaxPerAddress = 2;

    explicit RemoteServer(QObject *parent = nullptr, const RemoteTiming &timing = RemoteTiming());
    ~RemoteServer() override;

    // Listens with a backlog that holds a crowd of reconnecting strangers.
    bool listen(const QHostAddress &address = QHostAddress::Any, quint16 port = 0)
    {
        return listenWithLargeBacklog(*this, address, port);
    }
    void setCentreAddresses(const CCentreAddresses &centre) { m_centre = centre; }

    void enqueueRemoteRecord(const QString &record);
    int connectionCount() const { return int(m_links.size()); }

signals:
    void sigStrOutput(const QString &text);
    void indicateRemoteLight(uchar state);

public slots:
    void newDataToSend(const QVariant &data);
    void handleRemoteLight(uchar state) { emit indicateRemoteLight(state); }
    void handleStrOutput(const QString &text) { emit sigStrOutput(text); }
    // The check after a loss: the clients are told only when no centre is
    // linked and the last loss is old enough.
    void sltTimmer();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Link
    {
        QString peer;
        qint64 lastWriteMs = 0;
        // When the peer last took bytes, or when bytes began to wait for it.
        qint64 progressMs = 0;
        bool sentSinceKeepAlive = false;
    };

    QString refusalFor(const QString &peer) const;
    void take(QTcpSocket *socket, const QString &peer);
    bool send(QTcpSocket *socket, const QByteArray &frame);
    // Closes a linked connection; a reason is logged (throttled).
    void end(QTcpSocket *socket, const QString &reason = QString());
    void keepAliveTick();
    int countFrom(const QString &peer) const;
    void onTakenOver();
    void onTakeOverFailed();
    void onConnectionEnded();
    void reportToClients(const QString &command, bool advanceCounter, int light);

    RemoteTiming m_timing;
    CAcceptTurns *m_turns;
    CCentreAddresses m_centre;
    QHash<QTcpSocket *, Link> m_links;
    QElapsedTimer m_clock;
    QTimer m_keepAlive;
    QTimer m_grace;
    CPeerLogThrottle m_endLog;
};
