#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <map>
#include <utility>

// Deadlines of many objects kept with one timer, armed for the earliest:
// adding, moving and removing a deadline costs the same however many are
// waiting, where a timer of each would make every one of them cost the
// length of the system's timer list.  An object that is destroyed leaves.
class CDeadlineQueue : public QObject
{
    Q_OBJECT

public:
    explicit CDeadlineQueue(QObject *parent = nullptr);

    // The entry is due inMs from now; a deadline it had is replaced.
    void add(QObject *entry, qint64 inMs);
    void remove(QObject *entry);
    bool contains(QObject *entry) const { return m_dueOf.contains(entry); }
    int count() const { return int(m_dueOf.size()); }

signals:
    // The entry's deadline passed; it has left the queue.
    void due(QObject *entry);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    using Key = std::pair<qint64, quint64>;
    void arm();
    bool take(QObject *entry);

    std::map<Key, QObject *> m_byDue;
    QHash<QObject *, Key> m_dueOf;
    QBasicTimer m_timer;
    QElapsedTimer m_clock;
    quint64 m_nAdded = 0;
    qint64 m_armedFor = -1;
};
