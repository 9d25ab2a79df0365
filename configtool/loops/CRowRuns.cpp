/*
 * Cuts rows, taken in ascending order, into runs: rows 3, 4 and 6 with the same text give (3, 2)
 * and (6, 1).
 */
#include "CRowRuns.h"

QList<RowRun> CRowRuns::fromRows(const QMap<int, QString> &rows)
{
    QList<RowRun> runs;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (!runs.isEmpty()) {
            RowRun &last = runs.last();
            if (last.firstRow + last.count == it.key() && last.text == it.value()) {
                ++last.count;
                continue;
            }
        }
        runs.append(RowRun{it.key(), 1, it.value()});
    }
    return runs;
}
