/*
 * Holds shown messages in the order they were noted and trims them only from the front, so a read
 * filters by the window again.
 */
#include "COrderShown.h"

#include "COrderWindow.h"

bool COrderShown::isInWindow(qint64 position, qint64 newest) const
{
    return m_geometry.sideOf(position, newest) != COrderWindow::Side::Beyond;
}

void COrderShown::note(const COrderedMessage &message, qint64 position, qint64 newest)
{
    m_shown.append({message, position});
    // Both conditions must hold: a short list keeps entries beyond the window, and a first entry
    // still within it stops the trimming.
    while (!m_shown.isEmpty()
           && (m_shown.size() > m_geometry.window() || !isInWindow(m_shown.first().position, newest)))
        m_shown.removeFirst();
}

void COrderShown::forget(qint64 position, const QString &fingerprint)
{
    // Runs from the back so that a removal shifts no index still to be visited; every match goes.
    for (int index = int(m_shown.size()) - 1; index >= 0; --index) {
        const COrderPlacedMessage &shown = m_shown.at(index);
        if (shown.position == position && shown.message.fingerprint == fingerprint)
            m_shown.removeAt(index);
    }
}

QList<COrderPlacedMessage> COrderShown::inWindow(qint64 newest) const
{
    QList<COrderPlacedMessage> shown;
    for (const COrderPlacedMessage &each : m_shown) {
        if (isInWindow(each.position, newest))
            shown.append(each);
    }
    return shown;
}
