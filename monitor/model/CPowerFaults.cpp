/*
 * Keeps the set of current power faults, each packed into one number, and reports whether a call
 * changed it.
 */
#include "CPowerFaults.h"

bool CPowerFaults::note(int controller, int code, bool fault)
{
    const int key = keyOf(controller, code);
    if (fault) {
        if (m_faults.contains(key))
            return false;
        m_faults.insert(key);
        return true;
    }
    return m_faults.remove(key);
}

QList<int> CPowerFaults::endByReset(int controller)
{
    QList<int> ended;
    for (auto fault = m_faults.begin(); fault != m_faults.end();) {
        if (controller == 0 || controllerOf(*fault) == controller) {
            ended.append(*fault);
            // erase() returns the next entry; stepping on from the removed one would be invalid.
            fault = m_faults.erase(fault);
        } else {
            ++fault;
        }
    }
    return ended;
}
