#pragma once

#include "StormPlan.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CAlarmSite;
class CStormClient;
class CStormControllers;

// What names the cause of a storm that left a client wrong, kept in a
// folder of its own: every wrong state (client, controller and its link,
// device, kind, what the bench expected and what the client was last told,
// live or in a list, with its message number), the datagrams the device's
// link put on their way (time, sequence byte, code, resend, the network's
// doing, the bytes), the server's system-log rows of the device and of its
// controller, and the server's database whole.
class CStormFailureReport
{
public:
    CStormFailureReport(const QElapsedTimer &clock, CAlarmSite &site, const CStormControllers &controllers);

    // A client shows a state the bench expected ended, or misses one it
    // expected active.
    void addWrongPicture(const CStormClient &client, const QSet<StormState> &expected);
    // An occurrence sent after the clients' second login that a client was
    // not told live.
    void addMissedLive(const CStormClient &client, const StormState &state);
    bool isEmpty() const { return m_wrong.isEmpty(); }
    // Writes the folder (under the system's temporary folder) and returns
    // its path; empty when it could not be written.
    QString write(const QString &diagnostics);

private:
    struct Wrong
    {
        QString client;
        QString what;
    };

    QString describeState(const StormState &state) const;
    QStringList datagramsOf(const StormState &state) const;
    QStringList rowsOf(const StormState &state, const QList<QStringList> &rows) const;

    const QElapsedTimer &m_clock;
    CAlarmSite &m_site;
    const CStormControllers &m_controllers;
    // In the order found, each state once.
    QList<StormState> m_states;
    QHash<StormState, QList<Wrong>> m_wrong;
};
