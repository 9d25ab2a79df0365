/*
 * Keeps two bounded lists of messages with their places, each dropping its oldest entry when full.
 * The held messages can be given out as bare places and fingerprints by inOrder(); holdRows()
 * turns such a list back into full messages, using rows like those gathered by noteRow() and
 * handed over by takeRows().
 */
#include "COrderHeld.h"

#include "COrderWindow.h"

void COrderHeld::hold(const COrderedMessage &message, qint64 position)
{
    m_held.append({message, position});
    if (m_held.size() > COrderWindow::kWindow)
        m_held.removeFirst();
}

COrderKept::Places COrderHeld::inOrder() const
{
    COrderKept::Places held;
    for (const COrderPlacedMessage &each : m_held)
        held.append({each.position, each.message.fingerprint});
    return held;
}

void COrderHeld::noteRow(const COrderedMessage &message, qint64 place)
{
    m_rows.append({message, place});
    if (m_rows.size() > COrderWindow::kLap)
        m_rows.removeFirst();
}

QList<COrderPlacedMessage> COrderHeld::takeRows()
{
    QList<COrderPlacedMessage> rows;
    rows.swap(m_rows);
    return rows;
}

void COrderHeld::holdRows(const COrderKept::Places &kept, const QList<COrderPlacedMessage> &rows)
{
    COrderKept::Places left = kept;
    m_held.clear();
    for (const COrderPlacedMessage &each : rows) {
        // Each match uses up one kept place, so a place kept once holds one row even if two rows
        // bear it. Kept places without a row are dropped, and the order is that of the rows.
        if (left.removeOne({each.position, each.message.fingerprint}))
            m_held.append(each);
    }
}
