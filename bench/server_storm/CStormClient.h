#pragma once

#include "CJsonFramer.h"
#include "StormPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpSocket>

#include <functional>

// One raw monitoring client of the storm: its connection to the server
// (logs in, beats, reads every message and keeps only what the bench
// judges: the picture, and when each occurrence came live), and a second
// connection to the bare server, whose bytes it only counts.
class CStormClient : public QObject
{
    Q_OBJECT

public:
    // The messages of one read, each as the server wrote it.
    using Tap = std::function<void(const QList<QByteArray> &messages)>;

    CStormClient(const QElapsedTimer &clock, const QString &user);

    // Connects and logs in again (a server restarted); the picture starts
    // afresh with the list the login brings.
    bool logIn(quint16 port);
    bool isConnected() const { return m_server.state() == QAbstractSocket::ConnectedState; }
    void beat();
    // Every message the server's connection reads, as it is read.
    void setTap(Tap tap) { m_tap = std::move(tap); }

    bool listClosed() const { return m_listsClosed > m_listsAtLogin; }
    const QSet<StormState> &picture() const { return m_picture; }
    // The first live arrival of each occurrence, ms on the bench's clock.
    const QHash<StormState, double> &arrivedLive() const { return m_arrivedLive; }
    // Occurrences the login lists brought.
    const QSet<StormState> &listed() const { return m_listed; }
    // Events (not markers) the server's connection brought, and its bytes.
    qint64 eventsReceived() const { return m_events; }
    qint64 serverBytes() const { return m_serverBytes; }

private:
    void readServer();
    void take(const QByteArray &frame);

    const QElapsedTimer &m_clock;
    QString m_user;
    QTcpSocket m_server;
    CJsonFramer m_framer;
    Tap m_tap;
    QSet<StormState> m_picture;
    QHash<StormState, double> m_arrivedLive;
    QSet<StormState> m_listed;
    int m_listsClosed = 0;
    int m_listsAtLogin = 0;
    bool m_inList = false;
    bool m_answered = false;
    qint64 m_events = 0;
    qint64 m_serverBytes = 0;
};
