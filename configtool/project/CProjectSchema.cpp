/*
 * Builds and runs the SQL that creates, renumbers, drops and extracts the formula tables of a
 * controller. Each of these operations checks the controller number first, then runs its
 * statements under one CTransactionGuard and returns the result of the commit. Table names come
 * from formulaTablePrefixes() in a fixed order, and renumbering and extraction pair two such name
 * lists by index.
 */
#include "CProjectSchema.h"

#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

namespace {

// The marker %1 takes the controller number in createFormulaTableStatements(), so controller 7
// gets FormulaInfo_7.
const char *const createFormulaInfo =
    "CREATE TABLE IF NOT EXISTS [FormulaInfo_%1] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "[ControllerId] INT(2), [Type] INT(2) NOT NULL, [Level] INT(1) NOT NULL, [Lifetime] INT(2) DEFAULT 0, "
    "[Title] VARCHAR(100), [Description] VARCHAR(255), [CanRestore] BOOLEAN DEFAULT false);";

const char *const createFormulaInItems =
    "CREATE TABLE IF NOT EXISTS [FormulaInItems_%1] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "[ControllerId] INT(2), [FormulaId] INTEGER NOT NULL, [DevType] INT(2), [State] INT(1), "
    "[Zone0] VARCHAR(6), [DevNum0] VARCHAR(2),[Zone1] VARCHAR(6), [DevNum1] VARCHAR(2),"
    "[InIndex] INT(2), [Sequence] INT(2), [Step] INT(2) DEFAULT 0);";

const char *const createFormulaOutItems =
    "CREATE TABLE IF NOT EXISTS [FormulaOutItems_%1] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
    "[ControllerId] INT(2), [FormulaId] INTEGER NOT NULL, [DevType] INT(2), [State] INT(1), "
    "[DelayTime] INT(3) DEFAULT (0), [Zone0] VARCHAR(6), [DevNum0] VARCHAR(2),[Zone1] VARCHAR(6), "
    "[DevNum1] VARCHAR(2),[Sequence] INT(2), Step INT(2) DEFAULT 0, Neighbor BOOLEAN DEFAULT false);";

const char *const createPassword = "CREATE TABLE IF NOT EXISTS [password] ([password] VARCHAR(10)); ";

// Gives the guard its text for the log: "drop" and 7 become "drop formula tables of controller 7".
QString purpose(const char *action, int controllerId)
{
    return QStringLiteral("%1 formula tables of controller %2").arg(QLatin1String(action)).arg(controllerId);
}

} // namespace

bool CProjectSchema::isControllerId(int controllerId)
{
    return controllerId >= FirstControllerId && controllerId <= LastControllerId;
}

// FormulaInfo has to stay first, because renumberFormulaTables() takes the first name as the table
// whose ControllerId it updates.
QStringList CProjectSchema::formulaTablePrefixes()
{
    return {QStringLiteral("FormulaInfo"), QStringLiteral("FormulaInItems"),
            QStringLiteral("FormulaOutItems")};
}

// For 0 or 251 the list is empty, so a loop over it runs no statement.
QStringList CProjectSchema::formulaTableNames(int controllerId)
{
    QStringList names;
    if (!isControllerId(controllerId))
        return names;
    for (const QString &prefix : formulaTablePrefixes())
        names << QStringLiteral("%1_%2").arg(prefix).arg(controllerId);
    return names;
}

QStringList CProjectSchema::createFormulaTableStatements(int controllerId)
{
    QStringList statements;
    if (!isControllerId(controllerId))
        return statements;
    for (const char *statement : {createFormulaInfo, createFormulaInItems, createFormulaOutItems})
        statements << QString::fromLatin1(statement).arg(controllerId);
    return statements;
}

QString CProjectSchema::createPasswordTableStatement()
{
    return QString::fromLatin1(createPassword);
}

bool CProjectSchema::createFormulaTables(const QSqlDatabase &database, int controllerId)
{
    if (!isControllerId(controllerId)) {
        qWarning() << "formula tables not created for controller number" << controllerId;
        return false;
    }
    CTransactionGuard group(database, purpose("create", controllerId));
    for (const QString &statement : createFormulaTableStatements(controllerId))
        group.exec(statement);
    return group.commit();
}

bool CProjectSchema::renumberFormulaTables(const QSqlDatabase &database, int oldId, int newId)
{
    if (!isControllerId(oldId) || !isControllerId(newId)) {
        qWarning() << "formula tables not renumbered from" << oldId << "to" << newId;
        return false;
    }
    // Without this exit the controller's own tables would count as already taken below and the
    // call would be refused.
    if (oldId == newId)
        return true;

    const QStringList oldNames = formulaTableNames(oldId);
    const QStringList newNames = formulaTableNames(newId);
    CTransactionGuard group(database, purpose("renumber", oldId));
    const QStringList taken = existingTables(database, newNames);
    if (!taken.isEmpty())
        group.fail(QStringLiteral("tables already exist: %1").arg(taken.join(", ")));

    // Read before the first rename, while the tables still carry their old names.
    const QStringList present = existingTables(database, oldNames);
    // The update addresses the table by its old name, so it must come before the renames. Going
    // from 3 to 5, the rows of FormulaInfo_3 first get ControllerId 5, then the table becomes
    // FormulaInfo_5.
    if (present.contains(oldNames.first()))
        group.exec(QStringLiteral("UPDATE FormulaInfo_%1 SET ControllerId = %2;").arg(oldId).arg(newId));
    for (int i = 0; i < oldNames.size(); ++i) {
        // A table that was never created has nothing to carry over.
        if (present.contains(oldNames.at(i)))
            group.exec(QStringLiteral("ALTER TABLE '%1' RENAME TO '%2';").arg(oldNames.at(i), newNames.at(i)));
    }
    return group.commit();
}

bool CProjectSchema::dropFormulaTables(const QSqlDatabase &database, int controllerId)
{
    if (!isControllerId(controllerId)) {
        qWarning() << "formula tables not dropped for controller number" << controllerId;
        return false;
    }
    CTransactionGuard group(database, purpose("drop", controllerId));
    // IF EXISTS lets a controller with only some of its tables, or none, be dropped without an
    // error.
    for (const QString &table : formulaTableNames(controllerId))
        group.exec(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
    return group.commit();
}

bool CProjectSchema::keepOnlyFormulaTablesOf(const QSqlDatabase &database, int controllerId)
{
    if (!isControllerId(controllerId)) {
        qWarning() << "no panel formula tables for controller number" << controllerId;
        return false;
    }
    CTransactionGuard group(database, purpose("keep only the", controllerId));
    // A controller without formulas still yields the three (empty) tables.
    for (const QString &statement : createFormulaTableStatements(controllerId))
        group.exec(statement);
    // This must come before the renames: a table already called plain FormulaInfo also counts as
    // one of the others, and dropping it frees the name. These names are read from the database
    // rather than built here, hence the quoting.
    for (const QString &table : otherFormulaTables(database, controllerId))
        group.exec(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(quotedIdentifier(table)));
    const QStringList names = formulaTableNames(controllerId);
    const QStringList plainNames = formulaTablePrefixes();
    // Both lists follow the prefix order, so for controller 7 FormulaInfo_7 becomes FormulaInfo,
    // and the two item tables follow in the same way.
    for (int i = 0; i < names.size(); ++i)
        group.exec(QStringLiteral("ALTER TABLE '%1' RENAME TO '%2';").arg(names.at(i), plainNames.at(i)));
    return group.commit();
}

// A single statement needs no guard, and a repeated call succeeds because of IF NOT EXISTS.
bool CProjectSchema::createPasswordTable(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    return query.exec(createPasswordTableStatement());
}

bool CProjectSchema::tableExists(const QSqlDatabase &database, const QString &tableName)
{
    return !existingTables(database, {tableName}).isEmpty();
}

// Returns the names as the caller spelled them, not as the database stores them. Callers can
// therefore test the result with contains() on their own lists, although the lookup itself ignores
// letter case.
QStringList CProjectSchema::existingTables(const QSqlDatabase &database, const QStringList &tableNames)
{
    QStringList found;
    QSqlQuery query(database);
    query.prepare(QStringLiteral(
        "select name from sqlite_master where type = 'table' and name = ? collate nocase"));
    for (const QString &name : tableNames) {
        query.bindValue(0, name);
        if (query.exec() && query.next())
            found << name;
        // Resets the statement so that it can be bound again, and so that no open read stands in
        // the way of a later ALTER TABLE.
        query.finish();
    }
    return found;
}

// Collects the names into a list before the caller drops anything, since SQLite refuses to drop a
// table while a select on the same connection is still running.
QStringList CProjectSchema::otherFormulaTables(const QSqlDatabase &database, int controllerId)
{
    QStringList tables;
    QSqlQuery query(database);
    // LIKE ignores the case of ASCII letters in SQLite, and the exclusion does so through nocase.
    // A table stored as FORMULAINFO_7 is thus matched, yet still kept for controller 7.
    query.prepare(QStringLiteral(
        "select name from sqlite_master where type = 'table' and name like 'Formula%' "
        "and name collate nocase not in (?, ?, ?)"));
    // Fills exactly three placeholders. The controller number must be valid, which the caller has
    // checked, as an invalid one gives no names to bind.
    for (const QString &keep : formulaTableNames(controllerId))
        query.addBindValue(keep);
    if (query.exec()) {
        while (query.next())
            tables << query.value(0).toString();
    }
    return tables;
}

// Doubles each quote inside the name and puts quotes around the whole, so a"b becomes "a""b" and
// SQLite reads it as one identifier.
QString CProjectSchema::quotedIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
