#include "COrderHeld.h"

#include "COrderWindow.h"

void COrderHeld::hold(const COrderedMessage &message, qint64 position)
{
    m_held.append({message, position});
    if (m_held.size() > m_geometry.window())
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
    if (m_rows.size() > m_geometry.lap())
        m_rows.removeFirst();
}

QList<COrderPlacedMessage> COrderHeld::takeRows()
{
    QList<COrderPlacedMessage> rows;
    rows.swap(m_rows);
    return rows;
}

// The list kept beside the count is what was held, in the order it was
// held; the rows give each its message.  Rows repeat a place and bytes (a
// copy, a second row of a message that ended a state), so the rows' order
// is not the order things were held in.
void COrderHeld::holdRows(const COrderKept::Places &kept, const QList<COrderPlacedMessage> &rows)
{
    m_held.clear();
    for (const auto &place : kept) {
        for (auto each = rows.crbegin(); each != rows.crend(); ++each) {
            if (each->position == place.first && each->message.fingerprint == place.second) {
                m_held.append(*each);
                break;
            }
        }
    }
}
