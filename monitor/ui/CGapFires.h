#pragma once

#include "ClientRecords.h"

#include <QList>
#include <QSet>
#include <QString>

// The fires of the server's record of a gap that the record itself shows
// ended (by their controller's reset or their own restoration) and that the
// station never saw: the list of current events after the gap does not
// hold them, so no screen shows them, and the operator has to be told that
// they happened.  The record starts where the station's last record ended,
// so it also tells again what came live before the gap: those fires and
// resets were on screen, and are left out.
class CGapFires
{
public:
    // An event the station was told live (or in a list of current events).
    void noteLive(const CEvent &event, bool systemEvent);
    // A row of the record; a system event (a reset) or a device event.
    void note(const CEvent &row, bool systemEvent);
    // The ended fires in the order they began; the record, and what was
    // seen live before it, are forgotten.
    QList<CEvent> takeEnded();
    // A record cut short is told again whole: what it told is forgotten,
    // what the station saw live is kept.
    void forgetRecord();

private:
    static bool isKept(const CEvent &event, bool systemEvent);
    static QString identity(const CEvent &event);
    void end(const CEvent &ending, bool byReset);

    // Bounded: a site in a large fire tells thousands between two gaps.
    static constexpr int MaxSeen = 20000;
    QSet<QString> m_seenLive;
    QList<CEvent> m_burning;
    QList<CEvent> m_ended;
};
