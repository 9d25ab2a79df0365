/*
 * Tests the hand key grid view against a real manager and project database. The database is opened
 * once for the whole run, while each test gets new panels, a manager, a view and a message sink.
 * The tests select cells in the view, then check its editors and menu actions, or the values that
 * an increase leaves in the table and the grid.
 */
#include "CHandkeyView_KorController.h"
#include "CManagerKorSeriesHandKey.h"
#include "CRecordingMessageSink.h"
#include "DevZoneDelegate.h"
#include "DevtypeDelegate.h"
#include "NoEditDelegate.h"
#include "TableSelection.h"
#include "ZoneLocalNoDelegate.h"
#include "ZoneTestProject.h"
#include "modeDevice.h"

#include <QAction>
#include <QtTest>

namespace {

using P = ZoneTestProject;
using M = CManagerKorSeriesHandKey;

CEvent addEvent()
{
    CEvent event;
    event.m_nCommand = 2;
    event.m_nIoKey = 1;
    event.m_uchKind = BranchHandKey;
    // Must be the id of the ControllerInfo row inserted in initTestCase, which init also selects
    // and gives to the manager.
    event.m_uchControllerId = 1;
    event.m_uchAddress = 1;
    return event;
}

} // namespace

class TestBusControlView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void columnEditors();
    void menuOffersCommands_data();
    void menuOffersCommands();
    void increaseGoesThroughTheRangeRules();

private:

    ZoneTestProject m_project;
    std::unique_ptr<M> m_manager;
    // Holds a plain pointer to the manager, so it has to be destroyed before it.
    std::unique_ptr<CHandkeyView_KorController> m_view;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestBusControlView::initTestCase()
{
    CConfig::instance()->m_nControllerType = 250;
    QVERIFY(m_project.open());
    QVERIFY(P::run("insert into ControllerInfo (ControllerID, ControllerName, Description) values (1, 'K-1', 'a')"));
    CConfig::instance()->controllerTypeEntry(QStringLiteral("K-1")).handKeyInPanel = 8;
    // 12 is the DeviceType that init writes to the keys.
    CConfig::instance()->m_mapDeviceType.insert(12, DeviceTypeInfo(12, QStringLiteral("Smoke"), QString(), true));
}

void TestBusControlView::init()
{
    // The database outlives each test, so rows left by the previous one go first; the
    // ControllerInfo row stays.
    QVERIFY(P::run("delete from KeyInfo") && P::run("delete from PanelInfo"));
    CGlobal::instance()->setSelectedControllerId(1);
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_manager = std::make_unique<M>(1);
    m_manager->addPanels(addEvent());
    // Defined keys only: the cells of undefined keys are disabled and cannot be selected.
    QVERIFY(P::run("update KeyInfo set KeyType = 5, DeviceType = 12"));
    // Keys 1 to 3 share one zone and the device range 03 to 04, which leaves room for a single
    // increase step.
    QVERIFY(P::run("update KeyInfo set KeyType = 5, DeviceType = 12, ZoneNo = '000005', EndZoneNo = '000005', "
                   "DeviceNumber = '03', EndDeviceNumber = '04' where KeyNo <= 3"));
    m_view = std::make_unique<CHandkeyView_KorController>();
    m_view->setManager(m_manager.get());
    m_view->connectManager(m_manager->getModel(1, 1));
}

void TestBusControlView::cleanup()
{
    // View first, then the manager it points to; the sink goes last, so it is still there while
    // both are torn down.
    m_view.reset();
    m_manager.reset();
    m_sink.reset();
}

void TestBusControlView::columnEditors()
{
    QVERIFY(qobject_cast<NoEditDelegate *>(m_view->columnEditor(0)));
    // Compares pointers: both columns must share one delegate object, not just its class.
    QCOMPARE(m_view->columnEditor(1), m_view->columnEditor(0));
    QVERIFY(qobject_cast<DevtypeDelegate *>(m_view->columnEditor(2)));
    QVERIFY(qobject_cast<DevZoneDelegate *>(m_view->columnEditor(3)));
    QCOMPARE(m_view->columnEditor(5), m_view->columnEditor(3));
    QVERIFY(qobject_cast<ZoneLocalNoDelegate *>(m_view->columnEditor(4)));
    QCOMPARE(m_view->columnEditor(6), m_view->columnEditor(4));
    QCOMPARE(m_view->columnWidth(3), 220);
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::DoubleClicked);
    QCOMPARE(m_view->model()->rowCount(), 16);
}

void TestBusControlView::menuOffersCommands_data()
{
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<int>("cells"); // cells of column 3 from row 0
    QTest::addColumn<int>("otherColumn"); // one further selected cell's column, -1 for none
    QTest::addColumn<int>("actions");
    QTest::newRow("device type column") << 2 << 1 << -1 << 0;
    // Eight cells are rows 0 to 7 and still get the four actions; the ninth cell in the next row
    // removes them all.
    QTest::newRow("eight zone cells") << 3 << 8 << -1 << 4;
    QTest::newRow("nine zone cells") << 3 << 9 << -1 << 0;
    QTest::newRow("two columns") << 3 << 1 << 4 << 0;
    // Cells (0,3) and (1,3) would qualify by themselves, but the current cell (0,4) lies in
    // another column.
    QTest::newRow("current column decides") << 4 << 2 << -1 << 0;
}

void TestBusControlView::menuOffersCommands()
{
    QFETCH(int, currentColumn);
    QFETCH(int, cells);
    QFETCH(int, otherColumn);
    QFETCH(int, actions);
    QList<QPair<int, int>> selected;
    for (int r = 0; r < cells; ++r)
        selected << qMakePair(r, 3);
    if (otherColumn >= 0)
        selected << qMakePair(0, otherColumn);
    selectCells(m_view.get(), selected, qMakePair(0, currentColumn));
    QCOMPARE(m_view->menuActions().size(), actions);
}

void TestBusControlView::increaseGoesThroughTheRangeRules()
{
    // Start devices 03 of keys 1..3 (end 04): increase gives 03, 04 and a
    // refused 05, whose cell shows the stored 03 again.
    selectCells(m_view.get(), {{0, 4}, {1, 4}, {2, 4}}, qMakePair(0, 4));
    m_view->slotIncrease();
    // The query below reads the table, not the model, so the edits have to be submitted first.
    QVERIFY(CGlobal::instance()->submitModel(m_manager->currentModel()));
    QCOMPARE(P::text("select group_concat(DeviceNumber) from KeyInfo where KeyNo <= 3"),
             QStringLiteral("03,04,03"));
    // Exactly one message: only the third key's 05 exceeds the end 04.
    QCOMPARE(m_sink->texts(), QStringList{"同一分区内，开始编号不能大于结束编号"});
    // Grid rows count from 0, so row 2 is key 3.
    QCOMPARE(m_manager->gridModel()->item(2, 4)->text(), QStringLiteral("03"));
    QCOMPARE(m_manager->gridModel()->item(1, 4)->text(), QStringLiteral("04"));
}

QTEST_MAIN(TestBusControlView)
#include "tst_buscontrolview.moc"
