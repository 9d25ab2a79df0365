#pragma once

#include "COrderKept.h"
#include "COrderPlacedMessage.h"
#include "COrderWindow.h"

#include <QList>

// The messages of one link's count kept as history since the count last
// went on, in their order.  Should a restart of the count be proven later,
// each may be the new count's and is judged again (COrderKeeper).  The
// rows of the system log cannot tell when the count went on, so at a
// restart of the server the rows of history are gathered first, and what
// was kept beside the count says which of them were still held.
class COrderHeld
{
public:
    explicit COrderHeld(const COrderWindow &geometry = COrderWindow()) : m_geometry(geometry) {}

    // At most a window of them: the controller sends nothing again from
    // further back.
    void hold(const COrderedMessage &message, qint64 position);
    // The count went on past its newest message.
    void clear() { m_held.clear(); }
    const QList<COrderPlacedMessage> &messages() const { return m_held; }
    // By place and bytes, as kept beside the count.
    COrderKept::Places inOrder() const;

    // A row of history, while the server starts.
    void noteRow(const COrderedMessage &message, qint64 place);
    // The rows of history noted since the server started; none after.
    QList<COrderPlacedMessage> takeRows();
    // Of the rows, the ones the places kept beside the count name, in the
    // order it names them, are what is held.
    void holdRows(const COrderKept::Places &kept, const QList<COrderPlacedMessage> &rows);

private:
    COrderWindow m_geometry;
    QList<COrderPlacedMessage> m_held;
    // The rows of history a restart of the server restored, until what was
    // kept beside the count says which of them were still held.
    QList<COrderPlacedMessage> m_rows;
};
