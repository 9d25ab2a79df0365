#pragma once

#include "CJsonFramer.h"
#include "StormPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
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
    // The same without waiting for the answer: false when the connection
    // failed; answered() tells when the answer came.
    bool startLogIn(quint16 port);
    bool answered() const { return m_answered; }
    const QString &user() const { return m_user; }
    // When the server's connection closed since the last login, ms on the
    // bench's clock; -1 while it is open.
    double closedAtMs() const { return m_closedAtMs; }
    // The longest the client went without a heartbeat written while logged
    // in, ms: the server ends a connection silent for some 15 to 20 s.
    double longestBeatGapMs() const { return m_longestBeatGapMs; }
    bool isConnected() const { return m_server.state() == QAbstractSocket::ConnectedState; }
    void beat();
    // One answer to a "GetHistory": the events it told (a state, and 1 for
    // its occurrence, 0 for its end), the cursor ("l"), the count the
    // server gave ("p") and whether more follow ("h").
    struct HistoryPage
    {
        QList<QPair<StormState, int>> events;
        QString cursor;
        int count = 0;
        bool more = false;
    };
    // Asks for what the server logged after the cursor (empty: none; the
    // answer is then the newest cursor alone) and waits for the answer's
    // end; false when none came.
    bool askHistory(const QString &cursor, int patienceMs);
    const QList<HistoryPage> &historyPages() const { return m_historyPages; }
    // Every message the server's connection reads, as it is read.
    void setTap(Tap tap) { m_tap = std::move(tap); }

    // What the client was told of a state: when first (live or in a list)
    // and first live, and the last telling: when, with which message
    // number ("a") and property, live or in a list.  Ms on the bench's clock.
    struct Told
    {
        double firstMs = -1;
        double firstLiveMs = -1;
        double lastMs = -1;
        int lastNumber = 0;
        int lastProperty = 0;
        bool lastListed = false;
    };

    bool listClosed() const { return m_listsClosed > m_listsAtLogin; }
    const QSet<StormState> &picture() const { return m_picture; }
    const QHash<StormState, Told> &told() const { return m_told; }
    // The first live arrival of an occurrence; -1 when none came live.
    double arrivedLive(const StormState &state) const { return m_told.value(state).firstLiveMs; }
    // The first arrival, live or in a login list; -1 when none came.
    double arrived(const StormState &state) const { return m_told.value(state).firstMs; }
    // The list of each login from now on keeps the times its occurrences
    // carry ("o"), as the server wrote them.
    void keepListedTimes() { m_keepListedTimes = true; }
    const QHash<StormState, QByteArray> &listedTimes() const { return m_listedTimes; }
    // Messages of a connection numbered ("a") as one of the last
    // kNumbersRemembered before it on that connection, and the runs of that
    // many messages on a connection of which more than half were: a server
    // that numbers its messages afresh repeats a number only when a message
    // goes twice (a login list may tell a link's verdict twice).
    int numbersRepeated() const { return m_numbersRepeated; }
    // The run under way counts once it holds a tenth of a run.
    int runsMostlyRepeated() const;
    static constexpr int kNumbersRemembered = 1000;
    // Occurrences the login lists brought.
    const QSet<StormState> &listed() const { return m_listed; }
    // Events (not markers) the server's connection brought, and its bytes.
    qint64 eventsReceived() const { return m_events; }
    qint64 serverBytes() const { return m_serverBytes; }
    // Where a late message spent its time: the bytes the connection read
    // after the moment given up to and with the read at the other (what was
    // queued ahead of the message), the largest single read (what the
    // buffers between the server and the client held at once), and when
    // the last login was answered and its list closed (ms on the bench's
    // clock, -1 when not yet).
    qint64 bytesReadBetween(double afterMs, double untilMs) const;
    qint64 largestRead() const { return m_largestRead; }
    double answeredAtMs() const { return m_answeredAtMs; }
    double listClosedAtMs() const { return m_listClosedAtMs; }

private:
    void readServer();
    void take(const QByteArray &frame);

    const QElapsedTimer &m_clock;
    QString m_user;
    QTcpSocket m_server;
    CJsonFramer m_framer;
    Tap m_tap;
    QSet<StormState> m_picture;
    void checkNumber(const QByteArray &frame);

    QHash<StormState, Told> m_told;
    QList<HistoryPage> m_historyPages;
    HistoryPage m_historyPage;
    bool m_keepListedTimes = false;
    QHash<StormState, QByteArray> m_listedTimes;
    // The connection's message numbers, by the count of messages before them.
    QHash<int, qint64> m_numbersSeen;
    qint64 m_messagesOnConnection = 0;
    int m_numbersRepeated = 0;
    int m_repeatedInRun = 0;
    int m_runsMostlyRepeated = 0;
    QSet<StormState> m_listed;
    int m_listsClosed = 0;
    int m_listsAtLogin = 0;
    bool m_inList = false;
    bool m_answered = false;
    double m_closedAtMs = -1;
    double m_lastBeatMs = -1;
    double m_longestBeatGapMs = 0;
    qint64 m_events = 0;
    qint64 m_serverBytes = 0;
    // Each read: when, and the connection's bytes up to and with it.
    struct Read
    {
        double ms;
        qint64 bytes;
    };
    QList<Read> m_reads;
    qint64 m_largestRead = 0;
    double m_answeredAtMs = -1;
    double m_listClosedAtMs = -1;
};
