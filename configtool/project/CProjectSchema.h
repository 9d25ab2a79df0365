#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tables of a project database that the configuration tool creates
// itself: the three formula tables of each controller and [password].
// Every other table comes with the template database.
//
// Table names are built only from controller numbers 1 to 250; any other
// number is refused before a statement is run. Each operation on a
// controller's tables changes all three tables or none.
class CProjectSchema
{
public:
    static const int FirstControllerId = 1;
    static const int LastControllerId = 250;

    static bool isControllerId(int controllerId);

    // "FormulaInfo_n", "FormulaInItems_n", "FormulaOutItems_n";
    // empty for a number that is not a controller number.
    static QStringList formulaTableNames(int controllerId);
    static QStringList createFormulaTableStatements(int controllerId);
    static QString createPasswordTableStatement();

    // Creates the controller's formula tables unless they exist; existing
    // tables and their rows are left alone.
    static bool createFormulaTables(const QSqlDatabase &database, int controllerId);

    // Moves the formulas of controller oldId to newId: sets ControllerId
    // in its FormulaInfo table and renames the three tables. Refused when
    // newId already has formula tables, so no formulas are ever overwritten.
    static bool renumberFormulaTables(const QSqlDatabase &database, int oldId, int newId);

    static bool dropFormulaTables(const QSqlDatabase &database, int controllerId);

    // Turns a copy of a project database into the formula layout of a panel
    // database: drops every other Formula table and gives the controller's
    // three tables the names FormulaInfo, FormulaInItems, FormulaOutItems.
    static bool keepOnlyFormulaTablesOf(const QSqlDatabase &database, int controllerId);

    static bool createPasswordTable(const QSqlDatabase &database);

    // Table names are compared without regard to letter case.
    static bool tableExists(const QSqlDatabase &database, const QString &tableName);

private:
    static QStringList formulaTablePrefixes();
    static QStringList existingTables(const QSqlDatabase &database, const QStringList &tableNames);
    static QStringList otherFormulaTables(const QSqlDatabase &database, int controllerId);
    static QString quotedIdentifier(const QString &name);
};
