#pragma once

#include "COrderPlacedMessage.h"
#include "COrderWindow.h"

#include <QList>
#include <QString>

// The messages of one link's count taken as news that showed a state,
// within the window behind the newest.  Should a restart nobody reported be
// proven, each may be the new count's and its state keeps the place the
// new count gives it (COrderKeeper).
class COrderShown
{
public:
    explicit COrderShown(const COrderWindow &geometry = COrderWindow()) : m_geometry(geometry) {}

    // newest: the place of the count's newest message.
    void note(const COrderedMessage &message, qint64 position, qint64 newest);
    void forget(qint64 position, const QString &fingerprint);
    // Of the count as it stands: the rows of a restart of the server show
    // earlier counts' states too.
    QList<COrderPlacedMessage> inWindow(qint64 newest) const;
    void clear() { m_shown.clear(); }

private:
    bool isInWindow(qint64 position, qint64 newest) const;

    COrderWindow m_geometry;
    QList<COrderPlacedMessage> m_shown;
};
