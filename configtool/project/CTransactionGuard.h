#pragma once

#include <QSqlDatabase>
#include <QString>

// Holds one transaction of a connection: rolls it back unless commit() ran and
// succeeded, and logs the outcome either way.
class CTransactionGuard
{
public:
    CTransactionGuard(const QSqlDatabase &database, const QString &purpose);
    ~CTransactionGuard();
    CTransactionGuard(const CTransactionGuard &) = delete;
    CTransactionGuard &operator=(const CTransactionGuard &) = delete;

    bool isActive() const { return m_bActive; }
    // False (rolled back and logged) when the commit fails.
    bool commit();
    void rollback(const QString &reason);

private:
    QSqlDatabase m_database;
    QString m_strPurpose;
    bool m_bActive = false;
};
