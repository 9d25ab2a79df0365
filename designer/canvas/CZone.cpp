/*
 * Keeps one page of the project: its devices, its scene and its tree node. Adding or removing a
 * device updates both the zone's own table and the project's table of all devices, and marks the
 * project as modified. editZone serves new and existing zones alike and ends by rebuilding the
 * page. A zone may exist without a project, so methods test m_pProject before they use it.
 */
#include "CZone.h"

#include "CBackColorItem.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CItemEditing.h"
#include "CLayoutShell.h"
#include "COwnerRule.h"
#include "CProject.h"
#include "CSceneBuilder.h"
#include "Folder.h"

#include <QGraphicsScene>
#include <QIcon>
#include <QTreeWidgetItem>

CZone::CZone(const QString &name, QObject *parent)
    : CItemView(false, parent)
{
    m_nType = ZoneKind;
    setName(name);
    m_pDevice->m_nDeviceTypeId = 1000 + ZoneKind;
    const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    // The zone joins the first open project; with none open the pointer stays null until it is set
    // later, as removeDevice does.
    m_pProject = projects.isEmpty() ? nullptr : projects.first();
}

void CZone::makeTreeItem()
{
    m_pTreeItem = new QTreeWidgetItem(0);
    bindTreeItem(ZoneKind);
    m_pTreeItem->setData(2, Qt::UserRole, 0);
    m_pTreeItem->setIcon(0, QIcon(QStringLiteral(":/project/res/floor.ico")));
    // Dropping is not enabled on the node itself; reordering still works because CProjectWidget
    // handles the drag and drop events itself.
    m_pTreeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    COwnerRule::apply(this);
}

void CZone::removeFromProject()
{
    if (m_pProject) {
        for (CDevice *device : qAsConst(m_hashDevices)) {
            m_pProject->m_hashAllDevices.remove(device->m_strDeviceNumber);
            takeOffCanvas(device);
        }
        m_pProject->m_listZones.removeAll(this);
        m_pProject->m_listItems.removeAll(this);
        // A zone inside a folder also leaves the folder's list and page, or
        // the folder would still write it and offer its symbol.
        QList<CItemView *> parents;
        // The project is treated as a parent too, so a top-level zone loses its symbol on the
        // overview page. Removing the zone from a parent that does not list it changes nothing, so
        // there is no need to find the right folder first.
        parents.append(m_pProject);
        for (Folder *folder : qAsConst(m_pProject->m_listFolders))
            parents.append(folder);
        for (CItemView *parent : qAsConst(parents)) {
            parent->m_listItems.removeAll(this);
            dropSymbolFrom(parent);
        }
    }
    detachTreeNode();
}

void CZone::buildScene(CDevice *selected)
{
    CLayoutShell *shell = CLayoutShell::current();
    // Each shell call is guarded, so the scene is still built when there is no current shell.
    if (shell)
        shell->prepareCanvas(m_pTreeItem);
    replacePageScene();
    if (shell)
        shell->setCurrentScene(m_pScene);
    CBackColorItem *color = CSceneBuilder::newColorItem(m_backColor);
    const QSize picture = CSceneBuilder::addPicture(m_pScene, m_strPicPath);
    // A picture may enlarge every canvas of the project, never shrink it.
    if (m_pProject) {
        // A project canvas of 1024 by 768 and a picture of 1600 by 600 give 1600 by 768. Without a
        // picture the size is -1 by -1 and the canvas stays as it was.
        m_pProject->m_nProjectWidth = qMax(m_pProject->m_nProjectWidth, picture.width());
        m_pProject->m_nProjectHeight = qMax(m_pProject->m_nProjectHeight, picture.height());
    }
    // The area is worked out only after the picture has had its say, so the colour fills the
    // enlarged canvas. Without a project the rectangle is null, and Qt then derives the scene
    // rectangle from the items.
    const QRectF area(0, 0, m_pProject ? m_pProject->m_nProjectWidth : 0, m_pProject ? m_pProject->m_nProjectHeight : 0);
    m_pScene->setSceneRect(area);
    color->setRect(area);
    m_pScene->addItem(color);
    addPageRecords(selected, CSceneBuilder::TextsWithZoneFlags);
    if (shell)
        shell->showScene(m_pScene);
}

void CZone::addDevice(CDevice *device)
{
    adoptPlacedDevice(device);
    // A record already held under the same key is replaced in the table but not deleted.
    m_hashDevices.insert(device->deviceKey(), device);
    if (m_pProject)
        m_pProject->registerDevice(device);
    CGlobal::instance()->m_bModified = true;
}

void CZone::removeDevice(CDevice *device)
{
    if (!device)
        return;
    if (!m_pProject) {
        const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
        m_pProject = projects.isEmpty() ? nullptr : projects.first();
    }
    if (m_pProject)
        m_pProject->m_hashAllDevices.remove(device->m_strDeviceNumber);
    // The two tables use different keys: the project's goes by device number, the zone's by
    // deviceKey(). The key must still be the one the record was added under, or its entry stays
    // behind.
    m_hashDevices.remove(device->deviceKey());
    takeOffCanvas(device);
    CGlobal::instance()->m_bModified = true;
}

CItemView *CZone::holder() const
{
    if (!m_pProject)
        return nullptr;
    for (Folder *folder : qAsConst(m_pProject->m_listFolders)) {
        // The list holds non-const pointers, hence the cast; the zone is only compared, not
        // changed.
        if (folder->m_listItems.contains(const_cast<CZone *>(this)))
            return folder;
    }
    // Reached whenever no folder lists the zone, which includes a new zone that has not been added
    // anywhere yet.
    return m_pProject;
}

void CZone::editZone(CItemView *container)
{
    // Names are unique among the zones of one folder (or of the project's
    // top level): a zone already placed is checked against its own.
    if (!container)
        container = holder();
    if (!container)
        return;
    const QString name = CItemEditing::runZoneDialog(this, tr("编辑分区"), container->m_listItems, tr("此分区名已经存在"));
    if (name.isEmpty())
        return;
    // An empty name marks a zone that is not added yet. Once named here, it takes the plain edit
    // path on later calls and is not added a second time.
    if (this->name().isEmpty()) {
        setName(name);
        if (m_pProject) {
            m_nWidth = m_pProject->m_nProjectWidth;
            m_nHeight = m_pProject->m_nProjectHeight;
        }
        container->addItem(this);
    }
    setName(name);
    if (m_pTreeItem)
        m_pTreeItem->setText(0, name);
    if (container->m_pTreeItem && container->m_pTreeItem->treeWidget())
        container->m_pTreeItem->setExpanded(true);
    CGlobal::instance()->m_bModified = true;
    buildScene(nullptr);
}
