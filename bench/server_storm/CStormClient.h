#pragma once

#include "CStormFrames.h"
#include "StormPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QTcpSocket>

#include <functional>

// One raw monitoring client of the storm: its connection to the server
// (logs in, beats, reads every message and keeps only what the bench
// judges: the picture, and when each occurrence came live).  It may be
// moved to a reader thread of its own (CStormReaders): its connection is
// then read there, each message timed as it is read, and what the bench's
// own thread asks of it (a login, a beat, a history) runs there too; what
// it keeps is read from any thread.
class CStormClient : public QObject
{
    Q_OBJECT

public:
    // The messages of one read, each as the server wrote it.
    using Tap = std::function<void(const QList<QByteArray> &messages)>;

    // station: the address of the client's machine, one of loopback's.
    CStormClient(const QElapsedTimer &clock, const QString &user, const QHostAddress &station);

    // Connects and logs in again (a server restarted); the picture starts
    // afresh with the list the login brings.
    bool logIn(quint16 port);
    // The same without waiting for the connection or the answer: the login
    // goes on the client's own thread as soon as it is free, as a station
    // logs in on its own machine; answered() tells when the answer came,
    // loginFailed() when the connection could not be made.
    void startLogIn(quint16 port);
    bool answered() const;
    bool loginFailed() const;
    const QString &user() const { return m_user; }
    // When the server's connection closed since the last login, ms on the
    // bench's clock; -1 while it is open.
    double closedAtMs() const;
    // The longest the client went without a heartbeat written while logged
    // in, ms: the server ends a connection silent for some 15 to 20 s.
    double longestBeatGapMs() const;
    bool isConnected() const;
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
    QList<HistoryPage> historyPages() const;
    // Every message the server's connection reads, as it is read, on the
    // thread that reads it.
    void setTap(Tap tap);

    // What the client was told of a state: when first (live or in a list),
    // on the connection of which login (1 the first), and first live, and
    // the last telling: when, with which message number ("a") and
    // property, live or in a list.  Ms on the bench's clock.
    struct Told
    {
        double firstMs = -1;
        int firstLogin = 0;
        bool firstListed = false;
        double firstLiveMs = -1;
        double lastMs = -1;
        int lastNumber = 0;
        int lastProperty = 0;
        bool lastListed = false;
    };

    bool listClosed() const;
    QSet<StormState> picture() const;
    bool shows(const QSet<StormState> &picture) const;
    Told told(const StormState &state) const;
    // The first live arrival of an occurrence; -1 when none came live.
    double arrivedLive(const StormState &state) const { return told(state).firstLiveMs; }
    // The first arrival, live or in a login list; -1 when none came.
    double arrived(const StormState &state) const { return told(state).firstMs; }
    // The list of each login from now on keeps the times its occurrences
    // carry ("o"), as the server wrote them.
    void keepListedTimes();
    QHash<StormState, QByteArray> listedTimes() const;
    // Messages of a connection numbered ("a") as one of the last
    // kNumbersRemembered before it on that connection, and the runs of that
    // many messages on a connection of which more than half were: a server
    // that numbers its messages afresh repeats a number only when a message
    // goes twice (a login list may tell a link's verdict twice).
    int numbersRepeated() const;
    // The run under way counts once it holds a tenth of a run.
    int runsMostlyRepeated() const;
    static constexpr int kNumbersRemembered = 1000;
    // Occurrences the login lists brought.
    // Events (not markers) the server's connection brought, and its bytes.
    qint64 eventsReceived() const;
    qint64 serverBytes() const;
    // Where a late message spent its time: the bytes the connection read
    // after the moment given up to and with the read at the other (what was
    // queued ahead of the message), the largest single read (what the
    // buffers between the server and the client held at once), and when
    // the last login was answered and its list closed (ms on the bench's
    // clock, -1 when not yet).
    qint64 bytesReadBetween(double afterMs, double untilMs) const;
    qint64 largestRead() const;
    double answeredAtMs() const;
    double listClosedAtMs() const;
    // The first fire alarm told since the last login: the one the
    // station's first-alarm line names.  Empty (number 0) while none came.
    StormState firstFireSinceLogin() const;

private:
    // Runs the work on the thread that reads the connection, and waits for it.
    void onOwnThread(const std::function<void()> &work);
    bool connectAndLogIn(quint16 port);
    void readServer();
    // A message read at the moment given (ms on the bench's clock).
    void take(const QByteArray &frame, double readMs);
    bool listClosedLocked() const { return !m_loginStarting && m_listsClosed > m_listsAtLogin; }

    const QElapsedTimer &m_clock;
    QString m_user;
    QHostAddress m_station;
    // Guards what follows: written where the connection is read, read by
    // the bench's own thread.
    mutable QMutex m_lock;
    QTcpSocket m_server;
    bool m_connected = false;
    int m_logins = 0;
    CStormFrames m_framer;
    Tap m_tap;
    QSet<StormState> m_picture;
    void checkNumber(int messageNumber);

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
    int m_listsClosed = 0;
    int m_listsAtLogin = 0;
    bool m_inList = false;
    bool m_answered = false;
    // A login asked for that the client's thread has not begun yet: what
    // the last one brought counts no more.
    bool m_loginStarting = false;
    bool m_loginFailed = false;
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
    StormState m_firstFire;
};
