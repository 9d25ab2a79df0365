#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMultiMap>
#include <QRandomGenerator>

// What one link's controller sends, as the network delivers it: several
// messages in flight and sent again, copies and delays, heartbeats
// numbered with the messages, a clock that stands still, restarts of the
// count reported and unreported.  The same seed gives the same datagrams.
class CLinkHistory
{
public:
    explicit CLinkHistory(quint32 seed);

    // The datagrams of that many steps, in the order they arrive.
    QList<QByteArray> deliveries(int length);

private:
    void playStep(int step);
    // A new count starts from 0; nothing of the old one comes again.
    void restartCount();
    void number(quint8 code, const QByteArray &rest, int step);
    void releaseDue(int step);

    QRandomGenerator m_random;
    QDateTime m_clock{QDate(2026, 12, 16), QTime(8, 0)};
    quint8 m_next = 0;
    quint16 m_startNumber = 0;
    bool m_delayNext = false;
    // What the controller may still send again: its window.
    QList<QByteArray> m_sent;
    QList<QByteArray> m_delivered;
    QMultiMap<int, QByteArray> m_delayed;
};
