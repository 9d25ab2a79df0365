/*
 * Reads and changes the controller groups, each stored as one groupinfo row per member controller,
 * the rows sharing a number and a name. Statements with values go through one helper that binds
 * them in order and logs failures, so a failed read looks to the caller like an empty result.
 * Changes to a group's members, name and flags are written together under one transaction guard.
 */
#include "CGroupStore.h"

#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

// selectRows reads these by position: 0 to 3 are the ids and the name, and from 4 on come the
// flags in the order of CGroupTexts::flagColumns(). The two lists must be changed together.
const QString kRowColumns = QStringLiteral("id,ControllerID,groupId,groupName,Reset,Silencer,Action,FireAlarm,"
                                           "Supervise,Fault,Quarantine");

// The query must already be prepared. Values fill the question marks from left to right, so their
// order in the list has to follow the statement.
bool run(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning().noquote() << "groupinfo:" << query.lastQuery() << query.lastError().text();
    return false;
}

// The where text becomes part of the statement as it stands, so callers pass fixed text with
// question marks and give the values separately.
QList<GroupRow> selectRows(const QString &where, const QVariantList &values)
{
    QList<GroupRow> rows;
    QSqlQuery query;
    query.prepare(QStringLiteral("select %1 from groupinfo where %2 order by id").arg(kRowColumns, where));
    if (!run(query, values))
        return rows;
    while (query.next()) {
        GroupRow row;
        row.id = query.value(0).toString();
        row.controllerId = query.value(1).toString();
        row.groupId = query.value(2).toString();
        row.groupName = query.value(3).toString();
        // Flag i sits in column 4 + i: Reset in 4, Silencer in 5, up to Quarantine in 10.
        for (int i = 0; i < CGroupTexts::flagColumns().size(); ++i)
            row.flags.insert(CGroupTexts::flagColumns().at(i), query.value(4 + i).toString());
        rows << row;
    }
    return rows;
}

// False means either that no row matched or that the query failed; run has logged the second case.
bool anyRow(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(statement);
    return run(query, values) && query.next();
}

} // namespace

QStringList CGroupStore::groupNumbers()
{
    QStringList numbers;
    QSqlQuery query;
    // Grouping folds the rows of a group's member controllers into one entry per number.
    if (!query.exec(QStringLiteral("select groupId from groupinfo group by groupId order by groupId")))
        return numbers;
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

QList<GroupRow> CGroupStore::rowsOfGroup(const QString &number)
{
    return selectRows(QStringLiteral("groupId = ?"), {number});
}

QList<GroupRow> CGroupStore::rowsOfNamedGroup(const QString &number, const QString &name)
{
    return selectRows(QStringLiteral("groupId = ? and groupName = ?"), {number, name});
}

QList<GroupRow> CGroupStore::rowsOfController(int controllerId)
{
    return selectRows(QStringLiteral("ControllerID = ?"), {controllerId});
}

QString CGroupStore::controllerName(const QString &controllerId, bool *found)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select ControllerName from ControllerInfo where ControllerID = ?"));
    // A missing controller and one stored with an empty name both return an empty string; *found
    // tells them apart.
    const bool has = run(query, {controllerId}) && query.next();
    if (found)
        *found = has;
    return has ? query.value(0).toString() : QString();
}

bool CGroupStore::numberTaken(const QString &number, const QString &exceptName)
{
    // The edited group's own rows carry the number too and must not count. With number 5 and
    // exceptName A, a row 5/A is passed over while a row 5/B makes the number taken.
    return anyRow(QStringLiteral("select groupId from groupinfo where groupId = ? and groupName <> ?"),
                  {number, exceptName});
}

bool CGroupStore::nameTaken(const QString &name, const QString *exceptName)
{
    if (!exceptName)
        return anyRow(QStringLiteral("select groupId from groupinfo where groupName = ?"), {name});
    return anyRow(QStringLiteral("select groupId from groupinfo where groupName = ? and groupName <> ?"),
                  {name, *exceptName});
}

bool CGroupStore::deleteGroup(const QString &name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from groupinfo where groupName = ?"));
    return run(query, {name});
}

// changed and error are written without a null check, so both must point to a variable; error is
// set only when the commit fails.
bool CGroupStore::write(const Change &change, bool *changed, QString *error)
{
    *changed = false;
    // A failed statement is reported to the guard and the loops go on; the result for the caller
    // is decided by commit() at the end.
    CTransactionGuard guard(QSqlDatabase::database(), QStringLiteral("controller group"));
    const QStringList &f = change.writtenFlags;
    // The rows still carry the stored name at this point, so they are looked up by loadedName;
    // change.name may already be the new one.
    for (const QString &controller : change.droppedControllers) {
        QSqlQuery drop;
        drop.prepare(QStringLiteral("delete from groupinfo where ControllerID = ? and groupName = ?"));
        if (!run(drop, {controller, change.loadedName}))
            guard.fail(drop.lastError().text());
        else if (drop.numRowsAffected() > 0)
            *changed = true;
    }
    for (const QString &controller : change.addedControllers) {
        QSqlQuery insert;
        // Reset and Silencer are not named here or in the update below: a new row gets the
        // database defaults for them and a rewritten row keeps its values.
        insert.prepare(QStringLiteral("insert into groupinfo(ControllerID,groupId,groupName,Action,FireAlarm,"
                                      "Supervise,Fault,Quarantine) values (?,?,?,?,?,?,?,?)"));
        if (!run(insert, {controller, change.number, change.name, f.value(0), f.value(1), f.value(2), f.value(3),
                          f.value(4)}))
            guard.fail(insert.lastError().text());
        *changed = true;
    }
    // Kept rows are found by id, which stays the same when the group's number and name change.
    for (const QString &id : change.rewrittenRowIds) {
        QSqlQuery update;
        update.prepare(QStringLiteral("update groupinfo set groupId = ?, groupName = ?, Action = ?, FireAlarm = ?, "
                                      "Supervise = ?, Fault = ?, Quarantine = ? where id = ?"));
        if (!run(update, {change.number, change.name, f.value(0), f.value(1), f.value(2), f.value(3), f.value(4),
                          id}))
            guard.fail(update.lastError().text());
        *changed = true;
    }
    // The loops may have set *changed before a later statement failed, so it is taken back when
    // nothing was stored.
    if (guard.commit())
        return true;
    *error = QStringLiteral("分组未能保存，项目数据库保持原样！");
    *changed = false;
    return false;
}
