/*
 * Grows the syslog table of an SQLite file to a wanted number of rows by copying its own rows,
 * then redates them all evenly back from an hour ago. Both steps share one transaction, so a
 * failure leaves the file's rows as they were and grow() returns -1. The table must already hold
 * at least one row to copy.
 */
#include "CLogSeed.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {
const QString Connection = QStringLiteral("bench_log_seed");
constexpr qint64 kYearsOfLog = 6;

// Gives -1 on a failed query, which stays distinct from an empty table's 0.
qint64 countRows(QSqlDatabase &database)
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral("Select count(*) From syslog")) && query.next() ? query.value(0).toLongLong() : -1;
}

bool spreadTimes(QSqlDatabase &database)
{
    const bool hasLogged = database.record(QStringLiteral("syslog")).contains(QStringLiteral("logged"));
    const qint64 newest = QDateTime::currentSecsSinceEpoch() - 3600;
    QSqlQuery last(database);
    if (!last.exec(QStringLiteral("Select max(rowid) From syslog")) || !last.next())
        return false;
    const qint64 maxRow = last.value(0).toLongLong();
    // Six years of rows, a minute apart at least.
    const qint64 stepSecs = qMax<qint64>(60, kYearsOfLog * 365 * 86400 / qMax<qint64>(1, maxRow));
    // The highest row gets the newest time and each row below it one step less. With 1,000,000
    // rows the step is 189 seconds; with 10,000,000 it would be 18, so the floor of 60 applies and
    // the log reaches back further than six years.
    QSqlQuery update(database);
    update.prepare(QStringLiteral("Update syslog Set atime = strftime('%Y-%m-%d %H:%M:%S', ? - (? - rowid) * ?, "
                                  "'unixepoch', 'localtime')")
                   + (hasLogged ? QStringLiteral(", logged = ? - (? - rowid) * ?") : QString()));
    // The placeholders are positional, so each column's expression needs these three values in
    // this order.
    for (int column = 0; column < (hasLogged ? 2 : 1); ++column) {
        update.addBindValue(newest);
        update.addBindValue(maxRow);
        update.addBindValue(stepSecs);
    }
    return update.exec();
}
} // namespace

qint64 CLogSeed::grow(const QString &databaseFile, qint64 rows)
{
    qint64 held = -1;
    {
        // The inner block ends the life of the database handle and its queries before
        // removeDatabase(), which needs the connection to be out of use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        database.setDatabaseName(databaseFile);
        if (database.open() && database.transaction()) {
            held = countRows(database);
            QSqlQuery copy(database);
            while (held > 0 && held < rows) {
                copy.prepare(QStringLiteral("Insert Into syslog (Action, atime, content, controller, user) "
                                            "Select Action, atime, content, controller, user From syslog "
                                            "Order By rowid Limit ?"));
                // Each pass at most doubles the table: 1000 rows wanted as 5000 go to 2000, 4000,
                // then 5000, the last pass copying only 1000.
                copy.addBindValue(qMin(held, rows - held));
                if (!copy.exec()) {
                    held = -1;
                    break;
                }
                held = countRows(database);
            }
            if (held <= 0 || !spreadTimes(database) || !database.commit())
                held = -1;
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(Connection);
    return held;
}
