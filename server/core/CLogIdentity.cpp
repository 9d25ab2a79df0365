/*
 * Gives the log a random name that lasts as long as its database: a stored name wins, and a new
 * one is made only when none is found and writing is allowed. A failure is answered with an empty
 * name.
 */
#include "CLogIdentity.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtDebug>

namespace {
const char *const kIdentityTable = "logidentity";
}

QString CLogIdentity::read(const QSqlDatabase &database)
{
    if (!database.tables().contains(QLatin1String(kIdentityTable), Qt::CaseInsensitive))
        return QString();
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("Select name From logidentity Limit 1")) || !query.next())
        return QString();
    return query.value(0).toString();
}

QString CLogIdentity::open(QSqlDatabase &database, bool canWrite)
{
    const QString kept = read(database);
    if (!kept.isEmpty() || !canWrite)
        return kept;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlQuery query(database);
    // The table is made before the insert is prepared, since SQLite resolves table names when it
    // prepares.
    if (!query.exec(QStringLiteral("Create Table If Not Exists logidentity (name Text)"))
        || !query.prepare(QStringLiteral("Insert Into logidentity (name) Values (?)"))) {
        qWarning() << "System log: its name cannot be kept:" << query.lastError().text();
        return QString();
    }
    query.addBindValue(made);
    if (!query.exec()) {
        qWarning() << "System log: its name cannot be kept:" << query.lastError().text();
        return QString();
    }
    // Reached only once the insert succeeded, so a name that was not stored is never handed out.
    return made;
}
