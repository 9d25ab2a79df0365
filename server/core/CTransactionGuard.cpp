/*
 * Ties a transaction to a scope: m_active records that the begin succeeded, and commit() and the
 * destructor both act on it alone.
 */
#include "CTransactionGuard.h"

#include <QSqlError>
#include <QtDebug>

CTransactionGuard::CTransactionGuard(QSqlDatabase database)
    : m_database(database)
{
    m_active = m_database.transaction();
    if (!m_active)
        qWarning() << "Transaction cannot begin:" << m_database.lastError().text();
}

CTransactionGuard::~CTransactionGuard()
{
    if (m_active && !m_database.rollback())
        qWarning() << "Rollback failed:" << m_database.lastError().text();
}

bool CTransactionGuard::commit()
{
    if (!m_active)
        return false;
    if (!m_database.commit()) {
        qWarning() << "Commit failed:" << m_database.lastError().text();
        return false;
    }
    // Cleared on success only, so a refused commit is still rolled back by the destructor.
    m_active = false;
    return true;
}
