/*
 * Begins a transaction on construction and ends it through commit(), rollback() or, failing both,
 * the destructor. m_bActive guards against ending it twice. If the transaction cannot begin, the
 * guard stays inactive: commit() returns false and rollback() does nothing.
 */
#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlError>

CTransactionGuard::CTransactionGuard(const QSqlDatabase &database, const QString &purpose)
    : m_database(database), m_strPurpose(purpose)
{
    m_bActive = m_database.transaction();
    if (!m_bActive)
        qWarning().noquote() << m_strPurpose << "cannot begin a transaction:"
                             << m_database.lastError().text();
}

CTransactionGuard::~CTransactionGuard()
{
    if (m_bActive)
        rollback(QStringLiteral("not committed"));
}

bool CTransactionGuard::commit()
{
    if (!m_bActive)
        return false;
    if (m_database.commit()) {
        m_bActive = false;
        return true;
    }
    // m_bActive is still true here, as rollback() would otherwise return at once and leave the
    // transaction open.
    rollback(QStringLiteral("commit failed: ") + m_database.lastError().text());
    return false;
}

void CTransactionGuard::rollback(const QString &reason)
{
    if (!m_bActive)
        return;
    m_bActive = false;
    const bool rolledBack = m_database.rollback();
    qWarning().noquote() << m_strPurpose << "rolled back," << reason
                         << (rolledBack ? QString() : m_database.lastError().text());
}
