/*
 * Reads and writes formulas in a set of three tables: headers, input items and output items. Reads
 * take the headers first and attach the items by FormulaId, rebuilding the input groups from
 * InIndex. Writes go through a transaction guard that the caller supplies and finishes; database
 * errors are reported to it. To store a formula, its header must be written first, because
 * insertItems() needs the row's Id, and old items must be removed with deleteItems() before new
 * ones are added.
 */
#include "CFormulaTables.h"

#include "CFormula.h"
#include "CProjectSchema.h"
#include "CTransactionGuard.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSqlError>
#include <QTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

Q_LOGGING_CATEGORY(lcFormulaRead, "zyn.configtool.formularead")

namespace {

// Each step of a full read is logged with the time, to show where a slow
// read of a large project spends it.
void logStep(const QString &marker)
{
    // The arguments of qCDebug are evaluated only while the category is enabled, so the time costs
    // nothing otherwise.
    qCDebug(lcFormulaRead).noquote() << marker << QTime::currentTime().toString(QStringLiteral("hh:mm:ss zzz"));
}

// The values index both kColumnNames and the columns arrays, so a new column needs the same place
// in the enum and in the names, with ColumnCount kept last.
enum ItemColumn { DevType, State, Zone0, DevNum0, Zone1, DevNum1, Step, FormulaId, InIndex, DelayTime, Neighbor, ColumnCount };

const char *const kColumnNames[ColumnCount] = {"DevType", "State", "Zone0", "DevNum0", "Zone1", "DevNum1",
                                               "Step", "FormulaId", "InIndex", "DelayTime", "Neighbor"};

void findColumns(const QSqlRecord &record, int *columns)
{
    // Looks the names up once per query instead of once per row. indexOf() gives -1 for a column
    // the table lacks, as with InIndex in the output table or DelayTime and Neighbor in the input
    // table.
    for (int i = 0; i < ColumnCount; ++i)
        columns[i] = record.indexOf(QLatin1String(kColumnNames[i]));
}

QVariant at(const QSqlQuery &query, int column)
{
    // A missing column yields an invalid QVariant, which converts to 0, false or an empty text, so
    // one reader serves both item tables.
    return column < 0 ? QVariant() : query.value(column);
}

bool isInteger(const QString &text)
{
    // Empty text, "1.5" and numbers too large for an int all count as no integer.
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

} // namespace

CFormulaTables CFormulaTables::ofController(int controllerId)
{
    // A number that is no controller id does not get into a table name. The reads and writes test
    // isValid() before they run a statement.
    return CFormulaTables(CProjectSchema::isControllerId(controllerId) ? QString::number(controllerId) : QString());
}

CFormulaTables CFormulaTables::examples()
{
    return CFormulaTables(QStringLiteral("Example"));
}

bool CFormulaTables::exist() const
{
    const QSqlDatabase db = database();
    // All three tables must be there; a partial set counts as missing.
    return isValid() && CProjectSchema::tableExists(db, infoTable()) && CProjectSchema::tableExists(db, inputTable())
           && CProjectSchema::tableExists(db, outputTable());
}

// Gives "3,7,12" for the ids 3, 7 and 12. The list is placed in the statement as text because one
// placeholder binds one value, and it can hold nothing but integers and commas.
QString CFormulaTables::idList(const QList<int> &ids)
{
    QStringList texts;
    for (int id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

// Fills the header fields only: Inputs and Outputs stay empty, and LifetimeUsed and IsExample keep
// their defaults. The caller owns the result.
CFormula *CFormulaTables::formulaOf(const QSqlRecord &row)
{
    auto *formula = new CFormula;
    formula->Id = row.value(QStringLiteral("Id")).toInt();
    formula->ControllerId = static_cast<quint8>(row.value(QStringLiteral("ControllerId")).toInt());
    formula->Type = static_cast<quint8>(row.value(QStringLiteral("Type")).toInt());
    formula->Level = static_cast<quint8>(row.value(QStringLiteral("Level")).toInt());
    formula->CanRestore = row.value(QStringLiteral("CanRestore")).toBool();
    formula->Lifetime = row.value(QStringLiteral("Lifetime")).toInt();
    formula->Title = row.value(QStringLiteral("Title")).toString();
    formula->Description = row.value(QStringLiteral("Description")).toString();
    return formula;
}

// The query must stand on a row, and columns must come from findColumns() on that same query. The
// caller owns the element.
CElement *CFormulaTables::inputOf(const QSqlQuery &query, const int *columns)
{
    auto *element = new CElement;
    element->DevType = at(query, columns[DevType]).toInt();
    element->State = static_cast<quint8>(at(query, columns[State]).toInt());
    element->Zone0 = at(query, columns[Zone0]).toString();
    element->DevNum0 = at(query, columns[DevNum0]).toString();
    element->Zone1 = at(query, columns[Zone1]).toString();
    element->DevNum1 = at(query, columns[DevNum1]).toString();
    element->Step = at(query, columns[Step]).toInt();
    return element;
}

// Reads the shared columns through inputOf() and adds what only outputs have.
CElement *CFormulaTables::outputOf(const QSqlQuery &query, const int *columns)
{
    CElement *element = inputOf(query, columns);
    element->IsOutput = true;
    element->DelayTime = at(query, columns[DelayTime]).toString();
    element->Neighbor = at(query, columns[Neighbor]).toBool();
    return element;
}

// Type 0 reads all formulas, any other value only that type. The caller owns the returned
// formulas, which come in ascending Id order because the map sorts them by its key.
QList<CFormula *> CFormulaTables::read(quint8 type) const
{
    logStep(QStringLiteral("===================================get Formula start=============="));
    if (!isValid())
        return {};
    QString header = QStringLiteral("Select * From ") + infoTable();
    if (type != 0)
        header += QStringLiteral(" Where Type = %1").arg(type);
    // Reuses the header filter as a subquery for the item tables: for type 3 it selects the Id of
    // the rows with Type 3. It is built before the sort clause is added, which the subquery does
    // not need.
    const QString idStatement = QString(header).replace(QLatin1Char('*'), QStringLiteral("Id"));

    QMap<int, CFormula *> formulas;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    logStep(QStringLiteral("-------------------------select FormulaInfo start--------------------"));
    const bool headersRead = query.exec(header + QStringLiteral(" Order by Type,id"));
    logStep(QStringLiteral("-------------------------select FormulaInfo end--------------------"));
    if (headersRead) {
        while (query.next()) {
            CFormula *formula = formulaOf(query.record());
            // Should an Id occur twice, the earlier object is freed before insert() replaces its
            // pointer; for a new Id, value() gives null and the delete does nothing.
            delete formulas.value(formula->Id);
            formulas.insert(formula->Id, formula);
        }
    }
    logStep(QStringLiteral("-------------------------end 1--------------------"));
    if (formulas.isEmpty())
        return {};

    // Groups follow InIndex: a higher number closes the group before it, so
    // a first row above 1 leaves an empty group and a gap closes only one.
    QSqlQuery inputs(database());
    inputs.setForwardOnly(true);
    // The sort order is what makes a single pass enough: the rows of a formula lie together, their
    // groups in rising order and the elements in sequence. Without it, groups would be split or
    // mixed.
    const QString inputStatement =
        QStringLiteral("select * from %1 where FormulaId in (%2) order by FormulaId,InIndex,Sequence")
            .arg(inputTable(), idStatement);
    logStep(inputStatement);
    logStep(QStringLiteral("-------------------------select FormulaInItems start--------------------"));
    const bool inputsRead = inputs.exec(inputStatement);
    logStep(QStringLiteral("-------------------------select FormulaInItems end--------------------"));
    if (inputsRead) {
        int columns[ColumnCount];
        findColumns(inputs.record(), columns);
        int currentId = -1;
        int groupNumber = 1;
        CFormula *current = nullptr;
        QList<CElement *> group;
        while (inputs.next()) {
            const int id = at(inputs, columns[FormulaId]).toInt();
            // A new FormulaId closes the last group of the formula before it. At the first row
            // current is still null, so there is nothing to close.
            if (id != currentId) {
                if (current)
                    current->Inputs.append(group);
                group.clear();
                groupNumber = 1;
                currentId = id;
                current = formulas.value(id);
            }
            // Rows whose formula is not in the map are skipped until the next FormulaId.
            if (!current)
                continue;
            const int index = at(inputs, columns[InIndex]).toInt();
            // Rows with InIndex 1, 1 and 4 give two groups: the 4 closes the pair and becomes the
            // current number, and its own row starts the second group.
            if (index > groupNumber) {
                current->Inputs.append(group);
                group.clear();
                groupNumber = index;
            }
            group.append(inputOf(inputs, columns));
        }
        // No further row closes the group of the last formula, so it is added here.
        if (current)
            current->Inputs.append(group);
    }
    logStep(QStringLiteral("-------------------------end 2--------------------"));
    readOutputs(idStatement, formulas);
    logStep(QStringLiteral("===================================get Formula end=============="));
    return formulas.values();
}

// Outputs have no groups, so each row finds its formula by FormulaId and is appended; the sort by
// Sequence keeps their order.
void CFormulaTables::readOutputs(const QString &idStatement, const QMap<int, CFormula *> &formulas) const
{
    QSqlQuery outputs(database());
    outputs.setForwardOnly(true);
    logStep(QStringLiteral("-------------------------select FormulaOutItems start--------------------"));
    const bool read = outputs.exec(QStringLiteral("select * from %1 where FormulaId in (%2) order by FormulaId,Sequence")
                                       .arg(outputTable(), idStatement));
    logStep(QStringLiteral("-------------------------select FormulaOutItems end--------------------"));
    if (!read)
        return;
    int columns[ColumnCount];
    findColumns(outputs.record(), columns);
    while (outputs.next()) {
        if (CFormula *formula = formulas.value(at(outputs, columns[FormulaId]).toInt()))
            formula->Outputs.append(outputOf(outputs, columns));
    }
}

// Returns null when the tables are not valid, the query fails or no row has this id; otherwise the
// caller owns the formula. The grouping follows the same rule as in read(), but for one FormulaId.
CFormula *CFormulaTables::load(int id) const
{
    if (!isValid())
        return nullptr;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("Select * From %1 Where Id = ?").arg(infoTable()));
    query.addBindValue(id);
    if (!query.exec() || !query.next())
        return nullptr;
    CFormula *formula = formulaOf(query.record());

    QSqlQuery inputs(database());
    inputs.prepare(QStringLiteral("select * from %1 where FormulaId = ? order by InIndex,Sequence").arg(inputTable()));
    inputs.addBindValue(formula->Id);
    QList<CElement *> group;
    if (inputs.exec()) {
        int columns[ColumnCount];
        findColumns(inputs.record(), columns);
        int groupNumber = 1;
        while (inputs.next()) {
            const int index = at(inputs, columns[InIndex]).toInt();
            if (index > groupNumber) {
                formula->Inputs.append(group);
                group.clear();
                groupNumber = index;
            }
            group.append(inputOf(inputs, columns));
        }
    }
    // Closes the last group. A formula without input rows gets one empty group here, while read()
    // leaves its Inputs empty.
    formula->Inputs.append(group);

    QSqlQuery outputs(database());
    outputs.prepare(QStringLiteral("select * from %1 where FormulaId = ? order by Sequence").arg(outputTable()));
    outputs.addBindValue(formula->Id);
    if (outputs.exec()) {
        int columns[ColumnCount];
        findColumns(outputs.record(), columns);
        while (outputs.next())
            formula->Outputs.append(outputOf(outputs, columns));
    }
    return formula;
}

// Runs a prepared statement with its values already bound. On an inactive guard nothing is
// executed; a failed statement is reported to the guard with its SQL text and the driver's
// message.
bool CFormulaTables::run(CTransactionGuard &guard, QSqlQuery &query)
{
    if (!guard.isActive())
        return false;
    if (query.exec())
        return true;
    guard.fail(query.lastQuery() + QStringLiteral(": ") + query.lastError().text());
    return false;
}

// Returns the Id of the new row, or -1 on failure. The formula itself is not changed, so the
// caller must pass the returned Id on to insertItems(). The controller is taken from
// controllerColumn, not from formula.ControllerId.
int CFormulaTables::insertHeader(CTransactionGuard &guard, const CFormula &formula, int controllerColumn) const
{
    if (!isValid()) {
        guard.fail(QStringLiteral("no formula tables"));
        return -1;
    }
    QSqlQuery query(database());
    // NULL leaves the choice of the Id to the database, and lastInsertId() reads it back below.
    query.prepare(QStringLiteral("insert into %1(Id, ControllerId, Type, Level, Lifetime, CanRestore, Title, "
                                 "Description) values(NULL, ?, ?, ?, ?, ?, ?, ?)").arg(infoTable()));
    query.addBindValue(controllerColumn);
    query.addBindValue(formula.Type);
    query.addBindValue(formula.Level);
    query.addBindValue(formula.Lifetime);
    query.addBindValue(formula.CanRestore ? 1 : 0);
    query.addBindValue(formula.Title);
    query.addBindValue(formula.Description);
    if (!run(guard, query))
        return -1;
    const int id = query.lastInsertId().toInt();
    // An invalid lastInsertId() converts to 0, so 0 is treated as a failure.
    if (id == 0) {
        guard.fail(QStringLiteral("no new formula id"));
        return -1;
    }
    return id;
}

// Finds the row by formula.Id and leaves its ControllerId as it is.
bool CFormulaTables::updateHeader(CTransactionGuard &guard, const CFormula &formula) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update %1 set Type = ?, Level = ?, Lifetime = ?, CanRestore = ?, Title = ?, "
                                 "Description = ? Where Id = ?").arg(infoTable()));
    query.addBindValue(formula.Type);
    query.addBindValue(formula.Level);
    query.addBindValue(formula.Lifetime);
    query.addBindValue(formula.CanRestore ? 1 : 0);
    query.addBindValue(formula.Title);
    query.addBindValue(formula.Description);
    query.addBindValue(formula.Id);
    if (!isValid() || !run(guard, query))
        return false;
    // Items under an Id without its formula row would be lost to every read.
    if (query.numRowsAffected() == 0) {
        guard.fail(QStringLiteral("no formula %1 in %2").arg(formula.Id).arg(infoTable()));
        return false;
    }
    return true;
}

// Stores the formulas under the Id and ControllerId they bring, unlike insertHeader(), which lets
// the database number them.
bool CFormulaTables::insertReceivedHeaders(CTransactionGuard &guard, const QList<const CFormula *> &formulas) const
{
    if (!isValid())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("insert into %1(Id, ControllerId, Type, Level, Lifetime, CanRestore, Description, "
                                 "Title) values(?, ?, ?, ?, ?, ?, ?, ?)").arg(infoTable()));
    for (const CFormula *formula : formulas) {
        // The values are bound by position, so their order must follow the column list, where
        // Description stands before Title, the reverse of insertHeader().
        const QVariantList values{formula->Id,       formula->ControllerId,           formula->Type,
                                  formula->Level,    formula->Lifetime,               formula->CanRestore ? 1 : 0,
                                  formula->Description, formula->Title};
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!run(guard, query))
            return false;
    }
    return true;
}

// Updates first and inserts what was not found: with rows 1 and 2 present and formulas 1, 2 and 5
// received, only 5 is inserted. An empty list succeeds without running a statement.
bool CFormulaTables::storeReceivedHeaders(CTransactionGuard &guard, const QList<const CFormula *> &formulas) const
{
    if (!isValid())
        return false;
    // The lifetime the controller reports is kept only on a new formula.
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update %1 set Type = ?, Level = ?, CanRestore = ?, Description = ?, Title = ?, "
                                 "ControllerId = ? Where Id = ?").arg(infoTable()));
    QList<const CFormula *> missing;
    for (const CFormula *formula : formulas) {
        const QVariantList values{formula->Type,  formula->Level,        formula->CanRestore ? 1 : 0,
                                  formula->Description, formula->Title, formula->ControllerId,
                                  formula->Id};
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!run(guard, query))
            return false;
        // No affected row means that the Id is not in the table yet.
        if (query.numRowsAffected() == 0)
            missing.append(formula);
    }
    return missing.isEmpty() || insertReceivedHeaders(guard, missing);
}

// Removes the header row only; the items need deleteItems(). An id without a row is no error.
bool CFormulaTables::deleteHeader(CTransactionGuard &guard, int id) const
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("delete from %1 where Id = ?").arg(infoTable()));
    query.addBindValue(id);
    return isValid() && run(guard, query);
}

bool CFormulaTables::deleteItems(CTransactionGuard &guard, const QList<int> &formulaIds) const
{
    if (!isValid())
        return false;
    // Leaves before an empty "in ()" list would be built.
    if (formulaIds.isEmpty())
        return true;
    const QString ids = idList(formulaIds);
    // The outputs are deleted only if deleting the inputs succeeded.
    return guard.exec(QStringLiteral("delete from %1 where FormulaId in (%2)").arg(inputTable(), ids))
           && guard.exec(QStringLiteral("delete from %1 where FormulaId in (%2)").arg(outputTable(), ids));
}

// Only adds rows, so items still stored for the same Id would be joined by the new ones. Each pair
// gives the row Id to store under, which is used instead of formula.Id. The first failure ends the
// run, and rows inserted before it are not removed here.
bool CFormulaTables::insertItems(CTransactionGuard &guard, const QList<QPair<int, const CFormula *>> &formulas) const
{
    if (!isValid())
        return false;
    QSqlQuery input(database());
    input.prepare(QStringLiteral("insert into %1(Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, "
                                 "InIndex, Sequence, Step) values(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(inputTable()));
    QSqlQuery output(database());
    output.prepare(QStringLiteral("insert into %1(Id, FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, "
                                  "Sequence, DelayTime, Step, Neighbor) values(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(outputTable()));
    // Explicit positions: the same prepared statement runs once per element.
    auto bindCommon = [](QSqlQuery &query, int formulaId, const CElement &element) {
        // A null QString would be bound as SQL NULL; this stores an empty text instead.
        auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
        // Positions 0 to 6 are the same in both statements, and Id takes none because it is a
        // literal NULL. From 7 on the statements differ, so each loop binds its own rest.
        query.bindValue(0, formulaId);
        query.bindValue(1, element.DevType);
        query.bindValue(2, element.State);
        query.bindValue(3, text(element.Zone0));
        query.bindValue(4, text(element.DevNum0));
        query.bindValue(5, text(element.Zone1));
        query.bindValue(6, text(element.DevNum1));
    };
    for (const auto &entry : formulas) {
        const CFormula &formula = *entry.second;
        for (int g = 0; g < formula.Inputs.size(); ++g) {
            for (int e = 0; e < formula.Inputs[g].size(); ++e) {
                bindCommon(input, entry.first, *formula.Inputs[g][e]);
                // Groups and elements are numbered from 1. An empty group writes no row: with an
                // empty one between two filled groups, InIndex runs 1 and 3, and reading gives
                // back just the two filled ones.
                input.bindValue(7, g + 1);
                input.bindValue(8, e + 1);
                input.bindValue(9, formula.Inputs[g][e]->Step);
                if (!run(guard, input))
                    return false;
            }
        }
        for (int o = 0; o < formula.Outputs.size(); ++o) {
            const CElement &element = *formula.Outputs[o];
            // The delay column is an integer: a delay that is not a number
            // would be stored as text the controller cannot take.
            if (!isInteger(element.DelayTime)) {
                guard.fail(QStringLiteral("delay is not a number: ") + element.DelayTime);
                return false;
            }
            bindCommon(output, entry.first, element);
            // Outputs are numbered from 1 in one sequence across the formula.
            output.bindValue(7, o + 1);
            // The check above has already refused text that does not convert, so a 0 here is a
            // real delay of 0.
            output.bindValue(8, element.DelayTime.toInt());
            output.bindValue(9, element.Step);
            output.bindValue(10, element.Neighbor ? 1 : 0);
            if (!run(guard, output))
                return false;
        }
    }
    return true;
}
