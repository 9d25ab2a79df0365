#pragma once

#include "CJsonFramer.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QTcpSocket>
#include <QVariant>

class CEvent;

// Login state shared with the main window: 0 logged out, 1 logged in,
// 2 login refused.
extern quint8 loginState;

// The monitoring client's one connection to the server: connects when the
// login asks, reconnects, keeps the heartbeat and watches the server's
// silence (whatever its address), acknowledges and hands on every event, and
// reports its own state as link events (code 20 for its link to the server,
// 21 for the server's remote link).  The link counts as up once the server
// answers on the connection, not when the connection is made.
class CClientSocket : public QTcpSocket
{
    Q_OBJECT

public:
    CClientSocket(QObject *parent, const QString &host, quint16 port);
    ~CClientSocket() override;

    void connectToServer(const QString &host, quint16 port);
    // Bytes written, or 0 when not connected; nothing is queued for later.
    qint64 sendMessage(const QString &command, const QVariant &data);
    bool isConnected() const { return state() == ConnectedState; }
    void close() override;

    // Timings: a reconnect attempt every reconnect interval, a heartbeat every
    // heartbeat interval (both 5000 ms); tests shorten them.
    void setIntervals(int reconnectMs, int heartbeatMs);
    // How long the session's own login may be refused at reconnections
    // before the refusal counts as final (30 s; tests shorten it).
    void setRefusalGraceMs(int graceMs) { m_nRefusalGraceMs = graceMs; }
    int reconnectIntervalMs() const { return m_nReconnectMs; }
    int heartbeatIntervalMs() const { return m_nHeartbeatMs; }
    bool isHeartbeatRunning() const { return m_pHeartbeat->isActive(); }

    QString host() const { return m_strHost; }
    bool isLive() const { return m_bLive; }
    // Where in a server's log the station's record stands: the cursor the
    // server handed it and the mark that names the log and the row there
    // (empty from a server whose log has no name).
    // With it, when (seconds since 1970 on the station's own clock) the
    // record was last current: the server's record of the gap was filed
    // and the server was heard since (0: not known).  In another log the
    // server finds the gap by how long ago that was, not by a time of
    // another machine's clock.
    struct HistoryPlace
    {
        QString cursor;
        QString mark;
        qint64 currentAt = 0;
    };
    // Where in the current server's log the station's record stands; empty
    // when the server never told it.
    QString historyCursor() const { return m_places.value(m_strHost).cursor; }
    // Where the station's record stood in that server's log when it last
    // ran (kept in its settings): one place per server.
    void setHistoryPlace(const QString &host, const HistoryPlace &place) { m_places.insert(host, place); }
    HistoryPlace historyPlace(const QString &host) const { return m_places.value(host); }
    // Counts the connections made: answers belong to the connection they came on.
    int connectionNumber() const { return m_nConnectionNumber; }
    // The station's monotonic clock in milliseconds, which stamps every
    // message it writes: the server judges by it how long a command was on
    // its way (see ProtocolKeys::StampKey).
    static qint64 stationClockMs();

signals:
    // The server answered on a new connection (for a logged-in session: the
    // session's login was accepted again).
    void onServerConnected();
    // The server's answer to a login: accepted ("LogOK") or refused
    // ("LogFailed"), and whether it was refused only because another
    // station holds the account.
    void loginAnswered(bool accepted, bool accountInUse = false);
    // The server refuses the session's stored login for good: the station
    // is logged out and stops offering it.
    void sessionLoginRefused();
    void receiveServerData(QVariant data);
    void onClose();
    // Whether the server's system log stores the events: false while it
    // refuses them, true when it takes them again and at each login (the
    // server tells again after a login while it still refuses).
    void serverStoringChanged(bool storing);
    // The server cannot name events (false): it tells them as of an unknown
    // kind until it reads a catalogue; a login clears it (true).
    void serverCatalogueChanged(bool readable);
    // An event the server logged since the station's last login, with the
    // server's time, for the run log only ("HistoryEvent").
    void receiveServerHistory(QVariant data);
    // The server has told what it logged since the last login: the count of
    // events it sent for it, the last part when more is false.
    void serverHistoryEnded(int count, bool more);
    // The station asked the server what it logged from a place it holds in
    // that server's log: the answer tells events (serverHistoryEnded ends it).
    void serverRecordAwaited();
    // The station can show events (logged in, the server answering) or
    // cannot any more.
    void liveChanged(bool live);
    // The station's record now stands there in the server's log; the rows
    // the server told up to there have been handed on before.
    void historyPlaceMoved(QString host, QString cursor, QString mark);
    // The place the station named is not one of the server's log (another
    // server, a database restored from a backup, a place edited by hand):
    // the server tells from where the station's record of its log ended.
    void serverHistoryOfAnotherLog();
    // The server passed the command of that number on to the controllers
    // (done), or refused it as held too long on its way.
    void controlAnswered(int number, bool done);

public slots:
    void onConnected();
    void onReadyRead();
    void onDisConnected();
    void OnSendDataToServer(QString command, QVariant data);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startReconnectTimer();
    void linkLost(bool fault);
    void handleMessage(const QByteArray &raw);
    void handleEvent(const QJsonObject &object);
    void handleReply(const QJsonObject &object, bool ownLogin);
    void noteAnswer(const QString &command);
    void emitLinkEvents(int occurred);
    void emitEvent(int eventCode, int occurred);
    void onSessionLoginRefused(bool inUse);
    void askForHistory();
    void sendSessionLogin();
    void handleHistoryEnd(const QJsonObject &object);
    void setLive(bool live, bool tellAgain = false);

    QString m_strHost;
    quint16 m_nPort = 0;
    int m_nReconnectTimerId = 0;
    QBasicTimer *m_pHeartbeat = nullptr;
    quint8 m_uchSilence = 0;
    int m_nReconnectMs = 5000;
    int m_nHeartbeatMs = 5000;
    // The link state last told (-1 before the first connection).
    int m_nLinkState = -1;
    // Whether the server has said anything on this connection, and whether
    // the session's login, sent again at the connection, still waits for it.
    bool m_bAnswered = false;
    bool m_bReloginPending = false;
    int m_nConnectionNumber = 0;
    // Since when the server refuses the session's login at reconnections.
    QElapsedTimer m_refusedSince;
    int m_nRefusalGraceMs = 30000;
    // Bytes of a message still waiting for its end survive from one read to
    // the next; a lost connection drops them.
    CJsonFramer m_framer;
    bool m_bLive = false;
    // The server's record of the gap before this connection was filed: what
    // the server says from now on keeps the record current.
    bool m_bRecordCurrent = false;
    QHash<QString, HistoryPlace> m_places;
};
