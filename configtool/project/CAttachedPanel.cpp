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
    if (!m_bAttached)
        return;
    QSqlQuery detach(m_database);
    if (!detach.exec(QStringLiteral("DETACH DATABASE panel")))
        qWarning().noquote() << "the panel database stays attached:" << detach.lastError().text();
}
