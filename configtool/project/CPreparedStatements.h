#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class CTransactionGuard;

// The statements of one grouped change: each is prepared once and run as
// often as needed; the first that fails spoils the group, and those after it
// are not run.
class CPreparedStatements
{
public:
    CPreparedStatements(CTransactionGuard &guard, const QSqlDatabase &database);

    QSqlQuery &prepared(const QString &statement);
    bool run(QSqlQuery &query);
    // Binds the values by position and runs the statement.
    bool exec(const QString &statement, const QVariantList &values);
    // Why the first statement that failed was refused (the statement itself
    // goes to the guard's log).
    QString failure() const { return m_strFailure; }
    // Finishes every statement, so none still reads a table.
    void release() { m_queries.clear(); }

private:
    CTransactionGuard &m_guard;
    QSqlDatabase m_database;
    QHash<QString, QSqlQuery> m_queries;
    QString m_strFailure;
};
