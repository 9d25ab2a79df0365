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
    append({std::move(make), MakeRows(), 1});
}

void CLogViewFeed::addMadeRows(int rows, MakeRows make)
{
    if (rows > 0)
        append({MakeRow(), std::move(make), rows});
}

// Whole items are dropped; the rows of one reaching past the bound are
// trimmed when they are made.
void CLogViewFeed::append(Waiting waiting)
{
    m_waitingRows += waiting.count;
    m_waiting.push_back(std::move(waiting));
    while (m_waiting.size() > 1 && m_waitingRows - m_waiting.front().count >= m_maxRows) {
        m_waitingRows -= m_waiting.front().count;
        m_waiting.pop_front();
    }
    if (!m_timer.isActive() && isInSight())
        m_timer.start(kDefaultBatchMs, this);
}

QList<QStringList> CLogViewFeed::takeRows()
{
    std::deque<Waiting> made;
    made.swap(m_waiting);
    m_waitingRows = 0;
    QList<QStringList> rows;
    for (const Waiting &waiting : made) {
        if (waiting.rows) {
            rows.append(waiting.rows());
            continue;
        }
        QStringList cells = waiting.row();
        if (!cells.isEmpty())
            rows.append(std::move(cells));
    }
    if (rows.size() > m_maxRows)
        rows.erase(rows.begin(), rows.end() - m_maxRows);
    return rows;
}

void CLogViewFeed::flush()
{
    m_timer.stop();
    if (m_waiting.empty())
        return;
    const QList<QStringList> rows = takeRows();
    if (!rows.isEmpty())
        m_show(rows);
}

void CLogViewFeed::wake()
{
    if (!m_waiting.empty() && isInSight())
        flush();
}

void CLogViewFeed::clear()
{
    m_timer.stop();
    m_waiting.clear();
    m_waitingRows = 0;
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
    if (watched == m_view && event->type() == QEvent::Show && !m_waiting.empty())
        m_timer.start(0, this);
    return QObject::eventFilter(watched, event);
}
