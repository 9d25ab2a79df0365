#pragma once

#include <QSqlDatabase>
#include <QString>

// Runs a group of statements that must land together or not at all.
// Savepoints nest, so the group also works inside a transaction that the
// caller already holds on the same connection; an unreleased group is
// rolled back when the guard goes out of scope.
class CProjectDatabaseSavepoint
{
public:
    CProjectDatabaseSavepoint(const QSqlDatabase &database, const QString &name);
    ~CProjectDatabaseSavepoint();

    CProjectDatabaseSavepoint(const CProjectDatabaseSavepoint &) = delete;
    CProjectDatabaseSavepoint &operator=(const CProjectDatabaseSavepoint &) = delete;

    bool isOpen() const { return m_bOpen; }

    // Runs one statement inside the group; a failure is logged and spoils
    // the group, so that release() rolls it back.
    bool exec(const QString &statement);
    void fail(const QString &reason);

    // Keeps the group's changes when every statement succeeded, otherwise
    // rolls them back. Returns whether the changes were kept.
    bool release();

private:
    bool run(const QString &statement);
    void rollBack();

    QSqlDatabase m_database;
    QString m_strName;
    bool m_bOpen = false;
    bool m_bFailed = false;
};
