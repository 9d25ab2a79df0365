#pragma once

#include "CJsonFramer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A server of the client JSON protocol on loopback, for the monitoring
// client's link.  It listens on 127.0.0.1 or another 127.x address (which
// the client treats as a remote server), takes one client at a time, sends
// messages whole, split over writes or joined in one write, can stay silent
// or drop the client, and keeps every message the client sends.  It can
// answer logins as the server does, after a delay, and be stopped (it
// reads nothing, the kernel keeps what arrives) and continued.
class CFakeClientServer : public QObject
{
    Q_OBJECT

public:
    explicit CFakeClientServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    void stopListening() { m_server.close(); }
    bool hasClient() const;
    bool waitForClient(int timeoutMs = 3000);
    // Closes the current client's connection.
    void dropClient();
    bool waitForClientGone(int timeoutMs = 3000);
    int connectionCount() const { return m_nConnections; }

    void sendRaw(const QByteArray &bytes);
    void send(const QJsonObject &message);
    // Sends the bytes in pieces, letting the client read each on its own.
    void sendSplit(const QByteArray &bytes, int pieceSize);
    // The messages in one write.
    void sendJoined(const QList<QJsonObject> &messages);

    bool waitForMessages(int count, int timeoutMs = 3000);
    // True when no message arrives within the wait.
    bool staysSilent(int waitMs);
    QList<QJsonObject> messages() const { return m_messages; }
    QList<QByteArray> rawMessages() const { return m_raw; }
    QStringList commands() const;
    void clear();

    // Indented JSON as the server writes it.
    static QByteArray bytesOf(const QJsonObject &message);
    static QJsonObject message(const QString &command, const QJsonObject &members = QJsonObject());
    // A "NewEvent" with the given members.
    static QJsonObject newEvent(const QJsonObject &members);
    // The marker the server sends before (opens) and after the list of
    // current events it gives a client after its login.
    static QJsonObject listMarker(bool opens);
    // That list: the events between its two markers.
    static QList<QJsonObject> currentList(const QList<QJsonObject> &events);

    static void runEvents(int milliseconds);

    // Answers every "Login" after the delay as the server does: "LogOK" for
    // the account when the connection does not hold it yet, "LogFailed" for
    // a wrong name or password and for the account the connection already
    // holds (logged in elsewhere, as the server sees it).
    void answerLogins(const QString &user, const QString &password, int delayMs);
    // Keeps a record of what it logged, as the server's system log, and
    // answers "GetHistory" from it: the events after the cursor the client
    // gives ("HistoryEvent"), at most the number given in one answer, then
    // "HistoryEnd" with the new cursor; no cursor gets the newest one.
    // Without it the fake is a server that keeps no such record.
    void keepRecord(int eventsPerAnswer = 500);
    // A "NewEvent" the server logged (whether or not it reached a client).
    void log(const QJsonObject &event);
    int historyAnswers() const { return m_nHistoryAnswers; }
    // Its record is not the log the client's cursor was given in (another
    // server, a restored database): every "HistoryEnd" says so ("n" 1).
    void tellAnotherLog() { m_bAnotherLog = true; }
    // Whether a "SetControl" that names its number ("c") is answered at
    // once with "ControlDone", as the server answers one it passes on to
    // the controllers (the default), or left unanswered.
    void answerCommands(bool answer) { m_bAnswerCommands = answer; }
    // Stopped, nothing is read or answered; continued, what waited is read.
    void stop();
    void resume();
    bool isStopped() const { return m_bStopped; }

private:
    void adopt(QTcpSocket *socket);
    void readPending();
    void answerLogin(const QJsonObject &login);
    void answerHistory(const QString &cursor);

    QTcpServer m_server;
    QPointer<QTcpSocket> m_socket;
    CJsonFramer m_framer;
    QList<QJsonObject> m_messages;
    QList<QByteArray> m_raw;
    int m_nConnections = 0;
    bool m_bStopped = false;
    bool m_bAnswerLogins = false;
    bool m_bAnswerCommands = true;
    QString m_strUser;
    QString m_strPassword;
    int m_nAnswerDelayMs = 0;
    bool m_bKeepsRecord = false;
    int m_nEventsPerAnswer = 500;
    int m_nHistoryAnswers = 0;
    bool m_bAnotherLog = false;
    QList<QJsonObject> m_record;
    // The account the current connection holds; empty before a login.
    QString m_strLoggedIn;
};
