#include "CLogViewFeed.h"

#include <QEvent>
#include <QTimerEvent>
#include <QWidget>

CLogViewFeed::CLogViewFeed(int maxRows, Show show, QObject *parent)
    : QObject(parent)
    , m_maxRows(maxRows)
    , m_show(std::move(show))
{
}

void CLogViewFeed::watch(QWidget *view)
{
    if (m_view)
        m_view->removeEventFilter(this);
    m_view = view;
    if (view)
        view->installEventFilter(this);
}

// A window that was never shown counts by its tabs alone: what is chosen
// there is what the operator sees once it opens.
bool CLogViewFeed::isInSight() const
{
    if (!m_view)
        return true;
    const QWidget *window = m_view->window();
    if (!m_view->isVisibleTo(window))
        return false;
    return window->isVisible() || !window->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void CLogViewFeed::add(const QStringList &cells)
{
    addMade([cells] { return cells; });
}

void CLogViewFeed::addMade(MakeRow make)
{
    m_waiting.append(std::move(make));
    if (m_waiting.size() > m_maxRows)
        m_waiting.removeFirst();
    if (!m_timer.isActive() && isInSight())
        m_timer.start(kDefaultBatchMs, this);
}

void CLogViewFeed::flush()
{
    m_timer.stop();
    if (m_waiting.isEmpty())
        return;
    const QList<MakeRow> made = m_waiting;
    m_waiting.clear();
    QList<QStringList> rows;
    rows.reserve(made.size());
    for (const MakeRow &make : made) {
        QStringList cells = make();
        if (!cells.isEmpty())
            rows.append(std::move(cells));
    }
    if (!rows.isEmpty())
        m_show(rows);
}

void CLogViewFeed::wake()
{
    if (!m_waiting.isEmpty() && isInSight())
        flush();
}

void CLogViewFeed::clear()
{
    m_timer.stop();
    m_waiting.clear();
}

void CLogViewFeed::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // Out of sight the rows wait for the view's showing.
    if (isInSight())
        flush();
    else
        m_timer.stop();
}

bool CLogViewFeed::eventFilter(QObject *watched, QEvent *event)
{
    // Shown: the rows go in once the showing is through.
    if (watched == m_view && event->type() == QEvent::Show && !m_waiting.isEmpty())
        m_timer.start(0, this);
    return QObject::eventFilter(watched, event);
}
