/*
 * Keeps the set of fires and faults now on, changed one event at a time, so the order of calls
 * decides the result.
 */
#include "COrderTruth.h"

#include "CClientPicture.h"

void COrderTruth::made(int link, int controller, Made what, int address)
{
    switch (what) {
    case Fire:
        m_states.insert(CClientPicture::stateOf(link, controller, address, CClientPicture::FireNumber));
        break;
    case Fault:
        m_states.insert(CClientPicture::stateOf(link, controller, address, CClientPicture::FaultNumber));
        break;
    case FaultEnd:
        m_states.remove(CClientPicture::stateOf(link, controller, address, CClientPicture::FaultNumber));
        break;
    case Reset: {
        // The closing colon keeps controllers apart: a reset of 4:1: leaves the states of 4:10:
        // alone.
        const QString prefix = QStringLiteral("%1:%2:").arg(link).arg(controller);
        for (auto state = m_states.begin(); state != m_states.end();) {
            if (state->startsWith(prefix))
                state = m_states.erase(state);
            else
                ++state;
        }
        break;
    }
    }
}
