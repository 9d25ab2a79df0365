/*
 * Hands one client the current entries batch by batch and decides which live events it still gets
 * meanwhile. open() fixes the serials and the routing stamp; takeBatch() walks the serials, and
 * admitLive() measures live events against both. Each side notes in a set what it sent, and the
 * other side reads that set to skip it.
 */
#include "CLoginList.h"

#include "CEventProcess.h"

CLoginList::CLoginList(const CEventProcess *router)
    : m_router(router)
{
}

void CLoginList::awaitOpening()
{
    stop();
    m_stage = Stage::Awaiting;
}

QList<CEvent> CLoginList::open()
{
    stop();
    m_stage = Stage::Listing;
    QList<CEvent> now{CEventProcess::currentListMarker(true)};
    if (!m_router) {
        now.append(CEventProcess::currentListMarker(false));
        return now;
    }
    m_listStamp = m_router->lastStamp();
    m_pending = m_router->currentSerialsFiresFirst();
    // Fires come first, so the last serial need not be the largest: 9, 4, 7 gives 9.
    for (const CCurrentEvents::Serial serial : qAsConst(m_pending))
        m_lastListed = qMax(m_lastListed, serial);
    m_sentByList.reserve(int(m_pending.size()));
    // Every link's last verdict, lost or back: no current entry, but the
    // client is told it from the server, not from its own link.
    now.append(m_router->linkStateEvents());
    if (m_pending.isEmpty())
        now.append(CEventProcess::currentListMarker(false));
    return now;
}

CLoginList::Batch CLoginList::takeBatch(int count)
{
    Batch batch;
    batch.entries.reserve(qMin(count, int(m_pending.size()) - m_next));
    while (hasPending() && batch.entries.size() < count) {
        const CCurrentEvents::Serial serial = m_pending.at(m_next++);
        if (!m_sentLive.isEmpty() && m_sentLive.remove(serial))
            continue;
        const CEvent *event = m_router ? m_router->currentEvent(serial) : nullptr;
        if (!event)
            continue;
        batch.entries.append({serial, event});
        m_sentByList.insert(serial);
        // Overwritten per entry, so the batch's last one decides: a fire followed by a fault
        // leaves false.
        m_tellsFires = CCurrentState::isFireAlarm(*event);
    }
    // Clearing m_pending lets closes come true once per opening; m_sentByList stays, as live
    // tellings may still arrive late.
    if (!hasPending() && m_stage == Stage::Listing && !m_pending.isEmpty()) {
        batch.closes = true;
        m_pending.clear();
        m_next = 0;
        m_sentLive.clear();
    }
    return batch;
}

bool CLoginList::admitLive()
{
    const quint64 stamp = m_router ? m_router->liveStamp() : 0;
    if (m_stage == Stage::Idle || stamp == 0)
        return true;
    if (m_stage == Stage::Awaiting || stamp <= m_listStamp)
        return false;
    const CCurrentEvents::Serial serial = m_router->liveSerial();
    if (serial == 0 || serial > m_lastListed)
        return true;
    if (m_sentByList.remove(serial))
        return false;
    // With nothing pending no batch would look the serial up again, so it is not noted.
    if (hasPending())
        m_sentLive.insert(serial);
    return true;
}

void CLoginList::stop()
{
    m_stage = Stage::Idle;
    m_listStamp = 0;
    m_pending.clear();
    m_next = 0;
    m_lastListed = 0;
    m_tellsFires = true;
    m_sentLive.clear();
    m_sentByList.clear();
}
