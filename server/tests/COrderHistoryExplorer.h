#pragma once

#include "COrderKeeper.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Every history of a few arrivals on one link, at a small count, judged by
// the order keeper and checked against what the controller did: nothing of
// the keeper is used to tell what is on (see tst_orderexhaustive for the
// checks).  A history is made of what the controller does (numbers a
// heartbeat, a fault of device 1, its restoration, a fire of device 2, a
// reset; restarts with a report of the start or without one), what the
// network does with each numbered datagram (delivers it at once, holds it,
// delivers it again or late while the link has numbered fewer than a lap
// of messages after it) and restarts of the server between arrivals.
// With two controllers behind the link, the fire is the second
// controller's; it reports its own starts and has a reset of its own, and
// the link's one count numbers both controllers' messages.
class COrderHistoryExplorer
{
public:
    // What the controller may do in one step, and how far histories go.
    struct Bounds
    {
        int lap = 8;
        int window = 3;
        int maxSteps = 4;
        // Steps other than a message numbered and delivered at once.
        int maxSpecial = 3;
        // Fault, restoration, fire and reset messages.
        int maxStates = 3;
        int controllers = 1;
        // The kinds of message a step may number and deliver (or hold).
        QString kinds = QStringLiteral("BFEGX");
        // Runs of heartbeats, each delivered once, taken as one step: their
        // lengths (empty: none).
        QList<int> beatRuns;
        bool hold = true;
        // The kinds a step may hold (empty: every kind).
        QString holdKinds;
        bool deliverAgain = true;
        // The kinds a step may deliver again (empty: every kind).
        QString againKinds;
        bool reportedRestart = true;
        bool unreportedRestart = true;
        bool serverRestart = true;
        // A datagram the server never heard, first delivered after a later
        // reported start (see tst_orderexhaustive).
        bool crossing = false;
        // The first places of the count tried (empty: every place of a lap).
        QList<int> firstPlaces;
        // Also check the ended states shown against the consistent
        // histories (a second pass over every history one step longer).
        bool oracle = true;
        // Print every history where a state on was not shown.
        bool listMissing = false;
        // Only this history (its steps as printed), when given; or, where
        // the script does not end it, every history that begins so.
        QStringList script;
        bool scriptEnds = true;
    };

    struct Result
    {
        qint64 histories = 0;
        int longestArrivals = 0;
        int longestSteps = 0;
        // The shortest history where a state on was not shown.
        QStringList missing;
        QString missingWhat;
        // The shortest history where an ended state was shown that no
        // consistent history has on.
        QStringList endedShown;
        // Observations where a state was shown that the history had off but
        // some consistent history has on, by kind of state.
        int ambiguousFaults = 0;
        int ambiguousFires = 0;
        QStringList shortestAmbiguousFault;
        QStringList shortestAmbiguousFire;
    };

    explicit COrderHistoryExplorer(const Bounds &bounds);

    Result run();

    // States, as bits.
    static const int kFaultOn = 1;
    static const int kFireOn = 2;

private:
    struct Numbered
    {
        int count = 0;
        int place = 0;
        char kind = 'B';
        int startNumber = 0;
        bool received = false;
    };
    // A row of the system log, as the server writes it and reads it back.
    struct Row
    {
        COrderedMessage message;
        qint64 place = 0;
        COrderKeeper::Verdict verdict = COrderKeeper::Verdict::News;
        QStringList ends;
    };
    struct World
    {
        // The link's controllers.
        QList<Numbered> numbered;
        int count = 0;
        int nextPlace = 0;
        int startNumbers[3] = {0, 0, 0};
        QList<int> unacknowledged; // indexes into numbered, current count
        bool reportAwaited = false;
        // The second controller reported since the link's count began.
        bool secondReported = false;
        // The server.
        COrderKeeper keeper;
        QList<Row> rows;
        int shown = 0;
        // The history so far, and what the server saw of it.
        QStringList steps;
        int depth = 0;
        QByteArray observed;
        int arrivals = 0;
        int special = 0;
        bool lastWasServerRestart = false;
        // A start nobody reported: until the count proves it, the new
        // count's messages are judged in the old one.
        bool unreported = false;
        // The count the newest report of a start began.
        int reportedCount = 0;
        // By bit, the counts the server heard a message of before a later
        // start was reported: of a count it never heard, a datagram
        // delivered after a later start is judged as the new count's, and
        // the server promises nothing of it (docs/site.md, section 8).
        int heardCounts = 0;
    };

    void explore(const World &world);
    bool follows(const World &world, const QString &step) const;
    bool scripted(const World &world) const;
    void addStep(World &world, const QString &step) const;
    int maxSpecial() const;
    void lostBeat(const World &from);
    QByteArray keyOf(const World &world) const;
    void beatsDelivered(const World &from, int beats);
    void numberAndDeliver(const World &from, char kind, bool deliver);
    void deliverAgain(const World &from, int index);
    void restartController(const World &from, bool reported);
    void beginReportedCount(const World &from, char report, int firstPlace);
    void restartServer(const World &from);
    void arrive(World &world, int index);
    void take(World &world, int index) const;
    void judge(World &world, const COrderedMessage &message) const;
    void acknowledge(World &world, int sequence) const;
    bool check(const World &world);
    int number(World &world, char kind) const;
    bool mayNumber(const World &world) const;
    bool mayNumberKind(const World &world, char kind) const;
    int stateMessages(const World &world) const;
    int truthOf(const World &world) const;
    int applied(int shown, char kind) const;
    int ended(int shown, const QStringList &ends) const;
    int stateOf(const QString &identity) const;
    COrderedMessage messageOf(char kind) const;
    COrderedMessage messageOf(const Numbered &numbered) const;
    quint8 controllerOf(char kind) const;
    void sweep(World world);
    void classify(Result *result) const;

    Bounds m_bounds;
    bool m_secondPass = false;
    // The second pass again, for the observations it left uncovered alone:
    // a datagram delivered again spends no step there.
    bool m_widened = false;
    qint64 m_histories = 0;
    int m_longestArrivals = 0;
    int m_longestSteps = 0;
    QStringList m_missing;
    QString m_missingWhat;
    // Per observation: a state shown that the history had off (first pass),
    // and what the consistent histories have on (second pass).
    QHash<QByteArray, int> m_shownOff;
    QHash<QByteArray, QStringList> m_shownOffHistory;
    QHash<QByteArray, int> m_onSomewhere;
    // Every beginning of an observation in m_shownOff.
    QSet<QByteArray> m_prefixes;
    // The worlds the second pass explored.
    QSet<QByteArray> m_visited;
};
