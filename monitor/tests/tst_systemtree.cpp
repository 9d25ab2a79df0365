/*
 * Builds the system tree from the fixture's catalogue, hangs devices in it and checks which state
 * each system's item shows as the devices' states come and go. A device reports its changes to the
 * tree after addDevice(), and the item of its system number takes on the more urgent state, a
 * smaller number being more urgent. It falls back to 9000, the normal state, only when no device
 * of that system has a state left.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CEventConfig.h"
#include "CSysConfig.h"
#include "QSystemWidget.h"

#include <QSignalSpy>
#include <QTest>

class tst_SystemTree : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // The systems 1 and 2 of the fixture in use, as the layout reader lists them.
    static QHash<QString, EventTypeInfo> systemsInUse()
    {
        QHash<QString, EventTypeInfo> systems;
        const auto &catalogue = CSysConfig::instance().eventConfig().m_mapSystems;
        // Several catalogue entries may carry the same system name, and the first one met stands
        // for it. Number 0 means all systems together; it belongs to the root and is left out
        // here.
        for (const EventTypeInfo &entry : catalogue)
            if (entry.m_nSystemNo != 0 && !systems.contains(entry.m_strSecondText))
                systems.insert(entry.m_strSecondText, entry);
        return systems;
    }

    // The tree keeps the state as a number in the third column's user role, beside the colour the
    // operator sees.
    static int shownState(QTreeWidgetItem *item) { return item->data(2, Qt::UserRole).toInt(); }

private slots:
    void initTestCase()
    {
        QByteArray settings = CClientFixture::settings();
        // Adds a system 0 to the settings. systemsInUse() skips it, so the count stays at 2.
        settings.replace("<SystemType>", "<SystemType>\n    <System Data=\"0\" name=\"全部系统\"><Item Value=\"0\" Name=\"全部\"/></System>");
        m_fixture.load(CClientFixture::catalogue(), settings);
        QCOMPARE(systemsInUse().size(), 2);
    }

    void oneItemPerSystemUnderTheRoot()
    {
        QSystemWidget tree;
        tree.buildTree(systemsInUse());
        tree.buildTree(systemsInUse());   // a second build replaces the first
        QCOMPARE(tree.topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree.rootItem();
        QCOMPARE(root->text(0), QStringLiteral("全部系统"));
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("火灾报警系统"));
        QCOMPARE(root->child(1)->text(0), QStringLiteral("气体灭火系统"));
        QCOMPARE(tree.systemItem(2), root->child(1));
        QCOMPARE(shownState(root->child(0)), 9000);
    }

    void clickSendsTheSystem()
    {
        QSystemWidget tree;
        tree.buildTree(systemsInUse());
        QSignalSpy changed(&tree, &QSystemWidget::sendSysChanged);
        // The slot is called directly instead of clicking, so the tree need not be shown. The root
        // answers as system 0, which a receiver takes as no restriction to one system.
        tree.onItemClicked(tree.systemItem(2), 0);
        tree.onItemClicked(tree.rootItem(), 0);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0), (QList<QVariant>{2, QStringLiteral("气体灭火系统")}));
        QCOMPARE(changed.at(1), (QList<QVariant>{0, QStringLiteral("全部系统")}));
    }

    void itemShowsTheMostUrgentStateSinceNormal()
    {
        QSystemWidget tree;
        tree.buildTree(systemsInUse());
        CDevice first, second;
        first.m_uchSystemNo = second.m_uchSystemNo = 1;
        tree.addDevice(&first);
        tree.addDevice(&second);
        QTreeWidgetItem *item = tree.systemItem(1);

        // State 2 is set first and 7 after it, but 2 is more urgent and stays. Removing 2 leaves 7
        // active and the item still at 2; removing 7 empties the system and brings 9000 back.
        first.addState(2, 1);
        second.addState(7, 1);
        QCOMPARE(shownState(item), 2);
        QCOMPARE(item->foreground(0).color(), QColor(Qt::yellow));
        first.removeState(2, 1);
        QCOMPARE(shownState(item), 2);   // only moves to more urgent states
        second.removeState(7, 1);
        QCOMPARE(shownState(item), 9000);
        QCOMPARE(item->foreground(0).color(), tree.palette().windowText().color());
        QCOMPARE(shownState(tree.systemItem(2)), 9000);   // other systems untouched
    }

    void deviceListedUnderEveryActiveState()
    {
        QSystemWidget tree;
        tree.buildTree(systemsInUse());
        CDevice device;
        device.m_uchSystemNo = 2;
        tree.addDevice(&device);
        device.addState(7, 1);
        device.addState(1, 1);   // 7 stays active
        QCOMPARE(shownState(tree.systemItem(2)), 1);
        device.removeState(1, 1);   // listed under 7 only; the item keeps 1
        QCOMPARE(shownState(tree.systemItem(2)), 1);
        device.removeState(7, 1);
        QCOMPARE(shownState(tree.systemItem(2)), 9000);
    }

    void changesBeforeTheBuildAreKeptQuietly()
    {
        QSystemWidget tree;
        CDevice device;
        device.m_uchSystemNo = 1;
        tree.addDevice(&device);
        // The state set before the build is not caught up by buildTree(), so the item starts at
        // 9000. The next change of the same device does reach it.
        device.addState(7, 1);   // no item yet
        tree.buildTree(systemsInUse());
        QCOMPARE(shownState(tree.systemItem(1)), 9000);
        device.addState(1, 1);
        QCOMPARE(shownState(tree.systemItem(1)), 1);
        tree.setSystemState(1, 555);   // not in the catalogue and less urgent: unchanged
        QCOMPARE(shownState(tree.systemItem(1)), 1);
    }
};

QTEST_MAIN(tst_SystemTree)
#include "tst_systemtree.moc"
