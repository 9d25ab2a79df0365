#pragma once

#include "COrderDoubts.h"
#include "COrderRetaken.h"
#include "COrderStateMarks.h"
#include "COrderWindow.h"

#include <QList>

// How a place one link's count gave on doubt is settled as the old count's,
// and what that does to the state the message there showed: it goes back to
// where the old count had put it, or a message that ends it, kept as history
// only because of the doubt, ends it now.  It works on the keeper's doubts
// and marks (COrderKeeper), made for the one call.
class COrderSettling
{
public:
    COrderSettling(COrderDoubts &doubts, COrderStateMarks &marks, const COrderWindow &geometry = COrderWindow())
        : m_doubts(doubts), m_marks(marks), m_geometry(geometry)
    {
    }

    // The state put at the place on doubt was the old count's.
    void settleState(qint64 position, QList<COrderRetaken> *retaken);
    void settleBeforeOwnReport(quint8 controller, qint64 reportPlace, QList<COrderRetaken> *retaken);
    // The power-on's own message of a controller that reported after places
    // were given on doubt ahead of position (COrderDoubt::laterReporters).
    void settleBeforeLaterReport(quint8 controller, qint64 position, QList<COrderRetaken> *retaken);
    // The new count's own message at position reached the server only now:
    // the controller numbered nothing a window or more ahead of it before,
    // so a place given on doubt that far ahead holds the old count's.
    void settleAWindowAhead(qint64 position, QList<COrderRetaken> *retaken);
    // A message that ends a state (its restoration, a reset) kept as
    // history only because the state was put at a place ahead of it on
    // doubt: should the doubt be settled as the old count's, it ends it.
    void noteOverruled(const COrderedMessage &message, qint64 position);

private:
    void settleAsOldCount(const COrderDoubt &doubt, QList<COrderRetaken> *retaken);

    COrderDoubts &m_doubts;
    COrderStateMarks &m_marks;
    COrderWindow m_geometry;
};
