/*
 * Tests how a device keeps its list of active states and how a zone derives its own state from its
 * devices. States come with a source number; the lowest one listed is the current state, and
 * stateChanged reports a change of it. A zone follows the devices given to addDevice() and takes
 * the lowest state among them. Signal spies check how often these reports come and with which old
 * and new values.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CSysConfig.h"
#include "CZone.h"

#include <QSignalSpy>
#include <QtTest>

using StateList = QList<int>;

class tst_DeviceZone : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;

    // The code is set before addDevice(), because the zone reports its devices by code. The device
    // is owned by the given owner, not by this helper.
    static CDevice *device(CZone &zone, const QString &code, QObject *owner)
    {
        auto *created = new CDevice(owner);
        created->m_strDeviceCode = code;
        zone.addDevice(created);
        return created;
    }

private slots:
    void initTestCase() { m_fixture.loadDefaults(); }

    void addStateKeepsLowestAsCurrent()
    {
        CDevice dev;
        QSignalSpy spy(&dev, &CDevice::stateChanged);
        QVERIFY(dev.addState(7, 3));
        QVERIFY(dev.addState(2, 3));
        QVERIFY(dev.addState(5, 4));
        QCOMPARE(dev.state(), 2);
        QCOMPARE(dev.m_listStates, (StateList{2, 5, 7}));
        // The source is that of the last state added, even though state 5 did not become the
        // current one.
        QCOMPARE(dev.m_nStateSource, 4);
        // Adding 7 and then 2 lowers the current state each time. Adding 5 only extends the list,
        // so no third signal is sent.
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1), (QVariantList{7, 2}));
    }

    void repeatedStateIsRefusedButSevenStacks()
    {
        CDevice dev;
        QVERIFY(dev.addState(1, 1));
        // The repeat is refused, yet its source still replaces the earlier one.
        QVERIFY(!dev.addState(1, 2));
        QCOMPARE(dev.m_nStateSource, 2);
        QCOMPARE(dev.m_listStates, StateList{1});
        QVERIFY(dev.addState(7, 1));
        // State 7 is listed once per report, so it also has to be removed once per report: after 1
        // and the first 7 are gone, the second 7 still holds.
        QVERIFY(dev.addState(7, 1));
        QVERIFY(dev.removeState(1, 0));
        QVERIFY(dev.removeState(7, 0));
        QCOMPARE(dev.state(), 7);
        QVERIFY(dev.removeState(7, 0));
        QCOMPARE(dev.state(), CDevice::NormalState);
    }

    void removingAnInactiveStateChangesNothing()
    {
        CDevice dev;
        QSignalSpy spy(&dev, &CDevice::stateChanged);
        QVERIFY(!dev.removeState(1, 0));
        QCOMPARE(dev.state(), CDevice::NormalState);
        dev.addState(2, 0);
        QVERIFY(!dev.removeState(1, 0));
        QCOMPARE(dev.state(), 2);
        // Only addState(2, 0) changed the current state; the two refused removals sent nothing.
        QCOMPARE(spy.size(), 1);
    }

    void receiversSeeOldStateAndColour()
    {
        CDevice dev;
        int seenState = -1;
        QColor seenColor;
        // The signal goes out before state and colour are updated, so a receiver that reads the
        // device sees the old values and must take the new state from the signal's arguments.
        connect(&dev, &CDevice::stateChanged, this, [&] {
            seenState = dev.state();
            seenColor = dev.m_color;
        });
        dev.addState(1, 0);
        QCOMPARE(seenState, CDevice::NormalState);
        QCOMPARE(seenColor, QColor(255, 255, 255, 150));
        QCOMPARE(dev.m_color, QColor(255, 0, 0, 150));
    }

    void colourFollowsState()
    {
        CDevice dev;
        QCOMPARE(dev.m_color, QColor(255, 255, 255, 150));
        dev.addState(42, 0);
        QCOMPARE(dev.m_color, QColor(0, 0, 0, 150));
        dev.removeState(42, 0);
        // Back to normal is not the same as new: the white is now fully transparent, while a fresh
        // device has an alpha of 150.
        QCOMPARE(dev.m_color, QColor(255, 255, 255, 0));
    }

    void clearStatesHonoursTheSource()
    {
        CDevice dev;
        dev.addState(1, 2);
        dev.m_bFirstFireAlarm = true;
        dev.m_nAlarmValue = 30;
        // The state came from source 2, so clearing source 3 leaves it alone.
        dev.clearStates(3);
        QCOMPARE(dev.state(), 1);
        QSignalSpy values(&dev, &CDevice::valueChanged);
        dev.clearStates(2);
        QCOMPARE(dev.state(), CDevice::NormalState);
        QVERIFY(dev.m_listStates.isEmpty());
        QVERIFY(!dev.m_bFirstFireAlarm);
        QCOMPARE(dev.m_nAlarmValue, 0);
        // The alarm value falls from 30 to 0 without a valueChanged signal.
        QCOMPARE(values.size(), 0);
        dev.addState(7, 5);
        // Source 0 clears whatever the source was, here 5.
        dev.clearStates(0);
        QCOMPARE(dev.state(), CDevice::NormalState);
    }

    void valueIsStoredWhetherOrNotAnnounced_data()
    {
        QTest::addColumn<int>("deviceType");
        QTest::addColumn<bool>("announced");
        QTest::newRow("shown value") << 5 << true;
        QTest::newRow("no value shown") << 60 << false;
    }

    void valueIsStoredWhetherOrNotAnnounced()
    {
        QFETCH(int, deviceType);
        QFETCH(bool, announced);
        CDevice dev;
        dev.m_nControllerType = 1;
        dev.m_uchDeviceType = quint8(deviceType);
        QSignalSpy spy(&dev, &CDevice::valueChanged);
        dev.setValue(12);
        QCOMPARE(dev.m_nValue, 12);
        // The value is stored in both cases; the device type only decides whether the signal is
        // sent, which carries the old and the new value.
        QCOMPARE(spy.size(), announced ? 1 : 0);
        if (announced)
            QCOMPARE(spy.at(0), (QVariantList{0, 12}));
    }

    void deviceKinds()
    {
        CDevice dev;
        dev.m_uchDeviceType = 55;
        QVERIFY(dev.isDetector());
        dev.m_uchDeviceType = 12;
        QVERIFY(!dev.isDetector());
        // The device type is still 12: whether a device is a gas device is decided by its
        // controller type.
        dev.m_nControllerType = 32;
        QVERIFY(dev.isGasDevice());
    }

    void zoneFollowsLowestListedState()
    {
        // Declared before the zone, so the zone is destroyed first and the devices it refers to
        // after it.
        QObject owner;
        CZone zone;
        zone.m_nZoneNo = 4;
        CDevice *a = device(zone, "A", &owner);
        CDevice *b = device(zone, "B", &owner);
        QCOMPARE(a->m_nZoneNo, 4);
        QSignalSpy spy(&zone, &CZone::stateChanged);
        a->addState(7, 0);
        b->addState(1, 0);
        QCOMPARE(zone.state(), 1);
        QCOMPARE(zone.activeDeviceCodes(), (QStringList{"A", "B"}));
        a->addState(2, 0);
        // Device A is listed under both 7 and 2, yet activeDeviceCodes() names it just once.
        QCOMPARE(zone.stateCounts(), (QHash<int, int>{{1, 1}, {2, 1}, {7, 1}}));
        b->removeState(1, 0);
        QCOMPARE(zone.state(), 2);
        QCOMPARE(zone.activeDeviceCodes(), QStringList{"A"});
        a->clearStates(0);
        QCOMPARE(zone.state(), CDevice::NormalState);
        QVERIFY(zone.m_hashDevicesByState.isEmpty());
        QVERIFY(zone.activeDeviceCodes().isEmpty());
        // Normal to 7, 7 to 1, 1 to 2, and 2 to normal. Adding 2 while 1 was active sent nothing,
        // and clearing A's two states went straight to normal without a stop at 7.
        QCOMPARE(spy.size(), 4);
        QCOMPARE(spy.at(2), (QVariantList{1, 2}));
        QCOMPARE(spy.last(), (QVariantList{2, CDevice::NormalState}));
    }

    void zoneClearStatesBySource()
    {
        QObject owner;
        CZone zone;
        CDevice *a = device(zone, "A", &owner);
        CDevice *b = device(zone, "B", &owner);
        // Both devices have the same state from different sources, so clearing source 3 frees only
        // B.
        a->addState(1, 2);
        b->addState(1, 3);
        zone.clearStates(3);
        QCOMPARE(a->state(), 1);
        QCOMPARE(b->state(), CDevice::NormalState);
        QCOMPARE(zone.activeDeviceCodes(), QStringList{"A"});
        zone.clearStates(0);
        QCOMPARE(zone.state(), CDevice::NormalState);
    }

    void childZonesAreMarked()
    {
        CZone folder;
        CZone child;
        // The number is set first because the folder files the child under it.
        child.m_nZoneNo = 2;
        folder.addChildZone(&child);
        QVERIFY(child.m_bInFolder);
        QCOMPARE(folder.m_hashChildZones.value(2), &child);
    }
};

QTEST_MAIN(tst_DeviceZone)
#include "tst_devicezone.moc"
