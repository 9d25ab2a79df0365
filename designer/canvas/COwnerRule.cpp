/*
 * Marks a tree node by whether its owner is among the project's users, and filters a user list
 * separated by "|" down to possible owners.
 */
#include "COwnerRule.h"

#include "CProject.h"

#include <QBrush>
#include <QCoreApplication>
#include <QTreeWidgetItem>

void COwnerRule::apply(CItemView *item)
{
    // Nodes stay as they are unless the project displays zones by user.
    const CProject *project = item->m_pProject;
    if (!item->m_pTreeItem || !project || !project->m_bDisplayByUser)
        return;
    // The item's run-time class name is the translation context, so the texts are looked up under
    // the actual class of the item.
    const char *context = item->metaObject()->className();
    const QString owner = item->m_strUserName;
    QTreeWidgetItem *node = item->m_pTreeItem;
    if (owner.isEmpty()) {
        node->setToolTip(0, QCoreApplication::translate(context, "用户名以super开始的超级用户可监视所有分区！"));
    } else if (project->m_listUsers.contains(owner)) {
        node->setForeground(0, QBrush(Qt::green, Qt::SolidPattern));
        node->setToolTip(0, QCoreApplication::translate(context, "所属用户[%1]").arg(owner));
    } else {
        node->setToolTip(0, QCoreApplication::translate(context, "所属用户[%1]不存在！").arg(owner));
        node->setForeground(0, QBrush(Qt::red, Qt::SolidPattern));
    }
}

// For example "anna||Super1|bob" gives anna and bob: the empty part and the name containing
// "super" in any case are dropped.
QStringList COwnerRule::ownerCandidates(const QString &usersValue)
{
    QStringList users;
    const QStringList parts = usersValue.split(QLatin1Char('|'));
    for (const QString &part : parts) {
        // Super users watch every zone and are never offered as owners.
        if (part.isEmpty() || part.contains(QLatin1String("super"), Qt::CaseInsensitive))
            continue;
        users.append(part);
    }
    return users;
}
