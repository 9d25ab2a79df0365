// The main window's project tree: clicks, context menus, adding, editing
// and deleting folders and zones, and the items a merge brings in.
#include "MainWindow.h"

#include "CDeviceContainer.h"
#include "CDeviceList.h"
#include "CDialogFields.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CUserChoices.h"
#include "CZone.h"
#include "DesignerLog.h"
#include "Folder.h"

#include <QAction>
#include <QDebug>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidgetItem>

// ---- the tree ----

void MainWindow::treeClicked(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    if (!item)
        return;
    // The node becomes current before its item is shown. Other methods call this directly after
    // changing the selection, and deleteTreeItem may pass a null parent, which the check above
    // turns into a no-op.
    setCurrentNode(item);
    qCDebug(lcDesigner) << "treeClicked itemType" << CItemView::kindOfTreeItem(item);
    showItem(CItemView::fromTreeItem(item), nullptr);
}

void MainWindow::rightClicked(QTreeWidgetItem *item, QContextMenuEvent *event)
{
    if (!item)
        return;
    // Makes the node current without showing its item, so the canvas keeps its content while the
    // menu entries act on the node under the mouse.
    m_pCurrentTreeItem = item;
    treeMenu(CItemView::kindOfTreeItem(item))->popup(event->globalPos());
}

// The three edit methods share one pattern: the current item must exist and its node must be of
// the right kind, or the user is told what to select. The null test comes first, so the kind is
// read just for a node that has an item.
void MainWindow::editProject()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::ProjectKind) {
        inform(tr("请选择要编辑的工程"));
        return;
    }
    item->editItem();
    showItem(item, nullptr);
}

void MainWindow::editZone()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::ZoneKind) {
        inform(tr("请选择要编辑的分区"));
        return;
    }
    // The cast relies on the kind check above. No folder is passed for an existing zone, while
    // addZone passes the selected one.
    static_cast<CZone *>(item)->editZone(nullptr);
}

void MainWindow::editFolder()
{
    CItemView *item = currentItem();
    if (!item || CItemView::kindOfTreeItem(m_pCurrentTreeItem) != CItemView::FolderKind) {
        inform(tr("请选择要编辑的文件夹"));
        return;
    }
    item->editItem();
}

void MainWindow::addFolder()
{
    if (CGlobal::instance()->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    auto *folder = new Folder(QString());
    folder->editItem();
    // An empty name after editing means that no folder was made, so the object is deleted here.
    if (folder->name().isEmpty())
        delete folder;
}

void MainWindow::addZone()
{
    if (CGlobal::instance()->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    CItemView *current = currentItem();
    // A new zone goes into a folder when a folder is current. With a project, a zone or nothing
    // current, editZone receives null.
    CItemView *folder = current && current->m_nType == CItemView::FolderKind ? current : nullptr;
    auto *zone = new CZone(QString());
    zone->editZone(folder);
    if (zone->name().isEmpty()) {
        delete zone;
        return;
    }
    // setCurrentItem does not emit the click signal, so treeClicked is called by hand to make the
    // new zone current and show it.
    m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
    treeClicked(zone->m_pTreeItem, 0);
}

void MainWindow::FolderAddZone()
{
    addZone();
}

void MainWindow::actionSlotZoneNew() { addZone(); }
void MainWindow::actionSlotNewFolder() { addFolder(); }
void MainWindow::actionSlotZoneDelete() { deleteTreeItem(); }

// Returns the zone name for a picture, or an empty string once the user has been told why it was
// refused. At least one project must exist, because the first one is read without a check;
// batchAddZone makes sure of that.
QString MainWindow::batchZoneName(const QString &picture)
{
    // A picture name the dialogs would refuse is refused here too: the
    // layout file and the published copies name the picture.
    if (CDialogFields::pictureNameForbidden(picture)) {
        inform(tr("文件名不能包含:") + CDialogFields::forbiddenCharacters());
        return QString();
    }
    // Cuts the last four characters, a dot and a three-letter suffix: "hall.png" has eight, so
    // "hall" remains.
    const QString zoneName = picture.left(picture.size() - 4);
    for (const CZone *zone : CGlobal::instance()->m_listProjects.first()->m_listZones) {
        if (zone->name() == zoneName) {
            inform(tr("此分区名已经存在"));
            return QString();
        }
    }
    return zoneName;
}

void MainWindow::batchAddZone()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty()) {
        inform(tr("请创建工程"));
        return;
    }
    const QStringList files = CUserChoices::current()->chooseFiles(tr("选择背景图片"), global->m_strApplicationDir, QString());
    CProject *project = global->m_listProjects.first();
    for (const QString &file : files) {
        const QString picture = QFileInfo(file).fileName();
        const QString zoneName = batchZoneName(picture);
        // The first refused picture ends the whole batch. Zones made from earlier files in the
        // selection stay in the project.
        if (zoneName.isEmpty())
            return;
        auto *zone = new CZone(zoneName);
        zone->m_strPicPath = picture;
        const QString copy = global->m_strProjectDir + QLatin1Char('/') + picture;
        // A picture of that name already in the project folder is used as it is and not
        // overwritten. If copying fails, the zone is still added and the failure goes to the log.
        if (!QFileInfo::exists(copy) && !QFile::copy(file, copy))
            qWarning().noquote() << "picture not copied into the project:" << file;
        zone->m_nWidth = project->m_nProjectWidth;
        zone->m_nHeight = project->m_nProjectHeight;
        project->addItem(zone);
        if (project->m_pTreeItem->treeWidget())
            project->m_pTreeItem->setExpanded(true);
        global->m_bModified = true;
        m_pTreeWidget->setCurrentItem(zone->m_pTreeItem);
        treeClicked(zone->m_pTreeItem, 0);
    }
}

void MainWindow::deleteTreeItem()
{
    QTreeWidgetItem *node = m_pCurrentTreeItem;
    CItemView *item = currentItem();
    if (!node || !item || node->data(2, Qt::UserRole).toInt() != 0) {
        inform(tr("请选择要删除的分区或目录"));
        return;
    }
    CMessageSink::Message message;
    message.icon = CMessageSink::Information;
    message.title = tr("提示");
    message.text = tr("确认删除吗?");
    message.buttons = QStringList{tr("是"), tr("否")};
    // Buttons count from 0, so the default is the second one, "否". Just an answer of 0 goes on to
    // delete; any other result leaves the project as it was.
    message.defaultButton = 1;
    if (CMessageSink::show(this, message) != 0)
        return;
    // The view gives up its node pointer before the item is removed, and the parent is read while
    // the node still exists. After removeFromProject, node must not be used again.
    m_pView->m_pCurrentTreeItem = nullptr;
    QTreeWidgetItem *parent = node->parent();
    item->removeFromProject();
    // Cleared before the selection moves, so that nothing run by the change finds the removed
    // node. treeClicked then makes the parent current.
    m_pCurrentTreeItem = nullptr;
    m_pTreeWidget->setCurrentItem(parent);
    treeClicked(parent, 0);
    CGlobal::instance()->m_bModified = true;
    SelectDevices(-1, -1, -1, -1);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pTreeWidget || event->type() != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Q is passed on. This looks at the key
    // release: if Ctrl is let go before the letter, no step is taken.
    if (key->modifiers() != Qt::ControlModifier || (key->key() != Qt::Key_Q && key->key() != Qt::Key_W))
        return QMainWindow::eventFilter(watched, event);
    QTreeWidgetItem *current = m_pTreeWidget->currentItem();
    QTreeWidgetItem *next = nullptr;
    // Q goes down and W goes up by visible rows, so the children of a collapsed node are passed
    // over. At either end next stays null and the tree handles the key as usual.
    if (current)
        next = key->key() == Qt::Key_Q ? m_pTreeWidget->itemBelow(current) : m_pTreeWidget->itemAbove(current);
    if (!next)
        return false;
    m_pTreeWidget->setCurrentItem(next);
    setCurrentNode(next);
    showItem(CItemView::fromTreeItem(next), nullptr);
    return QMainWindow::eventFilter(watched, event);
}

// Gives tree nodes to folders and zones that lack one. The canvas is first detached from its scene
// and node, with dragging switched off. Entries that already have a node are skipped, so a second
// call does not add them twice.
void MainWindow::attachMergedItems()
{
    resetPlaceholderScene();
    m_pCurrentScene = nullptr;
    m_pView->setDragMode(QGraphicsView::NoDrag);
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    if (m_pDeviceList->topLevelItemCount() > 0)
        SelectCtrolller(0);
    setCurrentNode(nullptr);
    for (CProject *project : CGlobal::instance()->m_listProjects) {
        for (Folder *folder : qAsConst(project->m_listFolders)) {
            if (folder->m_pTreeItem)
                continue;
            folder->makeTreeItem();
            project->m_pTreeItem->addChild(folder->m_pTreeItem);
            project->m_pTreeItem->setExpanded(true);
            // Runs once the folder's own node hangs in the tree, so the children have a place to
            // go.
            folder->buildChildren();
            folder->m_pTreeItem->setExpanded(true);
        }
        for (CItemView *zone : qAsConst(project->m_listItems)) {
            if (zone->m_pTreeItem)
                continue;
            zone->m_pProject = project;
            // The casts rely on m_listItems holding zones. The test keeps a zone already in
            // m_listZones from being listed twice.
            if (!project->m_listZones.contains(static_cast<CZone *>(zone)))
                project->m_listZones.append(static_cast<CZone *>(zone));
            zone->makeTreeItem();
            project->m_pTreeItem->addChild(zone->m_pTreeItem);
            project->m_pTreeItem->setExpanded(true);
        }
    }
}
