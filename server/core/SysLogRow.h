#pragma once

#include <QString>

// One row of the table syslog, kept until its transaction commits.
struct SysLogRow
{
    QString action;
    QString atime;
    QString content;
    QString controller;
    QString user;
    // When the server logged it, on its own clock (CLogTimes); 0: unknown.
    qint64 logged = 0;
    // The link of the row's event (not a column: its detail names it).
    int com = 0;
};
