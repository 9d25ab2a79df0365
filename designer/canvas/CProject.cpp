/*
 * Implements the root item of the tree and the ownership of what hangs below it. m_listItems holds
 * the zones directly under the project, while m_listZones also takes those that arrive inside a
 * folder. addItem attaches a single new item together with its node; addZone and addFolder merge
 * existing items and register their devices, leaving nodes to buildTree. editItem checks the
 * dialog's input and renames files before it changes the project, and deleteItems takes everything
 * down in an order that keeps shared records readable.
 */
#include "CProject.h"

#include "CDevice.h"
#include "CDialogFields.h"
#include "CDialogProject.h"
#include "CGlobal.h"
#include "CItemEditing.h"
#include "CLayoutShell.h"
#include "COwnerRule.h"
#include "CZone.h"
#include "DesignerLog.h"
#include "Folder.h"
#include "XMLProjectWriter.h"

#include "CMessageSink.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QIcon>
#include <QSettings>
#include <QTreeWidget>

namespace {

int codeLengthOfKind(int projectKind)
{
    if (projectKind == 3)
        return 10;
    if (projectKind == 2 || projectKind == 4)
        return 11;
    return 8;
}

void refuseMerge(const QString &text)
{
    CLayoutShell *shell = CLayoutShell::current();
    CMessageSink::information(shell ? shell->window() : nullptr, CProject::tr("提示"), text, CProject::tr("确定"));
}

} // namespace

// Kinds 2 and 4 share code length 11, but only kind 2 also extends numbers.
CProject::CProject(int projectKind, QObject *parent)
    : CItemView(true, parent), m_nCodeLength(codeLengthOfKind(projectKind)), m_nProjectKind(projectKind),
      m_bExtendNumbers(projectKind == 2)
{
    m_nType = ProjectKind;
    m_backColor = Qt::darkBlue;
    // The project is its own m_pProject, so base class code such as buildOverviewPage finds the
    // canvas size the same way for each kind of item.
    m_pProject = this;
    // The 0 is the item type, not a parent: the node belongs to this object until a tree takes it.
    m_pTreeItem = new QTreeWidgetItem(0);
    loadUserInfo();
}

CProject::~CProject()
{
    // Closing a project frees all of it, page scenes and pictures included.
    deleteItems();
    // The tree widget owns a node it holds; a node never shown is ours.
    if (m_pTreeItem && !m_pTreeItem->treeWidget() && !m_pTreeItem->parent())
        delete m_pTreeItem;
    qDeleteAll(m_mapControllers);
}

void CProject::deleteItems()
{
    // A zone is listed by the project, by its folder or by both; each goes once.
    QList<CZone *> zones;
    QSet<CItemView *> seen;
    const auto takeZone = [&zones, &seen](CItemView *item) {
        // The lists hold base pointers, so the kind has to be checked before the cast to CZone.
        if (item && item->m_nType == ZoneKind && !seen.contains(item)) {
            seen.insert(item);
            zones.append(static_cast<CZone *>(item));
        }
    };
    for (CZone *zone : qAsConst(m_listZones))
        takeZone(zone);
    for (CItemView *item : qAsConst(m_listItems))
        takeZone(item);
    // Folders are still needed here to reach their zones, so collecting ends before anything is
    // deleted.
    for (Folder *folder : qAsConst(m_listFolders)) {
        for (CItemView *item : qAsConst(folder->m_listItems))
            takeZone(item);
    }
    // The overview and folder pages show their items' own records, which go
    // with the items, and free texts, which are the pages' own.
    const auto deleteTexts = [](CItemView *page) {
        for (CDevice *record : qAsConst(page->m_hashDevices)) {
            if (record && record->m_nControllerType == kTextControllerType)
                delete record;
        }
        page->m_hashDevices.clear();
    };
    // Must happen while the zones and folders still live. deleteTexts reads the controller type of
    // each record on a page, and the symbols among them belong to those items; freeing the items
    // first would make it read freed memory.
    deleteTexts(this);
    for (Folder *folder : qAsConst(m_listFolders))
        deleteTexts(folder);
    m_hashAllDevices.clear();
    m_listItems.clear();
    m_listZones.clear();
    for (CZone *zone : qAsConst(zones)) {
        // The base destructor frees an item's own record but not those in its table, so a zone's
        // devices are deleted here, ahead of the zone.
        qDeleteAll(zone->m_hashDevices);
        delete zone;
    }
    qDeleteAll(m_listFolders);
    m_listFolders.clear();
}

void CProject::loadUserInfo()
{
    qCDebug(lcDesigner) << "CProject::loadUserInfo()";
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ZYN"),
                       QStringLiteral("ZynFireServer"));
    settings.beginGroup(QStringLiteral("LoginInfo"));
    // Without a stored value the user list stays empty, and editItem then hides the choice to
    // display by user.
    if (settings.contains(QStringLiteral("Users")))
        m_listUsers.append(COwnerRule::ownerCandidates(settings.value(QStringLiteral("Users")).toString()));
    settings.endGroup();
}

QString CProject::forbiddenNameCharacters()
{
    // The \" is an escaped double quote. A "/" matters because renameFiles builds a path from the
    // name, and it would point into another folder.
    return QStringLiteral("`~!@#$%^&*()|{}:;\"',?/");
}

// Returns the first forbidden character, "/" for "a/b?c", or a null QChar when there is none. An
// empty name therefore passes.
QChar CProject::forbiddenNameCharacter(const QString &name)
{
    for (const QChar character : name) {
        if (forbiddenNameCharacters().contains(character))
            return character;
    }
    return QChar();
}

void CProject::makeTreeItem()
{
    if (!m_pTreeItem)
        m_pTreeItem = new QTreeWidgetItem(0);
    m_pTreeItem->setData(0, Qt::UserRole, nodeData());
    // A project shows m_strName, whereas bindTreeItem shows the number of the item's record.
    m_pTreeItem->setText(0, m_strName);
    m_pTreeItem->setData(1, Qt::UserRole, 1);
    m_pTreeItem->setData(2, Qt::UserRole, 1);
    m_pTreeItem->setIcon(0, QIcon(QStringLiteral(":/project/res/Home.ico")));
    // Without the drag and edit flags the node accepts drops but can be neither dragged nor
    // renamed in place.
    m_pTreeItem->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
}

void CProject::buildTree()
{
    if (m_pTreeWidget)
        m_pTreeWidget->addTopLevelItem(m_pTreeItem);
    // The loop runs over a copy, so a change to the member list while nodes are made does not
    // disturb it.
    const QList<CItemView *> zones = m_listItems;
    for (CItemView *zone : zones) {
        zone->makeTreeItem();
        m_pTreeItem->addChild(zone->m_pTreeItem);
    }
    const QList<Folder *> folders = m_listFolders;
    for (Folder *folder : folders) {
        folder->makeTreeItem();
        // Zones are in place already, so each folder moves in among them at its stored index. The
        // index is clamped: with three children, 7 becomes 3, the end, and -1 becomes 0.
        m_pTreeItem->insertChild(qBound(0, folder->m_nTreeIndex, m_pTreeItem->childCount()), folder->m_pTreeItem);
        folder->buildChildren();
    }
    // Expansion is kept by the tree widget, so it can be set only on a node that is in one.
    if (m_pTreeItem->treeWidget())
        m_pTreeItem->setExpanded(true);
}

// Once the node has children, their order in the tree counts. Before that, the lists are merged by
// the same clamped index as in buildTree, which gives the same order.
QList<CItemView *> CProject::topLevelItems() const
{
    if (m_pTreeItem && m_pTreeItem->childCount() > 0)
        return nodeChildren();
    QList<CItemView *> items = m_listItems;
    for (Folder *folder : m_listFolders)
        items.insert(qBound(0, folder->m_nTreeIndex, items.size()), folder);
    return items;
}

void CProject::addItem(CItemView *child)
{
    if (!child)
        return;
    child->m_pProject = this;
    // The node must exist before addChild below uses it. Unlike addZone, this method neither
    // checks for a duplicate name nor registers devices.
    child->makeTreeItem();
    if (child->m_nType == ZoneKind) {
        m_listItems.append(child);
        m_listZones.append(static_cast<CZone *>(child));
    } else if (child->m_nType == FolderKind) {
        m_listFolders.append(static_cast<Folder *>(child));
    }
    m_pTreeItem->addChild(child->m_pTreeItem);
}

void CProject::buildScene(CDevice *selected)
{
    buildOverviewPage(selected, CSceneBuilder::TextsAsSymbols);
}

void CProject::addDevice(CDevice *device)
{
    placeChildSymbol(device);
}

void CProject::removeDevice(CDevice *device)
{
    if (!device)
        return;
    // A missing canvas item is only logged; the record still leaves the page.
    if (!device->m_pGraphicsItem)
        qCDebug(lcDesigner) << "DelDevice error";
    removeChildSymbol(device);
}

// Compares names, case included, with the zones directly under the project, not with those inside
// folders.
bool CProject::findZone(CItemView *item) const
{
    for (const CItemView *zone : m_listItems) {
        if (zone->name() == item->name())
            return true;
    }
    return false;
}

bool CProject::findFolder(CItemView *item) const
{
    for (const Folder *folder : m_listFolders) {
        if (folder->name() == item->name())
            return true;
    }
    return false;
}

bool CProject::addZone(CZone *zone)
{
    if (!zone)
        return false;
    // A refused zone is left unchanged and stays with the caller. An accepted one belongs to the
    // project, whose deleteItems frees it.
    if (findZone(zone)) {
        refuseMerge(tr("分区%1已经存在，请更改分区名称！").arg(zone->name()));
        return false;
    }
    zone->m_pProject = this;
    m_listItems.append(zone);
    m_listZones.append(zone);
    registerZone(zone);
    return true;
}

bool CProject::addFolder(Folder *folder)
{
    if (!folder)
        return false;
    if (findFolder(folder)) {
        refuseMerge(tr("文件夹%1已经存在，请更改文件夹名称！").arg(folder->name()));
        return false;
    }
    folder->m_pProject = this;
    m_listFolders.append(folder);
    // The folder's zones join m_listZones but not m_listItems, as they stay below the folder. The
    // cast relies on a folder listing nothing but zones.
    for (CItemView *zone : qAsConst(folder->m_listItems)) {
        zone->m_pProject = this;
        m_listZones.append(static_cast<CZone *>(zone));
        registerZone(static_cast<CZone *>(zone));
    }
    return true;
}

void CProject::registerZone(CZone *zone)
{
    // A merged zone's devices must be known here, or the palette would offer
    // them again and the device search would miss their controllers.
    zone->m_pDevice->m_pProject = this;
    for (CDevice *device : qAsConst(zone->m_hashDevices))
        registerDevice(device);
}

void CProject::registerDevice(CDevice *device)
{
    device->m_pProject = this;
    // The table is keyed by device number alone, so a later device with the same number replaces
    // the earlier entry.
    m_hashAllDevices.insert(device->m_strDeviceNumber, device);
    const QString controllerId = QString::number(device->m_nControllerId);
    // The first device of a controller decides the entry's type. Devices with controller ids 5, 5
    // and 7 make two entries, "5" and "7"; the project frees them in its destructor.
    if (!m_mapControllers.contains(controllerId))
        m_mapControllers.insert(controllerId, new ControllerEntry(controllerId, device->m_nControllerType));
}

void CProject::editItem()
{
    CDialogProject dialog(CItemEditing::window());
    dialog.setWindowTitle(tr("编辑工程"));
    dialog.lineEditProject->setText(m_strName);
    const QString shown = CItemEditing::shownPicture(this);
    dialog.lineEditBackPic->setText(shown);
    dialog.lineEditZoneSize->setText(QStringLiteral("%1X%2").arg(m_nProjectWidth).arg(m_nProjectHeight));
    CDialogFields::setFieldColor(dialog.lineEditBC, m_backColor);
    dialog.chkUser->setVisible(!m_listUsers.isEmpty());
    // Set even when the box is hidden, so accepting the dialog without any users keeps the current
    // setting.
    dialog.chkUser->setChecked(m_bDisplayByUser);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const QString name = dialog.lineEditProject->text();
    for (const CProject *other : CGlobal::instance()->m_listProjects) {
        if (other != this && other->m_strName == name) {
            CItemEditing::informText(tr("此工程名名已经存在"));
            return;
        }
    }
    if (!forbiddenNameCharacter(name).isNull()) {
        CItemEditing::informText(tr("工程名中不能包括") + forbiddenNameCharacters());
        return;
    }
    const QList<CProject *> &projects = CGlobal::instance()->m_listProjects;
    // This comes after the other checks because it changes files on disk. It also has to run
    // before m_strName is assigned, since renameFiles finds the old file by that name. Only the
    // first open project has its file renamed; others just change their name in memory.
    if (!projects.isEmpty() && projects.first() == this && name != m_strName && !renameFiles(name))
        return;

    m_bDisplayByUser = dialog.chkUser->isChecked();
    m_strName = name;
    m_backColor = CDialogFields::fieldColor(dialog.lineEditBC);
    // The old picture goes only once the new one is in place and nothing
    // else of the open projects shows it.
    const QString oldPicture = m_strPicPath;
    const QString picked = dialog.lineEditBackPic->text();
    // An empty or untouched field leaves the picture alone. The order of the conditions matters:
    // only after a successful takeover does m_strPicPath hold the new name. From then on this item
    // no longer counts as a user of the old file, so pictureInUse can be asked without an
    // exception.
    if (!picked.isEmpty() && picked != shown && CItemEditing::takeOverPicture(this, shown, picked)
        && !oldPicture.isEmpty() && oldPicture != m_strPicPath && !CItemEditing::pictureInUse(oldPicture, nullptr))
        QFile::remove(CGlobal::instance()->m_strProjectDir + QLatin1Char('/') + oldPicture);

    const QString size = dialog.lineEditZoneSize->text();
    // "1024X768" has its X at 4, so the left part gives 1024 and the part from 5 gives 768.
    // Without an X, as in "800", both sides become 800. Text that is not a number gives 0.
    const int cross = size.indexOf(QLatin1Char('X'));
    m_nProjectWidth = (cross < 0 ? size : size.left(cross)).toInt();
    m_nProjectHeight = (cross < 0 ? size : size.mid(cross + 1)).toInt();
    if (m_pTreeItem)
        m_pTreeItem->setText(0, m_strName);
    CGlobal::instance()->m_bModified = true;
    // Size, colour and picture are built into the scene, so the page is made anew. Passing null
    // restores the selection it had.
    buildScene(nullptr);
}

bool CProject::renameFiles(const QString &newName)
{
    CGlobal *global = CGlobal::instance();
    if (QDir(global->m_strProjectDir) == QDir(global->m_strApplicationDir + QStringLiteral("/Project/Server"))) {
        CItemEditing::informText(tr("不能修改Server目录"));
        return false;
    }
    const QString folder = QDir(global->m_strProjectDir).absolutePath();
    const QString newFile = folder + QLatin1Char('/') + newName + QStringLiteral(".prj");
    // QFile::rename does not overwrite: if a project file with the new name exists, it fails and
    // both files stay as they were.
    if (!QFile::rename(folder + QLatin1Char('/') + m_strName + QStringLiteral(".prj"), newFile)) {
        CItemEditing::informText(tr("修改失败！"));
        return false;
    }
    // The open project's file is the renamed one from now on.
    global->m_strProjectFile = newName + QStringLiteral(".prj");
    const QString layout = global->m_strProjectDir + QStringLiteral("/config.xml");
    // With a layout file present the rename is enough. The rest runs only for a folder that has
    // none yet.
    if (QFile::exists(layout))
        return true;

    QByteArray marker;
    QFile prj(newFile);
    // A marker is a line of names; a damaged one is not read whole.
    if (prj.open(QIODevice::ReadOnly))
        marker = prj.read(64 * 1024);
    // Closed before QSaveFile replaces the same file, which an open handle can prevent on Windows.
    prj.close();
    // Only the text before the first NUL is kept; -1 means there is none and the whole marker is
    // used.
    const int nul = marker.indexOf('\0');
    QString text = QString::fromLatin1(nul < 0 ? marker : marker.left(nul));
    // The comma is part of the match, so renaming A to B turns "A," into "B," but leaves "AB," as
    // it is.
    text.replace(m_strName + QLatin1Char(','), newName + QLatin1Char(','));
    QSaveFile rewritten(newFile);
    if (rewritten.open(QIODevice::WriteOnly)) {
        rewritten.write(text.toLatin1());
        rewritten.commit();
    }
    QSaveFile file(layout);
    // The layout is first written to memory, so its full size is known and a short write to disk
    // can be told from a complete one.
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    XMLProjectWriter().writeNewProject(&content, newName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.data()) != content.size() || !file.commit()) {
        CItemEditing::informText(tr("无法创建保存文件"));
        return false;
    }
    return true;
}
