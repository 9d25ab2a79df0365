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
    // The link of the row's event (not a column: its detail names it).
    int com = 0;
};
