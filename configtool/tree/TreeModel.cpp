/*
 * Presents the project as an item model: a hidden root, the project node, its controllers, their
 * branches and the numbered entries inside those. Add requests arrive in receiveEvent, go by kind
 * to a method that looks up the place, and end in insertNode, which tells the views. Two lookups
 * are remembered, the last branch found and an index of controller nodes; both hold plain pointers
 * into the tree, so edits of node texts, rows or columns drop them first. A controller must be in
 * the tree before its entries, because entries without a place are logged and dropped.
 */
#include "TreeModel.h"

#include "CConfig.h"
#include "CEvent.h"
#include "CManagerController.h"
#include "QProject.h"
#include "TreeItem.h"

#include <QDebug>
#include <QIcon>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

// Its own category, so the line per appended entry costs nothing while
// debug output is off.
Q_LOGGING_CATEGORY(lcTree, "zyn.configtool.tree")

namespace {

const int kAddRequest = 2;
// The value of m_uchFirst that makes addZones act; zone events with another value add no node.
const int kZonesMarker = 255;
// A suffix that a controller's text may carry. It is cut off before names are compared, so a
// marked controller is still found.
const QString kMarker = QStringLiteral("(*)");

// The order of the values is the column order that TextColumn, KindColumn and NumberColumn read
// back.
QVector<QVariant> nodeValues(const QString &text, int nodeKind, int number)
{
    return {text, nodeKind, number};
}

} // namespace

// The resource initialiser is declared at global scope by the macro.
static void initTreeResources()
{
    Q_INIT_RESOURCE(tree);
}

// The parent has to be the QProject. With another parent the cast gives null, and controller
// events are then ignored because no manager can be asked.
TreeModel::TreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_pProject(qobject_cast<QProject *>(parent))
{
    initTreeResources();
    // The root's values double as the header titles, and their count is the model's column count.
    // Nodes hold a third value, the number, which lies beyond these two columns and so stays out
    // of the views.
    m_pRootItem = new TreeItem({tr("工程管理"), QStringLiteral("root")});
    const CConfig *config = CConfig::instance();
    QString text = config->m_strProjectName;
    if (config->m_uchMode == 1)
        text += tr("(网络模式)");
    addNode(m_pRootItem, text, 0, 0);
}

TreeModel::~TreeModel()
{
    delete m_pRootItem;
}

TreeItem *TreeModel::getItem(const QModelIndex &index) const
{
    // An index of another model carries a pointer of unknown type, so it is not cast. It falls
    // back to the root, as does the invalid index that stands for the root.
    if (index.isValid() && index.model() == this) {
        if (auto *item = static_cast<TreeItem *>(index.internalPointer()))
            return item;
    }
    return m_pRootItem;
}

QModelIndex TreeModel::indexOf(TreeItem *item) const
{
    // The root has no index of its own, so the project node reports an invalid parent, which is
    // how Qt marks a top-level row.
    if (!item || item == m_pRootItem || !item->parentItem())
        return QModelIndex();
    return createIndex(item->childNumber(), 0, item);
}

TreeItem *TreeModel::projectItem() const
{
    return m_pRootItem->child(0);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columnCount(parent) || parent.column() > 0)
        return QModelIndex();
    // child returns null for a row out of range, so a stale or negative row ends in an invalid
    // index.
    TreeItem *child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    return indexOf(getItem(index)->parentItem());
}

// Only the text column holds children: a second column with the same rows
// would show each subtree twice to a view that follows it.
int TreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return getItem(parent)->childCount();
}

int TreeModel::columnCount(const QModelIndex &) const
{
    return m_pRootItem->columnCount();
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DecorationRole)
        return index.column() == 0 ? QVariant(QIcon(QStringLiteral(":/ico/Ico/loop.png"))) : QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return getItem(index)->data(index.column());
    return QVariant();
}

bool TreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Branches are looked up by the controller's text, so a rename from "3-A" to "3-B" would
    // otherwise leave an answer remembered for the old name.
    forgetBranch();
    // Any column of a node edits its text, so the text cell is the one reported.
    if (!getItem(index)->setData(TextColumn, value))
        return false;
    const QModelIndex text = index.sibling(index.row(), TextColumn);
    emit dataChanged(text, text);
    if (index.column() != TextColumn)
        emit dataChanged(index, index);
    return true;
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_pRootItem->data(section);
    return QVariant();
}

bool TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal)
        return false;
    if (!m_pRootItem->setData(section, value))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool TreeModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *item = getItem(parent);
    // The range is checked before beginInsertRows, because a begin call promises views a change
    // that must then take place. The announced range is inclusive: 3 rows at position 2 are
    // reported as 2 to 4.
    if (rows <= 0 || position < 0 || position > item->childCount())
        return false;
    forgetBranch();
    beginInsertRows(parent, position, position + rows - 1);
    // The new rows are blank and have the root's column count, so their kind and number read as 0
    // until something fills them.
    const bool done = item->insertChildren(position, rows, m_pRootItem->columnCount());
    endInsertRows();
    return done;
}

bool TreeModel::insertColumns(int position, int columns, const QModelIndex &parent)
{
    if (columns <= 0 || position < 0 || position > m_pRootItem->columnCount())
        return false;
    forgetBranch();
    beginInsertColumns(parent, position, position + columns - 1);
    // Columns belong to the whole tree: the call on the root passes the change down to all
    // descendants, whichever parent the caller named.
    const bool done = m_pRootItem->insertColumns(position, columns);
    endInsertColumns();
    return done;
}

bool TreeModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *item = getItem(parent);
    if (rows <= 0 || position < 0 || position + rows > item->childCount())
        return false;
    // The subtree is deleted below, and a remembered branch or controller node inside it would
    // become a dangling pointer.
    forgetBranch();
    beginRemoveRows(parent, position, position + rows - 1);
    const bool done = item->removeChildren(position, rows);
    endRemoveRows();
    return done;
}

bool TreeModel::removeColumns(int position, int columns, const QModelIndex &parent)
{
    if (columns <= 0 || position < 0 || position + columns > m_pRootItem->columnCount())
        return false;
    forgetBranch();
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool done = m_pRootItem->removeColumns(position, columns);
    endRemoveColumns();
    // Rows without columns cannot be shown, so the last column takes the top-level rows with it,
    // and with them the project node and everything under it.
    if (m_pRootItem->columnCount() == 0)
        removeRows(0, rowCount());
    return done;
}

Qt::ItemFlags TreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void TreeModel::delItem(QModelIndex index)
{
    // removeRows does the work, so the lookups are dropped and the node goes together with its
    // subtree.
    if (index.isValid() && index.model() == this)
        removeRows(index.row(), 1, parent(index));
}

void TreeModel::modifyControllerItem(QModelIndex index, QString text)
{
    setData(index, text, Qt::EditRole);
}

void TreeModel::slotReLoad()
{
}

void TreeModel::slotClose()
{
}

// Views learn of every new node: a tree the managers fill while it is shown
// must not leave a view with stale row counts.
void TreeModel::insertNode(TreeItem *parent, int row, const QString &text, int nodeKind, int number)
{
    // Read before forgetBranch, which marks the controller index as unread; the old state decides
    // below whether the index can be kept.
    const bool controllersKnown = m_controllerNodesKnown;
    // A new node at this level could come before the remembered branch in the search order. Nodes
    // added deeper leave the remembered pointers valid, so filling a branch does not repeat the
    // search.
    if (parent == m_pRootItem || parent == projectItem())
        forgetBranch();
    // The node gets its parent here because insertChild does not set one. It joins the children
    // between the begin and end calls, so views never meet an unannounced row.
    auto *node = new TreeItem(nodeValues(text, nodeKind, number), parent);
    beginInsertRows(indexOf(parent), row, row);
    parent->insertChild(row, node);
    endInsertRows();
    // A new controller keeps the index; another of the same number would be
    // found second by the search, so it has the index read again.
    if (controllersKnown && parent == projectItem() && nodeKind == 1 && !m_controllerNodes.contains(number)) {
        m_controllerNodes.insert(number, node);
        m_controllerNodesKnown = true;
    }
}

void TreeModel::addNode(TreeItem *parent, const QString &text, int nodeKind, int number)
{
    if (parent)
        insertNode(parent, parent->childCount(), text, nodeKind, number);
}

// Returns the remembered branch when kind, number and name are all the same as last time, which
// spares a run of events for one branch the search. A failed search is not remembered, so a branch
// created later is found.
TreeItem *TreeModel::findBranch(int nodeKind, int number, const QString &controllerName) const
{
    if (m_lastBranch.branch && m_lastBranch.nodeKind == nodeKind && m_lastBranch.number == number
        && m_lastBranch.controllerName == controllerName)
        return m_lastBranch.branch;
    TreeItem *branch = searchBranch(nodeKind, number, controllerName);
    if (branch)
        m_lastBranch = {nodeKind, number, controllerName, branch};
    return branch;
}

TreeItem *TreeModel::childOfKind(TreeItem *node, int nodeKind)
{
    for (int row = 0; row < node->childCount(); ++row) {
        TreeItem *child = node->child(row);
        if (child->data(KindColumn).toInt() == nodeKind)
            return child;
    }
    return nullptr;
}

// The controller node of that number, when its text still names it.
TreeItem *TreeModel::namedControllerNode(int number, const QString &controllerText) const
{
    TreeItem *node = controllerItem(number);
    if (!node)
        return nullptr;
    QString text = node->data(TextColumn).toString();
    // "3-Main(*)" loses its last three characters and compares as "3-Main".
    if (text.endsWith(kMarker))
        text.chop(kMarker.size());
    return text == controllerText ? node : nullptr;
}

// Looks for a branch below the controller whose text is number, dash and name, for example
// "3-Main". The controller index gives a quick first try; the scan over the project's children
// covers a second node with the same text, the zones node and lookups without a name.
TreeItem *TreeModel::searchBranch(int nodeKind, int number, const QString &controllerName) const
{
    const TreeItem *project = projectItem();
    const QString controllerText = QString::number(number) + QLatin1Char('-') + controllerName;
    // The first node the search below would find is the controller's own,
    // unless that holds no such branch.
    if (!controllerName.isEmpty()) {
        if (TreeItem *controller = namedControllerNode(number, controllerText)) {
            if (TreeItem *branch = childOfKind(controller, nodeKind))
                return branch;
        }
    }
    const QString zones = tr("分区");
    for (int row = 0; project && row < project->childCount(); ++row) {
        TreeItem *node = project->child(row);
        QString text = node->data(TextColumn).toString();
        // For the zones node the number argument is compared with the node's kind, not with its
        // number. addZones therefore asks for 10, although it creates the node with number 0.
        if (text == zones && node->data(KindColumn).toInt() == number)
            return node;
        // Without a name there is no text to compare. Number 0 then accepts the first project
        // child that holds such a branch, while other numbers can match nothing but the zones
        // node.
        if (controllerName.isEmpty()) {
            if (number != 0)
                continue;
        } else {
            if (text.endsWith(kMarker))
                text.chop(kMarker.size());
            if (text != controllerText)
                continue;
        }
        if (TreeItem *branch = childOfKind(node, nodeKind))
            return branch;
    }
    return nullptr;
}

void TreeModel::receiveEvent(QVariant event)
{
    // canConvert alone would also accept types that merely convert to CEvent; the second test
    // demands the record itself.
    if (!event.canConvert<CEvent>() || event.userType() != qMetaTypeId<CEvent>()) {
        qDebug() << "tree event without a command record ignored";
        return;
    }
    const CEvent record = event.value<CEvent>();
    if (record.m_nCommand != kAddRequest)
        return;
    // Kinds 2, 3 and 4 can be inserted between existing entries, and kind 8 creates its branch
    // when needed. Kinds without a case of their own are appended to a branch that must already
    // exist.
    switch (record.m_uchKind) {
    case 1:
        addControllers(record);
        break;
    case 2:
    case 3:
    case 4:
        addBranchEntries(record);
        break;
    case 8:
        addNetworkCard(record);
        break;
    case 10:
        addZones(record);
        break;
    default:
        addOtherEntries(record);
        break;
    }
}

// Needs a project, which addControllers has made sure of. The list is cleared first, so after a
// failed query it is empty and no number counts as stored.
void TreeModel::readControllerNumbers()
{
    m_controllerNumbers.clear();
    QSqlQuery query(m_pProject->database());
    if (!query.exec(QStringLiteral("select * from ControllerInfo order by ControllerId"))) {
        qWarning().noquote() << "tree: controller numbers cannot be read:" << query.lastError().text();
        return;
    }
    while (query.next())
        m_controllerNumbers.append(QString::number(query.value(QStringLiteral("ControllerId")).toInt()));
}

// The manager of the first number must exist, or the whole event is dropped. The same manager's
// description and type later decide which branches are made.
void TreeModel::addControllers(const CEvent &event)
{
    const int first = event.m_uchControllerId;
    CManagerController *controller = m_pProject ? m_pProject->controllerManager(first) : nullptr;
    if (!controller) {
        qWarning() << "tree: controller event for unknown controller" << first << "ignored";
        return;
    }
    TreeItem *project = projectItem();
    const int before = project->childCount();
    const bool insert = event.m_strText3 == QLatin1String("insert");
    for (int i = 0; i < event.m_nCount; ++i) {
        const int number = first + i;
        const CManagerController *own = m_pProject->controllerManager(number);
        // The name held by the number's own manager goes before the one in the event, which serves
        // when that number has no manager.
        const QString label = own ? own->controllerName() : event.m_strText1;
        if (!insert) {
            insertNode(project, controllerRow(event.m_uchAddress), QString::number(number) + QLatin1Char('-') + label,
                       1, number);
        } else {
            readControllerNumbers();
            if (!m_controllerNumbers.contains(QString::number(number)) && before > 0) {
                for (int row = 0; row < project->childCount(); ++row) {
                    if (project->child(row)->data(NumberColumn).toInt() > first) {
                        insertNode(project, row, QString::number(first) + QLatin1Char('-') + label, 1, first);
                        break;
                    }
                }
            }
        }
        if (m_controllerNumbers.contains(QString::number(number)))
            continue;
        // A repeater carries no loops or panels, and ends the whole run.
        if (controller->description().contains(QLatin1String("Repeater")))
            return;
        TreeItem *node = project->child(event.m_uchAddress);
        if (!node) {
            qWarning() << "tree: no node at row" << event.m_uchAddress << "for the branches of controller" << first;
            continue;
        }
        addBranches(controller, first, node);
    }
}

// A controller takes its place among the controllers; the zones node stays
// the last node of the project.
int TreeModel::controllerRow(int position) const
{
    const TreeItem *project = projectItem();
    int end = project->childCount();
    if (end > 0 && project->child(end - 1)->data(KindColumn).toInt() == 10)
        --end;
    // With two controllers and the zones node, end drops from 3 to 2, so position 5 becomes row 2,
    // just before the zones. In an empty project the result is row 0.
    return qBound(0, position, end);
}

// The limits of the controller's type decide which branches exist, and a limit of 0 leaves the
// branch out. Entries sent later for a missing branch find no place and are dropped, so a new kind
// of entry needs its branch here as well, unless it makes its own as network cards do.
void TreeModel::addBranches(CManagerController *controller, int controllerId, TreeItem *controllerNode)
{
    CConfig *config = CConfig::instance();
    const ControllerTypeInfo &type = config->controllerTypeEntry(controller->controllerName());
    const bool korSeries = config->controllerType() == 250;
    // The loop heading gets number 0, unlike the other headings with their controller's number;
    // the context menu tells it from real loops by that 0.
    if (type.maxLoop > 0)
        addNode(controllerNode, tr("回路"), 4, 0);
    if (korSeries)
        addNode(controllerNode, tr("火灾显示盘"), 23, controllerId);
    if (type.maxHandKeyPanel > 0)
        addNode(controllerNode, korSeries ? tr("总线控制盘") : tr("手动盘"), 3, controllerId);
    if (!korSeries && type.fitType == 1)
        addNode(controllerNode, tr("显示盘"), 7, controllerId);
    if (korSeries && type.maxMulDevPanel > 0)
        addNode(controllerNode, tr("直控盘"), 6, controllerId);
}

bool TreeModel::hasChildNumbered(const TreeItem *branch, int number)
{
    for (int row = 0; row < branch->childCount(); ++row) {
        if (branch->child(row)->data(NumberColumn).toInt() == number)
            return true;
    }
    return false;
}

void TreeModel::addBranchEntries(const CEvent &event)
{
    const int first = event.m_uchAddress;
    TreeItem *branch = findBranch(event.m_uchKind, event.m_uchControllerId, event.m_strText2);
    if (!branch) {
        qWarning().noquote() << "tree: no branch of kind" << event.m_uchKind << "for controller"
                             << event.m_uchControllerId << event.m_strText2 << "- entry" << first << "ignored";
        return;
    }
    if (branch->childCount() > 0) {
        // For a plain add the first number stands for the whole run: if it is already there,
        // nothing of the event is added.
        if (event.m_strText3 != QLatin1String("insert")) {
            if (hasChildNumbered(branch, first))
                return;
        } else if (event.m_uchKind == 4) {
            // The row after the last loop with a lower number: with loops 1, 2 and 5, loop 3 gets
            // row 2, between 2 and 5. If no loop is lower, the row stays 0.
            int row = 0;
            for (int i = 0; i < branch->childCount(); ++i) {
                if (branch->child(i)->data(NumberColumn).toInt() < first)
                    row = i + 1;
            }
            insertNode(branch, row, event.m_strText1 + QString::number(first), 4, first);
            return;
        } else {
            for (int i = 0; i < branch->childCount(); ++i) {
                // Other kinds go directly behind their predecessor: with entries 1, 2 and 4, entry
                // 3 lands behind 2. Without a predecessor the request is logged and dropped.
                if (branch->child(i)->data(NumberColumn).toInt() + 1 == first) {
                    insertNode(branch, i + 1, event.m_strText1 + QString::number(first), event.m_uchKind, first);
                    return;
                }
            }
            qDebug() << "tree: no entry before" << first << "of kind" << event.m_uchKind << "to insert after";
            return;
        }
    }
    // Reached by a plain add with a new first number and by either request on an empty branch,
    // where order is no concern: first 1 with count 3 appends 1, 2 and 3.
    for (int i = 0; i < event.m_nCount; ++i) {
        qCDebug(lcTree) << "entry" << first + i << "under" << branch->parentItem()->data(TextColumn)
                 << branch->parentItem()->data(KindColumn) << branch->parentItem()->data(NumberColumn);
        addNode(branch, event.m_strText1 + QString::number(first + i), event.m_uchKind, first + i);
    }
}

// The check for an existing node depends on its text, so the name used here must stay the same as
// the one in searchBranch.
void TreeModel::addZones(const CEvent &event)
{
    // One zones node per project, however often the zone manager announces it.
    if (event.m_uchFirst == kZonesMarker && !findBranch(10, 10, QString()))
        addNode(projectItem(), tr("分区"), 10, 0);
}

// The first controller node of that number, as the project lists them.
TreeItem *TreeModel::controllerItem(int controllerId) const
{
    const TreeItem *project = projectItem();
    if (!project)
        return nullptr;
    // The index is built at the first request after it was dropped, so repeated lookups need no
    // scan of the project.
    if (!m_controllerNodesKnown) {
        m_controllerNodes.clear();
        for (int row = 0; row < project->childCount(); ++row) {
            TreeItem *node = project->child(row);
            const int number = node->data(NumberColumn).toInt();
            // The first of two nodes with the same number wins, in agreement with the order in
            // which searchBranch scans.
            if (node->data(KindColumn).toInt() == 1 && !m_controllerNodes.contains(number))
                m_controllerNodes.insert(number, node);
        }
        m_controllerNodesKnown = true;
    }
    return m_controllerNodes.value(controllerId, nullptr);
}

// A controller's network cards come and go with its slots, so the branch
// that holds their node tables is made with the first card; the cards stay
// in number order.
void TreeModel::addNetworkCard(const CEvent &event)
{
    const int card = event.m_uchAddress;
    const int controllerId = event.m_uchControllerId;
    TreeItem *controller = controllerItem(controllerId);
    // Cards count from 1. The controller has to be in the tree already, since the branch is hung
    // below its node.
    if (card < 1 || !controller) {
        qWarning() << "tree: network card" << card << "of controller" << controllerId << "without a node ignored";
        return;
    }
    TreeItem *branch = nullptr;
    for (int row = 0; row < controller->childCount() && !branch; ++row) {
        if (controller->child(row)->data(KindColumn).toInt() == 8)
            branch = controller->child(row);
    }
    if (!branch) {
        addNode(controller, tr("网络节点"), 8, controllerId);
        // addNode appends, so the new branch is the last child.
        branch = controller->child(controller->childCount() - 1);
    }
    // A count of 0 still adds the one card named in the event. Cards already present are skipped
    // one by one, so a repeated event fills just the gaps.
    for (int number = card; number < card + qMax(1, event.m_nCount); ++number) {
        if (hasChildNumbered(branch, number))
            continue;
        // Stops at the first card that is not lower: with cards 1 and 4, card 2 gets row 1.
        int row = 0;
        while (row < branch->childCount() && branch->child(row)->data(NumberColumn).toInt() < number)
            ++row;
        insertNode(branch, row, tr("网络节点") + QString::number(number), 8, number);
    }
}

// Appends a run of entries to an existing branch, in the order of arrival and without sorting by
// number.
void TreeModel::addOtherEntries(const CEvent &event)
{
    const int first = event.m_uchAddress;
    TreeItem *branch = findBranch(event.m_uchKind, event.m_uchControllerId, event.m_strText2);
    if (!branch) {
        qWarning().noquote() << "tree: no branch of kind" << event.m_uchKind << "for controller"
                             << event.m_uchControllerId << event.m_strText2 << "- entry" << first << "ignored";
        return;
    }
    const QString firstText = event.m_strText1 + QString::number(first);
    // Duplicates are recognised by text, not by number, and the first entry again stands for the
    // whole run: if its text exists, nothing is added.
    for (int row = 0; row < branch->childCount(); ++row) {
        if (branch->child(row)->data(TextColumn).toString() == firstText)
            return;
    }
    for (int i = 0; i < event.m_nCount; ++i)
        addNode(branch, event.m_strText1 + QString::number(first + i), event.m_uchKind, first + i);
}
