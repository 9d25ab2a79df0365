#pragma once

#include <QString>
#include <QtGlobal>

// A long system log made of the rows a real server wrote: the rows of the
// database are copied over and over until it holds the rows asked for, and
// the rows are then spread over six years (a minute apart at least), the
// newest an hour ago, in both of the log's time columns: the log's first
// day is older than any time the bench's controller reports.  The server reads the
// database as a site's years of history.
class CLogSeed
{
public:
    // The rows the log holds afterwards, or -1 when the database cannot
    // be written.
    static qint64 grow(const QString &databaseFile, qint64 rows);
};
