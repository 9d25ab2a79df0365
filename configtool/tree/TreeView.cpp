/*
 * Turns presses, key moves and context menu choices on the project tree into signals, and applies
 * changes that come back to the tree's nodes. A press or key move goes through chooseNode, which
 * stores the node, sets the globally selected controller and emits sendTreeClick; the context menu
 * and its actions then work on that stored node. Removals find their rows by node kind and number
 * in the TreeModel, not by the selection. The refresh slots also use m_clickedIndex and
 * m_nContextKind, which the last press and the last context menu left behind, so their result
 * depends on what was done before.
 */
#include "TreeView.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CGlobal.h"
#include "CSysSetFile.h"
#include "QProject.h"
#include "Addcntdialog.h"
#include "CMessageSink.h"
#include "TreeContextMenu.h"
#include "TreeItem.h"
#include "TreeModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDomDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Goes into CEvent::m_nCommand for controller and entry removals alike; m_uchKind tells them
// apart.
const int kDeleteRequest = 3;
// Compared with argument a of delTreeNode, where it makes one removal take two neighbouring loops.
const int kDoubleLoopBoard = 6;
// Kept at the very end of a controller's text, because markMasterController takes it off by
// length.
const QString kMarker = QStringLiteral("(*)");

// The node kind of the branch that holds the entries of a removal kind; -1
// for kinds without a branch of their own.
int branchNodeKind(eumBranchType branch)
{
    // Removals for a controller's boards and for single loops both work on the loop branch, hence
    // the shared 4. A result of -1 makes delTreeNode take the controller's first child, whatever
    // its kind.
    switch (branch) {
    case BranchController:
    case BranchLoop:
        return 4;
    case BranchDirectPanel:
        return 6;
    case BranchHandKey:
        return 3;
    case BranchDisplay:
        return 7;
    case BranchNetNode:
        return 8;
    default:
        return -1;
    }
}

} // namespace

// Without a project argument the view works on the global one, which may itself be null; the
// methods using m_pProject test it.
TreeView::TreeView(QWidget *mainWindow, QProject *project)
    : QTreeView(mainWindow)
    , m_pProject(project ? project : CGlobal::instance()->project())
{
    setAlternatingRowColors(true);
    QPalette colours = palette();
    colours.setBrush(QPalette::All, QPalette::AlternateBase, QBrush(Qt::lightGray));
    colours.setBrush(QPalette::All, QPalette::Highlight, QBrush(Qt::darkBlue));
    setPalette(colours);
    installEventFilter(this);
    // Node texts change through code such as markMasterController and refresshTopTree, not by
    // typing into the tree.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Managers and board delegates connect by this type name, also queued.
    qRegisterMetaType<eumBranchType>("eumBranchType");
    m_pMenu = new TreeContextMenu(this);
    // The returned action is not used by contextMenuEvent; the choice arrives through
    // QMenu::triggered in menuActionClick.
    m_menuRunner = [](QMenu *menu, const QPoint &globalPos) { return menu->exec(globalPos); };
}

TreeView::~TreeView()
{
    // The map holds raw pointers that this view owns; copyEntry creates them.
    qDeleteAll(m_clipboard);
}

TreeModel *TreeView::treeModel() const
{
    // Null when no model is set or the model is of another class, so callers test the result
    // before walking the tree.
    return qobject_cast<TreeModel *>(model());
}

TreeItem *TreeView::itemOf(const QModelIndex &index) const
{
    TreeModel *tree = treeModel();
    return tree ? tree->getItem(index) : nullptr;
}

void TreeView::emitTreeClick(int kind, int number, int controller)
{
    emit sendTreeClick(kind, number, controller);
}

int TreeView::nodeDepth(const QModelIndex &index)
{
    // Counts the valid ancestors: the project node has depth 0, a controller 1, a branch 2 and an
    // entry 3.
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++depth;
    return depth;
}

int TreeView::largestControllerNumber() const
{
    // lastKey() must not be called on an empty map. The keys are sorted, so the last one is the
    // largest number.
    if (!m_pProject || m_pProject->controllerManagers().isEmpty())
        return 0;
    return m_pProject->controllerManagers().lastKey();
}

// The controller a node belongs to; a branch node reports number 0.
int TreeView::controllerOfNode(const QModelIndex &index, int *number) const
{
    // The depth decides how far up the controller is. For entry 5 in a branch of controller 2 the
    // result is 2 and *number stays as the caller set it. A node without three columns has no
    // number to give, so 0 is returned.
    const TreeItem *item = itemOf(index);
    const int depth = nodeDepth(index);
    if (depth >= 3) {
        const TreeItem *grandparent = item->parentItem()->parentItem();
        return grandparent->columnCount() == 3 ? grandparent->data(TreeModel::NumberColumn).toInt() : 0;
    }
    if (depth == 2) {
        const TreeItem *parent = item->parentItem();
        if (parent->columnCount() != 3)
            return 0;
        *number = 0;
        return parent->data(TreeModel::NumberColumn).toInt();
    }
    if (item->columnCount() != 3)
        return 0;
    // A node at the upper two levels answers with its own number; one numbered 0 stands for the
    // controller with the largest number, or 0 if there is none.
    const int own = item->data(TreeModel::NumberColumn).toInt();
    return own != 0 ? own : largestControllerNumber();
}

void TreeView::mousePressEvent(QMouseEvent *event)
{
    // The base class moves the current index first, so chooseNode sees the node just pressed. It
    // is called on each press, even if the current index did not change.
    QTreeView::mousePressEvent(event);
    chooseNode(currentIndex());
}

// The arrow keys, Home, End and the page keys leave a node as a click does:
// the table follows and the edits of the node left are asked about.
void TreeView::keyPressEvent(QKeyEvent *event)
{
    // Keys that leave the current index where it was must not report the node again, so the index
    // is compared before and after.
    const QModelIndex before = currentIndex();
    QTreeView::keyPressEvent(event);
    if (currentIndex() != before)
        chooseNode(currentIndex());
}

void TreeView::chooseNode(const QModelIndex &current)
{
    // Stored before the test, so pressIndex() becomes invalid when nothing is current, while
    // m_currentNode keeps the last valid node.
    m_pressIndex = current;
    if (!current.isValid() || !treeModel())
        return;
    m_currentNode = current;
    const TreeItem *item = itemOf(current);
    // controllerOfNode may overwrite this with 0, so it has to run before the signal is sent.
    int number = item->data(TreeModel::NumberColumn).toInt();
    const int controller = controllerOfNode(current, &number);
    // Set ahead of the signal, so directly connected slots already find the new controller. The
    // global value is cut to eight bits; the signal carries the full int.
    CGlobal::instance()->setSelectedControllerId(quint8(controller));
    emit sendTreeClick(item->data(TreeModel::KindColumn).toInt(), number, controller);
    // Follows the signal, so clickedIndex() still gives the previous node while directly connected
    // slots run.
    m_clickedIndex = current;
}

void TreeView::refresh()
{
    TreeModel *tree = treeModel();
    if (!tree)
        return;
    const QModelIndex projectIndex = tree->index(0, 0);
    const QModelIndex current = currentIndex();
    // If the current node is still the one clicked, its last child is taken as the newly added
    // entry and becomes current: with four children that is row 3. If the current node has moved
    // on, it is kept.
    if (current == QModelIndex(m_clickedIndex)) {
        const QModelIndex last = tree->index(tree->rowCount(current) - 1, 0, current);
        m_currentNode = last;
        setCurrentIndex(last);
        // A clicked node without a parent leaves the project node to be closed and reopened.
        const QModelIndex expanded = m_clickedIndex.parent().isValid() ? QModelIndex(m_clickedIndex) : projectIndex;
        collapse(expanded);
        expand(expanded);
    } else {
        m_currentNode = current;
    }
    m_clickedIndex = currentIndex();
    const TreeItem *node = itemOf(m_currentNode);
    if (node->columnCount() != 3)
        return;
    // Two levels above an entry is its controller. A controller node has only the project node
    // above it, so its grandparent is invalid and 0 is sent.
    const QModelIndex grandparent = currentIndex().parent().parent();
    const TreeItem *above = itemOf(grandparent);
    const int controller = grandparent.isValid() && above->columnCount() == 3
        ? above->data(TreeModel::NumberColumn).toInt() : 0;
    // The kind comes from the node on which the context menu was last opened, not from the node
    // selected above.
    emit sendTreeClick(m_nContextKind, node->data(TreeModel::NumberColumn).toInt(), controller);
}

void TreeView::refresshTree()
{
    TreeModel *tree = treeModel();
    if (!tree)
        return;
    const QModelIndex projectIndex = tree->index(0, 0);
    collapse(projectIndex);
    expand(projectIndex);
    const TreeItem *item = itemOf(currentIndex());
    int controller = 0;
    if (item->columnCount() == 3) {
        // A current node numbered 0, such as a branch, takes the number of its parent: a branch of
        // controller 2 gives 2.
        controller = item->data(TreeModel::NumberColumn).toInt();
        if (controller == 0 && item->parentItem())
            controller = item->parentItem()->data(TreeModel::NumberColumn).toInt();
    }
    CGlobal::instance()->setSelectedControllerId(quint8(controller));
    // Kind and number of the signal come from m_currentNode, while text and controller come from
    // the view's current index; the two can differ.
    const TreeItem *node = itemOf(m_currentNode);
    const QString text = item->data(TreeModel::TextColumn).toString();
    const int projectType = CConfig::instance()->controllerType();
    // The number is passed on for loop nodes in project types 240 and 250, and for network nodes
    // in 250; otherwise the receiver gets 0. The test compares translated text, so the nodes must
    // be named through the same translation.
    const bool numbered = (projectType == 240 && text == tr("回路"))
        || (projectType == 250 && (text == tr("回路") || text == tr("网络节点")));
    emit sendTreeClick(node->data(TreeModel::KindColumn).toInt(),
                       numbered ? node->data(TreeModel::NumberColumn).toInt() : 0, controller);
    m_clickedIndex = currentIndex();
}

void TreeView::refresshTopTree(QString name, int kind)
{
    TreeModel *tree = treeModel();
    if (!tree)
        return;
    if (kind == 1) {
        // A new master controller: the project keeps its name, the
        // controller nodes move the master's marker.
        const QPersistentModelIndex current = m_currentNode;
        const QModelIndex project = tree->index(0, 0);
        // Rows of a kind other than 1, such as the zones node, carry no master marker and are
        // passed over. The name argument is not used on this path.
        for (int row = 0; row < tree->rowCount(project); ++row) {
            const QModelIndex node = tree->index(row, 0, project);
            const TreeItem *item = itemOf(node);
            if (item && item->data(TreeModel::KindColumn).toInt() == 1)
                markMasterController(node, item->data(TreeModel::NumberColumn).toInt());
        }
        // markMasterController makes each node it is given the current one, so the node chosen by
        // the person is put back. The copy is persistent and turns invalid if that node is removed
        // meanwhile.
        m_currentNode = current;
        return;
    }
    // The suffix starts with "(", which is where menuActionClick cuts the text to get the bare
    // project name back.
    if (CConfig::instance()->m_uchMode == 1)
        name += tr("(网络模式)");
    tree->setData(tree->index(0, 0), name, Qt::EditRole);
}

void TreeView::refreshZone()
{
    // Acts when the context menu was last opened on a node of kind 10; otherwise the table shown
    // is left alone.
    if (m_nContextKind == 10)
        emit sendTreeClick(10, 0, 0);
}

void TreeView::receiveRefresh(int kind, int number, int controller)
{
    // Raised before the signal, so directly connected slots find the flag set when they handle the
    // click.
    if (CConfig::instance()->controllerType() == 240 && kind == 3)
        CGlobal::instance()->m_bHandKeyPanelRefresh = true;
    emit sendTreeClick(kind, number, controller);
}

void TreeView::receiveEvent(QVariant event)
{
    emit sendEvent(event);
}

void TreeView::receiveControllerEvent(QVariant event)
{
    emit sendControllerEvent(event);
}

// The zones node is removed by its own index, whichever node is current.
void TreeView::delZone()
{
    TreeModel *tree = treeModel();
    TreeItem *zones = tree ? tree->findBranch(10, 10, QString()) : nullptr;
    if (!zones) {
        qDebug() << "tree: no zones node to remove";
        return;
    }
    tree->delItem(tree->indexOf(zones));
}

void TreeView::ModifyControllerTreeItem(QModelIndex index, QString text)
{
    if (index.isValid() && index.model())
        emit sendControllerTreeItem(index, text);
}

QString TreeView::masterControllerText() const
{
    // The project's settings file goes before the configuration, and its attribute may be a
    // comma-separated list. The single configured number is used if there is no project, the file
    // does not load or the attribute is missing; an attribute that is present but empty is
    // returned as it is and names no master.
    if (m_pProject) {
        QDomDocument document;
        if (CSysSetFile::load(CSysSetFile::pathIn(m_pProject->projectPath()), &document)) {
            const QDomElement shared = CSysSetFile::sharedSettings(document);
            if (shared.hasAttribute(QStringLiteral("MasterController")))
                return shared.attribute(QStringLiteral("MasterController"));
        }
    }
    return QString::number(CConfig::instance()->m_uchMasterController);
}

void TreeView::markMasterController(QModelIndex controllerIndex, int controllerNumber)
{
    TreeModel *tree = treeModel();
    if (!tree || !controllerIndex.isValid())
        return;
    QString text = controllerIndex.data(Qt::DisplayRole).toString();
    // A side effect callers must allow for: the marked node becomes the current node even if its
    // text stays the same.
    m_currentNode = controllerIndex;
    bool master = false;
    // "1, 3" gives the parts "1" and " 3"; after trimming, controllers 1 and 3 both count as
    // masters.
    const QStringList parts = masterControllerText().split(QLatin1Char(','));
    for (const QString &part : parts)
        master = master || part.trimmed().toInt() == controllerNumber;
    // Testing for the marker keeps repeated calls from adding it twice. When the state already
    // fits the text, the method returns without touching the model.
    if (master && !text.contains(kMarker))
        text += kMarker;
    else if (!master && text.contains(kMarker))
        text.chop(kMarker.size());
    else
        return;
    // Through the model, so a shown tree repaints the marker.
    tree->setData(controllerIndex.sibling(controllerIndex.row(), TreeModel::TextColumn), text, Qt::EditRole);
}

QModelIndex TreeView::controllerNode(int controller) const
{
    TreeModel *tree = treeModel();
    if (!tree)
        return QModelIndex();
    const QModelIndex projectIndex = tree->index(0, 0);
    for (int row = 0; row < tree->rowCount(projectIndex); ++row) {
        const QModelIndex node = tree->index(row, 0, projectIndex);
        const TreeItem *item = tree->getItem(node);
        // The kind is tested along with the number, because other nodes under the project, such as
        // the zones node, may carry a number equal to a controller's.
        if (item->data(TreeModel::KindColumn).toInt() == 1
            && item->data(TreeModel::NumberColumn).toInt() == controller)
            return node;
    }
    return QModelIndex();
}

bool TreeView::removeEntryByNumber(const QModelIndex &branch, const std::function<bool(int)> &numberTest)
{
    TreeModel *tree = treeModel();
    // One call removes at most one row, the first that passes. With entries 1 to 6 and a test for
    // numbers above 4, entry 5 goes and 6 stays until the next call.
    for (int row = 0; tree && row < tree->rowCount(branch); ++row) {
        if (numberTest(tree->getItem(tree->index(row, 0, branch))->data(TreeModel::NumberColumn).toInt()))
            return tree->removeRows(row, 1, branch);
    }
    return false;
}

void TreeView::sendDeleteRequest(int controller, eumBranchType branch, int loop)
{
    CEvent request;
    request.m_nCommand = kDeleteRequest;
    request.m_uchControllerId = quint8(controller);
    request.m_uchAddress = quint8(loop);
    // Controller and direct-panel removals are sent with the node kind of their branch, 4 and 6;
    // other kinds go out as their enum value.
    request.m_uchKind = quint8(branch == BranchController ? 4 : branch == BranchDirectPanel ? 6 : int(branch));
    emit sendEvent(QVariant::fromValue(request));
}

// The controller node is looked up by its number and the branch by its node
// kind, so a removal never depends on which node was pressed last.
void TreeView::delTreeNode(int controller, eumBranchType branch, int a, int b, int flag)
{
    TreeModel *tree = treeModel();
    // controllerNode returns an invalid index when there is no TreeModel, so calling it ahead of
    // the null test on tree is harmless.
    const QModelIndex node = controllerNode(controller);
    if (!tree || !node.isValid()) {
        qWarning() << "tree: removal for controller" << controller << "without a node ignored";
        return;
    }
    const int nodeKind = branchNodeKind(branch);
    QModelIndex target;
    for (int row = 0; row < tree->rowCount(node); ++row) {
        const QModelIndex candidate = tree->index(row, 0, node);
        // The first child of the wanted kind is taken; a negative kind accepts the first child
        // there is.
        if (nodeKind < 0 || tree->getItem(candidate)->data(TreeModel::KindColumn).toInt() == nodeKind) {
            target = candidate;
            break;
        }
    }
    if (!target.isValid()) {
        qWarning() << "tree: controller" << controller << "has no branch for removal kind" << int(branch);
        return;
    }

    const bool orvx = CConfig::instance()->controllerType() == 240;
    // Both tests look at entry numbers, not rows, so rows that shift after a removal do not
    // matter. The second one captures b and picks entries beyond it.
    const auto equals = [](int wanted) { return [wanted](int number) { return number == wanted; }; };
    const auto above = [b](int number) { return number > b; };
    bool removed = false;
    switch (branch) {
    case BranchController:
    case BranchNetNode:
        // With flag set, b counts from zero, so b = 2 removes entry 3. Without it, project type
        // 240 drops the first entry numbered above b, while other types drop entry b itself.
        if (flag != 0)
            removed = removeEntryByNumber(target, equals(b + 1));
        else
            removed = orvx ? removeEntryByNumber(target, above) : removeEntryByNumber(target, equals(b));
        break;
    case BranchDirectPanel:
    case BranchHandKey:
    case BranchDisplay:
        // Panel kinds use the "above b" rule in each project type, so b is then the highest number
        // that stays.
        removed = flag != 0 ? removeEntryByNumber(target, equals(b + 1)) : removeEntryByNumber(target, above);
        break;
    case BranchLoop:
        removed = removeEntryByNumber(target, equals(b));
        break;
    default:
        // Other kinds are removed by row: the first one with flag set, otherwise row a.
        removed = tree->removeRows(flag != 0 ? 0 : a, 1, target);
        break;
    }
    // Leaving here also keeps a delete request from being sent for an entry the tree did not have.
    if (!removed) {
        qWarning() << "tree: no entry of controller" << controller << "kind" << int(branch) << "for" << a << b
                   << "- nothing removed";
        return;
    }
    // A flag other than 0 and 1 still picks entry b + 1 but changes the tree alone, without a
    // request.
    if (flag == 1)
        sendDeleteRequest(controller, branch, b + 1);
    // The second loop of a double-loop board goes with the first, and is
    // requested only when it was really there.
    if (branch == BranchController && flag != 0 && a == kDoubleLoopBoard) {
        // With a = 6, b = 2 and flag = 1, entry 3 is already gone here; entry 4 follows and gets a
        // request of its own.
        if (!removeEntryByNumber(target, equals(b + 2)))
            qWarning() << "tree: double-loop board of controller" << controller << "without loop" << b + 2;
        else if (flag == 1)
            sendDeleteRequest(controller, branch, b + 2);
    }
}

QList<ClipEntry> TreeView::clipboardEntries(int kind) const
{
    // Copies are returned, so the list stays valid when copyEntry later deletes and replaces a
    // clipboard entry.
    QList<ClipEntry> entries;
    for (const ClipEntry *entry : m_clipboard) {
        if (entry->kind == kind)
            entries.append(*entry);
    }
    return entries;
}

void TreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu belongs to the node last chosen, not to the position in the event; the press that
    // came before has normally made them the same.
    const TreeItem *node = m_currentNode.isValid() ? itemOf(m_currentNode) : nullptr;
    if (!node || node->columnCount() != 3)
        return;
    QMenu menu(this);
    connect(&menu, &QMenu::triggered, this, &TreeView::menuActionClick);
    // Outlives the menu: openAddDialog, refresh and refreshZone read it later.
    m_nContextKind = node->data(TreeModel::KindColumn).toInt();
    const TreeItem *parent = node->parentItem();
    TreeContextMenu::Node shown;
    shown.kind = m_nContextKind;
    // -1 marks a node whose parent has no kind column.
    shown.parentKind = parent && parent->columnCount() == 3 ? parent->data(TreeModel::KindColumn).toInt() : -1;
    shown.number = node->data(TreeModel::NumberColumn).toInt();
    shown.text = node->data(TreeModel::TextColumn).toString();
    shown.projectType = CConfig::instance()->controllerType();
    shown.mode = CConfig::instance()->m_uchMode;
    // When fill() returns false, no menu is opened.
    if (m_pMenu->fill(&menu, shown))
        m_menuRunner(&menu, event->globalPos());
}

void TreeView::menuActionClick(QAction *action)
{
    const QModelIndex current = m_currentNode;
    const TreeItem *node = current.isValid() ? itemOf(current) : nullptr;
    if (!node || !action)
        return;
    const QString text = current.data(Qt::DisplayRole).toString();
    const int number = node->data(TreeModel::NumberColumn).toInt();
    // This is the controller chooseNode stored, so it belongs to the node last pressed or reached
    // by key.
    const int controller = CGlobal::instance()->selectedControllerId();
    TreeContextMenu *menu = m_pMenu;
    if (action == menu->addController) {
        openAddDialog();
    } else if (action == menu->setZones) {
        emit requestSetZones();
    } else if (action == menu->deleteController) {
        askDeleteController();
    } else if (action == menu->modifyProject) {
        // Cuts the text at the first "(", so "Hall(网络模式)" is offered for editing as "Hall".
        emit requestModifyProject(text.section(QLatin1Char('('), 0, 0), CConfig::instance()->m_strProjectNote);
    } else if (action == menu->modifyMaster) {
        emit requestMasterController();
    } else if (action == menu->downloadProjectInfo) {
        emit sendPjrInfo();
    } else if (action == menu->modifyController) {
        emit requestModifyController(current, text);
    } else if (action == menu->controllerBackground) {
        emit requestControllerBackground(m_pProject ? m_pProject->projectPath() : QString());
    } else if (action == menu->downloadNetNodes) {
        emit DownLoadControllerInfo();
    } else if (action == menu->exportExcel) {
        emit Export2Excel();
    } else if (action == menu->handKeyColour) {
        changeHandKeyColour();
    } else if (action == menu->clearDownload) {
        emit sendZCPAction(1);
    } else if (action == menu->clearLocal) {
        emit sendZCPAction(2);
    } else if (action == menu->copy) {
        copyEntry();
    } else if (action == menu->paste) {
        // Only the kind comes from the clipboard; the target is the selected controller and the
        // number of the node the menu was opened on.
        emit requestPaste(menu->clipboardKind(), controller, number);
    }
}

void TreeView::openAddDialog()
{
    // A node without a parent is the project node; adding there means adding a controller.
    // Otherwise the parent's text and number go to the dialog, or empty strings if it has no three
    // columns.
    const QModelIndex parent = QModelIndex(m_currentNode).parent();
    const TreeItem *above = itemOf(parent);
    const bool numbered = above && above->columnCount() == 3;
    auto *dialog = new Addcntdialog(this, m_nContextKind,
                                    numbered ? above->data(TreeModel::TextColumn).toString() : QString(),
                                    numbered ? above->data(TreeModel::NumberColumn).toString() : QString(),
                                    m_pProject);
    // The dialog is shown without blocking and has to outlive this method, so it deletes itself
    // when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The controller add request leaves the tree as its own signal; whoever
    // builds the tree connects it. The zones node stays where it is: new
    // controller nodes are placed before it.
    if (!parent.isValid())
        connect(dialog, &Addcntdialog::sendControllerEvent, this, &TreeView::receiveControllerEvent);
    connect(dialog, &Addcntdialog::sendEvent, this, &TreeView::receiveEvent);
    // refresh() then selects the last child of the clicked node, which is where an appended entry
    // stands.
    connect(dialog, &Addcntdialog::sendrefresh, this, &TreeView::refresh);
    dialog->show();
    // Not modal, it is not made the active window by being shown: it takes
    // the keys itself, so that Escape closes it.
    dialog->activateWindow();
}

void TreeView::askDeleteController()
{
    const QModelIndex current = m_currentNode;
    const QString text = QModelIndex(m_clickedIndex).data(Qt::DisplayRole).toString();
    if (!CMessageSink::question(this, tr("提示"), tr("是否删除") + text, QStringLiteral("Yes"), QStringLiteral("No"),
                                false))
        return;
    CEvent request;
    request.m_nCommand = kDeleteRequest;
    request.m_uchKind = 1;
    request.m_uchControllerId = CGlobal::instance()->selectedControllerId();
    // The number is read from m_currentNode, while the text asked about and sent along comes from
    // m_clickedIndex; a press sets both to the same node.
    request.m_uchAddress = quint8(itemOf(current)->data(TreeModel::NumberColumn).toInt());
    request.m_strText2 = text;
    // The node goes when the deletion has been committed (removeControllerNode);
    // a deletion that fails leaves the controller and its node.
    emit sendEvent(QVariant::fromValue(request));
}

void TreeView::removeControllerNode(int controller)
{
    TreeModel *tree = treeModel();
    // The node is looked up afresh by number, as rows may have moved since the request. If it is
    // already gone, nothing happens.
    const QModelIndex node = controllerNode(controller);
    if (tree && node.isValid())
        tree->delItem(node);
}

void TreeView::changeHandKeyColour()
{
    TreeItem *node = itemOf(m_currentNode);
    const QString text = node->data(TreeModel::TextColumn).toString();
    const int number = node->data(TreeModel::NumberColumn).toInt();
    const QString numberText = QString::number(number);
    // The text ends with the panel number, which is split off so the colour mark can go in front
    // of it: "Panel12" with number 12 gives "Panel", and target 1 makes it "Panel(单色)12". Target 0
    // cuts at the "(" and gives "Panel12" again; other targets change nothing.
    const QString prefix = text.left(text.size() - numberText.size());
    const int target = m_pMenu->colourTarget();
    QString renamed;
    if (target == 1)
        renamed = prefix + tr("(单色)") + numberText;
    else if (target == 0)
        renamed = text.left(prefix.indexOf(QLatin1Char('('))) + numberText;
    else
        return;
    node->setData(TreeModel::TextColumn, renamed);
    emit requestHandKeyColour(CGlobal::instance()->selectedControllerId(), number, target);
}

void TreeView::copyEntry()
{
    const int controller = CGlobal::instance()->selectedControllerId();
    const QString number = QString::number(itemOf(m_currentNode)->data(TreeModel::NumberColumn).toInt());
    const int kind = m_pMenu->clipboardKind();
    qDebug() << "tree copy:" << controller << number;
    // Holds "controller,number", for example "2,5" for entry 5 of controller 2.
    CGlobal::instance()->copiedItem = QString::number(controller) + QLatin1Char(',') + number;
    const QString name = QString::number(controller) + number + QString::number(kind);
    // Inserting under an existing key would replace the pointer and leak the old entry, so it is
    // taken out and deleted first. For a new key take() gives null, which delete accepts.
    delete m_clipboard.take(name);
    m_clipboard.insert(name, new ClipEntry{controller, number.toInt(), kind});
    m_strLastClipName = name;
}
