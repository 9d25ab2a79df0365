#include "CLogViewFeed.h"

#include <QTimerEvent>

CLogViewFeed::CLogViewFeed(int maxRows, Show show, QObject *parent)
    : QObject(parent)
    , m_maxRows(maxRows)
    , m_show(std::move(show))
{
}

void CLogViewFeed::add(const QStringList &cells)
{
    m_waiting.append(cells);
    if (m_waiting.size() > m_maxRows)
        m_waiting.removeFirst();
    if (!m_timer.isActive())
        m_timer.start(kDefaultBatchMs, this);
}

void CLogViewFeed::flush()
{
    m_timer.stop();
    if (m_waiting.isEmpty())
        return;
    const QList<QStringList> rows = m_waiting;
    m_waiting.clear();
    m_show(rows);
}

void CLogViewFeed::clear()
{
    m_timer.stop();
    m_waiting.clear();
}

void CLogViewFeed::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        flush();
    else
        QObject::timerEvent(event);
}
