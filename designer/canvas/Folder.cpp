/*
 * Groups zones under one tree node and shows their symbols on a page of its own. Zones arrive in
 * two ways: addItem enters a new zone in the lists and gives it a node, while buildChildren makes
 * nodes for zones already listed. Both pass on the folder's project and its canvas size. Removing
 * the folder also takes its zones and their devices out of the project's tables.
 */
#include "Folder.h"

#include "CDevice.h"
#include "CGlobal.h"
#include "CItemEditing.h"
#include "COwnerRule.h"
#include "CProject.h"
#include "CZone.h"

#include <QIcon>
#include <QTreeWidgetItem>

namespace {

CProject *firstOpenProject()
{
    const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    return projects.isEmpty() ? nullptr : projects.first();
}

} // namespace

Folder::Folder(const QString &name, QObject *parent)
    : CItemView(true, parent)
{
    m_nType = FolderKind;
    m_backColor = Qt::darkGray;
    setName(name);
    m_pDevice->m_nDeviceTypeId = 1000 + FolderKind;
    m_pProject = firstOpenProject();
}

void Folder::makeTreeItem()
{
    // An existing node is reused, so its place in the tree and its children survive a second call.
    if (!m_pTreeItem)
        m_pTreeItem = new QTreeWidgetItem(0);
    bindTreeItem(FolderKind);
    m_pTreeItem->setIcon(0, QIcon(QStringLiteral(":/project/res/building.ico")));
    m_pTreeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    COwnerRule::apply(this);
}

// The folder's own node must exist before this call, because each zone's node is attached to it.
void Folder::buildChildren()
{
    const QList<CItemView *> zones = m_listItems;
    for (CItemView *zone : zones) {
        zone->m_pProject = m_pProject;
        if (m_pProject) {
            zone->m_nWidth = m_pProject->m_nProjectWidth;
            zone->m_nHeight = m_pProject->m_nProjectHeight;
        }
        zone->makeTreeItem();
        m_pTreeItem->addChild(zone->m_pTreeItem);
    }
}

// The child must be a CZone, since the cast below is unchecked. It joins the project's m_listZones
// but not the project's m_listItems. Each call appends, so a zone should be added only once.
void Folder::addItem(CItemView *child)
{
    if (!child)
        return;
    child->m_pProject = m_pProject;
    if (m_pProject) {
        child->m_nWidth = m_pProject->m_nProjectWidth;
        child->m_nHeight = m_pProject->m_nProjectHeight;
        m_pProject->m_listZones.append(static_cast<CZone *>(child));
    }
    m_listItems.append(child);
    child->makeTreeItem();
    // Before the folder has a node, the child's node is made but stays unattached.
    if (m_pTreeItem)
        m_pTreeItem->addChild(child->m_pTreeItem);
}

void Folder::removeFromProject()
{
    if (m_pProject) {
        // The loop runs over a copy, so changes to the lists cannot disturb it. It clears the
        // zones from the project's lists, not from the folder's own.
        const QList<CItemView *> zones = m_listItems;
        for (CItemView *zone : zones) {
            for (CDevice *device : qAsConst(zone->m_hashDevices))
                m_pProject->m_hashAllDevices.remove(device->m_strDeviceNumber);
            m_pProject->m_listZones.removeAll(static_cast<CZone *>(zone));
            m_pProject->m_listItems.removeAll(zone);
        }
        m_pProject->m_listFolders.removeAll(this);
        // The folder's symbol leaves the overview page with it.
        dropSymbolFrom(m_pProject);
    }
    detachTreeNode();
}

void Folder::buildScene(CDevice *selected)
{
    buildOverviewPage(selected, CSceneBuilder::TextsWithOwnFlags);
}

void Folder::addDevice(CDevice *device)
{
    // Unlike CZone::addDevice, this makes no registerDevice call itself; the record is handled as
    // a child's symbol.
    placeChildSymbol(device);
}

void Folder::removeDevice(CDevice *device)
{
    if (device)
        removeChildSymbol(device);
}

void Folder::editItem()
{
    if (!m_pProject)
        return;
    // A list of Folder pointers does not convert to a list of CItemView pointers, so it is copied
    // one by one. Names are compared across all folders of the project.
    QList<CItemView *> folders;
    for (Folder *folder : qAsConst(m_pProject->m_listFolders))
        folders.append(folder);
    const QString name = CItemEditing::runZoneDialog(this, tr("编辑文件夹"), folders, tr("此文件夹名已经存在"));
    if (name.isEmpty())
        return;
    m_nWidth = m_pProject->m_nProjectWidth;
    m_nHeight = m_pProject->m_nProjectHeight;
    // An empty name means the folder is new: it is named and added to the project once, and later
    // calls only rename it.
    if (this->name().isEmpty()) {
        setName(name);
        m_pProject->addItem(this);
        if (m_pProject->m_pTreeItem && m_pProject->m_pTreeItem->treeWidget())
            m_pProject->m_pTreeItem->setExpanded(true);
    }
    setName(name);
    if (m_pTreeItem)
        m_pTreeItem->setText(0, name);
    CGlobal::instance()->m_bModified = true;
    buildScene(nullptr);
}
