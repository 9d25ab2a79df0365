#pragma once

#include "CClientLogThrottles.h"
#include "CClientReader.h"
#include "CClientWriter.h"
#include "CClientControl.h"
#include "CCommandFreshness.h"
#include "CLogThrottle.h"
#include "CEvent.h"
#include "CListHold.h"
#include "CLoginGuard.h"
#include "CLoginList.h"
#include "CLoginListTurns.h"

#include <QBasicTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QTcpSocket>
#include <QVariant>
#include <QVector>

class CClientFanOut;
class CClientFrame;
class CEventProcess;

// Intervals of a client connection; tests shorten them.
struct CClientTiming
{
    int heartbeatMs = 5000;
    // The list of current events after a login goes out a page at a time,
    // at intervals, the other clients' lists taking their turns between the
    // pages (CLoginListTurns).  A page is made only once everything else
    // for the client has gone to the system: a live event never waits
    // behind more than one page, and the list goes as fast as the client
    // takes it.
    int replayMs = 10;
    int eventsPerReplayTick = 160;
    int loginSettleMs = 100;
    // Work one connection may do in one turn of the event loop: what is
    // left waits for the next turn, so the other connections and the
    // routing of events go on while one client streams.
    int bytesPerRead = 16 * 1024;
    int objectsPerTurn = 64;
    int shareUs = 2000;
    // A client that leaves this much unread is closed: what waits for it
    // stays bounded, and a hung client holds up neither the server's
    // memory nor the others' events.
    qint64 maxUnsentBytes = 4 * 1024 * 1024;
    // What the socket may hold unwritten before the client's outbox keeps
    // the rest (a fire queued later still leaves before what waits there),
    // and the system's send buffer of the socket.
    qint64 socketShareBytes = 64 * 1024;
    int systemBufferBytes = 64 * 1024;
    // The system's buffers hold more than that (the client's receive buffer
    // grows to megabytes): the login list's next page waits while the
    // client has more than a bound unread there, at most a while (CListHold).
    CListHold::Limits listHold;
    // Messages a connection may send before its login (dropped ones
    // count): a login, the client's heartbeat and a retyped password or
    // two.  A stranger that sends more is closed.
    int messagesBeforeLogin = 4;
    // A command to the controllers held longer than this on its way from
    // the station is refused (see CCommandFreshness).
    int commandFreshMs = CCommandFreshness::DefaultFreshMs;
};

// The server's side of one monitoring client's connection: heartbeat and
// drop of a silent client, login against clientAccounts, the replay of the
// current events after a login, events as they happen, and the client's
// controller commands.  Commands and events are for logged-in connections
// only.  Lives on the main thread with its socket.
class CClient : public QObject
{
    Q_OBJECT

public:
    // Messages sent, each with the window's text of it.
    using SentMessages = QVector<QPair<QVariant, QString>>;

    CClient(QObject *parent, CEventProcess *router);
    ~CClient() override;

    static void setDefaultTiming(const CClientTiming &timing);
    // Throttles shared with the listener's other connections, so a peer's
    // lines are counted across its connections; a client without a
    // listener keeps its own.
    void setLogThrottles(const QSharedPointer<CClientLogThrottles> &throttles) { m_pLogThrottles = throttles; }
    // The same for the slowing down of failed logins.
    void setLoginGuard(const QSharedPointer<CLoginGuard> &guard) { m_pLoginGuard = guard; }

    void setSocket(QTcpSocket *socket);
    bool sendMessage(const QString &number, const QString &command, const QVariant &data);
    // A message the router sends to every client, made once for all
    // (CClientFanOut), which asked once whether it is for every user and
    // tells the window once for all; false when this client does not take it.
    bool takeShared(int kind, bool toEveryUser, const QString &user, CClientFrame &frame);
    // "NewEvent", "RemoteOK" or "RemoteFailed" for the router's kinds 1 to
    // 3; empty for any other.
    static QString commandOfKind(int kind);
    // What waits for the client: in its outbox and in its socket.
    qint64 unsentBytes() const;
    void sendHeartbeat();
    void queueCurrentEvents();
    void dispatchMessage(QTcpSocket *socket, const QString &number, const QString &command, const QVariant &data);
    void handleLogin(QTcpSocket *socket, const QString &number, const QVariant &data);
    bool confirmLogin(QTcpSocket *socket, const QString &number, const QString &user, const QString &password,
                      const QString &reserve);
    static bool checkUserAddress(const QString &userType, const QString &peer);

    // The key of this connection in clientSessions: its peer address and port.
    QString sessionKey() const { return m_strSessionKey; }
    QString user() const { return m_strUser; }
    bool isOffline() const { return m_bOffline; }
    // Its login waits its turn (see CLoginGuard).
    bool isLoginHeld() const { return m_bLoginHeld; }
    QTcpSocket *socket() const { return m_pSocket; }
    // The login list's next page waits for the client to read what the
    // system holds for it.
    bool listWaitsForReading() const { return m_listHold.isHolding(); }

signals:
    void eSetUserConnState(const QString &user, int state);
    void eEventSent2Client(const QVariant &data, const QString &text);
    // A page of the login list went out: its messages in the order sent.
    void eListSent2Client(const CClient::SentMessages &messages);
    void eLog(const QVariant &record);
    void eSendCommandDataToPanel(const QByteArray &command);
    void eSendClientReset();
    // A connection without a login is closed for what it sent (more or
    // larger messages than a login needs): unwanted, as at its deadline.
    void eClosedUnwanted();

public slots:
    void clientDisconnected();
    // Tells the operator whether the system log stores the events.
    void tellStoring(bool storing);
    void onReadyRead();
    bool slotSendDataToClient(int kind, const QVariant &data, const QString &user);
    bool slotSendDataToClient(int kind, const QVariant &data);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    // It asked for more than it has read of the answers yet.
    bool leavesAnswersUnread() const;
    void handleObject(const QByteArray &text);
    void handleControl(const QVariant &data, CEvent &record);
    void handleSetTime(CEvent &record);
    // Whether the station's command keeps a person's pace (see CCommandPace).
    CCommandPace::Verdict paceCommand(int code);
    // The command goes to the controllers (or to the server's own reset
    // when bytes is empty); the daily log names it unless it is told in a
    // summary.
    void carryOut(const QByteArray &bytes, const CEvent &record, CCommandPace::Verdict pace);
    // The commands not named one by one since the last summary, in one line.
    void logCommandSummary();
    // Tells the station whether its command went on; false when it was
    // refused as late.
    bool admitControl(int code, CEvent &record);
    void handleLogout(const QVariant &data, CEvent &record);
    // The place the client names: its cursor and the mark handed with it.
    void sendHistory(const QStringList &place, CEvent &record);
    void finishLogin();
    // The connection's user logs out: the account is free again and the
    // replay of current events ends.
    void releaseUser();
    void noteRefusedLogin(const QString &user, const char *reason);
    // The login waits its turn (see CLoginGuard); nothing more is read meanwhile.
    void holdLogin(const QVariant &data, const CLoginGuard::Attempt &attempt);
    // Ends the account's connections whose peer has closed; true when the
    // account is free after it.
    bool freeAccountOfClosedConnections(const QString &user);
    void resumeLogin();
    CClientLogThrottles &logThrottles();
    CLoginGuard &loginGuard();
    void stopReplay();
    // Sends the list's next batch, or waits for the client to take what it
    // has or to read what the system holds for it.
    CLoginListTurns::Step sendListBatch();
    bool listPageMayGo() const;
    // Sends the list's events as "NewEvent"; false when the connection ended.
    bool sendListEvents(const QList<CEvent> &events);
    bool sendListPage(const CLoginList::Batch &batch);
    // Queues a frame of the list, noting what the window shows of it.
    bool queueListFrame(CClientFrame &frame, SentMessages &shown);
    // The page is through: the window is told it; false when the
    // connection ended meanwhile.
    bool endListPage(const SentMessages &shown);
    void emitLog(CEvent record);
    // Whether a message of that kind for that user goes to this client now.
    bool admits(int kind, const QString &user);
    bool sendFrame(CClientFrame &frame);
    // Queues the bytes for this turn's write; false when the client left too
    // much unread and is closed.
    bool queueOut(const QByteArray &bytes, CClientOutbox::Lane lane);
    QString peerText() const;

    QPointer<QTcpSocket> m_pSocket;
    QString m_strUser;
    CEventProcess *m_pEventProcess = nullptr;
    bool m_bOffline = true;
    QBasicTimer m_heartbeatTimer;
    quint8 m_uchIdleTicks = 0;
    bool m_bSendIdle = true;
    CLoginList m_loginList;
    CListHold m_listHold;
    CClientReader m_reader;
    CClientWriter m_writer;
    QPointer<CClientFanOut> m_pFanOut;
    bool m_bLoginHeld = false;
    QVariant m_heldLogin;
    // A peer repeating bad input costs a line per interval, not one per
    // message or per connection.  Made when first needed: a listener's
    // connections share the listener's.
    QSharedPointer<CClientLogThrottles> m_pLogThrottles;
    QSharedPointer<CLoginGuard> m_pLoginGuard;
    QString m_strSessionKey;
    CClientTiming m_timing;
    CClientControl m_control;
    bool m_bCommandSummaryDue = false;
    // The first login of the connection is logged; logins repeated on it
    // cost a line a minute at most.
    CLogThrottle m_loginLog{60000};
};

// Every client object, by connection (CClient::sessionKey).
extern QHash<QString, CClient *> clientSessions;
