#pragma once

#include "CAcceptTurns.h"
#include "CCentreAddresses.h"
#include "CPeerLogThrottle.h"
#include "CRemoteQuery.h"
#include "CPendingPeers.h"
#include "ListenBacklog.h"
#include "RemoteSearchThread.h"

#include <QList>
#include <QPointer>
#include <QTcpSocket>

#include <QTcpServer>

// The remote query service's port (2000): one request per connection.  The
// request is read here, on the main thread, within a deadline; connections
// still sending theirs have their own cap and a smaller one per address.
// Only a complete request the service answers gets a thread of its own for
// its answer, up to a number of threads at once and a share of them per
// address, so neither idle connections nor one address asking again and
// again can hold the threads; refusals are decided and logged (throttled)
// here.  A newcomer beyond the caps takes the place of the longest-waiting
// connection of the fullest address, never before that one's request, if it
// has come, was read.  When the site names its remote centre's addresses,
// only those are answered.
class RemoteSearch : public QTcpServer
{
    Q_OBJECT

public:
    // An empty folder means the application folder.
    explicit RemoteSearch(QObject *parent = nullptr, const QString &appFolder = QString(),
                          const RemoteSearchTiming &timing = RemoteSearchTiming());

    // Listens with a backlog that holds a crowd of reconnecting strangers.
    bool listen(const QHostAddress &address = QHostAddress::Any, quint16 port = 0)
    {
        return listenWithLargeBacklog(*this, address, port);
    }
    ~RemoteSearch() override;

    static const int kDefaultMaxThreads = 8;
    void setMaxThreads(int count) { m_nMaxThreads = count; }
    // The threads one address may hold at once: a quarter, at least one.
    int threadsPerAddress() const { return qMax(1, m_nMaxThreads / 4); }
    void setCentreAddresses(const CCentreAddresses &centre) { m_centre = centre; }
    // The deadline of the limits is the request wait of the timing.
    void setWaitingLimits(int maxWaiting, int maxWaitingPerAddress);
    // Query threads still running.
    int threadCount();
    // Connections whose request has not come whole yet.
    int waitingCount() const { return m_waiting.count(); }

signals:
    void indicateRemoteLight(uchar state);

public slots:
    void handleRemoteLight(uchar state) { emit indicateRemoteLight(state); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    struct Answer
    {
        QPointer<RemoteSearchThread> thread;
        QString peer;
    };

    // Gives up a waiting connection when the newcomer's address needs its
    // place, never one whose request has come unread.
    void makeRoomFor(const QString &peer);
    QTcpSocket *longestWaitingOfFullest(const QString &newcomer);
    void pruneArrivals();
    void readRequest(QTcpSocket *socket);
    int threadsOf(const QString &peer);
    // Closes a waiting connection; without a reason it is its deadline or its close.
    void giveUp(QObject *connection, const char *reason = nullptr);
    void take(QTcpSocket *socket, const QString &peer);
    void startAnswer(QTcpSocket *socket, const QString &peer, const CRemoteQuery::Request &request);

    QString m_strAppFolder;
    RemoteSearchTiming m_timing;
    QList<Answer> m_threads;
    CAcceptTurns *m_turns;
    CCentreAddresses m_centre;
    int m_nMaxThreads = kDefaultMaxThreads;
    CPendingPeers m_waiting;
    // The waiting connections in the order they came (some may have left).
    QList<QPointer<QTcpSocket>> m_arrivals;
    CPeerLogThrottle m_noRequestLog;
    CPeerLogThrottle m_displacedLog;
};
