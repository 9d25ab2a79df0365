#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// The login lists of every client share the event loop: at each turn they
// get one slice of its time, a batch for each list in round, and the rest of
// the loop is left to the controllers' datagrams and the live events.
// After a restart every client takes its list at once; a timer per list
// would run all of their batches in one pass of the loop while the fires
// waited behind them.  A list's first turn, and a turn after one that sent
// a batch or after a client took what it had, comes as soon as the loop
// has served what waited meanwhile: the lists go as fast as their clients
// take them and the loop has time, not a batch per list per interval (the
// fires a restart's lists carry would wait seconds behind fifty lists at
// that pace).  Only a turn in which every list waited for its client, with
// no client taking its bytes since, waits the interval.  A list still
// telling fire alarms (each list tells them first) takes its turn before
// the lists past them: after a restart the fires reach every client before
// the rest of any list holds them up.
class CLoginListTurns : public QObject
{
    Q_OBJECT

public:
    // What one turn may spend on the lists, the first batch whatever it costs.
    static const int kDefaultSliceMs = 4;
    static const int kHeldPollMs = 10;
    // What a list did at its turn: sent a batch (its next one of fire
    // alarms or not), waited for its client to take what it has, held its
    // batch while its client reads what the system holds for it, or was
    // through.  A list's first batch counts as one of fire alarms.  No
    // signal tells that a client read what the system holds: a held list
    // has its next turn within kHeldPollMs, whatever the interval.
    enum class Step { SentFires, Sent, Waited, Held, Done };
    using Batch = std::function<Step()>;
    // Sends the owner's next batch; false once its list is through.
    using SimpleBatch = std::function<bool()>;

    static CLoginListTurns &instance();

    // The list takes its batches at turns at most this far apart; a list
    // already in the round keeps its place.
    void enlist(QObject *owner, int intervalMs, Batch batch);
    void enlist(QObject *owner, int intervalMs, SimpleBatch batch);
    void leave(QObject *owner);
    // A client took what its list had sent: the next turn comes at once.
    void wake();
    bool isEnlisted(const QObject *owner) const;
    int count() const { return int(m_round.size()); }
    void setSliceMs(int milliseconds) { m_sliceMs = milliseconds; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct List
    {
        QPointer<QObject> owner;
        Batch batch;
        bool tellsFires = true;
    };

    CLoginListTurns() = default;
    // What the turn's lists did, all told.
    struct TurnResult
    {
        bool sent = false;
        bool held = false;
    };
    TurnResult turn();
    int nextTurnMs(const TurnResult &result) const;

    QList<List> m_round;
    QBasicTimer m_timer;
    int m_intervalMs = 10;
    int m_sliceMs = kDefaultSliceMs;
};
