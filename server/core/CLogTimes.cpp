#include "CLogTimes.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

const QString CLogTimes::FirstLoggedStatement =
    QStringLiteral("Select rowid From syslog Where logged >= ? Order By logged, rowid Limit 1");
const QString CLogTimes::FirstTimedStatement =
    QStringLiteral("Select rowid From syslog Where atime >= ? Order By atime, rowid Limit 1");

namespace {
const QString LoggedColumn = QStringLiteral("logged");

bool run(QSqlDatabase &database, const QString &statement, const char *what)
{
    QSqlQuery query(database);
    if (query.exec(statement))
        return true;
    qWarning() << "System log:" << what << "cannot be made:" << query.lastError().text();
    return false;
}

qint64 firstRow(const QSqlDatabase &database, const QString &statement, const QVariant &bound)
{
    QSqlQuery query(database);
    query.prepare(statement);
    query.addBindValue(bound);
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}
} // namespace

// The rows of an earlier version keep no logged time: the index holds the
// rows that have one, and the rows before them are not read to make it.
bool CLogTimes::open(QSqlDatabase &database)
{
    if (database.driverName() != QLatin1String("QSQLITE") || !database.tables().contains(QStringLiteral("syslog"), Qt::CaseInsensitive))
        return false;
    if (!database.record(QStringLiteral("syslog")).contains(LoggedColumn)
        && !run(database, QStringLiteral("Alter Table syslog Add Column logged Integer"), "the logged times' column"))
        return false;
    // Without an index a question reads the whole log, but is answered.
    run(database,
        QStringLiteral("Create Index If Not Exists syslog_logged On syslog (logged) Where logged Is Not Null"),
        "the index of the logged times");
    run(database, QStringLiteral("Create Index If Not Exists syslog_atime On syslog (atime)"),
        "the index of the event times");
    return true;
}

qint64 CLogTimes::newestLogged(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    // Read from the index's end: the rows without a time are not on it.
    if (!query.exec(QStringLiteral("Select logged From syslog Where logged Is Not Null Order By logged Desc Limit 1"))
        || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

qint64 CLogTimes::firstLoggedFrom(const QSqlDatabase &database, qint64 secs)
{
    return firstRow(database, FirstLoggedStatement, secs);
}

qint64 CLogTimes::firstTimedFrom(const QSqlDatabase &database, const QString &atime)
{
    return firstRow(database, FirstTimedStatement, atime);
}
