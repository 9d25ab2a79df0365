#include "COrderStateMarks.h"

#include "CEventIdentity.h"

#include <QMutableHashIterator>

bool COrderStateMarks::covers(quint8 resetController, quint8 controller)
{
    return CEventIdentity::resetCovers(0, resetController, 0, controller);
}

COrderStateMarks::Mark *COrderStateMarks::setterOf(const QString &identity)
{
    const auto setter = m_setBy.find(identity);
    return setter == m_setBy.end() ? nullptr : &setter.value();
}

const COrderStateMarks::Mark *COrderStateMarks::setterOf(const QString &identity) const
{
    const auto setter = m_setBy.constFind(identity);
    return setter == m_setBy.cend() ? nullptr : &setter.value();
}

void COrderStateMarks::noteNewest(quint8 controller, qint64 position)
{
    qint64 &newest = m_newestStateOf[controller];
    newest = qMax(newest, position);
}

void COrderStateMarks::recountNewest(quint8 controller)
{
    qint64 newest = m_resets.value(controller).position;
    for (const Mark &setter : qAsConst(m_setBy)) {
        if (setter.controller == controller)
            newest = qMax(newest, setter.position);
    }
    m_newestStateOf.insert(controller, newest);
}

COrderStateMarks::Held COrderStateMarks::endingOf(const QString &identity) const
{
    const auto setter = m_setBy.constFind(identity);
    const auto ender = m_endedBy.constFind(identity);
    if (setter == m_setBy.cend() || ender == m_endedBy.cend() || ender->position != setter->position)
        return {};
    return *ender;
}

const COrderStateMarks::Held *COrderStateMarks::resetOf(quint8 controller) const
{
    const Held *newest = nullptr;
    for (auto reset = m_resets.cbegin(); reset != m_resets.cend(); ++reset) {
        if (covers(reset.key(), controller) && (!newest || reset->position > newest->position))
            newest = &reset.value();
    }
    return newest;
}

bool COrderStateMarks::isOlder(const COrderedMessage &message, qint64 position, const COrderDoubts &doubts) const
{
    if (message.identity.isEmpty())
        return false;
    // When in doubt, show: a state put in the new count on doubt may be the
    // old count's, and then this message is newer.
    const auto setter = m_setBy.constFind(message.identity);
    if (setter != m_setBy.constEnd() && position < setter->position
        && !(message.shows && doubts.isStateOpen(message.identity, setter->position)))
        return true;
    if (!message.endedByReset)
        return false;
    const Held *reset = resetOf(message.controller);
    return reset && position < reset->position;
}

bool COrderStateMarks::isOvertaken(const COrderedMessage &reset, qint64 position, QStringList *ends) const
{
    bool overtaken = false;
    for (auto newest = m_newestStateOf.cbegin(); newest != m_newestStateOf.cend(); ++newest) {
        if (covers(reset.controller, newest.key()) && newest.value() > position)
            overtaken = true;
    }
    if (!overtaken)
        return false;
    QStringList ended;
    for (auto setter = m_setBy.cbegin(); setter != m_setBy.cend(); ++setter) {
        if (setter->endedByReset && covers(reset.controller, setter->controller) && setter->position < position)
            ended.append(setter.key());
    }
    // In one order, whatever order the states were taken in.
    ended.sort();
    if (ends)
        ends->append(ended);
    return true;
}

void COrderStateMarks::mark(const COrderedMessage &message, qint64 position, COrderDoubts &doubts, bool onDoubt)
{
    if (message.reset) {
        endBehindReset(message, position, nullptr);
    } else if (!message.identity.isEmpty()) {
        markState(message, position, doubts, onDoubt);
        const auto ender = m_endedBy.constFind(message.identity);
        if (!message.shows && (ender == m_endedBy.cend() || ender->position <= position))
            m_endedBy.insert(message.identity, {message, position});
    } else {
        return;
    }
    noteNewest(message.controller, position);
}

void COrderStateMarks::markReset(const COrderedMessage &reset, qint64 position, const QStringList &ends)
{
    endBehindReset(reset, position, &ends);
    noteNewest(reset.controller, position);
}

// The reset becomes its controller's newest when it is, and ends the marks
// behind it that it reaches (only those named, when a list is given).
void COrderStateMarks::endBehindReset(const COrderedMessage &reset, qint64 position, const QStringList *named)
{
    const auto newest = m_resets.constFind(reset.controller);
    if (newest == m_resets.cend() || newest->position <= position)
        m_resets.insert(reset.controller, {reset, position});
    QMutableHashIterator<QString, Mark> each(m_setBy);
    while (each.hasNext()) {
        each.next();
        const Mark &setter = each.value();
        if (setter.endedByReset && covers(reset.controller, setter.controller) && setter.position < position
            && (!named || named->contains(each.key())))
            each.remove();
    }
}

// A message taken behind the state's newest one was let through only
// because that one lies ahead on doubt: the state stays where the doubt put
// it, so no restoration or reset before that place ends it, and should the
// doubt be settled the state goes back no further than this message.
void COrderStateMarks::markState(const COrderedMessage &message, qint64 position, COrderDoubts &doubts,
                                 bool onDoubt)
{
    const auto setter = m_setBy.find(message.identity);
    if (setter == m_setBy.end() || setter->position <= position) {
        m_setBy.insert(message.identity, {position, message.controller, message.endedByReset, message.shows});
        return;
    }
    if (!onDoubt)
        doubts.keepStateAt(setter->position, position);
}
