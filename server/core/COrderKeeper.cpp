#include "COrderKeeper.h"

#include <QDateTime>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

COrderKeeper::Mark COrderKeeper::markOf(const CEvent &event)
{
    Mark mark;
    mark.time = event.time;
    mark.sequence = event.sequence;
    mark.clockKnown = !event.timeReplaced && !event.time.isEmpty();
    return mark;
}

// Without the controller's clock on both messages nothing is said: a fire
// that comes without a time is never taken for a copy of an older one.
bool COrderKeeper::isOlder(const Mark &message, const Mark &setter)
{
    if (!message.clockKnown || !setter.clockKnown)
        return false;
    if (message.time != setter.time) {
        const QDateTime sent = QDateTime::fromString(message.time, kTimeFormat);
        const QDateTime set = QDateTime::fromString(setter.time, kTimeFormat);
        if (!sent.isValid() || !set.isValid())
            return false;
        const qint64 apart = sent.secsTo(set);
        return apart > 0 && apart <= kClockHorizonSecs;
    }
    if (message.sequence < 0 || setter.sequence < 0)
        return false;
    // The same byte in the same second is the same message again.
    const int forwards = (message.sequence - setter.sequence) & 0xFF;
    return forwards == 0 || forwards > kSequenceWindow;
}

bool COrderKeeper::isLate(const QString &identity, const CEvent &event) const
{
    const auto setter = m_marks.constFind(identity);
    return setter != m_marks.constEnd() && isOlder(markOf(event), *setter);
}

void COrderKeeper::note(const QString &identity, const CEvent &event)
{
    const Mark mark = markOf(event);
    m_marks.insert(identity, mark);
    noteNewest(mark);
}

bool COrderKeeper::isResetLate(const CEvent &event) const
{
    return m_hasNewest && isOlder(markOf(event), m_newest);
}

void COrderKeeper::noteReset(const CEvent &event)
{
    noteNewest(markOf(event));
}

// A message without the controller's clock orders nothing: the newest stays.
void COrderKeeper::noteNewest(const Mark &mark)
{
    if (!mark.clockKnown)
        return;
    if (!m_hasNewest || !isOlder(mark, m_newest))
        m_newest = mark;
    m_hasNewest = true;
}
