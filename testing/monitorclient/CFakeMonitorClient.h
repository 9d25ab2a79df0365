#pragma once

#include "CJsonFramer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

// A monitoring client on loopback speaking the server's JSON protocol.  It
// can connect from another 127.x address (so the server sees a remote
// machine), sends messages whole, split over writes or joined in one, and
// keeps every message the server sends, with its raw bytes.
class CFakeMonitorClient : public QObject
{
    Q_OBJECT

public:
    explicit CFakeMonitorClient(QObject *parent = nullptr);

    bool connectTo(quint16 port, const QHostAddress &from = QHostAddress::LocalHost, int timeoutMs = 3000);
    void disconnectFromServer();
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool waitForDisconnected(int timeoutMs = 3000);

    void sendRaw(const QByteArray &bytes);
    void send(const QJsonObject &message);
    // Sends the bytes in pieces, letting the server read each on its own.
    void sendSplit(const QByteArray &bytes, int pieceSize);
    void login(const QString &user, const QString &password);
    void logout(const QString &user);
    // Connects from loopback, logs in at once and waits for the server's
    // "LogOK"; false when any of them does not happen within timeoutMs each.
    bool connectAndLogIn(quint16 port, const QString &user, const QString &password, int timeoutMs);

    // Sends a heartbeat each interval from now on, as the monitoring client
    // does, so the server keeps a logged-in client however long a test runs.
    void keepBeating(int intervalMs = 2000);

    bool waitForMessages(int count, int timeoutMs = 3000);
    bool staysSilent(int waitMs);
    QList<QJsonObject> messages() const { return m_messages; }
    QList<QByteArray> rawMessages() const { return m_raw; }
    QStringList commands() const;
    // The messages of one command ("NewEvent", "LogOK" ...), in their order.
    QList<QJsonObject> messagesOf(const QString &command) const;
    void clear();

    static QJsonObject message(const QString &command, const QJsonObject &members = QJsonObject());

private:
    void readPending();

    QTcpSocket m_socket;
    QTimer m_beating;
    CJsonFramer m_framer;
    QList<QJsonObject> m_messages;
    QList<QByteArray> m_raw;
};
