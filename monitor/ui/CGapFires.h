#pragma once

#include "ClientRecords.h"

#include <QList>

// The fires of the server's record of a gap that the record itself shows
// ended (by their controller's reset or their own restoration): the list of
// current events after the gap does not hold them, so no screen shows
// them, and the operator has to be told that they happened.
class CGapFires
{
public:
    // A row of the record; a system event (a reset) or a device event.
    void note(const CEvent &row, bool systemEvent);
    // The ended fires in the order they began; the record is forgotten.
    QList<CEvent> takeEnded();

private:
    void end(const CEvent &ending, bool byReset);

    QList<CEvent> m_burning;
    QList<CEvent> m_ended;
};
