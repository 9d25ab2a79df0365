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
// waited behind them.
class CLoginListTurns : public QObject
{
    Q_OBJECT

public:
    // What one turn may spend on the lists, the first batch whatever it costs.
    static const int kDefaultSliceMs = 4;
    // Sends the owner's next batch; false once its list is through.
    using Batch = std::function<bool()>;

    static CLoginListTurns &instance();

    // The list takes its batches at turns this far apart; a list already
    // in the round keeps its place.
    void enlist(QObject *owner, int intervalMs, Batch batch);
    void leave(QObject *owner);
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
    };

    CLoginListTurns() = default;
    void turn();

    QList<List> m_round;
    QBasicTimer m_timer;
    int m_intervalMs = 10;
    int m_sliceMs = kDefaultSliceMs;
};
