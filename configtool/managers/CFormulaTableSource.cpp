/*
 * Loads the formulas of one controller through the default database connection. CProjectSchema
 * turns the controller number into table names, of which only the first is read, and each row is
 * completed with a code text from the encoder. A false result comes with a text in problem.
 */
#include "CFormulaTableSource.h"

#include "CProjectSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

CFormulaTableSource::CFormulaTableSource(Encoder encoder)
    : m_encoder(std::move(encoder))
{
}

bool CFormulaTableSource::readFormulas(int controllerId, QList<CFormulaRecord> *formulas, QString *problem)
{
    const QStringList tables = CProjectSchema::formulaTableNames(controllerId);
    // An empty list of names means the number is not valid, so no statement is built from it.
    if (tables.isEmpty()) {
        *problem = QStringLiteral("控制器号%1无效").arg(controllerId);
        return false;
    }
    QSqlDatabase database = QSqlDatabase::database();
    if (!CProjectSchema::tableExists(database, tables.first())) {
        // A controller whose tables were never made has no formulas.
        return true;
    }
    QSqlQuery query(database);
    // The name comes from a checked controller number only.
    if (!query.exec(QStringLiteral("select Id, ControllerId, Type, Level, Lifetime, Title, Description "
                                   "from [%1] order by Id")
                        .arg(tables.first()))) {
        *problem = query.lastError().text();
        return false;
    }
    while (query.next()) {
        CFormulaRecord formula;
        formula.Id = query.value(0).toInt();
        // A row without a controller number counts as belonging to the controller asked for.
        formula.ControllerId = query.value(1).isNull() ? controllerId : query.value(1).toInt();
        formula.Type = query.value(2).toInt();
        formula.Level = query.value(3).toInt();
        formula.Lifetime = query.value(4).toInt();
        formula.Title = query.value(5).toString();
        formula.Description = query.value(6).toString();
        // The encoder runs while this query is still being read; without an encoder the code stays
        // empty.
        formula.Code = m_encoder ? m_encoder(controllerId, formula.Id) : QString();
        // Rows are added behind whatever the caller's list already holds.
        formulas->append(formula);
    }
    return true;
}
