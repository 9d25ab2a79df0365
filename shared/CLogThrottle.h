#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Collapses a flood of one kind of log line.  The first occurrence of an
// interval is written; the ones after it are only counted, and the count is
// written with the next line let through.  A peer that repeats a bad message
// thousands of times a second therefore costs one line per interval.
//
//     if (m_dropLog.admit())
//         qWarning("datagram dropped (%d more since the last note)", m_dropLog.takeSuppressed());
class CLogThrottle
{
public:
    explicit CLogThrottle(qint64 intervalMs = 10000);

    // True when this occurrence should be written now.
    bool admit();
    // Occurrences left out since the last one admitted; resets the count.
    int takeSuppressed();

    qint64 intervalMs() const { return m_intervalMs; }
    // Its interval is over: the next occurrence is written, as a new
    // throttle's would be, with the count of those left out before it.
    bool isSettled() const { return !m_sinceAdmitted.isValid() || m_sinceAdmitted.elapsed() >= m_intervalMs; }
    // Occurrences left out and not yet told, however long ago.
    int untold() const;

private:
    qint64 m_intervalMs;
    QElapsedTimer m_sinceAdmitted;
    int m_suppressed = 0;
    int m_suppressedAtAdmit = 0;
};
