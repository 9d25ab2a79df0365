#pragma once

#include <QList>
#include <QMap>
#include <QString>

// Rows of a table edit cut into the runs a manager can store with one
// (first row, count) update: rows that follow one another without a gap and
// carry the same text.  The managers write "count rows from the first row",
// so a selection with gaps or picked out of order must never reach them as
// one run, or rows the engineer did not select would be overwritten.
struct RowRun
{
    int firstRow = 0;
    int count = 0;
    QString text;

    bool operator==(const RowRun &other) const
    {
        return firstRow == other.firstRow && count == other.count && text == other.text;
    }
};

class CRowRuns
{
public:
    // Row to its text; a row is listed once whatever the order it was picked in.
    static QList<RowRun> fromRows(const QMap<int, QString> &rows);
};
