#include "COrderSettling.h"

#include "COrderWindow.h"

// A controller numbers nothing after its report of a start until the report
// is acknowledged: its message put on doubt after the report's place, which
// came before the report, was numbered before it, so it is the old count's.
void COrderSettling::settleBeforeOwnReport(quint8 controller, qint64 reportPlace, QList<COrderRetaken> *retaken)
{
    const QMap<qint64, COrderDoubts::Record> open = m_doubts.open();
    for (const COrderDoubts::Record &record : open) {
        const COrderDoubt &doubt = record.kept;
        const COrderStateMarks::Mark *setter = m_marks.setterOf(doubt.identity);
        if (doubt.place <= reportPlace || doubt.identity.isEmpty() || !setter
            || setter->controller != controller)
            continue;
        settleAsOldCount(doubt, retaken);
    }
}

void COrderSettling::settleBeforeLaterReport(quint8 controller, qint64 position, QList<COrderRetaken> *retaken)
{
    const QMap<qint64, COrderDoubts::Record> open = m_doubts.open();
    for (const COrderDoubts::Record &record : open) {
        const COrderDoubt &doubt = record.kept;
        if (doubt.place > position && !doubt.identity.isEmpty() && doubt.laterReporters.contains(controller))
            settleAsOldCount(doubt, retaken);
    }
}

void COrderSettling::settleAWindowAhead(qint64 position, QList<COrderRetaken> *retaken)
{
    const QMap<qint64, COrderDoubts::Record> open = m_doubts.open();
    for (const COrderDoubts::Record &record : open) {
        const COrderDoubt &doubt = record.kept;
        if (doubt.place - position >= m_geometry.window() && !doubt.identity.isEmpty())
            settleAsOldCount(doubt, retaken);
    }
}

// The place stays in doubt without a state: the power-on's own message
// there proves no restart.
void COrderSettling::settleAsOldCount(const COrderDoubt &doubt, QList<COrderRetaken> *retaken)
{
    settleState(doubt.place, retaken);
    COrderDoubt stateless;
    stateless.place = doubt.place;
    stateless.fingerprint = doubt.fingerprint;
    m_doubts.open({stateless, {}});
}

// What ends the state after the old count's place ends it now: what the new
// count sent, kept as history on the doubt, or a reset (the old count's own,
// before the network repeated the state's message).
void COrderSettling::settleState(qint64 position, QList<COrderRetaken> *retaken)
{
    COrderDoubts::Record settled;
    if (!m_doubts.settle(position, &settled))
        return;
    const COrderDoubt &doubt = settled.kept;
    COrderStateMarks::Mark *setter = m_marks.setterOf(doubt.identity);
    if (!setter)
        return;
    if (setter->position != position) {
        // The state's newest message lies ahead, perhaps on doubt too: this
        // one still showed it at its old place.
        m_doubts.keepStateAt(setter->position, doubt.oldPlace);
        return;
    }
    // Another message put on doubt behind this one may still be the new
    // count's: the state goes back to it, or to the old count's place.
    const qint64 behind = m_doubts.newestOpenOf(doubt.identity, position);
    const qint64 statePlace = qMax(doubt.oldPlace, behind);
    COrderPlacedMessage ender{settled.ender, doubt.endedAt};
    const COrderPlacedMessage *reset = setter->endedByReset ? m_marks.resetOf(setter->controller) : nullptr;
    if (ender.position <= statePlace && reset && reset->position > statePlace)
        ender = *reset;
    const quint8 controller = setter->controller;
    if (ender.position > statePlace) {
        m_marks.forget(doubt.identity);
        m_marks.recountNewest(controller);
        if (retaken)
            retaken->append({ender.message.payload, ender.position, false, {doubt.identity}, false, true});
        return;
    }
    setter->position = statePlace;
    m_marks.recountNewest(controller);
    if (statePlace == behind) {
        m_doubts.keepStateAt(behind, doubt.oldPlace);
        if (ender.position > 0)
            m_doubts.noteEnder(behind, ender.message, ender.position);
    }
}

// Behind the place a state was given on doubt: older only if the state is
// the new count's.
void COrderSettling::noteOverruled(const COrderedMessage &message, qint64 position)
{
    const QHash<QString, COrderStateMarks::Mark> &setters = m_marks.setters();
    for (auto setter = setters.cbegin(); setter != setters.cend(); ++setter) {
        const bool ends = message.reset ? setter->endedByReset
                                              && COrderStateMarks::covers(message.controller, setter->controller)
                                        : message.identity == setter.key() && !message.shows;
        if (ends && m_doubts.isStateOpen(setter.key(), setter->position))
            m_doubts.noteEnder(setter->position, message, position);
    }
}
