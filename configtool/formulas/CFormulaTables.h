#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

class CElement;
class CFormula;
class CTransactionGuard;
class QSqlQuery;
class QSqlRecord;

// The three tables of one set of formulas: FormulaInfo_N, FormulaInItems_N
// and FormulaOutItems_N of controller N, or the sample set shared by every
// controller.  Table names come only from a checked controller number; every
// value goes into the statements as a bound value, so titles and addresses
// are stored exactly as they are, quotes included.  Writes run inside the
// caller's transaction: the first failing statement spoils it.
class CFormulaTables
{
public:
    // Invalid (reads nothing, writes fail) for a number that is no controller.
    static CFormulaTables ofController(int controllerId);
    static CFormulaTables examples();

    bool isValid() const { return !m_strSuffix.isEmpty(); }
    QString infoTable() const { return QStringLiteral("FormulaInfo_") + m_strSuffix; }
    QString inputTable() const { return QStringLiteral("FormulaInItems_") + m_strSuffix; }
    QString outputTable() const { return QStringLiteral("FormulaOutItems_") + m_strSuffix; }
    bool exist() const;

    // type 0: every type.  Formulas in ascending Id, owned by the caller.
    QList<CFormula *> read(quint8 type) const;
    CFormula *load(int id) const;

    // The new Id, or -1 with the transaction spoiled.
    int insertHeader(CTransactionGuard &guard, const CFormula &formula, int controllerColumn) const;
    bool updateHeader(CTransactionGuard &guard, const CFormula &formula) const;
    // Formulas received from the controller keep the controller's Ids.
    bool insertReceivedHeaders(CTransactionGuard &guard, const QList<const CFormula *> &formulas) const;
    // Updates the rows of the Ids the table holds and inserts the others.
    bool storeReceivedHeaders(CTransactionGuard &guard, const QList<const CFormula *> &formulas) const;
    bool deleteHeader(CTransactionGuard &guard, int id) const;
    bool deleteItems(CTransactionGuard &guard, const QList<int> &formulaIds) const;
    // Items of each formula under the given Id, groups and outputs numbered
    // from 1 by their place in the lists.
    bool insertItems(CTransactionGuard &guard, const QList<QPair<int, const CFormula *>> &formulas) const;

    // The project database: the default connection, unless a reader on
    // another thread hands in a connection of its own.
    static QSqlDatabase defaultDatabase() { return QSqlDatabase::database(); }
    QSqlDatabase database() const { return m_database.isValid() ? m_database : defaultDatabase(); }
    void setDatabase(const QSqlDatabase &database) { m_database = database; }

private:
    explicit CFormulaTables(const QString &suffix) : m_strSuffix(suffix) {}

    static bool run(CTransactionGuard &guard, QSqlQuery &query);
    static CFormula *formulaOf(const QSqlRecord &row);
    static CElement *inputOf(const QSqlQuery &query, const int *columns);
    static CElement *outputOf(const QSqlQuery &query, const int *columns);
    static QString idList(const QList<int> &ids);
    void readOutputs(const QString &idStatement, const QMap<int, CFormula *> &formulas) const;

    QString m_strSuffix;
    QSqlDatabase m_database;
};
