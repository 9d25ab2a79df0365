/*
 * Wraps a group of SQL statements in a named savepoint. The constructor opens it, exec() and
 * fail() can mark the group as failed, and release() or the destructor ends it; m_bOpen tells
 * whether that is still to be done.
 */
#include "CProjectDatabaseSavepoint.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

CProjectDatabaseSavepoint::CProjectDatabaseSavepoint(const QSqlDatabase &database,
                                                     const QString &name)
    : m_database(database)
    , m_strName(name)
{
    m_bOpen = m_database.isOpen() && run(QStringLiteral("SAVEPOINT %1;").arg(m_strName));
}

CProjectDatabaseSavepoint::~CProjectDatabaseSavepoint()
{
    if (m_bOpen)
        rollBack();
}

bool CProjectDatabaseSavepoint::exec(const QString &statement)
{
    if (!m_bOpen || m_bFailed)
        return false;
    if (!run(statement))
        m_bFailed = true;
    return !m_bFailed;
}

// Lets the caller spoil the group for a reason other than a failed statement. Nothing is undone
// yet: the rollback waits for release() or the destructor.
void CProjectDatabaseSavepoint::fail(const QString &reason)
{
    qWarning().noquote() << m_strName << "refused:" << reason;
    m_bFailed = true;
}

bool CProjectDatabaseSavepoint::release()
{
    if (!m_bOpen)
        return false;
    if (m_bFailed) {
        rollBack();
        return false;
    }
    m_bOpen = false;
    if (run(QStringLiteral("RELEASE %1;").arg(m_strName)))
        return true;
    rollBack();
    return false;
}

bool CProjectDatabaseSavepoint::run(const QString &statement)
{
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return true;
    qWarning().noquote() << m_strName << "failed:" << statement << query.lastError().text();
    return false;
}

void CProjectDatabaseSavepoint::rollBack()
{
    m_bOpen = false;
    // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so the RELEASE
    // after it is needed to remove it.
    run(QStringLiteral("ROLLBACK TO %1;").arg(m_strName));
    run(QStringLiteral("RELEASE %1;").arg(m_strName));
    qWarning().noquote() << m_strName << "rolled back";
}
