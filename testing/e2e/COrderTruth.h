#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// What each controller's devices are in, from what the controllers made
// in the order they made it: a fire stays until its controller's reset, a
// fault until its restoration or its controller's reset.  It knows nothing
// of counts, datagrams or the server.
class COrderTruth
{
public:
    enum Made { Fire, Fault, FaultEnd, Reset };

    void made(int link, int controller, Made what, int address = 0);
    // "link:controller:address:event", as CClientPicture names them.
    QSet<QString> states() const { return m_states; }

private:
    QSet<QString> m_states;
};
