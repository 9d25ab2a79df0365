/*
 * Plays a controller's sending at random: a step may number a new message, repeat an earlier one,
 * restart the count or mark the next message for delay. New messages go through number(), which
 * delivers them or holds them until releaseDue() finds their step reached. All draws share one
 * generator, so adding or reordering one changes what a seed gives.
 */
#include "CLinkHistory.h"

#include "CFakeUdpController.h"
#include "COrderKeeper.h"
#include "OrderCodes.h"

CLinkHistory::CLinkHistory(quint32 seed)
    : m_random(seed)
{
}

QList<QByteArray> CLinkHistory::deliveries(int length)
{
    for (int step = 0; step < length; ++step) {
        releaseDue(step);
        playStep(step);
    }
    releaseDue(length + COrderKeeper::kWindow);
    return m_delivered;
}

void CLinkHistory::playStep(int step)
{
    const int roll = int(m_random.bounded(100));
    if (m_random.bounded(4) != 0)
        m_clock = m_clock.addSecs(1);
    if (roll < 1) {
        restartCount();
    } else if (roll < 2) {
        restartCount();
        number(OrderCodes::StartReport, CFakeUdpController::startReportRest(m_clock, ++m_startNumber), step);
    } else if (roll < 17 && !m_sent.isEmpty()) {
        const int behind = int(m_random.bounded(qMin(COrderKeeper::kWindow, int(m_sent.size()))));
        m_delivered.append(m_sent.at(m_sent.size() - 1 - behind));
    } else if (roll < 25) {
        // Rolls 2 to 16 land here too while nothing is sent yet; the mark lasts until number()
        // uses it.
        m_delayNext = true;
    } else if (roll < 50) {
        number(OrderCodes::Beat, CFakeUdpController::controllerRest(m_clock), step);
    } else if (roll < 58) {
        number(OrderCodes::Reset, CFakeUdpController::controllerRest(m_clock), step);
    } else {
        static const quint8 codes[] = {OrderCodes::Fire, OrderCodes::Fault, OrderCodes::Fault, OrderCodes::FaultEnd};
        const quint8 code = codes[m_random.bounded(4)];
        number(code, CFakeUdpController::deviceRest(m_clock, 1 + int(m_random.bounded(4))), step);
    }
}

void CLinkHistory::restartCount()
{
    m_next = 0;
    m_sent.clear();
}

void CLinkHistory::number(quint8 code, const QByteArray &rest, int step)
{
    const QByteArray bytes = CFakeUdpController::message(code, 1, m_next++, rest);
    m_sent.append(bytes);
    if (m_sent.size() > COrderKeeper::kWindow)
        m_sent.removeFirst();
    if (!m_delayNext) {
        m_delivered.append(bytes);
        return;
    }
    m_delayNext = false;
    // A message held at step 10 is due at step 11 to 16, so later ones may overtake it.
    m_delayed.insert(step + 1 + int(m_random.bounded(6)), bytes);
}

void CLinkHistory::releaseDue(int step)
{
    // Among messages due at the same step, QMultiMap yields the last inserted first, so they
    // arrive in reverse.
    for (auto due = m_delayed.begin(); due != m_delayed.end();) {
        if (due.key() > step) {
            ++due;
            continue;
        }
        m_delivered.append(due.value());
        due = m_delayed.erase(due);
    }
}
