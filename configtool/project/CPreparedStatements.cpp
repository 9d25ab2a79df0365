/*
 * Keeps prepared queries in a hash keyed by their SQL text and runs them until one fails. exec()
 * fetches or prepares the query, binds its values and passes it to run(), which stores the first
 * error, reports it to the guard and refuses later statements.
 */
#include "CPreparedStatements.h"

#include "CTransactionGuard.h"

#include <QSqlError>

CPreparedStatements::CPreparedStatements(CTransactionGuard &guard, const QSqlDatabase &database)
    : m_guard(guard), m_database(database)
{
}

// The returned reference points into the hash, so it must not be used after release().
QSqlQuery &CPreparedStatements::prepared(const QString &statement)
{
    auto it = m_queries.find(statement);
    if (it == m_queries.end()) {
        QSqlQuery query(m_database);
        query.prepare(statement);
        it = m_queries.insert(statement, query);
    }
    return *it;
}

bool CPreparedStatements::run(QSqlQuery &query)
{
    if (!m_strFailure.isEmpty())
        return false;
    if (query.exec())
        return true;
    m_strFailure = query.lastError().text();
    m_guard.fail(query.lastQuery() + QStringLiteral(": ") + m_strFailure);
    return false;
}

bool CPreparedStatements::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery &query = prepared(statement);
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return run(query);
}
