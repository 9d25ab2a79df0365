#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>

// The panel database attached to the project connection under the schema
// name "panel" for as long as this object lives, so the import copies its
// rows with insert ... select.  The file's path is bound, never spliced into
// the statement.  ATTACH needs the connection outside a transaction: begin
// the import's transaction after this object and end it before.  While the
// file is attached the connection does not trust any schema (trusted_schema
// off), so the file's own schema cannot call functions with side effects.
class CAttachedPanel
{
    Q_DECLARE_TR_FUNCTIONS(CAttachedPanel)

public:
    CAttachedPanel(const QSqlDatabase &database, const QString &path);
    ~CAttachedPanel();
    CAttachedPanel(const CAttachedPanel &) = delete;
    CAttachedPanel &operator=(const CAttachedPanel &) = delete;

    bool isAttached() const { return m_bAttached; }
    QString problem() const { return m_strProblem; }

private:
    QSqlDatabase m_database;
    QString m_strProblem;
    bool m_bAttached = false;
    bool m_bTrustedSchema = false;
};
