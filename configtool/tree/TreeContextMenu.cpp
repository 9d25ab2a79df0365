/*
 * Builds the context menu of a project tree node from one fixed set of actions. fill asks
 * entriesFor for the node's list and turns its null entries into separators. The actions are
 * shared by successive menus, so entriesFor rewrites the text of those whose meaning depends on
 * the node. It also records the colour target or clipboard kind; both keep their last value when a
 * node of another kind is asked about, so they describe the latest node that set them.
 */
#include "TreeContextMenu.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

const int kOrvx = 240;
const int kSinglePoint = 0;

} // namespace

TreeContextMenu::TreeContextMenu(QWidget *view)
    : QObject(view)
{
    addController = make(view, tr("&添加控制器"), QStringLiteral(":/ico/Ico/add.png"));
    modifyProject = make(view, tr("&修改工程信息"), QStringLiteral(":/ico/Ico/edit.png"));
    modifyMaster = make(view, tr("修改主控制器"), QStringLiteral(":/ico/Ico/edit.png"));
    downloadProjectInfo = make(view, tr("&下载工程信息"), QStringLiteral(":/ico/Ico/down.png"));
    modifyController = make(view, tr("&修改控制器"), QStringLiteral(":/ico/Ico/edit.png"));
    deleteController = make(view, tr("&删除控制器"), QStringLiteral(":/ico/Ico/del.png"));
    controllerBackground = make(view, tr("控制器背景"), QStringLiteral(":/ico/Ico/pic.png"));
    downloadNetNodes = make(view, tr("下载网络节点"), QStringLiteral(":/ico/Ico/down.png"));
    exportExcel = make(view, tr("&导出到EXCEL表"), QStringLiteral(":/ico/Ico/export_to_file.png"));
    handKeyColour = make(view, tr("&设置手动盘类型"), QStringLiteral(":/ico/Ico/settings.png"));
    clearDownload = make(view, tr("清除下载"), QStringLiteral(":/ico/Ico/del.png"));
    clearLocal = make(view, tr("清除本地"), QStringLiteral(":/ico/Ico/del.png"));
    copy = make(view, tr("拷贝网络节点"), QStringLiteral(":/ico/Ico/copy.png"));
    paste = make(view, tr("粘贴网络节点"), QStringLiteral(":/ico/Ico/paste.png"));
    setZones = make(view, tr("&设置分区"), QStringLiteral(":/ico/Ico/settings.png"));
}

QAction *TreeContextMenu::make(QWidget *view, const QString &text, const QString &icon)
{
    // The view owns the action. A menu that shows it merely refers to it, so deleting the menu
    // leaves the action usable for the next one.
    return new QAction(QIcon(icon), text, view);
}

QList<QAction *> TreeContextMenu::entriesFor(const Node &node)
{
    const bool singlePoint = node.mode == kSinglePoint;
    QList<QAction *> entries;
    switch (node.kind) {
    case 0:
        // The whole-project download starts from the master controller.
        entries << addController << nullptr << modifyProject << nullptr << modifyMaster << nullptr;
        if (singlePoint)
            entries << downloadProjectInfo << nullptr;
        break;
    case 1:
        entries << modifyController << nullptr << deleteController << nullptr;
        if (node.projectType == kOrvx && singlePoint)
            entries << controllerBackground << nullptr;
        if (singlePoint)
            entries << downloadNetNodes << nullptr;
        entries << exportExcel;
        break;
    case 3:
        // The branch heading has kind 3 as well but hangs below a controller, so the parent test
        // leaves just the entries inside the branch.
        if (node.parentKind != 3 || node.projectType != kOrvx)
            break;
        // Label and target must change together: a text with "(" offers multi-colour with target
        // 0, one without it offers single colour with target 1.
        if (!node.text.contains(QLatin1Char('('))) {
            handKeyColour->setText(tr("设置为单色"));
            m_nColourTarget = 1;
        } else {
            handKeyColour->setText(tr("设置为多色"));
            m_nColourTarget = 0;
        }
        entries << handKeyColour << clearDownload << clearLocal;
        break;
    case 4:
        // TreeModel gives the loop heading number 0.
        if (node.number == 0 || node.parentKind != 4)
            break;
        paste->setText(tr("粘贴回路"));
        copy->setText(tr("拷贝回路"));
        entries << copy << nullptr << paste;
        m_nClipboardKind = 4;
        break;
    case 8:
        // This heading carries its controller's number, not 0, so the parent's kind tells it from
        // its entries.
        if (node.parentKind != 8)
            break;
        paste->setText(tr("粘贴网络节点"));
        copy->setText(tr("拷贝网络节点"));
        entries << copy << nullptr << paste;
        m_nClipboardKind = 8;
        break;
    case 10:
        if (node.number == 0)
            entries << setZones;
        break;
    default:
        break;
    }
    return entries;
}

bool TreeContextMenu::fill(QMenu *menu, const Node &node)
{
    const QList<QAction *> entries = entriesFor(node);
    for (QAction *entry : entries) {
        // A list may end in null; QMenu hides a trailing separator by default.
        if (entry)
            menu->addAction(entry);
        else
            menu->addSeparator();
    }
    return !entries.isEmpty();
}
