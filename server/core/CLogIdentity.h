#pragma once

#include <QString>

class QSqlDatabase;

// The system log's own name, made once in the server database (table
// logidentity) and kept there across restarts: a station keeps it with its
// place in the log, so that a place in another server's log is never taken
// for one in this log.  A database restored from a backup keeps the name,
// so the name alone does not prove a place: the row there must be the one
// the station was told about too (CClientHistory).
class CLogIdentity
{
public:
    // The name the database holds, made when it holds none and can take one;
    // empty when it can do neither (the places are then kept as before).
    static QString open(QSqlDatabase &database, bool canWrite);

private:
    static QString read(const QSqlDatabase &database);
};
