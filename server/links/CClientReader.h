#pragma once

#include "CJsonFramer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QTcpSocket;
struct CClientLogThrottles;

// What one client sends, read a turn's share at a time: every connection
// gets one share a turn of the event loop, so the controllers' datagrams
// and the events going out are not kept behind what one client streams.
// Before its login a connection may send no more than a login needs (a few
// small messages); one that sends more is closed.
class CClientReader : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // Work one connection may do in one turn: messages differ in cost
        // (a page of history is hundreds of events), so a share ends with
        // its time as well as with its count.
        int bytesPerRead = 16 * 1024;
        int objectsPerTurn = 64;
        int shareUs = 2000;
        // Messages before the login, dropped ones counted.
        int messagesBeforeLogin = 4;
    };
    // A login, a heartbeat or a retyped password: far less than this.
    static const int kMaxMessageBeforeLogin = 4 * 1024;

    // handle takes each whole message; held says whether reading waits
    // (a login waiting its turn, answers the client leaves unread).
    using Handler = std::function<void(const QByteArray &message)>;
    using Held = std::function<bool()>;
    // The throttles of the lines an outsider causes, shared with the
    // connection's other concerns.
    using Throttles = std::function<CClientLogThrottles &()>;

    CClientReader(Handler handle, Held held, Throttles throttles, QObject *parent = nullptr);

    void setSocket(QTcpSocket *socket, const Limits &limits);
    // The connection logged in: its messages may be as large as any, and
    // are no longer counted.
    void admitLoggedIn();
    bool isLoggedIn() const { return m_bLoggedIn; }
    bool hasInput() const;
    // Reads at the next turn of the event loop.
    void schedule();
    // Reads one turn's share now.
    void readShare();

signals:
    // Bytes came from the client.
    void heard();
    // The connection was closed for what it sent before a login.
    void closedUnwanted();

private:
    bool admitSize();
    bool admitMessages(int count);
    void noteDropped(const QStringList &dropped);
    void closeUnwanted();
    QString peerText() const;

    Handler m_handle;
    Held m_held;
    Throttles m_throttles;
    QPointer<QTcpSocket> m_pSocket;
    Limits m_limits;
    CJsonFramer m_framer;
    QList<QByteArray> m_listObjects;
    bool m_bScheduled = false;
    bool m_bLoggedIn = false;
    int m_nMessagesBeforeLogin = 0;
};
