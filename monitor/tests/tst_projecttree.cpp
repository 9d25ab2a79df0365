/*
 * Checks the tree widget that shows a project's zones and reacts to device states. A small XML
 * layout is read into a fresh project before each test; the test then builds the tree from it and
 * raises or clears states on single devices. Those changes travel from device to zone to tree
 * item, where the tests read text, colour, icon and stored state, or catch the widget's signals.
 * Login state and the auto-change setting are global, so they are set again around each test.
 */
#include "CClientFixture.h"
#include "CClientSocket.h"
#include "CDevice.h"
#include "CEventConfig.h"
#include "CProject.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "CommandClicks.h"
#include "QProjectWidget.h"
#include "XMLProject.h"

#include <QAction>
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {
// Numbers follow document order, folders included: A is 1, F is 2, F1 is 3 and B is 4, while the
// project itself is 0. The expectations below use these numbers directly, so inserting or moving
// an element here shifts them.
const QByteArray Layout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <project name="大楼" width="800" height="600">
    <zone name="A"><device controllerid="1" devicenumber="a1" deviceTypeid="5" controllertype="250"/></zone>
    <folder name="F">
      <zones name="F1"><device controllerid="1" devicenumber="f1" deviceTypeid="5" controllertype="250"/></zones>
    </folder>
    <zone name="B"><device controllerid="1" devicenumber="b1" deviceTypeid="5" controllertype="250"/></zone>
  </project>
</Root>
)";
}

// The configuration is loaded once for the whole run, while the project and the tree are rebuilt
// for each test, so device states left by one test cannot reach the next.
class tst_ProjectTree : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    CProject *m_pProject = nullptr;
    QProjectWidget *m_pTree = nullptr;

    CDevice *device(const char *code) const { return m_pProject->onFindDevice(QLatin1String(code)); }
    // Yields null for a number without an item. That includes 0: the project item is reached
    // through rootItem() instead.
    QTreeWidgetItem *item(int zone) const { return m_pTree->OnFindTreeItem(zone); }

    // The zone numbers shown by the next ticks of the auto-switch.
    QList<int> ticks(int count)
    {
        // Calls the timeout slot directly, so no timer or waiting is involved. A tick that shows
        // nothing emits nothing, which is why the result can be shorter than count. The spy lives
        // only for this call, but the widget keeps its place in the cycle from one call to the
        // next.
        QSignalSpy shown(m_pTree, &QProjectWidget::sendZoneView);
        for (int i = 0; i < count; ++i)
            m_pTree->onTimeoutSwitchScene();
        QList<int> zones;
        for (const QList<QVariant> &signal : qAsConst(shown))
            zones.append(signal.first().toInt());
        return zones;
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }

    void init()
    {
        // The settings object is a singleton, and one test turns this flag on. Without the reset
        // here, tests that run later would see zones shown as soon as they change state.
        CSysConfig::instance().m_bAutoChange = false;
        loginState = 1;
        m_pProject = new CProject;
        QBuffer buffer;
        buffer.setData(Layout);
        buffer.open(QIODevice::ReadOnly);
        XMLProject reader(&buffer);
        // Replaces the reader's pause with a function that does nothing, so loading takes no extra
        // time.
        reader.setPause([](unsigned int) {});
        reader.read(m_pProject, nullptr, nullptr, nullptr, nullptr);
        // The tree stays empty here. Tests call buildTree themselves, because some need to set
        // states, attach a spy or tick the switch before it is filled.
        m_pTree = new QProjectWidget;
    }

    void cleanup()
    {
        // The tree is deleted first, while the project it was built from still exists.
        delete m_pTree;
        delete m_pProject;
        loginState = 0;
    }

    void treeFollowsTheLayout()
    {
        // The spy must exist before buildTree, since the build itself emits the signal for the
        // project item.
        QSignalSpy shown(m_pTree, &QProjectWidget::sendZoneView);
        m_pTree->buildTree(m_pProject);
        QTreeWidgetItem *root = m_pTree->rootItem();
        QCOMPARE(root->text(0), QStringLiteral("大楼"));
        QCOMPARE(root->childCount(), 3);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("A"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("F"));
        QCOMPARE(root->child(1)->child(0)->text(0), QStringLiteral("F1"));
        QCOMPARE(root->child(2)->text(0), QStringLiteral("B"));
        QCOMPARE(m_pTree->zoneOrder(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(item(3), root->child(1)->child(0));
        QVERIFY(!item(0));
        QVERIFY(!item(9));
        QVERIFY(root->isExpanded());
        QVERIFY(!root->child(1)->isExpanded());
        QVERIFY(!root->child(0)->icon(0).isNull());
        // The project item is shown first.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first(), (QList<QVariant>{0, QStringLiteral("大楼"), QStringLiteral("0/0")}));
    }

    void firstAlarmZoneIsMarked()
    {
        m_pTree->buildTree(m_pProject);
        // The text reads as place of the shown zone in the alarm list, then length of the list.
        // With the project item shown and zones 1 and 4 in alarm it is "0/2"; after B is clicked
        // and A has left the list it is "1/1".
        QSignalSpy position(m_pTree, &QProjectWidget::sendAlarmZoneNumChanged);
        device("a1")->addState(1, 1);
        QCOMPARE(m_pTree->alarmZones(), QList<int>{1});
        QCOMPARE(item(1)->text(0), QStringLiteral("A(首警分区)"));
        QCOMPARE(item(1)->foreground(0).color(), QColor(Qt::red));
        // Column 2 stores the zone's state under Qt::UserRole: 1 while the fire is active, and
        // 9000 again once the device has no state left.
        QCOMPARE(item(1)->data(2, Qt::UserRole).toInt(), 1);

        device("b1")->addState(1, 1);
        QCOMPARE(m_pTree->alarmZones(), (QList<int>{1, 4}));
        QCOMPARE(item(4)->text(0), QStringLiteral("B"));
        QCOMPARE(position.last().first().toString(), QStringLiteral("0/2"));

        m_pTree->onItemClicked(item(4), 0);
        device("a1")->addState(7, 1);   // a lower code would change the state; 7 does not
        device("a1")->removeState(1, 1);   // now in fault: leaves the list and its mark to B
        QCOMPARE(m_pTree->alarmZones(), QList<int>{4});
        QCOMPARE(item(1)->text(0), QStringLiteral("A"));
        QCOMPARE(item(4)->text(0), QStringLiteral("B(首警分区)"));
        QCOMPARE(position.last().first().toString(), QStringLiteral("1/1"));
        device("a1")->removeState(7, 1);
        QCOMPARE(item(1)->text(0), QStringLiteral("A"));
        QCOMPARE(item(1)->data(2, Qt::UserRole).toInt(), 9000);
    }

    // A late login gets the active fires before its tree is built.
    void statesSetBeforeTheTreeIsBuiltAreShown()
    {
        device("b1")->addState(1, 1);
        device("a1")->addState(7, 1);
        m_pTree->buildTree(m_pProject);
        QCOMPARE(m_pTree->alarmZones(), QList<int>{4});
        QCOMPARE(item(4)->text(0), QStringLiteral("B(首警分区)"));
        QCOMPARE(item(4)->data(2, Qt::UserRole).toInt(), 1);
        QCOMPARE(item(1)->text(0), QStringLiteral("A"));
        // State 7 is kept on the item, so it differs from 9000, yet it does not put zone 1 in the
        // alarm list.
        QVERIFY(item(1)->data(2, Qt::UserRole).toInt() != 9000);
        device("b1")->removeState(1, 1);
        QCOMPARE(m_pTree->alarmZones(), QList<int>{});
        QCOMPARE(item(4)->data(2, Qt::UserRole).toInt(), 9000);
    }

    void zonesInsideAFolderStayPlain()
    {
        m_pTree->buildTree(m_pProject);
        // Zone 3 sits under folder F. A fire there neither enters the alarm list nor changes its
        // item, unlike the same state on zone 1 or 4.
        device("f1")->addState(1, 1);
        QVERIFY(m_pTree->alarmZones().isEmpty());
        QCOMPARE(item(3)->text(0), QStringLiteral("F1"));
        QCOMPARE(item(3)->data(2, Qt::UserRole).toInt(), 9000);
    }

    void autoSwitchCyclesZonesThenAlarms()
    {
        loginState = 0;
        QVERIFY(ticks(2).isEmpty());   // before the login nothing is shown
        loginState = 1;
        QVERIFY(ticks(2).isEmpty());   // an empty tree shows nothing
        m_pTree->buildTree(m_pProject);
        // Five ticks over four entries wrap round to 1. The folder, number 2, takes its turn like
        // a zone.
        QCOMPARE(ticks(5), (QList<int>{1, 2, 3, 4, 1}));

        device("a1")->addState(1, 1);
        device("b1")->addState(1, 1);
        // While alarms exist the switch walks the alarm list instead, here 1, 4 and back to 1.
        // With a single alarm left it shows that zone on each tick.
        QCOMPARE(ticks(3), (QList<int>{1, 4, 1}));
        device("a1")->removeState(1, 1);
        QCOMPARE(ticks(2), (QList<int>{4, 4}));
        device("b1")->removeState(1, 1);
        QCOMPARE(ticks(2), (QList<int>{2, 3}));   // the normal cycle goes on after zone 1
    }

    void abnormalZoneIsShownAtOnceWithAutoSwitch()
    {
        m_pTree->buildTree(m_pProject);
        CSysConfig::instance().m_bAutoChange = true;
        // Attached after the build, so the signal for the project item is not counted and the
        // single one expected is the jump to zone 4.
        QSignalSpy shown(m_pTree, &QProjectWidget::sendZoneView);
        device("b1")->addState(2, 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toInt(), 4);
        QCOMPARE(m_pTree->shownItem(), item(4));
    }

    void deviceCounts()
    {
        m_pTree->buildTree(m_pProject);
        device("a1")->addState(1, 1);
        device("b1")->addState(7, 1);
        device("f1")->addState(1, 1);
        // Number 0 counts the whole project: the fires of a1 and f1 and the fault of b1. The
        // folder's own count stays at zero although f1 inside it is in alarm.
        QCOMPARE(m_pTree->deviceCountText(0), QStringLiteral(" 火警 2 报警 0 故障 1"));
        QCOMPARE(m_pTree->deviceCountText(2), QStringLiteral(" 火警 0 报警 0 故障 0"));   // a folder
        QCOMPARE(m_pTree->deviceCountText(4), QStringLiteral(" 火警 0 报警 0 故障 1"));

        // Created before the menu is used, so that it is there to record the message the chosen
        // action shows.
        CRecordingMessageSink sink;
        m_pTree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pTree));
        // Through the window, as the platform delivers a right press: the
        // tree opens its menu only while the right button is down.
        QWindow *window = m_pTree->windowHandle();
        // visualItemRect is in viewport coordinates, while the press goes to the tree's window, so
        // the point has to be mapped. The tree must already be exposed, since its window handle
        // and item positions are needed.
        const QPoint at = m_pTree->viewport()->mapTo(m_pTree, m_pTree->visualItemRect(item(1)).center());
        QVERIFY(CommandClicks::chooseFromMenuOpenedBy(
            m_pTree, [window, at] { QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at); }, "详细信息"));
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at);
        QCOMPARE(sink.texts(), QStringList{QStringLiteral(" 火警 1 报警 0 故障 0")});
    }

    void unknownStateCodeChangesNothingElse()
    {
        m_pTree->buildTree(m_pProject);
        // Taken beforehand to prove that looking up an unknown code adds no entry to the event
        // table, as a lookup that inserts missing keys would.
        const int configured = CSysConfig::instance().eventConfig().m_mapDeviceEvents.size();
        m_pTree->showZoneState(1, 555);
        QVERIFY(!item(1)->foreground(0).color().isValid());
        QVERIFY(item(1)->icon(0).isNull());
        QCOMPARE(item(1)->data(2, Qt::UserRole).toInt(), 0);
        QCOMPARE(CSysConfig::instance().eventConfig().m_mapDeviceEvents.size(), configured);
        m_pTree->showZoneState(77, 1);   // no item: nothing
    }
};

QTEST_MAIN(tst_ProjectTree)
#include "tst_projecttree.moc"
