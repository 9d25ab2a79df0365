#pragma once

#include <QSqlDatabase>
#include <QString>

// Holds a group of changes to one connection that must land together or not
// at all: table-model submits and statements run through exec().  On SQLite
// the group is an SQL savepoint, so it also nests inside a transaction the
// caller already holds on the same connection; other drivers use a plain
// transaction.  Unless commit() runs and succeeds,
// the group is rolled back; either way the outcome is logged.
class CTransactionGuard
{
public:
    CTransactionGuard(const QSqlDatabase &database, const QString &purpose);
    ~CTransactionGuard();
    CTransactionGuard(const CTransactionGuard &) = delete;
    CTransactionGuard &operator=(const CTransactionGuard &) = delete;

    bool isActive() const { return m_bActive; }

    // Runs one statement inside the group; a failure is logged and spoils the
    // group, so that commit() rolls it back.
    bool exec(const QString &statement);
    // Spoils the group for a reason found outside SQL.
    void fail(const QString &reason);

    // Keeps the changes when nothing spoiled the group; false (rolled back
    // and logged) otherwise or when the database refuses them.
    bool commit();
    void rollback(const QString &reason);

private:
    bool run(const QString &statement);

    QSqlDatabase m_database;
    QString m_strPurpose;
    QString m_strFailure;
    bool m_bActive = false;
    bool m_bSavepoint = false;
};
