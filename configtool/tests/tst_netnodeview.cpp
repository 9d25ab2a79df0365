/*
 * Runs the network node view against a real manager and project database, checking its column
 * editors, the menu commands it offers for a selection, and its increase, decrease and clear
 * fills. initTestCase() opens the one project the tests share, while init() rebuilds the node rows
 * of card 3 with a new sink, manager and view for each test row. A fill goes from the view's slot
 * to the manager, and save() ticks the manager before the tests read DeviceInfo with SQL. The
 * model is read directly, so stored and shown values are compared separately.
 */
#include "CManagerNetNode.h"
#include "CNetNodeView_KorController.h"
#include "CRecordingMessageSink.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "ItemSelectionModel.h"
#include "ManagerTestEvents.h"
#include "PropertyDelegate.h"
#include "SlaveTypeDelegate.h"
#include "TableSelection.h"
#include "ZoneLocalNoDelegate.h"
#include "ZoneTestProject.h"

#include <QAction>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

QString descriptions()
{
    // The inner select sorts and cuts to four rows before the outer one joins them. group_concat
    // skips nulls, so ifnull turns a null into '-': a cleared cell stored as empty text gives
    // ",,,Hall 4", a null would give "-,...".
    return P::text(QStringLiteral("select group_concat(ifnull(Description, '-'), ',') from (select Description from "
                                  "DeviceInfo where type = 4 and LoopId = 3 order by DevOneCode limit 4)"));
}

QString zones()
{
    return P::text(QStringLiteral("select group_concat(ZoneNo, ',') from (select ZoneNo from DeviceInfo where "
                                  "type = 4 and LoopId = 3 order by DevOneCode limit 4)"));
}

} // namespace

class TestNetNodeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectingInstallsTheColumnEditors();
    void menuOffersCommandsByColumn_data();
    void menuOffersCommandsByColumn();
    void fillsReachTheManagerAndUndo_data();
    void fillsReachTheManagerAndUndo();

private:
    void save();

    ZoneTestProject m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CManagerNetNode> m_manager;
    std::unique_ptr<CNetNodeView_KorController> m_view;
};

void TestNetNodeView::initTestCase()
{
    QVERIFY(m_project.open());
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values "
                                  "(1, 'NV', 'a')")));
    QVERIFY(P::fillZones(20));
    QVERIFY(P::run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                                  "(1, 9, 7, '3')")));
}

// Node rows are deleted and added again, so an edit made by one test row does not reach the next.
void TestNetNodeView::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("NV")).netnodeInPanel = 8;
    CGlobal::instance()->setSelectedControllerId(1);
    QVERIFY(P::run(QStringLiteral("delete from DeviceInfo where type = 4")));
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_manager = std::make_unique<CManagerNetNode>(1);
    CEvent add;
    add.m_nCommand = 2;
    add.m_nIoKey = 1;
    add.m_uchKind = BranchNetNode;
    add.m_uchControllerId = 1;
    add.m_uchAddress = 3;
    m_manager->addItem(add);
    // This writes to the table without the manager, so loadTree() must follow for the manager to
    // see it. Node 1 becomes "Hall 1" in zone 000004, node 6 "Hall 6" in zone 000009.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Description = 'Hall ' || DevOneCode, ZoneNo = "
                                  "printf('%06d', DevOneCode + 3) where type = 4")));
    m_manager->loadTree();
    m_view = std::make_unique<CNetNodeView_KorController>();
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(3, 1));
}

// The view holds a bare pointer to the manager, so it goes first; the sink goes last, in the
// reverse of the order init() makes them.
void TestNetNodeView::cleanup()
{
    m_view.reset();
    m_manager.reset();
    m_sink.reset();
}

// Ticks the manager's saving by hand, three times over, so that edits are in DeviceInfo before a
// test queries it.
void TestNetNodeView::save()
{
    for (int i = 0; i < 3; ++i)
        quietSaveTick(*m_manager);
}

void TestNetNodeView::connectingInstallsTheColumnEditors()
{
    QCOMPARE(m_view->model()->rowCount(), 8);
    // The entry for column 5 just keeps the indexes in step: a hidden column reports width 0, so
    // its width is not compared.
    const QList<int> widths{50, 50, 250, 50, 200, 50, 200};
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(m_view->isColumnHidden(column), column == 5);
        if (column != 5)
            QCOMPARE(m_view->columnWidth(column), widths[column]);
    }
    QVERIFY(qobject_cast<DevZoneDelegate *>(m_view->itemDelegateForColumn(2)));
    QVERIFY(qobject_cast<ZoneLocalNoDelegate *>(m_view->itemDelegateForColumn(3)));
    QVERIFY(qobject_cast<SlaveTypeDelegate *>(m_view->itemDelegateForColumn(4)));
    QVERIFY(qobject_cast<PropertyDelegate *>(m_view->itemDelegateForColumn(5)));
    QVERIFY(qobject_cast<DescriptionDelegate *>(m_view->itemDelegateForColumn(6)));
    // Columns 0 and 1 share one delegate. The first operand matters, as two null delegates would
    // also compare equal.
    QVERIFY(m_view->itemDelegateForColumn(0) && m_view->itemDelegateForColumn(0) == m_view->itemDelegateForColumn(1));
    QVERIFY(qobject_cast<ItemSelectionModel *>(m_view->selectionModel()));
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::DoubleClicked);
    // A second card: the editors of the first go, the view keeps one of each.
    QPointer<QItemDelegate> earlier = m_view->columnEditor(6);
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(3, 1));
    QVERIFY(!earlier);
}

// Here column is that of the current cell, cells are the selected {row, column} pairs, and an
// empty string in actions stands for a null entry of menuActions().
void TestNetNodeView::menuOffersCommandsByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<QPair<int, int>>>("cells");
    QTest::addColumn<QStringList>("actions");
    const QStringList all{"&递增", "", "&递减", "", "&清除", ""};
    const QStringList steps{"&递增", "", "&递减", ""};
    using Cells = QList<QPair<int, int>>;
    QTest::newRow("card number") << 0 << Cells{{0, 0}} << QStringList{};
    QTest::newRow("node number") << 1 << Cells{{0, 1}} << QStringList{};
    QTest::newRow("device type") << 4 << Cells{{0, 4}} << QStringList{};
    QTest::newRow("description, nothing selected") << 6 << Cells{} << all;
    QTest::newRow("descriptions") << 6 << Cells{{0, 6}, {1, 6}} << all;
    QTest::newRow("description and another column") << 6 << Cells{{0, 6}, {1, 3}} << QStringList{};
    QTest::newRow("more descriptions than nodes per card")
        << 6 << Cells{{0, 6}, {1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {0, 2}} << QStringList{};
    QTest::newRow("zones") << 2 << Cells{{0, 2}, {1, 2}} << steps;
    // Row 5 is node 6, whose zone is 6 + 3 = 000009, the one the test body leaves without a
    // description.
    QTest::newRow("a zone without description") << 2 << Cells{{0, 2}, {5, 2}} << QStringList{};
    QTest::newRow("zone-local numbers") << 3 << Cells{{0, 3}, {1, 3}} << steps;
}

void TestNetNodeView::menuOffersCommandsByColumn()
{
    QFETCH(int, column);
    using Cells = QList<QPair<int, int>>;
    // QFETCH is a macro, and the comma inside QPair<int, int> would split its arguments; the alias
    // avoids that.
    QFETCH(Cells, cells);
    QFETCH(QStringList, actions);
    // Zone 9 has no description, so node 6 shows an empty zone cell.
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set Description = '' where ZoneNo = '000009'")));
    // The node cells were built before zone 9 lost its description, so the model is fetched and
    // connected again.
    m_view->connectManager(m_manager->getModel(3, 1));
    selectCells(m_view.get(), cells, {0, column});
    QStringList texts;
    for (QAction *action : m_view->menuActions())
        texts << (action ? action->text() : QString());
    QCOMPARE(texts, actions);
    // init() does not restore ZoneInfo, so the description is put back here for the tests that
    // follow.
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set Description = 'Zone 9' where ZoneNo = '000009'")));
}

// The fill starts from the value of row 1, the current cell, and is written from the top selected
// row. Up from "Hall 2" gives 2, 3, 4 and down gives 2, 1, 0. The fourth stored value lies outside
// the selection and has to stay as it was.
void TestNetNodeView::fillsReachTheManagerAndUndo_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("descriptions up") << 0 << 6 << "Hall 2,Hall 3,Hall 4,Hall 4" << "Hall 2|Hall 3|Hall 4";
    QTest::newRow("descriptions down") << 1 << 6 << "Hall 2,Hall 1,Hall 0,Hall 4" << "Hall 2|Hall 1|Hall 0";
    QTest::newRow("descriptions cleared") << 2 << 6 << ",,,Hall 4" << "||";
    QTest::newRow("zones up") << 0 << 2 << "000005,000006,000007,000007" << "000005|000006|000007";
    QTest::newRow("zones down") << 1 << 2 << "000005,000004,000003,000007" << "000005|000004|000003";
}

void TestNetNodeView::fillsReachTheManagerAndUndo()
{
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const QString before = column == 6 ? descriptions() : zones();
    selectCells(m_view.get(), {{0, column}, {1, column}, {2, column}}, {1, column});
    if (mode == 0)
        m_view->slotIncrease();
    else if (mode == 1)
        m_view->slotDecrease();
    else
        m_view->slotClear();
    save();
    QCOMPARE(column == 6 ? descriptions() : zones(), stored);
    QAbstractItemModel *model = m_view->model();
    QCOMPARE(QStringList({model->index(0, column).data().toString(), model->index(1, column).data().toString(),
                          model->index(2, column).data().toString()})
                 .join('|'),
             shown);
    // No save() comes after undo(), so the old values must be in the database by the time undo()
    // returns.
    m_manager->undo();
    QCOMPARE(column == 6 ? descriptions() : zones(), before);
}

QTEST_MAIN(TestNetNodeView)
#include "tst_netnodeview.moc"
