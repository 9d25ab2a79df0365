// The main window's project lifecycle: open, load, save, close, and
// publishing, exporting and merging a project.
#include "MainWindow.h"

#include "CDeviceContainer.h"
#include "CDeviceList.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutFile.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CProjectFiles.h"
#include "CProjectWidget.h"
#include "CUserChoices.h"
#include "CZone.h"
#include "DialogMergeProject.h"
#include "Folder.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QGraphicsView>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

QString windowTitleOf(int projectKind)
{
    switch (projectKind) {
    case 1: case 2: return QStringLiteral("TavoMap 图形组态工具");
    case 3: return QStringLiteral("ZynLumo Graphic Designer");
    case 4: return QStringLiteral("Malvo图形组态工具");
    default: return QStringLiteral("Graphic Designer");
    }
}

} // namespace

// ---- project lifecycle ----

void MainWindow::SingleTimerOut()
{
    const QDir folder(CGlobal::instance()->m_strProjectDir);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix().toLower() == QLatin1String("prj")) {
            CGlobal::instance()->openProject(entry);
            loadProject();
            return;
        }
    }
}

void MainWindow::clearFilters()
{
    m_pCtrlCombo->clear();
    m_pLoopCombo->clear();
    m_pZoneCombo->clear();
}

void MainWindow::connectControllerFilter(bool connected)
{
    if (connected)
        connect(m_pCtrlCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(SelectCtrolller(int)), Qt::UniqueConnection);
    else
        disconnect(m_pCtrlCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(SelectCtrolller(int)));
}

void MainWindow::loadProject()
{
    CGlobal *global = CGlobal::instance();
    setWindowTitle(windowTitleOf(global->m_nProjectKind));
    // Nothing on screen changes when the project's layout cannot even be made.
    if (!CLayoutFile::createMissing()) {
        inform(tr("无法创建保存文件:") + CLayoutFile::layoutPath());
        return;
    }
    connectControllerFilter(false);
    global->m_hashDevicePicture = CDevicePictureTable();
    global->m_hashDeviceTypeName.clear();
    global->m_hashControllerType.clear();
    m_pDeviceList->clear();
    clearFilters();

    // The reader creates a missing layout file and reports what it could not show.
    const QStringList messages = CLayoutFile::load();
    if (QFile::exists(global->m_strProjectDir + tr("/ZynFireSystem.db")) && m_dbLoad.openDatabase(global->m_strProjectDir)) {
        global->loadSysSet();
        fillControllers();
    }
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);

    m_pTreeWidget->clear();
    resetPlaceholderScene();
    m_pView->setDragMode(QGraphicsView::NoDrag);
    action(QStringLiteral("actionZoneDrag"))->setChecked(false);
    m_pCurrentTreeItem = nullptr;
    m_pView->m_pCurrentTreeItem = nullptr;
    for (CProject *project : global->m_listProjects) {
        project->m_pTreeWidget = m_pTreeWidget;
        project->makeTreeItem();
        project->buildTree();
    }
    if (!messages.isEmpty())
        inform(CLayoutFile::messageText(messages));
}

void MainWindow::fillControllers()
{
    CGlobal *global = CGlobal::instance();
    m_pCtrlCombo->clear();
    global->m_hashControllerType.clear();
    global->m_hashControllerDesc.clear();
    QSqlQuery rows;
    if (!QDatabaseLoad::run(m_dbLoad.controllerQuery(), &rows)) {
        // A file that opens but cannot be read (damaged, locked, not a
        // database) leaves the palette empty; the operator learns why.
        inform(tr("外部数据库导入失败！"));
        return;
    }
    connectControllerFilter(true);
    while (rows.next()) {
        const int number = rows.value(QStringLiteral("controllerId")).toInt();
        const int type = rows.value(QStringLiteral("controllertype")).toInt();
        // Still listed: its devices get the plain device code and no type names.
        if (CGlobal::familyName(type) == QLatin1String("Controller"))
            qWarning() << "controller" << number << "has the unknown controller type" << type;
        global->m_hashControllerType.insert(number, type);
        global->m_hashControllerDesc.insert(number, rows.value(QStringLiteral("Description")).toString());
        m_pCtrlCombo->addItem(rows.value(QStringLiteral("controllerName")).toString(), number);
    }
    if (m_pCtrlCombo->count() > 0)
        m_pCtrlCombo->setCurrentIndex(0);
}

bool MainWindow::saveProject()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_bNewProject || global->m_bModified) {
        // With no project open there is nothing of ours to write, and the
        // folder's layout file may belong to a project that is not open.
        if (global->m_listProjects.isEmpty())
            return true;
        return CLayoutFile::save(this);
    }
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
    global->m_bModified = false;
    return true;
}

void MainWindow::actionSlotProjectSave()
{
    if (saveProject())
        inform(tr("保存成功"));
    else
        CMessageSink::information(this, tr("提示"), tr("无法保存工程"), tr("确定"));
}

void MainWindow::actionSlotProjectClose()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty())
        return;
    CProject *project = global->m_listProjects.first();
    treeClicked(project->m_pTreeItem, 0);
    if (global->m_bNewProject) {
        if (ask(tr("是否保存新建工程?")))
            actionSlotProjectSave();
    } else if (global->m_bModified && ask(tr("工程被修改，是否保存?"))) {
        actionSlotProjectSave();
    }
    m_pCurrentTreeItem = nullptr;
    global->m_bModified = false;
    m_pView->m_pCurrentTreeItem = nullptr;
    // The canvas shows a page of the project about to go.
    m_pView->setScene(m_pDefaultScene);
    m_pCurrentScene = nullptr;
    // The project frees what it owns before the tree lets go of its nodes,
    // which the project still points to.
    global->m_listProjects.clear();
    delete project;
    m_pTreeWidget->clear();
    m_pDeviceList->clear();
    global->m_hashDevicePicture = CDevicePictureTable();
    global->m_hashDeviceTypeName.clear();
    global->m_hashControllerType.clear();
    connectControllerFilter(false);
    clearFilters();
    resetPlaceholderScene();
}

void MainWindow::actionSlotProjectOpen()
{
    CGlobal *global = CGlobal::instance();
    if (global->m_bModified && !global->m_listProjects.isEmpty()
        && ask(tr("当前工程已经修改，在打开新工程前是否保存?")) && !saveProject()) {
        CMessageSink::information(this, tr("提示"), tr("无法保存工程"), tr("确定"));
        return;
    }
    const QString file = CUserChoices::current()->chooseFile(
        tr("选择工程文件"), global->m_strApplicationDir + QStringLiteral("/Projects"), tr("工程文件 (*.prj)"));
    if (file.isEmpty())
        return;
    actionSlotProjectClose();
    global->openProject(QFileInfo(file));
    loadProject();
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!ask(tr("是否退出系统?"))) {
        event->ignore();
        return;
    }
    CGlobal *global = CGlobal::instance();
    QSaveFile last(global->m_strApplicationDir + QStringLiteral("/lastProject.prj"));
    if (last.open(QIODevice::WriteOnly)) {
        last.write(global->m_strProjectDir.toUtf8());
        last.commit();
    }
    if (global->m_bNewProject) {
        if (!global->m_listProjects.isEmpty() && ask(tr("是否保存新建工程?")))
            actionSlotProjectSave();
    } else if (global->m_bModified && ask(tr("工程被修改，是否保存?"))) {
        actionSlotProjectSave();
    }
    event->accept();
}

// ---- publish, export and merge ----

void MainWindow::actionSlotProjectPublish()
{
    // A save that failed has said so; publishing would hand the server and
    // the clients a layout other than the one on screen.
    if (!saveProject())
        return;
    if (!ask(tr("此操作会覆盖以前发布的工程，是否继续?")))
        return;
    CGlobal *global = CGlobal::instance();
    QStringList failed;
    for (const QString &target : CProjectFiles::publishTargets()) {
        const QString folder = CProjectFiles::publishedFolder(global->m_strApplicationDir, target);
        const QString reason = CProjectFiles::publishInto(global->m_strProjectDir, folder);
        if (!reason.isEmpty()) {
            qWarning().noquote() << "publishing failed:" << reason;
            failed.append(folder + QLatin1Char('\n') + tr("原因：") + reason);
        }
    }
    if (failed.isEmpty())
        inform(tr("发布成功"));
    else
        inform(tr("发布失败，以下目录保持原样：") + QLatin1Char('\n') + failed.join(QLatin1Char('\n')));
}

void MainWindow::actionSlotProjectExport()
{
    if (!saveProject())
        return;
    CGlobal *global = CGlobal::instance();
    const QString proposed = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0)
                             + QLatin1Char('/') + global->m_strProjectFile;
    const QString chosen = CUserChoices::current()->chooseSaveFile(tr("请选择另存路径"), proposed, tr("工程文件 (*.prj)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    const QString targetDir = info.absolutePath();
    QString newFile = info.fileName();
    // The copy's project is named after the file less its ".prj".
    if (!newFile.endsWith(QLatin1String(".prj"), Qt::CaseInsensitive))
        newFile += QStringLiteral(".prj");
    if (CProjectFiles::isInsideProject(targetDir, global->m_strProjectDir)) {
        inform(tr("选择的是已在路径，请选择其他路径！"));
        return;
    }
    if (!CProject::forbiddenNameCharacter(newFile.left(newFile.size() - 4)).isNull()) {
        inform(tr("工程名中不能包括") + CProject::forbiddenNameCharacters());
        return;
    }
    const QString reason = CProjectFiles::exportInto(global->m_strProjectDir, global->m_strProjectFile, targetDir, newFile);
    statusBar()->showMessage(tr("当前工程路径：") + global->m_strProjectDir);
    if (reason.isEmpty()) {
        inform(tr("另存成功"));
        return;
    }
    qWarning().noquote() << "export failed:" << reason;
    inform(tr("另存失败：") + targetDir);
}

void MainWindow::actionSlotProjectMerge()
{
    // Stays a hidden child of the window once closed, as each merge makes its own.
    auto *dialog = new DialogMergeProject(this);
    dialog->exec();
}

void MainWindow::mergeInto(CProject *current, CProject *merged, const QString &folder)
{
    QStringList clashes;
    QList<Folder *> takenFolders;
    for (Folder *item : qAsConst(merged->m_listFolders)) {
        if (current->findFolder(item))
            clashes.append(tr("文件夹%1").arg(item->name()));
        else if (current->addFolder(item))
            takenFolders.append(item);
    }
    QList<CItemView *> takenZones;
    for (CItemView *zone : qAsConst(merged->m_listItems)) {
        if (current->findZone(zone))
            clashes.append(tr("分区%1").arg(zone->name()));
        else if (current->addZone(static_cast<CZone *>(zone)))
            takenZones.append(zone);
    }
    CGlobal *global = CGlobal::instance();
    // A merge that took nothing brings no file along either.
    const bool tookSome = !takenFolders.isEmpty() || !takenZones.isEmpty();
    const CProjectFiles::MergedFiles files =
        tookSome ? CProjectFiles::copyMergedFiles(folder, global->m_strProjectDir) : CProjectFiles::MergedFiles();
    renameMergedPictures(takenFolders, takenZones, files.renamed);
    QStringList problems;
    if (!clashes.isEmpty())
        problems.append(tr("以下文件夹或分区已经存在，未合并，请更改名称：") + QLatin1Char('\n') + clashes.join(QLatin1Char('\n')));
    if (!files.failed.isEmpty())
        problems.append(tr("以下文件未能复制：") + QLatin1Char('\n') + files.failed.join(QLatin1Char('\n')));
    if (!problems.isEmpty())
        inform(problems.join(QStringLiteral("\n\n")));
    // A merge that took nothing leaves the project as it was.
    if (tookSome)
        global->m_bModified = true;
    global->removeLastProject();
    // What the current project took is its own now; the rest goes with the
    // merged project, which nothing refers to any more.
    for (Folder *item : qAsConst(takenFolders)) {
        merged->m_listFolders.removeAll(item);
        for (CItemView *zone : qAsConst(item->m_listItems))
            merged->m_listZones.removeAll(static_cast<CZone *>(zone));
    }
    for (CItemView *zone : qAsConst(takenZones)) {
        merged->m_listItems.removeAll(zone);
        merged->m_listZones.removeAll(static_cast<CZone *>(zone));
    }
    merged->deleteItems();
    delete merged;
}

// A merged picture that came in under a new name is the one its zones and
// folders show, never the open project's file of the old name.
void MainWindow::renameMergedPictures(const QList<Folder *> &folders, const QList<CItemView *> &zones,
                                      const QHash<QString, QString> &renamed)
{
    if (renamed.isEmpty())
        return;
    const auto rename = [&renamed](CItemView *item) {
        item->m_strPicPath = renamed.value(item->m_strPicPath, item->m_strPicPath);
    };
    for (Folder *folder : folders) {
        rename(folder);
        for (CItemView *zone : qAsConst(folder->m_listItems))
            rename(zone);
    }
    for (CItemView *zone : zones)
        rename(zone);
}

void MainWindow::slotMergeProject(const QString &folder)
{
    const QList<CProject *> projects = CGlobal::instance()->m_listProjects;
    if (projects.size() == 2)
        mergeInto(projects.first(), projects.last(), folder);
    attachMergedItems();
}
