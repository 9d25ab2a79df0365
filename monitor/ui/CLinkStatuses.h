#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

// The system statuses the operator strip shows (the controllers' power, the
// links to the controllers, the network and the remote centre) and what the
// status bar is reminded of while a link is faulty or not told yet.  Every
// controller's link is its own: the controllers' link status stays on while
// any of them is down, and is unknown until the server has told one and
// while the server tells one as unknown (not heard since the server started).
class CLinkStatuses
{
    Q_DECLARE_TR_FUNCTIONS(QTopWidget)

public:
    static constexpr int CommStatus = 17;
    static constexpr int NetworkStatus = 20;
    static constexpr int RemoteStatus = 21;

    // The statuses kept, all off; the panel's start is the time before any change.
    explicit CLinkStatuses(const QList<int> &codes);

    bool isOn(int code) const { return m_flags.value(code); }
    bool anyOn() const;
    void set(int code, bool on) { m_flags[code] = on; }
    bool linkStateKnown() const { return !m_knownLinks.isEmpty() && m_unknownLinks.isEmpty(); }

    // A controller's link told as the event's value (1 down, 0 up, 2
    // unknown, other values tell nothing) at the given time; true while any
    // controller's link is down.
    bool noteControllerLink(int controller, int value, const QDateTime &at);
    // The status is about to become on or off at the given time: a change
    // is timed by it, so the reminders name the time its message told.
    void noteChange(int code, bool on, const QDateTime &at);

    // The next reminder for the status bar, the links' in turn when both
    // are faulty, with the time its state began; false when all are well.
    bool nextReminder(QString &text, QDateTime &since);

private:
    QMap<int, bool> m_flags;
    // Controllers whose link the server reports down, and those whose link
    // state it has told at all.
    QSet<int> m_faultyLinks;
    QSet<int> m_knownLinks;
    QSet<int> m_unknownLinks;
    // When each link status last changed (the panel's start before any).
    QHash<int, QDateTime> m_since;
    QDateTime m_startTime;
    // When the links' state last became unknown: a link told as not heard
    // while the others were known.  The reminder names it, not the time a
    // link was last known well.
    QDateTime m_unknownSince;
    int m_toggle = CommStatus;
};
