/*
 * Checks the multi-line and display table views for panel keys: which delegate and width each
 * column gets, which context menu actions a selection is offered, and what a fill chosen from that
 * menu writes. The menu tests run from tables of capacity, current column and selected cells, and
 * compare the texts of the offered actions with an expected list. Capacities live in the CConfig
 * entry named PK, which is shared by the whole run, so a test that depends on one writes it first.
 * The controller with that name is inserted and selected once, in initTestCase, before any test
 * function runs.
 */
#include "CDisplayView_KorController.h"
#include "CManagerPanelMulti.h"
#include "CPanelMultiView_KorController.h"
#include "CommandClicks.h"
#include "CanStartDevtypeDelegate.h"
#include "DescriptionDelegate.h"
#include "DevZoneDelegate.h"
#include "MulDevProperty1.h"
#include "MulDevProperty2.h"
#include "NoEditDelegate.h"
#include "PropertyDelegate.h"
#include "TableSelection.h"
#include "ZoneLocalNoDelegate.h"
#include "ZoneTestProject.h"

#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {

using P = ZoneTestProject;
using Cells = QList<QPair<int, int>>;

// A separator has no text, so it shows up as an empty string, and a null action is mapped to the
// same. The position of each separator is therefore part of what the menu tests compare.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *action : actions)
        list << (action ? action->text() : QString());
    return list;
}

// Cells are pairs of row and column, in that order: column(7, 3) gives (0,7), (1,7), (2,7).
Cells column(int c, int rows)
{
    Cells cells;
    for (int row = 0; row < rows; ++row)
        cells << qMakePair(row, c);
    return cells;
}

// The whole list is compared, so the order of the commands and the textless entry after each of
// them matter, including the last one.
const QStringList kAll{"&递增", "", "&递减", "", "&清除", ""};
// The same menu without the clear command and the textless entry that follows it.
const QStringList kSteps{"&递增", "", "&递减", ""};

} // namespace

class TestPanelKeyViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void multiLineEditorsAndWidths();
    void multiLineMenu_data();
    void multiLineMenu();
    void displayColumnsAndHiddenProperty();
    void displayMenu_data();
    void displayMenu();
    void displayFillWritesOnlyItsColumn_data();
    void displayFillWritesOnlyItsColumn();

private:
    // A member rather than a local of initTestCase, so the project outlives that function and
    // serves all tests of the run.
    ZoneTestProject m_project;
};

void TestPanelKeyViews::initTestCase()
{
    // Qt Test runs no test function when initTestCase fails, so a project that does not open stops
    // the run here instead of making each test fail in its own way.
    QVERIFY(m_project.open());
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values "
                                  "(1, 'PK', 'a')")));
    QVERIFY(P::fillZones(20));
    // The id of the row inserted above, whose ControllerName is the key under which the tests set
    // their capacities.
    CGlobal::instance()->setSelectedControllerId(1);
}

void TestPanelKeyViews::multiLineEditorsAndWidths()
{
    // Set before the manager and the view exist, so neither of them can pick up a capacity from
    // another test.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("PK")).mulDeviceInPanel = 16;
    CManagerPanelMulti manager(1);
    // Describes one multi-line panel, count 1 at address 1 of controller 1. It has to reach the
    // manager before getModel is asked for that panel's model.
    CEvent add;
    add.m_nCommand = 2;
    add.m_nIoKey = 1;
    add.m_uchKind = BranchMultiLine;
    add.m_uchControllerId = 1;
    add.m_uchAddress = 1;
    add.m_nCount = 1;
    manager.addItem(add);
    CPanelMultiView_KorController view;
    view.setManager(&manager);
    view.connectManager(manager.getModel(1, 1));
    QCOMPARE(view.model()->columnCount(), 8);
    const QList<int> widths{50, 50, 250, 50, 200, 150, 150, 200};
    // A header section cannot be narrower than the header's minimum, which depends on the style.
    // With a minimum of 60, a wanted width of 50 would read back as 60, hence the larger of the
    // two values.
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(view.columnWidth(c), qMax(widths[c], view.horizontalHeader()->minimumSectionSize()));
    QVERIFY(qobject_cast<NoEditDelegate *>(view.itemDelegateForColumn(0)));
    // Compares pointers, not types: both columns have to share one delegate object.
    QCOMPARE(view.itemDelegateForColumn(1), view.itemDelegateForColumn(0));
    QVERIFY(qobject_cast<DevZoneDelegate *>(view.itemDelegateForColumn(2)));
    QVERIFY(qobject_cast<ZoneLocalNoDelegate *>(view.itemDelegateForColumn(3)));
    QVERIFY(qobject_cast<CanStartDevtypeDelegate *>(view.itemDelegateForColumn(4)));
    QVERIFY(qobject_cast<MulDevProperty1 *>(view.itemDelegateForColumn(5)));
    QVERIFY(qobject_cast<MulDevProperty2 *>(view.itemDelegateForColumn(6)));
    QVERIFY(qobject_cast<DescriptionDelegate *>(view.itemDelegateForColumn(7)));
    QCOMPARE(view.editTriggers(), QAbstractItemView::DoubleClicked);
    // A QPointer turns null when its object is destroyed. Setting the view up a second time must
    // delete the first set of delegates, or they would pile up with each reconnect. Comparing raw
    // addresses would prove nothing, as a new delegate may reuse the old address.
    QPointer<QAbstractItemDelegate> earlier = view.itemDelegateForColumn(7);
    view.setManager(&manager);
    view.connectManager(manager.getModel(1, 1));
    QVERIFY(!earlier);
}

// The capacity goes into mulDeviceInPanel, current is the column of the current cell in row 0, and
// an empty action list means that no menu is offered.
void TestPanelKeyViews::multiLineMenu_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("current");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("actions");
    // The limit is inclusive: 16 cells at capacity 16 get the full menu, and the next row's 17
    // cells get nothing.
    QTest::newRow("16 descriptions") << 16 << 7 << column(7, 16) << kAll;
    QTest::newRow("17 descriptions") << 16 << 7 << column(7, 17) << QStringList{};
    QTest::newRow("zones: no clear") << 16 << 2 << column(2, 3) << kSteps;
    QTest::newRow("zone-local numbers: no clear") << 16 << 3 << column(3, 3) << kSteps;
    QTest::newRow("zone and description mixed") << 16 << 2 << Cells{{0, 2}, {0, 7}} << QStringList{};
    // With capacity 0 a single selected cell is already one too many, while an empty selection, as
    // in the next row, still gets every action.
    QTest::newRow("default capacity, one cell") << 0 << 7 << column(7, 1) << QStringList{};
    QTest::newRow("default capacity, nothing selected") << 0 << 7 << Cells{} << kAll;
    QTest::newRow("device type") << 16 << 4 << column(4, 1) << QStringList{};
}

void TestPanelKeyViews::multiLineMenu()
{
    QFETCH(int, capacity);
    QFETCH(int, current);
    QFETCH(Cells, cells);
    QFETCH(QStringList, actions);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("PK")).mulDeviceInPanel = capacity;
    // Twenty rows leave room for the selection of 17 cells. No manager is set, as the menu is
    // expected to follow from the selection and the capacity.
    QStandardItemModel model(20, 8);
    CPanelMultiView_KorController view;
    view.connectManager(&model);
    selectCells(&view, cells, {0, current});
    QCOMPARE(texts(view.menuActions()), actions);
}

void TestPanelKeyViews::displayColumnsAndHiddenProperty()
{
    QStandardItemModel model(8, 7);
    CManager manager;
    CDisplayView_KorController view;
    // The second round repeats the whole setup on the same view, so widths, delegates and the
    // hidden column have to survive a reconnect.
    for (int round = 0; round < 2; ++round) {
        view.setManager(&manager);
        view.connectManager(&model);
        const QList<int> widths{50, 50, 250, 50, 200, 50, 200};
        for (int c = 0; c < widths.size(); ++c) {
            QCOMPARE(view.isColumnHidden(c), c == 5);
            // A hidden section reports width 0, so column 5 is left out of the comparison.
            if (c != 5)
                QCOMPARE(view.columnWidth(c), qMax(widths[c], view.horizontalHeader()->minimumSectionSize()));
        }
        for (int c : {0, 1, 4})
            QVERIFY(qobject_cast<NoEditDelegate *>(view.itemDelegateForColumn(c)));
        QVERIFY(qobject_cast<DevZoneDelegate *>(view.itemDelegateForColumn(2)));
        QVERIFY(qobject_cast<ZoneLocalNoDelegate *>(view.itemDelegateForColumn(3)));
        // The hidden column is still given its own delegate.
        QVERIFY(qobject_cast<PropertyDelegate *>(view.itemDelegateForColumn(5)));
        QVERIFY(qobject_cast<DescriptionDelegate *>(view.itemDelegateForColumn(6)));
    }
}

void TestPanelKeyViews::displayMenu_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("current");
    QTest::addColumn<Cells>("cells");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("descriptions") << 8 << 6 << column(6, 3) << kAll;
    // The current column decides: from a description cell, zone cells in the selection do no harm,
    // whereas the same kind of mix with a zone cell as the current one, in "zones mixed", is
    // offered nothing.
    QTest::newRow("description with a span of columns") << 8 << 6 << Cells{{0, 2}, {0, 3}, {0, 6}, {1, 6}} << kAll;
    QTest::newRow("over the capacity") << 3 << 6 << column(6, 4) << QStringList{};
    QTest::newRow("zones: no clear") << 8 << 2 << column(2, 3) << kSteps;
    QTest::newRow("zones mixed") << 8 << 2 << Cells{{0, 2}, {0, 3}} << QStringList{};
    QTest::newRow("zone-local numbers: no clear") << 8 << 3 << column(3, 2) << kSteps;
    QTest::newRow("default capacity") << 0 << 6 << column(6, 1) << QStringList{};
}

void TestPanelKeyViews::displayMenu()
{
    QFETCH(int, capacity);
    QFETCH(int, current);
    QFETCH(Cells, cells);
    QFETCH(QStringList, actions);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("PK")).displayInPanel = capacity;
    QStandardItemModel model(10, 7);
    CDisplayView_KorController view;
    view.connectManager(&model);
    selectCells(&view, cells, {0, current});
    QCOMPARE(texts(view.menuActions()), actions);
}

// Row 0 is the source and holds "Key 7". A step keeps it and counts on from it into row 1, giving
// "Key 8" or "Key 6"; clear empties both cells, the source included.
void TestPanelKeyViews::displayFillWritesOnlyItsColumn_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("descriptions");
    QTest::newRow("increase") << "&递增" << QStringList{"Key 7", "Key 8"};
    QTest::newRow("decrease") << "&递减" << QStringList{"Key 7", "Key 6"};
    QTest::newRow("clear") << "&清除" << QStringList{"", ""};
}

// Zone cells selected beside the descriptions keep their zones: the fill
// from a description cell writes descriptions only.
void TestPanelKeyViews::displayFillWritesOnlyItsColumn()
{
    QFETCH(QString, action);
    QFETCH(QStringList, descriptions);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("PK")).displayInPanel = 16;
    QStandardItemModel model(4, 7);
    // Zone values that must read the same after the fill. The "old" in row 1 makes it visible that
    // the second description was overwritten.
    model.setData(model.index(0, 2), QStringLiteral("000012"));
    model.setData(model.index(0, 3), QStringLiteral("03"));
    model.setData(model.index(0, 6), QStringLiteral("Key 7"));
    model.setData(model.index(1, 6), QStringLiteral("old"));
    // Declared before the view, so it is destroyed after it and the view does not outlast its
    // manager.
    CManager manager;
    CDisplayView_KorController view;
    view.setManager(&manager);
    view.connectManager(&model);
    selectCells(&view, Cells{{0, 2}, {0, 3}, {0, 6}, {1, 6}}, {0, 6});
    // Created after the selection and right before the click, so it counts what the fill itself
    // sends.
    QSignalSpy updates(&view, &CPanelView::sendUpdate);
    const QPoint cell = view.visualRect(view.currentIndex()).center();
    QVERIFY(CommandClicks::chooseFromContextMenu(view.viewport(), cell, CommandClicks::plain(action)));
    QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("000012"));
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("03"));
    QCOMPARE((QStringList{model.index(0, 6).data().toString(), model.index(1, 6).data().toString()}), descriptions);
    // The manager hears of the two description cells only.
    QCOMPARE(updates.size(), 2);
    // Argument 3 of the signal is the column and argument 0, checked below for the second cell, is
    // the text written.
    for (const QList<QVariant> &update : qAsConst(updates))
        QCOMPARE(update[3].toInt(), int(CDisplayView_KorController::ColumnDescription));
    QCOMPARE(updates[1][0].toString(), descriptions[1]);
}

QTEST_MAIN(TestPanelKeyViews)
#include "tst_panelkeyviews.moc"
