/*
 * Shows the table of a controller node and chooses its column editors by the kind number in the
 * model's first cell. Each load detaches the previous word and count editors, sets the model, and
 * then builds a fresh count editor for a summary or a fresh board editor for a slot table,
 * connected to the project tree. An editor that is replaced waits in a list until the next load.
 */
#include "CControllerView_KorController.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "LoopTypeDelegate.h"
#include "NoEditDelegate.h"
#include "NumberDelegate.h"
#include "TreeView.h"

#include <QHeaderView>

namespace {

// Compared with cell (0, 0) of the model; a number not named here, such as 5, takes the default
// branch of showModel.
enum RowKind { OverviewRows = 1, DirectPanels = 2, HandKeyPanels = 3, SlotRows = 4, DisplayPanels = 7, NetworkRows = 8 };

const int nameColumn = 1;
const int wordColumn = 2;
const int countColumn = 3;

} // namespace

CControllerView_KorController::CControllerView_KorController(QWidget *parent, QProject *project)
    : CPanelView(parent),
      m_pProject(project),
      m_pNoEditDelegate(new NoEditDelegate(this)),
      m_pNumberDelegate(new NumberDelegate(this, NetworkRows, project))
{
}

CControllerView_KorController::~CControllerView_KorController()
{
    // The board editors have no parent: the view that installed them frees them.
    delete m_pLoopTypeDelegate;
    // An entry whose editor is already gone reads as null, and deleting null does nothing. The
    // current board editor is not in this list, since showSlots adds only the one it replaces.
    for (const QPointer<QAbstractItemDelegate> &editor : qAsConst(m_listSuperseded))
        delete editor.data();
}

// Call this before a model is loaded: editors are connected to the tree when they are built, so a
// tree set later reaches only the editors of the next load.
void CControllerView_KorController::setManager(CManager *manager, TreeView *treeView)
{
    m_pManager = manager;
    m_pTreeView = treeView;
}

void CControllerView_KorController::setManager(CManager *manager)
{
    m_pManager = manager;
}

void CControllerView_KorController::connectManager(QAbstractItemModel *model)
{
    loadModel(model);
}

void CControllerView_KorController::loadModel(QAbstractItemModel *model)
{
    // A new model closes every open editor, so the editors of the previous
    // model can go now.
    releaseSupersededEditors();
    setModel(model);
    verticalHeader()->hide();
    // No kind sets both columns except the summary, so without this reset its count editor would
    // stay on the third column of a slot table loaded next.
    for (int column : {wordColumn, countColumn})
        setItemDelegateForColumn(column, nullptr);
    if (model)
        showModel(model);
}

void CControllerView_KorController::showModel(QAbstractItemModel *model)
{
    // An empty model has no such cell; the kind is then 0 and the default branch applies.
    const int kind = model->index(0, 0).data().toInt();
    m_nControllerId = CGlobal::instance()->selectedControllerId();
    setItemDelegateForColumn(nameColumn, m_pNoEditDelegate);
    setColumnHidden(nameColumn, false);
    const int family = CConfig::instance()->controllerType();
    switch (kind) {
    case OverviewRows:
        setItemDelegateForColumn(wordColumn, m_pNoEditDelegate);
        setColumnWidth(nameColumn, 160);
        setRowHidden(0, true);
        break;
    case DirectPanels:
    case HandKeyPanels:
    case DisplayPanels:
        showSummary(kind);
        break;
    case SlotRows:
        showSlots(kind);
        break;
    case NetworkRows:
        // The family decides how network rows are edited: 250 gets board editors, 240 gets panel
        // counts.
        if (family == 250)
            showSlots(kind);
        else if (family == 240)
            showSummary(kind);
        break;
    default:
        setItemDelegateForColumn(wordColumn, m_pNoEditDelegate);
        setRowHidden(0, true);
        break;
    }
    setColumnHidden(0, true);
    installSelectionModel(model);
}

void CControllerView_KorController::showSummary(int kind)
{
    setRowHidden(0, false);
    setColumnHidden(nameColumn, true);
    m_listSuperseded << m_pNumberDelegate;
    m_pNumberDelegate = new NumberDelegate(this, kind, m_pProject);
    // Needs m_nControllerId, which showModel sets before it branches on the kind.
    m_pNumberDelegate->setItems(m_nControllerId, model()->index(0, nameColumn).data().toString(), kind);
    setItemDelegateForColumn(wordColumn, m_pNoEditDelegate);
    setItemDelegateForColumn(countColumn, m_pNumberDelegate);
    connectToTree(m_pNumberDelegate);
}

void CControllerView_KorController::showSlots(int kind)
{
    if (m_pLoopTypeDelegate)
        m_listSuperseded << m_pLoopTypeDelegate;
    m_pLoopTypeDelegate = new LoopTypeDelegate(this, kind, m_pProject);
    setItemDelegateForColumn(wordColumn, m_pLoopTypeDelegate);
    setRowHidden(0, false);
    connectToTree(m_pLoopTypeDelegate);
}

void CControllerView_KorController::connectToTree(QObject *editor)
{
    if (!m_pTreeView)
        return;
    connect(editor, SIGNAL(delTreeNode(int, eumBranchType, int, int, int)), m_pTreeView,
            SLOT(delTreeNode(int, eumBranchType, int, int, int)));
    connect(editor, SIGNAL(sendBranchType(QVariant)), m_pTreeView, SLOT(receiveEvent(QVariant)));
    connect(editor, SIGNAL(sendrefresh()), m_pTreeView, SLOT(refresshTree()));
}

void CControllerView_KorController::releaseSupersededEditors()
{
    for (const QPointer<QAbstractItemDelegate> &editor : qAsConst(m_listSuperseded)) {
        if (editor)
            editor->deleteLater();
    }
    m_listSuperseded.clear();
}
