#pragma once

#include <QList>
#include <QSet>

// The controllers' mains and battery faults current at the server, each
// once by its controller and event code however often it is told again.
// A controller's reset ends its own (controller 0: every controller's).
class CPowerFaults
{
public:
    // True when the fault's state changed.
    bool note(int controller, int code, bool fault);
    // The faults the reset ended, as controller << 8 | code.
    QList<int> endByReset(int controller);
    int count() const { return int(m_faults.size()); }
    const QSet<int> &keys() const { return m_faults; }

    static int keyOf(int controller, int code) { return controller << 8 | code; }
    static int controllerOf(int key) { return key >> 8; }
    static int codeOf(int key) { return key & 0xFF; }

private:
    QSet<int> m_faults;
};
