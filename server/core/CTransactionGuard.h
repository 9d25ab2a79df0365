#pragma once

#include <QSqlDatabase>

// Rolls the transaction back unless commit() succeeded; logs either way.
class CTransactionGuard
{
public:
    explicit CTransactionGuard(QSqlDatabase database);
    ~CTransactionGuard();

    CTransactionGuard(const CTransactionGuard &) = delete;
    CTransactionGuard &operator=(const CTransactionGuard &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    QSqlDatabase m_database;
    bool m_active = false;
};
