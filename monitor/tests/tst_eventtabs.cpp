/*
 * Feeds device and system events straight into QTabEventWidget and checks the tabs, titles, counts
 * and signals that follow. The widget makes one tab per catalogue category, so the fixture is
 * loaded once before the first widget is built, and each test then builds its own. A device event
 * goes to its category's model, which changes the tab title, emits the new count and shows or
 * hides the whole area. Other tests cover controller resets, the category buttons, and the path
 * from a table row to the device's item in a zone scene.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CSysConfig.h"
#include "QDeviceEventModel.h"
#include "QTabEventWidget.h"
#include "QZoneGraphicsScene.h"

#include <QGraphicsItem>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <algorithm>

namespace {

// The type serves as both category and event code, and one device code fills both code fields; a
// test that needs them to differ changes the event afterwards. An occurred value of 1 begins an
// event and 0 ends it. The source is the controller number that a reset is matched against.
DeviceEvent deviceEvent(int type, const QString &code, int occurred, int source = 1)
{
    DeviceEvent event;
    event.m_uchEventType = quint8(type);
    event.m_nEventCode = type;
    event.m_strDeviceCode = code;
    event.m_strSecondCode = code;
    event.m_nOccurred = occurred;
    event.m_uchSourceController = quint8(source);
    event.m_strEventTime = QStringLiteral("2026-01-02 03:04:05");
    return event;
}

// Turns the recorded signals into pairs of category and count in the order emitted: two faults
// arriving in turn give {7, 1} and {7, 2}.
QList<QPair<int, int>> countsOf(const QSignalSpy &spy)
{
    QList<QPair<int, int>> counts;
    for (const QList<QVariant> &arguments : spy)
        counts.append({arguments.at(0).toInt(), arguments.at(1).toInt()});
    return counts;
}

} // namespace

class tst_EventTabs : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    QStringList titles(const QTabEventWidget &tabs)
    {
        QStringList texts;
        for (int i = 0; i < tabs.tabWidget()->count(); ++i)
            texts << tabs.tabWidget()->tabText(i);
        return texts;
    }

private slots:
    // Categories 1, 2, 7 and 8 have their own entries; 3 is an event of 1.
    void initTestCase()
    {
        QByteArray catalogue = CClientFixture::catalogue();
        // The new category is put in front of system event 11, and the replacement ends with the
        // text searched for, so that event stays in the catalogue.
        catalogue.replace("<SysEvent EventData=\"11\"",
                          "<DevEvent EventData=\"8\" name=\"屏蔽\"><Event name=\"屏蔽\" EventData=\"8\" "
                          "EventProperty=\"1\"/></DevEvent><SysEvent EventData=\"11\"");
        m_fixture.load(catalogue, CClientFixture::settings(), CClientFixture::names());
    }

    // Runs before each test. CSysConfig is one shared instance, so a flag switched on by one test
    // would otherwise carry over into the next.
    void init()
    {
        CSysConfig::instance().m_bAutoChange = false;
        CSysConfig::instance().m_bEnglishUi = false;
    }

    void oneTabPerCategoryInCodeOrderAllHidden()
    {
        QTabEventWidget tabs;
        QCOMPARE(titles(tabs), (QStringList{"火警", "报警", "故障", "屏蔽"}));
        // Tab positions follow the order of the category codes, not their values: with 1, 2, 7 and
        // 8 present, category 7 sits at index 2.
        QCOMPARE(tabs.tabs().value(7).m_nTabIndex, 2);
        QCOMPARE(tabs.tabs().value(7).m_pModel->eventType(), 7);
        QVERIFY(tabs.isHidden());
        QVERIFY(tabs.tabWidget()->isHidden());
        // 250 is the height of the open list; folded it is 30, as categoryButtonsSwitchTabs
        // checks.
        QCOMPARE(tabs.height(), 250);
        QVERIFY(tabs.tableView(1)->isSortingEnabled());
    }

    void firstEventShowsTheAreaAndCounts()
    {
        QTabEventWidget tabs;
        QSignalSpy counts(&tabs, &QTabEventWidget::devEventCountChanged);
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "A", 1)));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "B", 1)));
        QCOMPARE(countsOf(counts), (QList<QPair<int, int>>{{7, 1}, {7, 2}}));
        QCOMPARE(titles(tabs).at(2), QStringLiteral("故障(2)"));
        QVERIFY(!tabs.isHidden());
        QVERIFY(!tabs.tabWidget()->isHidden());
        QVERIFY(!tabs.isCollapsed());
        // Without auto-switch the current tab stays.
        QCOMPARE(tabs.tabWidget()->currentIndex(), 0);
    }

    void autoSwitchSelectsTheChangedTabEvenWhenItEmpties()
    {
        CSysConfig::instance().m_bAutoChange = true;
        QTabEventWidget tabs;
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "F", 1)));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "A", 1)));
        QCOMPARE(tabs.tabWidget()->currentIndex(), 2);
        // Moves away from the fault tab, so that the ending event below has to switch back to it
        // for the check to pass.
        tabs.tabWidget()->setCurrentIndex(0);
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "A", 0)));
        // At zero the title drops its number altogether instead of showing (0). The area stays
        // visible because the fire is still listed; it hides once the last event of all tabs is
        // gone.
        QCOMPARE(titles(tabs).at(2), QStringLiteral("故障"));
        QCOMPARE(tabs.tabWidget()->currentIndex(), 2);
        QVERIFY(!tabs.isHidden());
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "F", 0)));
        QVERIFY(tabs.isHidden());
    }

    // A new fire brings the list to its tab and opens a folded list, with
    // or without auto-switch; its restoration does not.
    void newFireBringsTheListToTheFireTab()
    {
        QTabEventWidget tabs;
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "A", 1)));
        tabs.tabWidget()->setCurrentIndex(2);
        tabs.slotHideExpection();
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "F", 1)));
        QCOMPARE(tabs.tabWidget()->currentIndex(), 0);
        QVERIFY(!tabs.isCollapsed());
        // Back on the fault tab, so that a jump caused by the restoration would show as index 0.
        tabs.tabWidget()->setCurrentIndex(2);
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "F", 0)));
        QCOMPARE(tabs.tabWidget()->currentIndex(), 2);
    }

    // Type 18 has no tab of its own: its row goes into the model of category 8, and the signal
    // reports 8, not 18.
    void type18IsListedUnderCategory8()
    {
        QTabEventWidget tabs;
        QSignalSpy counts(&tabs, &QTabEventWidget::devEventCountChanged);
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(18, "A", 1)));
        QCOMPARE(countsOf(counts), (QList<QPair<int, int>>{{8, 1}}));
        QCOMPARE(tabs.tabs().value(8).m_pModel->rowCount(), 1);
    }

    // The tab is looked up by event type, not by event code. Code 3 is known to the catalogue as
    // an event of category 1, yet an event whose type is 3 finds no tab, so it is dropped with a
    // warning, no count signal and no change of visibility.
    void eventWithoutTabIsLoggedAndDropped()
    {
        QTabEventWidget tabs;
        QSignalSpy counts(&tabs, &QTabEventWidget::devEventCountChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no tab for event type 3"));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(3, "A", 1)));
        QVERIFY(counts.isEmpty());
        QVERIFY(tabs.isHidden());
    }

    // The counts go to zero with their signals: the top panel's colours and
    // sound follow them.
    void resetOfAllControllersTellsTheZeroCounts()
    {
        QTabEventWidget tabs;
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "A", 1, 2)));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "B", 1, 3)));
        // Made after the two events, so it records only what the system events cause.
        QSignalSpy counts(&tabs, &QTabEventWidget::devEventCountChanged);
        // System event 12 leaves the rows alone; 11 is the reset that clears them. The last
        // argument picks the controller, and 0 stands for all of them.
        tabs.onSystemEvent(12, 1, 0, 0);
        QCOMPARE(tabs.tabs().value(1).m_pModel->rowCount(), 1);
        tabs.onSystemEvent(11, 1, 0, 0);
        QList<QPair<int, int>> told = countsOf(counts);
        // Sorted because the order in which the tabs report is not part of what is checked.
        // Categories 2 and 8 were empty already and must send nothing.
        std::sort(told.begin(), told.end());
        QCOMPARE(told, (QList<QPair<int, int>>{{1, 0}, {7, 0}}));
        QCOMPARE(titles(tabs), (QStringList{"火警", "报警", "故障", "屏蔽"}));
        QCOMPARE(tabs.tabs().value(1).m_pModel->rowCount(), 0);
        QCOMPARE(tabs.tabs().value(7).m_pModel->rowCount(), 0);
        QVERIFY(tabs.isHidden());
    }

    void resetOfOneControllerCountsOnlyChangedTabs()
    {
        QTabEventWidget tabs;
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "A", 1, 2)));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "B", 1, 3)));
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(7, "C", 1, 2)));
        QSignalSpy counts(&tabs, &QTabEventWidget::devEventCountChanged);
        // Controller 3 owns only B, so the fault count falls from 2 to 1 and the fire tab, with
        // nothing removed, sends no signal. The reset of controller 2 then takes A and C, and the
        // area hides.
        tabs.onSystemEvent(11, 1, 0, 3);
        QCOMPARE(countsOf(counts), (QList<QPair<int, int>>{{7, 1}}));
        QCOMPARE(titles(tabs).at(2), QStringLiteral("故障(1)"));
        QVERIFY(!tabs.isHidden());
        tabs.onSystemEvent(11, 1, 0, 2);
        QVERIFY(tabs.isHidden());
    }

    void categoryButtonsSwitchTabs_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("index");
        QTest::newRow("known") << 7 << 2;
        // A category without a tab falls back to the first tab, and the list still unfolds.
        QTest::newRow("without a tab") << 5 << 0;
    }

    void categoryButtonsSwitchTabs()
    {
        QFETCH(int, category);
        QFETCH(int, index);
        QTabEventWidget tabs;
        // Starts on index 1, which neither row expects, so both rows prove that a switch took
        // place.
        tabs.tabWidget()->setCurrentIndex(1);
        tabs.slotHideExpection();
        QVERIFY(tabs.isCollapsed());
        QCOMPARE(tabs.height(), 30);
        QPushButton button;
        // The category reaches the slot only as this property of the clicked button, so the slot
        // is driven by a real click and not called directly.
        button.setProperty("eventType", quint8(category));
        connect(&button, &QPushButton::clicked, &tabs, &QTabEventWidget::OnDeviceButton);
        button.click();
        QVERIFY(!tabs.isCollapsed());
        QCOMPARE(tabs.height(), 250);
        QCOMPARE(tabs.tabWidget()->currentIndex(), index);
    }

    // The tab of category 2 goes only when there is exactly one system and its number is 1;
    // another number or a second system keeps it.
    void singleSystemOneDropsTheCategory2Tab_data()
    {
        QTest::addColumn<QList<int>>("systemNumbers");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("one system numbered 1") << QList<int>{1} << true;
        QTest::newRow("one system numbered 2") << QList<int>{2} << false;
        QTest::newRow("two systems") << QList<int>{1, 2} << false;
    }

    void singleSystemOneDropsTheCategory2Tab()
    {
        QFETCH(QList<int>, systemNumbers);
        QFETCH(bool, dropped);
        QHash<QString, EventTypeInfo> systems;
        for (int number : systemNumbers) {
            EventTypeInfo system;
            system.m_nSystemNo = number;
            systems.insert(QString::number(number), system);
        }
        QTabEventWidget tabs;
        tabs.updateTabsAfterLoad(systems);
        QCOMPARE(tabs.tabs().contains(2), !dropped);
        // Removing the tab at index 1 moves the later ones down, so the stored indexes must
        // follow: 7 goes from 2 to 1 and 8 from 3 to 2.
        QCOMPARE(tabs.tabs().value(7).m_nTabIndex, dropped ? 1 : 2);
        QCOMPARE(tabs.tabs().value(8).m_nTabIndex, dropped ? 2 : 3);
        // Checks that the stored index still points at the right tab: with a stale one the count
        // would not appear in the title of category 8.
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(8, "A", 1)));
        QCOMPARE(tabs.tabWidget()->tabText(tabs.tabs().value(8).m_nTabIndex), QStringLiteral("屏蔽(1)"));
    }

    void latchingCategories()
    {
        for (unsigned int category : {1u, 2u, 4u, 6u})
            QVERIFY(isLatchingEventCategory(category));
        for (unsigned int category : {0u, 3u, 5u, 7u, 255u})
            QVERIFY(!isLatchingEventCategory(category));
        // With the English interface on, even category 1 no longer latches.
        CSysConfig::instance().m_bEnglishUi = true;
        QVERIFY(!isLatchingEventCategory(1));
    }

    void unknownDeviceShowsAToolTipForAWhile()
    {
        QTabEventWidget tabs;
        // Cuts the time the tool tip stays up to one millisecond, to keep the test short.
        tabs.setToolTipMs(1);
        tabs.onDeviceEvent(QVariant::fromValue(deviceEvent(1, "01020317", 1)));
        QStringList asked;
        // FindDevice is a signal with a return value: the widget gets its answer from the
        // connected function, and null means the device is unknown.
        connect(&tabs, &QTabEventWidget::FindDevice, this, [&](const QString &code) -> CDevice * {
            asked << code;
            return nullptr;
        });
        QDeviceEventModel *model = tabs.tabs().value(1).m_pModel;
        tabs.slotLocateDeviceInPicture(model->index(0, 0));
        QCOMPARE(asked, QStringList{"01020317"});
        // Nothing here runs the event loop after the slot returns, so the tool tip must already be
        // cleared by then.
        QVERIFY(tabs.toolTip().isEmpty());
    }

    void locatingADeviceSelectsItsItemAndCollapses()
    {
        // Declared before the scene, which is given a pointer to it, so the device is destroyed
        // after the scene.
        CDevice device;
        device.m_strDeviceCode = QStringLiteral("01020300");
        device.m_nZoneNo = 4;
        device.m_nWidth = device.m_nHeight = 16;
        QZoneGraphicsScene scene;
        scene.addDevice(&device);
        scene.addDeviceIcon(&device);
        QVERIFY(scene.findDeviceItem(device.m_strDeviceCode));

        QTabEventWidget tabs;
        DeviceEvent event = deviceEvent(7, "01020317", 1);
        // The type stays 7, so the row still lands in the fault tab. With this code the lookup
        // must ask for 01020300 instead of the event's own 01020317, since the function connected
        // below knows only that device.
        event.m_nEventCode = 7111;   // belongs to the device whose code ends in 00
        tabs.onDeviceEvent(QVariant::fromValue(event));
        connect(&tabs, &QTabEventWidget::FindDevice, this,
                [&](const QString &code) { return code == device.m_strDeviceCode ? &device : nullptr; });
        // The scene is asked for by the zone number of the device found, here 4; a wrong number
        // gets null and nothing could be selected.
        connect(&tabs, &QTabEventWidget::FindScene, this,
                [&](int zone) { return zone == 4 ? &scene : nullptr; });
        QSignalSpy located(&tabs, &QTabEventWidget::locateCenter);
        QSignalSpy treeClicks(&tabs, &QTabEventWidget::treeItemClicked);
        tabs.slotLocateDeviceInPicture(tabs.tabs().value(7).m_pModel->index(0, 3));
        QCOMPARE(located.size(), 1);
        QCOMPARE(treeClicks.size(), 1);
        QVERIFY(scene.findDeviceItem(device.m_strDeviceCode)->isSelected());
        QVERIFY(tabs.isCollapsed());
    }
};

// With QtWidgets in use, QTEST_MAIN creates a QApplication, which the widgets and scenes built
// here need.
QTEST_MAIN(tst_EventTabs)
#include "tst_eventtabs.moc"
