// The controller board view on the real tables of a controller manager: which
// rows and columns show, which editor each column gets, and that the board
// and count editors reach the project tree.
#include "CConfig.h"
#include "CControllerView_KorController.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "ItemSelectionModel.h"
#include "LoopTypeDelegate.h"
#include "NoEditDelegate.h"
#include "NumberDelegate.h"
#include "TreeView.h"
#include "ZoneTestProject.h"

#include <QHeaderView>
#include <QtTest>

#include <memory>

// Each test calls openProject() itself, not init(), because the controller family has to be chosen
// before the project and its tables are opened. Tests then switch branches with show() and read
// the result from m_view.
class TestControllerBoardView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void overviewHidesTheControllerRow();
    void panelSummaryEditsOnlyTheCount_data();
    void panelSummaryEditsOnlyTheCount();
    void slotTableEditsTheBoardKind_data();
    void slotTableEditsTheBoardKind();
    void emptyModelShowsHeadersOnly();
    void supersededEditorsGoOnlyAfterTheNextModel_data();
    void supersededEditorsGoOnlyAfterTheNextModel();

private:
    void openProject(int family);
    QAbstractItemModel *show(int branch);
    static bool reachesTree(QObject *editor, TreeView *tree);

    std::unique_ptr<ZoneTestProject> m_project;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TreeView> m_tree;
    // Plain pointers into objects held elsewhere: the view is built on m_window and the manager
    // comes from the project. Both are set by openProject(), so a test must call it before using
    // them.
    CControllerView_KorController *m_view = nullptr;
    CManagerController *m_manager = nullptr;
};

void TestControllerBoardView::init()
{
    m_window = std::make_unique<QWidget>();
}

void TestControllerBoardView::cleanup()
{
    // The window goes first because the view built on it was given pointers to the tree and the
    // project, which are released after it.
    m_window.reset();
    m_tree.reset();
    m_project.reset();
    // These singletons outlive the test, so the selection and the family go back to 0 and 250 for
    // the next one.
    CGlobal::instance()->setSelectedControllerId(0);
    CConfig::instance()->m_nControllerType = 250;
}

void TestControllerBoardView::openProject(int family)
{
    CConfig::instance()->m_nControllerType = family;
    m_project = std::make_unique<ZoneTestProject>();
    QVERIFY(m_project->open());
    // Set a second time so that the requested family holds whatever opening the project did to the
    // setting.
    CConfig::instance()->m_nControllerType = family;
    QVERIFY(ZoneTestProject::run("insert into ControllerInfo (ControllerID, ControllerName) values (2, 'c')"));
    // The row for slot 7 depends on the family: type 77 for 240, type 7 for 250.
    const int networkCard = family == 240 ? 77 : 7;
    // PanelNo 1 occurs twice, with types 6 and 11, so a panel is identified by its number together
    // with its type.
    QVERIFY(ZoneTestProject::run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                                                "values (2, 1, 6, '0'), (2, 3, 106, '0'), (2, 5, 6, '99'), "
                                                "(2, 7, %1, '2'), (2, 1, 11, '0'), (2, 2, 11, '0')")
                                     .arg(networkCard)));
    // The controllers are loaded after the inserts; before them the project has no controller 2 to
    // return a manager for.
    m_project->project()->loadControllers();
    m_manager = m_project->project()->controllerManager(2);
    QVERIFY(m_manager);
    QVERIFY(m_manager->init(0));
    m_project->project()->panelList(2);
    CGlobal::instance()->setSelectedControllerId(2);
    m_tree = std::make_unique<TreeView>(nullptr, m_project->project());
    m_view = new CControllerView_KorController(m_window.get(), m_project->project());
    // The tree is handed over here once. show() later passes the manager alone, and the editors
    // set up then must still be linked to this tree.
    m_view->setManager(m_manager, m_tree.get());
}

// Takes the same steps for each branch: build the model for controller 2, set the manager, then
// connect the model. The model is returned so that a test can compare its cells with what the view
// shows.
QAbstractItemModel *TestControllerBoardView::show(int branch)
{
    QAbstractItemModel *model = m_manager->getModel(branch, 2);
    m_view->setManager(m_manager);
    m_view->connectManager(model);
    return model;
}

// The check uses up what it finds: the links are gone afterwards, so a second call for the same
// editor returns false. The signatures are matched as text and have to agree with those used when
// connecting.
bool TestControllerBoardView::reachesTree(QObject *editor, TreeView *tree)
{
    // A disconnect succeeds only for a link that was made.
    return QObject::disconnect(editor, SIGNAL(delTreeNode(int, eumBranchType, int, int, int)), tree,
                               SLOT(delTreeNode(int, eumBranchType, int, int, int)))
        && QObject::disconnect(editor, SIGNAL(sendBranchType(QVariant)), tree, SLOT(receiveEvent(QVariant)))
        && QObject::disconnect(editor, SIGNAL(sendrefresh()), tree, SLOT(refresshTree()));
}

void TestControllerBoardView::overviewHidesTheControllerRow()
{
    openProject(250);
    QAbstractItemModel *model = show(BranchController);
    // Row 0 is hidden below, so at least one more row is needed for the overview to show anything.
    QVERIFY(model->rowCount() > 1);
    QCOMPARE(m_view->model(), model);
    QVERIFY(m_view->isRowHidden(0));
    QVERIFY(!m_view->isRowHidden(1));
    QVERIFY(m_view->isColumnHidden(0));
    QVERIFY(!m_view->isColumnHidden(1));
    QCOMPARE(m_view->columnWidth(1), 160);
    QVERIFY(!m_view->verticalHeader()->isVisible() || m_view->verticalHeader()->isHidden());
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(1)));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(2)));
    QVERIFY(qobject_cast<ItemSelectionModel *>(m_view->selectionModel()));
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::EditTriggers(QAbstractItemView::DoubleClicked));
    QCOMPARE(m_view->manager(), m_manager);
    QCOMPARE(m_view->controllerId(), 2);
    // No context menu: the view offers no entries.
    QVERIFY(m_view->menuActions().isEmpty());
}

// The kind is the number expected in the hidden column 0 of the first row. BranchHandKey gives
// kind 3 in both families.
void TestControllerBoardView::panelSummaryEditsOnlyTheCount_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("branch");
    QTest::addColumn<int>("kind");

    QTest::newRow("direct-control panels") << 250 << int(BranchMultiLine) << 2;
    QTest::newRow("bus control panels") << 250 << int(BranchHandKey) << 3;
    QTest::newRow("hand-key panels") << 240 << int(BranchHandKey) << 3;
    QTest::newRow("display panels") << 240 << int(BranchDisplay) << 7;
    QTest::newRow("Orvx network nodes") << 240 << int(BranchNetNode) << 8;
}

void TestControllerBoardView::panelSummaryEditsOnlyTheCount()
{
    QFETCH(int, family);
    QFETCH(int, branch);
    QFETCH(int, kind);
    openProject(family);
    // An overview first, so that the summary has to undo what it set.
    show(BranchController);
    QAbstractItemModel *model = show(branch);
    QCOMPARE(model->index(0, 0).data().toInt(), kind);
    // The overview hid row 0 and showed column 1; the summary must turn both round.
    QVERIFY(!m_view->isRowHidden(0));
    QVERIFY(m_view->isColumnHidden(0));
    QVERIFY(m_view->isColumnHidden(1));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(1)));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(2)));
    auto *count = qobject_cast<NumberDelegate *>(m_view->itemDelegateForColumn(3));
    QVERIFY(count);
    // The choices are looked up by the kind read from column 0, so an editor that does not know
    // kind 2, for example, would offer an empty list.
    QVERIFY(!count->choices(kind).isEmpty());
    QVERIFY(reachesTree(count, m_tree.get()));
}

void TestControllerBoardView::slotTableEditsTheBoardKind_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("branch");
    QTest::addColumn<QString>("firstSlot");

    QTest::newRow("Orvx loops") << 240 << int(BranchLoop) << "L1/L2";
    QTest::newRow("KorSeries loops") << 250 << int(BranchLoop) << "L1/L2";
    // The same branch depends on the family: in 250 it gives the slot table starting at L1/L2,
    // while in 240 it is a summary of kind 8.
    QTest::newRow("KorSeries network folder") << 250 << int(BranchNetNode) << "L1/L2";
}

void TestControllerBoardView::slotTableEditsTheBoardKind()
{
    QFETCH(int, family);
    QFETCH(int, branch);
    QFETCH(QString, firstSlot);
    openProject(family);
    // The summary comes first to leave a count editor in column 3, which the slot table then has
    // to take away.
    show(BranchMultiLine);
    QAbstractItemModel *model = show(branch);
    QCOMPARE(model->index(0, 1).data().toString(), firstSlot);
    QVERIFY(!m_view->isRowHidden(0));
    QVERIFY(m_view->isColumnHidden(0));
    QVERIFY(!m_view->isColumnHidden(1));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(1)));
    auto *board = qobject_cast<LoopTypeDelegate *>(m_view->itemDelegateForColumn(2));
    QVERIFY(board);
    // The board choices depend on the slot, so the text of the first slot serves as the key.
    QVERIFY(!board->choicesFor(firstSlot).isEmpty());
    // The count editor of the summary before is no longer used by any column.
    QVERIFY(!m_view->itemDelegateForColumn(3));
    QVERIFY(reachesTree(board, m_tree.get()));
}

void TestControllerBoardView::emptyModelShowsHeadersOnly()
{
    openProject(250);
    // None of the inserted panels belongs to this branch in family 250, so the model has columns
    // but no rows. The column set-up must not depend on a first row being there.
    QAbstractItemModel *model = show(BranchAlarmDisplay);
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 3);
    QVERIFY(m_view->isColumnHidden(0));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(1)));
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->itemDelegateForColumn(2)));
}

void TestControllerBoardView::supersededEditorsGoOnlyAfterTheNextModel_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("column");

    // Loading the same branch again counts as a new model too, so even then the editor must be a
    // new object.
    QTest::newRow("board editor") << int(BranchLoop) << int(BranchLoop) << 2;
    QTest::newRow("count editor") << int(BranchMultiLine) << int(BranchHandKey) << 3;
}

void TestControllerBoardView::supersededEditorsGoOnlyAfterTheNextModel()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, column);
    openProject(250);
    show(first);
    // A QPointer turns null when its object is destroyed, which lets the test see the moment the
    // old editor goes.
    QPointer<QAbstractItemDelegate> replaced = m_view->itemDelegateForColumn(column);
    QVERIFY(replaced);
    show(second);
    QVERIFY(m_view->itemDelegateForColumn(column) != replaced);
    // An editor it opened may still be closing while the new model comes in.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The flush above carries out deletions already requested, so a non-null pointer shows that
    // the view had not yet asked for this one.
    QVERIFY(replaced);
    show(BranchController);
    // With the third model the editor from the first is due. Its deletion may be deferred, so it
    // is flushed before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!replaced);
}

QTEST_MAIN(TestControllerBoardView)
#include "tst_ctrlboardview.moc"
