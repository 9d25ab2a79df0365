#include "CAttachedPanel.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

CAttachedPanel::CAttachedPanel(const QSqlDatabase &database, const QString &path) : m_database(database)
{
    // ATTACH creates a missing file: one that went away since it was read
    // must not come back empty.
    if (!QFileInfo(path).isFile()) {
        m_strProblem = tr("控制器数据库已不存在");
        return;
    }
    // The attached file's schema is outside input: while it is attached, no
    // view, trigger or column default of any schema may call a function with
    // side effects.  The project's own setting comes back at the detach.
    QSqlQuery trust(m_database);
    if (trust.exec(QStringLiteral("pragma trusted_schema")) && trust.next())
        m_bTrustedSchema = trust.value(0).toBool();
    trust.exec(QStringLiteral("pragma trusted_schema = off"));
    QSqlQuery attach(m_database);
    m_bAttached = attach.prepare(QStringLiteral("ATTACH DATABASE ? AS panel"));
    attach.addBindValue(path);
    m_bAttached = m_bAttached && attach.exec();
    if (!m_bAttached) {
        qWarning().noquote() << "panel database cannot be attached:" << attach.lastError().text();
        m_strProblem = tr("控制器数据库无法打开");
    }
}

CAttachedPanel::~CAttachedPanel()
{
    if (m_bAttached) {
        QSqlQuery detach(m_database);
        if (!detach.exec(QStringLiteral("DETACH DATABASE panel")))
            qWarning().noquote() << "the panel database stays attached:" << detach.lastError().text();
    }
    if (m_bTrustedSchema)
        QSqlQuery(m_database).exec(QStringLiteral("pragma trusted_schema = on"));
}
