/*
 * Gives project, folder and zone their common base: the link to a tree node, the table of placed
 * records and the scene of their page. Records outlive scenes, so a page can be thrown away and
 * rebuilt. replacePageScene drops the old scene, remembering its selection, makes a new one and
 * trims the list of built pages that the items share. buildOverviewPage then fills the scene, and
 * addPageRecords brings the selection back.
 */
#include "CItemView.h"

#include "CBackColorItem.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CLayoutShell.h"
#include "CProject.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QSet>
#include <QTreeWidgetItem>

CItemView::CItemView(QObject *parent)
    : CItemView(true, parent)
{
}

namespace {

// The counter is raised before it is returned, so the first id is 1 and 0 is never given out.
quint64 nextItemId()
{
    static quint64 last = 0;
    return ++last;
}

// The pages holding a scene, the one built last first.
QList<QPointer<CItemView>> &builtPages()
{
    static QList<QPointer<CItemView>> pages;
    return pages;
}

} // namespace

// Without an own scene, m_pScene stays null until replacePageScene makes one.
CItemView::CItemView(bool withScene, QObject *parent)
    : QObject(parent), m_pDevice(new CDevice), m_nId(nextItemId()),
      m_ownScene(withScene ? new QGraphicsScene : nullptr)
{
    m_pScene = m_ownScene.get();
}

CItemView::~CItemView()
{
    // The guarded pointer is null if the scene was freed elsewhere. Otherwise deletion waits for
    // the event loop, as one of the scene's items may still be handling an event.
    if (m_pageScene)
        m_pageScene->deleteLater();
    delete m_pDevice;
}

QString CItemView::name() const
{
    return m_pDevice->m_strDeviceNumber;
}

// The name is the number of the item's own record. Only that record changes here: a page table
// holding it under the old name is not re-keyed.
void CItemView::setName(const QString &name)
{
    m_pDevice->m_strDeviceNumber = name;
}

CItemView *CItemView::fromTreeItem(const QTreeWidgetItem *node)
{
    if (!node)
        return nullptr;
    return node->data(0, Qt::UserRole).value<QPointer<CItemView>>().data();
}

// Gives 0, which is no Kind value, for a null node or one without a kind.
int CItemView::kindOfTreeItem(const QTreeWidgetItem *node)
{
    return node ? node->data(1, Qt::UserRole).toInt() : 0;
}

QList<CItemView *> CItemView::nodeChildren() const
{
    QList<CItemView *> children;
    // Nodes whose item is gone are skipped, so positions in the result can differ from child
    // indexes in the tree.
    for (int index = 0; m_pTreeItem && index < m_pTreeItem->childCount(); ++index) {
        if (CItemView *child = fromTreeItem(m_pTreeItem->child(index)))
            children.append(child);
    }
    return children;
}

QString CItemView::tableKey(const CDevice *device) const
{
    return m_nType == ZoneKind ? device->deviceKey() : device->m_strDeviceNumber;
}

QVariant CItemView::nodeData()
{
    return QVariant::fromValue(QPointer<CItemView>(this));
}

// Needs an existing m_pTreeItem. The kind goes to column 1, where kindOfTreeItem reads it.
void CItemView::bindTreeItem(int kind)
{
    m_pTreeItem->setText(0, name());
    m_pTreeItem->setData(0, Qt::UserRole, nodeData());
    m_pTreeItem->setData(1, Qt::UserRole, kind);
}

void CItemView::buildOverviewPage(CDevice *selected, CSceneBuilder::TextPlacement texts)
{
    CLayoutShell *shell = CLayoutShell::current();
    // Must come first: it sets m_pScene to the new scene, which is then handed to the shell. While
    // it trims old pages, the shell still reports the scene that was on screen before, and so that
    // one is spared.
    replacePageScene();
    if (shell) {
        shell->setCurrentScene(m_pScene);
        shell->prepareCanvas(m_pTreeItem);
    }
    const QRectF area(0, 0, m_pProject ? m_pProject->m_nProjectWidth : 0, m_pProject ? m_pProject->m_nProjectHeight : 0);
    m_pScene->setSceneRect(area);
    // Colour, picture and records are added in this order because Qt draws later items on top when
    // their depth is equal.
    CBackColorItem *color = CSceneBuilder::newColorItem(m_backColor);
    color->setRect(area);
    m_pScene->addItem(color);
    CSceneBuilder::addPicture(m_pScene, m_strPicPath);
    addPageRecords(selected, texts);
    if (shell)
        shell->showScene(m_pScene);
}

void CItemView::adoptPlacedDevice(CDevice *device)
{
    // A record without a canvas item keeps its stored geometry. The casts cut off fractions, so
    // 10.7 becomes 10 and -3.5 becomes -3.
    if (QGraphicsItem *item = device->m_pGraphicsItem) {
        const QRectF bounds = item->boundingRect();
        device->m_nWidth = static_cast<int>(bounds.width());
        device->m_nHeight = static_cast<int>(bounds.height());
        device->m_nX = static_cast<int>(item->pos().x());
        device->m_nY = static_cast<int>(item->pos().y());
    }
    device->m_pItemView = this;
    device->m_pProject = m_pProject;
}

void CItemView::placeChildSymbol(CDevice *device)
{
    adoptPlacedDevice(device);
    m_hashDevices.insert(device->m_strDeviceNumber, device);
    CGlobal::instance()->m_bModified = true;
}

// The record is not freed, only unlisted, taken off the canvas and set back to position 0, 0.
void CItemView::removeChildSymbol(CDevice *device)
{
    m_hashDevices.remove(device->m_strDeviceNumber);
    takeOffCanvas(device);
    device->m_nX = 0;
    device->m_nY = 0;
    CGlobal::instance()->m_bModified = true;
}

void CItemView::dropSymbolFrom(CItemView *page)
{
    // The entry goes only if it is this item's own record; another item of the same name may hold
    // the key.
    if (page->m_hashDevices.value(name()) == m_pDevice)
        page->m_hashDevices.remove(name());
    takeOffCanvas(m_pDevice);
}

void CItemView::detachTreeNode()
{
    if (m_pTreeItem && m_pTreeItem->parent())
        m_pTreeItem->parent()->removeChild(m_pTreeItem);
}

// removeItem hands ownership of the graphics item to the caller. Nothing is deleted here, so the
// record still points at a live item.
void CItemView::takeOffCanvas(CDevice *device)
{
    QGraphicsItem *item = device ? device->m_pGraphicsItem : nullptr;
    if (item && item->scene())
        item->scene()->removeItem(item);
}

void CItemView::addPageRecords(CDevice *selected, CSceneBuilder::TextPlacement texts)
{
    CSceneBuilder::addRecords(m_pScene, m_hashDevices, selected, texts);
    if (selected)
        return;
    // Kept keys may be out of date: a record that has left the table or has no canvas item is
    // passed over.
    for (const QString &key : qAsConst(m_keptSelection)) {
        CDevice *record = m_hashDevices.value(key);
        if (record && record->m_pGraphicsItem)
            record->m_pGraphicsItem->setSelected(true);
    }
}

QStringList CItemView::selectedKeys() const
{
    QStringList keys;
    const QGraphicsScene *scene = m_pageScene.data();
    const QList<QGraphicsItem *> chosen = scene ? scene->selectedItems() : QList<QGraphicsItem *>();
    if (chosen.isEmpty())
        return keys;
    // Compared as addresses only: a record may still name an item that
    // went with a scene freed earlier.
    const QSet<QGraphicsItem *> items(chosen.cbegin(), chosen.cend());
    for (auto it = m_hashDevices.cbegin(); it != m_hashDevices.cend(); ++it) {
        if (it.value() && items.contains(it.value()->m_pGraphicsItem))
            keys.append(it.key());
    }
    return keys;
}

void CItemView::dropPageScene()
{
    QGraphicsScene *old = m_pageScene.data();
    if (!old)
        return;
    // Has to run before the item pointers are cleared below, since selectedKeys finds records
    // through them. The early return above keeps the last remembered selection when there is no
    // page scene.
    m_keptSelection = selectedKeys();
    const QList<QGraphicsItem *> listed = old->items();
    const QSet<QGraphicsItem *> items(listed.cbegin(), listed.cend());
    for (CDevice *device : qAsConst(m_hashDevices)) {
        // Only pointers into this scene are cleared; comparing addresses avoids touching an item
        // that may already be freed.
        if (device && items.contains(device->m_pGraphicsItem))
            device->m_pGraphicsItem = nullptr;
    }
    old->deleteLater();
    m_pageScene = nullptr;
    m_pScene = m_ownScene.get();
}

void CItemView::notePageBuilt()
{
    QList<QPointer<CItemView>> &pages = builtPages();
    // Takes out this page and the pages already destroyed, so the loop below meets no null page
    // and no page twice.
    pages.removeAll(QPointer<CItemView>(this));
    pages.removeAll(QPointer<CItemView>());
    pages.prepend(this);
    // The scene on screen stays whatever its age: one of its items may be
    // handling the event that built this page.
    const CLayoutShell *shell = CLayoutShell::current();
    const QGraphicsScene *shown = shell ? shell->currentScene() : nullptr;
    // With three kept scenes, building D after A, B and C gives the order D, C, B, A. Index 3 is
    // A, which loses its scene unless it is on screen. The index advances only past a spared page,
    // because removeAt moves the next one into its place.
    for (int index = kKeptPageScenes; index < pages.size();) {
        CItemView *page = pages.at(index).data();
        if (shown && page->m_pageScene == shown) {
            ++index;
            continue;
        }
        page->dropPageScene();
        pages.removeAt(index);
    }
}

QGraphicsScene *CItemView::replacePageScene()
{
    dropPageScene();
    m_pageScene = CSceneBuilder::newScene();
    m_pScene = m_pageScene.data();
    notePageBuilt();
    return m_pScene;
}
