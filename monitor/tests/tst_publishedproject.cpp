/*
 * Loads the staged event and system settings, writes a published layout to disk and reads it into
 * a project and a recording view, all once before the tests. One test then checks the zones,
 * devices, labels and controllers that result. The other sends server events into the same project
 * and follows a fire alarm through device, zone and signals until a reset clears it. Because the
 * model is shared, a test that changes it has to leave it in its normal state.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CFakeLayoutView.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "XMLProject.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A layout as the layout designer writes it: attributes in its writing order,
// a zone, a folder with one zone, devices of both series and a text label.
const QByteArray PublishedLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
    <project name="园区" width="1280" height="800" backpic="site.png" backcolor="0" bIsDisplaybyUser="0">
        <zone name="一层" type="3" backcolor="16777215" description="" picpath="floor1.png" height="800" left="20" top="30" width="1280" username="">
            <device controllerid="1" devicenumber="01010001" deviceTypeid="1" devicetypename="1-光电感烟探测器" devprop="0" height="16" imageid="1" left="92" loopnumber="1" mark="大厅" onecode="1" top="42" width="16" zonenumber="000001" hideico="0" controllertype="240" type="0"/>
            <device controllerid="1" devicenumber="000001" deviceTypeid="0" devicetypename="16777215|||" devprop="0" height="20" imageid="0" left="10" top="10" loopnumber="0" mark="出口" onecode="0" width="60" zonenumber="000000" hideico="0" controllertype="999" type="0"/>
        </zone>
        <folder name="二号楼" picpath="b2.png" username="" backcolor="255" height="100" left="300" top="200" width="150">
            <zones name="二号楼一层" type="3" backcolor="0" description="" picpath="b2f1.png" height="800" left="5" top="6" width="1280" username="">
                <device controllerid="2" devicenumber="02020003005" deviceTypeid="5" devicetypename="5-输入模块" devprop="0" height="16" imageid="5" left="200" loopnumber="2" mark="水流指示" onecode="3" top="300" width="16" zonenumber="000002" hideico="0" controllertype="250" type="0"/>
            </zones>
        </folder>
    </project>
</Root>
)";

// Returns an empty array when the file cannot be opened, so a missing file looks the same as an
// empty one. The caller has to check for that before using the data.
QByteArray stagedFile(const char *name)
{
    QFile file(CTempAppFolder::stagedFolder() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The model built from the application's own data files and a published
// layout, driven by server events end to end.
class tst_PublishedProject : public QObject
{
    Q_OBJECT

private:
    // The reader works on a raw pointer to the file, and the project is handed a raw pointer to
    // the reader. Both are therefore owned here and outlive the setup function.
    CClientFixture m_fixture;
    std::unique_ptr<CProject> m_project;
    std::unique_ptr<XMLProject> m_reader;
    std::unique_ptr<QFile> m_layout;
    CFakeLayoutView m_view;

    // The controller type and device type are fixed to 240 and 1, the values the layout gives
    // detector 01010001, so device events sent this way fit that detector and not the module in
    // zone 3. The event is wrapped in a QVariant because that is what the project's slot takes.
    void send(int type, int code, const QString &deviceCode, int occurred, int source)
    {
        CEvent event = CClientFixture::serverEvent(type, code, deviceCode, occurred, source);
        event.m_nControllerType = 240;
        event.m_nDeviceTypeId = 1;
        m_project->onServerEvent(QVariant::fromValue(event));
    }

private slots:
    void initTestCase()
    {
        const QByteArray catalogue = stagedFile("EventConfig.xml");
        const QByteArray settings = stagedFile("SysSet.xml");
        // A failed check in initTestCase makes Qt Test skip the test functions, so they can rely
        // on the members being set.
        QVERIFY(!catalogue.isEmpty() && !settings.isEmpty());
        // The configuration goes in before the layout is read, so the catalogue and settings are
        // in place when zones and devices are created.
        m_fixture.load(catalogue, settings);
        QVERIFY(m_fixture.writeLayout(PublishedLayout));
        m_layout = std::make_unique<QFile>(m_fixture.layoutPath());
        QVERIFY(m_layout->open(QIODevice::ReadOnly | QIODevice::Text));
        m_project = std::make_unique<CProject>();
        m_reader = std::make_unique<XMLProject>(m_layout.get());
        m_reader->setPause([](unsigned int) {});
        m_reader->read(m_project.get(), &m_view, nullptr, nullptr, nullptr);
        m_project->setLayoutReader(m_reader.get());
    }

    void layoutBecomesZonesDevicesAndLabels()
    {
        QCOMPARE(m_project->m_strProjectName, QStringLiteral("园区"));
        // The folder is a zone too: 一层 is 1, the folder 二号楼 is 2 and the zone inside it is 3,
        // which is also registered as a child of 2.
        QCOMPARE(m_project->m_mapZones.keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(m_project->m_mapZones.value(3)->m_strName, QStringLiteral("二号楼一层"));
        QVERIFY(m_project->m_mapZones.value(2)->m_hashChildZones.contains(3));
        // The layout has three device elements, but the one with controller type 999 is a text
        // label. It appears in the view's labels and not among the devices.
        QCOMPARE(m_project->m_hashDevices.keys().size(), 2);
        const CDevice *smoke = m_project->onFindDevice(QStringLiteral("01010001"));
        QVERIFY(smoke);
        // The layout stores the top left corner and the model the centre: 92 + 16 / 2 = 100, and
        // 42 + 16 / 2 = 50.
        QCOMPARE(smoke->m_nCenterX, 100);
        QCOMPARE(smoke->m_nCenterY, 50);
        QCOMPARE(smoke->m_nZoneNo, 1);
        QVERIFY(m_project->onFindDevice(QStringLiteral("02020003005")));
        QCOMPARE(m_view.zones.size(), 3);
        QCOMPARE(m_view.zones.at(0)->icons.size(), 1);
        QCOMPARE(m_view.zones.at(0)->labels.size(), 1);
        // The label's colour comes from the first part of its devicetypename, 16777215, which is
        // 0xFFFFFF and so white.
        QCOMPARE(m_view.zones.at(0)->labels.at(0).color, QColor(Qt::white));
        QCOMPARE(m_view.zones.at(2)->icons.size(), 1);
        // Controllers are counted once by their id: the elements of zone 1 share controller 1, and
        // the module in zone 3 adds controller 2.
        QCOMPARE(CSysConfig::instance().m_hashControllers.keys().size(), 2);
    }

    void fireAlarmAndResetDriveTheModel()
    {
        CDevice *smoke = m_project->onFindDevice(QStringLiteral("01010001"));
        // The spies are attached before the first event. As the system spy is read only after the
        // reset, its count of one also shows that the fire alarm did not emit that signal.
        QSignalSpy first(m_project.get(), &CProject::sendFirstFireAlarm);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        send(1, 1, smoke->m_strDeviceCode, 1, 1);
        QCOMPARE(smoke->state(), 1);
        QCOMPARE(smoke->m_color, QColor(255, 0, 0, 150));
        QCOMPARE(m_project->m_mapZones.value(1)->state(), 1);
        QVERIFY(smoke->m_bFirstFireAlarm);
        QCOMPARE(first.size(), 1);
        const FirstFireAlarm alarm = FirstFireAlarm::fromVariant(first.at(0).at(0));
        QCOMPARE(alarm.m_strZoneName, QStringLiteral("一层"));
        // The layout has "1-光电感烟探测器"; the alarm carries the name without the leading number and
        // dash. The description is the device's mark.
        QCOMPARE(alarm.m_strDeviceTypeName, QStringLiteral("光电感烟探测器"));
        QCOMPARE(alarm.m_strDescription, QStringLiteral("大厅"));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(EventRecordStru::fromVariant(logs.at(0).at(0)).m_strAction, QStringLiteral("火警"));

        // The reset names no device and acts on the whole project: detector and zone return to
        // normal and the list of shown fire alarms is emptied.
        send(11, 11, QString(), 1, 1);
        QCOMPARE(system.size(), 1);
        QCOMPARE(smoke->state(), CDevice::NormalState);
        QCOMPARE(m_project->m_mapZones.value(1)->state(), CDevice::NormalState);
        QVERIFY(m_project->shownFireAlarms().isEmpty());
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included below
// it.
QTEST_MAIN(tst_PublishedProject)
#include "tst_publishedproject.moc"
