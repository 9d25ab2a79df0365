#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A fixed identifier: nested guards reuse it, and SQLite always releases or
// rolls back to the innermost savepoint of that name.
const QString kSavepoint = QStringLiteral("zyn_group");

} // namespace

CTransactionGuard::CTransactionGuard(const QSqlDatabase &database, const QString &purpose)
    : m_database(database), m_strPurpose(purpose)
{
    if (!m_database.isOpen()) {
        qWarning().noquote() << m_strPurpose << "cannot begin: the database is not open";
        return;
    }
    m_bSavepoint = m_database.driverName() == QLatin1String("QSQLITE");
    if (m_bSavepoint) {
        m_bActive = run(QStringLiteral("SAVEPOINT ") + kSavepoint);
        return;
    }
    // Other drivers (the read-only Access databases) know no savepoints.
    m_bActive = m_database.transaction();
    if (!m_bActive)
        qWarning().noquote() << m_strPurpose
                             << "cannot begin:" << m_database.lastError().text();
}

CTransactionGuard::~CTransactionGuard()
{
    rollback(QStringLiteral("not committed"));
}

bool CTransactionGuard::exec(const QString &statement)
{
    if (!m_bActive || !m_strFailure.isEmpty())
        return false;
    return run(statement);
}

void CTransactionGuard::fail(const QString &reason)
{
    if (m_strFailure.isEmpty())
        m_strFailure = reason;
}

bool CTransactionGuard::commit()
{
    if (!m_bActive)
        return false;
    if (!m_strFailure.isEmpty()) {
        rollback(m_strFailure);
        return false;
    }
    // Releasing the outermost savepoint commits; a refused commit (a deferred
    // constraint, say) leaves the savepoint in place to be rolled back.
    const bool committed = m_bSavepoint ? run(QStringLiteral("RELEASE ") + kSavepoint)
                                        : m_database.commit();
    if (!committed) {
        if (!m_bSavepoint)
            fail(m_database.lastError().text());
        rollback(QStringLiteral("commit failed: ") + m_strFailure);
        return false;
    }
    m_bActive = false;
    return true;
}

void CTransactionGuard::rollback(const QString &reason)
{
    if (!m_bActive)
        return;
    m_bActive = false;
    if (!m_bSavepoint) {
        const bool rolledBack = m_database.rollback();
        qWarning().noquote() << m_strPurpose << "rolled back," << reason
                             << (rolledBack ? QString() : m_database.lastError().text());
        return;
    }
    // Releasing the savepoint commits what is left of the transaction when
    // it is the outermost, and a commit another connection's lock refuses
    // keeps the transaction open: every later group would nest inside it and
    // its "commit" write nothing to the disk.  Only the outermost release
    // can be refused, so a refused one ends the whole transaction.
    QSqlQuery query(m_database);
    bool rolledBack = query.exec(QStringLiteral("ROLLBACK TO ") + kSavepoint);
    if (rolledBack && !query.exec(QStringLiteral("RELEASE ") + kSavepoint))
        rolledBack = query.exec(QStringLiteral("ROLLBACK"));
    qWarning().noquote() << m_strPurpose << "rolled back," << reason
                         << (rolledBack ? QString() : query.lastError().text());
}

bool CTransactionGuard::run(const QString &statement)
{
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return true;
    const QString error = statement + QStringLiteral(": ") + query.lastError().text();
    qWarning().noquote() << m_strPurpose << "failed:" << error;
    fail(error);
    return false;
}
