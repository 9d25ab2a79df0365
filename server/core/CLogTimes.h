#pragma once

#include <QString>

class QSqlDatabase;

// Two times of each row of the system log, each found on its own index
// whatever the log's size: when the server logged the row, on its own clock
// (the column "logged", seconds since 1970 UTC, never less than the row
// before's, so that the first row logged at or after a time is the first
// on the index), and the event's own time (atime, the controller's clock).
// Rows written by an earlier version have no logged time.
class CLogTimes
{
public:
    // Adds the column and the indexes a log of an earlier version lacks:
    // the column costs nothing, each index one reading of the rows, once.
    // True when the log keeps the logged times.
    static bool open(QSqlDatabase &database);
    // The newest logged time; 0 when no row has one.
    static qint64 newestLogged(const QSqlDatabase &database);
    // The rowid of the first row logged at or after the time; 0 when none.
    static qint64 firstLoggedFrom(const QSqlDatabase &database, qint64 secs);
    // The rowid of the first row of the earliest event time at or after the
    // time; 0 when none.  Where the controllers' times go back and forth,
    // rows logged before it may bear later times.
    static qint64 firstTimedFrom(const QSqlDatabase &database, const QString &atime);

    // The questions as they are asked, one bound value each.
    static const QString FirstLoggedStatement;
    static const QString FirstTimedStatement;
};
