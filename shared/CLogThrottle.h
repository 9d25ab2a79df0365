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

private:
    qint64 m_intervalMs;
    QElapsedTimer m_sinceAdmitted;
    int m_suppressed = 0;
    int m_suppressedAtAdmit = 0;
};
