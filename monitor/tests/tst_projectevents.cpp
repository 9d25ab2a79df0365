/*
 * Feeds hand-made server events into a CProject and checks what comes out: device states, the
 * records and alarms it signals, and the lines for the run log. Before each test a fresh project
 * with one zone is built; the test adds the devices it needs, attaches signal spies and then sends
 * events. Sending is a direct call, so the results can be read on the next line without an event
 * loop. Spies count from the moment they are created, so their place among the sends decides what
 * a count means. One test skips the project and drives the CShownEvents bookkeeping by itself.
 */
#include "CClientFixture.h"
#include "CDevice.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "XMLProject.h"
#include "SpiedRecords.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Qt Test finds the tests through the meta-object: private slots run as tests, except init, which
// runs before each of them, and slots ending in _data, which supply the rows for their namesake.
// Helpers therefore stay in the plain private section, or they would be run as tests too.
class tst_ProjectEvents : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Parent of the zone and the devices of the current test. They are made with a bare new and
    // not deleted by hand; replacing this object in init ends their life.
    std::unique_ptr<QObject> m_owner;
    std::unique_ptr<CProject> m_project;
    // Not owned here: points at the zone parented to m_owner and is valid from the end of init
    // until the next init replaces that owner.
    CZone *m_zone = nullptr;

    // Places a device in the layout, both in the zone and in the project, so init must have run
    // first. The controller id is 1 for each device, whatever the controller type. The zone text
    // 000007 deliberately differs from the number 1 of the zone object, which lets a test tell
    // from which of the two a record took its zone. Type, loop and address are cut to eight bits;
    // the controller type stays an int.
    CDevice *addDevice(const QString &code, int type, int controllerType = 1, int loop = 1, int address = 1)
    {
        auto *device = new CDevice(m_owner.get());
        device->m_strDeviceCode = code;
        device->m_uchDeviceType = quint8(type);
        device->m_nControllerType = controllerType;
        device->m_uchControllerId = 1;
        device->m_uchLoopNumber = quint8(loop);
        device->m_uchLoopAddress = quint8(address);
        device->m_strZoneNo = QStringLiteral("000007");
        device->m_strDescription = QStringLiteral("设备") + code;
        m_zone->addDevice(device);
        m_project->addDevice(device);
        return device;
    }

    void send(const CEvent &event) { m_project->onServerEvent(QVariant::fromValue(event)); }

    // The catalogue with the controller link's event (17), which the client
    // shows as a system event.
    void loadWithLinkEvents()
    {
        // Works on a copy of the catalogue text and puts the new entry in front of the one for 20.
        // QByteArray::replace leaves the text as it is when the pattern is absent, so a changed
        // spelling of that entry in the fixture would silently load a catalogue without 17. Call
        // this before sending link events.
        QByteArray catalogue = CClientFixture::catalogue();
        catalogue.replace("<SysEvent EventData=\"20\"",
                          "<SysEvent EventData=\"17\" EventProperty=\"1\" name=\"通讯\"/>\n<SysEvent EventData=\"20\"");
        m_fixture.load(catalogue, CClientFixture::settings(), CClientFixture::names());
    }

    // The server's word on a controller's link: occurred 1 is a fault, 0 normal.
    static CEvent link(int controller, int occurred)
    {
        // The event carries type 0 and no device code, so the code 17 and the controller number
        // set below are what tell one link event from another.
        CEvent event = CClientFixture::serverEvent(0, 17, QString(), occurred);
        event.m_nControllerId = controller;
        return event;
    }

private slots:
    // Runs before each test and each data row. Replacing m_owner deletes the zone and devices of
    // the run before, so m_zone must be set anew before addDevice is used. Tests that want another
    // catalogue load it themselves after this.
    void init()
    {
        m_fixture.loadDefaults();
        m_owner = std::make_unique<QObject>();
        m_project = std::make_unique<CProject>();
        m_zone = new CZone(m_owner.get());
        m_zone->m_nZoneNo = 1;
        m_zone->m_strName = QStringLiteral("一层");
        m_project->addZone(m_zone);
    }

    // The variant holds a string and no CEvent. It must end like an event with nothing in it: no
    // device record and no log line. The two counts can be summed because neither can be negative.
    void foreignVariantIsAZeroEvent()
    {
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        m_project->onServerEvent(QVariant(QStringLiteral("NewEvent")));
        QCOMPARE(devices.size() + logs.size(), 0);
    }

    void listedSystemEventIsAnnounced()
    {
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        // The numbers are too large for a byte on purpose. The signal carries the controller id
        // and the source as UCHAR, so 300 arrives as 300 - 256 = 44 and 258 as 258 - 256 = 2,
        // while the controller type travels as an int and keeps its 250.
        CEvent event = CClientFixture::serverEvent(1, 20, QString(), 1, 258);
        event.m_nControllerId = 300;
        event.m_nControllerType = 250;
        send(event);
        QCOMPARE(system.size(), 1);
        const QList<QVariant> arguments = system.at(0);
        QCOMPARE(arguments.at(0).value<UCHAR>(), UCHAR(20));
        QCOMPARE(arguments.at(1).value<UCHAR>(), UCHAR(1));
        QCOMPARE(arguments.at(2).value<UCHAR>(), UCHAR(44));
        QCOMPARE(arguments.at(3).value<UCHAR>(), UCHAR(2));
        QCOMPARE(arguments.at(4).toInt(), 250);
        QCOMPARE(devices.size(), 0);
    }

    // The catalogue decides whether an event is a system event. Code 30 is not listed as one, so
    // the event is handled by its type: type 1 gives a device record, type 40 gives nothing and
    // the count stays at 1.
    void unlistedSystemCodeFallsThroughToDevices()
    {
        addDevice("01010101", 5);
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        send(CClientFixture::serverEvent(1, 30, "01010101"));
        QCOMPARE(system.size(), 0);
        QCOMPARE(devices.size(), 1);
        send(CClientFixture::serverEvent(40, 30, "01010101"));
        QCOMPARE(devices.size(), 1);
    }

    // A reset event, code 11, ends the states that came from its own source. Device a has its
    // fault from source 2 and b from source 3, so a reset from source 3 frees b and leaves a at 7.
    // The button's reset names no source and clears the rest.
    void resetClearsOnlyItsSource()
    {
        CDevice *a = addDevice("01010101", 5);
        CDevice *b = addDevice("01010102", 5);
        send(CClientFixture::serverEvent(7, 7, a->m_strDeviceCode, 1, 2));
        send(CClientFixture::serverEvent(7, 7, b->m_strDeviceCode, 1, 3));
        send(CClientFixture::serverEvent(11, 11, QString(), 1, 3));
        QCOMPARE(a->state(), 7);
        QCOMPARE(b->state(), CDevice::NormalState);
        // Created after the server's reset has been sent, so the single system event counted below
        // is the one that onBtnReset itself announces, again with code 11.
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        m_project->onBtnReset();
        QCOMPARE(a->state(), CDevice::NormalState);
        QCOMPARE(m_zone->state(), CDevice::NormalState);
        QCOMPARE(system.size(), 1);
        QCOMPARE(system.at(0).at(0).value<UCHAR>(), UCHAR(11));
    }

    void resetUnknownToTheCatalogueResetsNothing()
    {
        QByteArray catalogue = CClientFixture::catalogue();
        // Turns the property of entry 11 from 1 to 0, so the catalogue no longer lists it as a
        // system event. The reset that follows comes from the same source as the fault, 2, which
        // leaves the catalogue as the one reason why the state survives.
        catalogue.replace("<SysEvent EventData=\"11\" EventProperty=\"1\"", "<SysEvent EventData=\"11\" EventProperty=\"0\"");
        m_fixture.load(catalogue, CClientFixture::settings(), CClientFixture::names());
        CDevice *a = addDevice("01010101", 5);
        send(CClientFixture::serverEvent(7, 7, a->m_strDeviceCode, 1, 2));
        send(CClientFixture::serverEvent(11, 11, QString(), 1, 2));
        QCOMPARE(a->state(), 7);
    }

    // Shows which side wins when event and layout disagree. Controller id, loop, address, zone and
    // description come from the device: the event says controller 9, the record says 1. Source,
    // event type, value and time come from the event.
    void registeredDeviceFillsTheRecordAndRunLog()
    {
        CDevice *device = addDevice("01020305", 5, 1, 2, 3);
        // Wider than a byte, so the record's panel type shows the low eight bits: 0x102 becomes 2.
        device->m_nPanelType = 0x102;
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        CEvent event = CClientFixture::serverEvent(3, 3, device->m_strDeviceCode, 1, 4);
        event.m_nDeviceTypeId = 5;
        event.m_nValue = 17;
        event.m_nControllerId = 9;
        send(event);
        QCOMPARE(devices.size(), 1);
        const DeviceEvent record = spiedRecords<DeviceEvent>(devices).first();
        QCOMPARE(record.m_nZoneNo, 1);
        QCOMPARE(record.m_strZoneNo, QStringLiteral("000007"));
        QCOMPARE(record.m_uchSourceController, quint8(4));
        QCOMPARE(record.m_uchControllerId, quint8(1));
        QCOMPARE(record.m_uchLoopNumber, quint8(2));
        QCOMPARE(record.m_uchLoopAddress, quint8(3));
        QCOMPARE(record.m_uchPanelType, quint8(2));
        QCOMPARE(record.m_uchOnPanel, quint8(1));
        QCOMPARE(record.m_uchEventType, quint8(3));
        QCOMPARE(record.m_nValue, 17);
        QCOMPARE(record.m_strDeviceTypeName, QStringLiteral("感烟探测器"));
        QCOMPARE(record.m_strDeviceCode, device->m_strDeviceCode);
        QCOMPARE(record.m_strSecondCode, device->m_strDeviceCode);
        QCOMPARE(record.m_strDescription, QStringLiteral("设备01020305"));
        QCOMPARE(record.m_strEventTime, QStringLiteral("2026-01-02 03:04:05"));
        QCOMPARE(device->state(), 3);

        QCOMPARE(logs.size(), 1);
        // The action and the content name the event differently: the action of this type 3 event
        // is 火警, while the content carries its own name, 监管.
        const EventRecordStru log = EventRecordStru::fromVariant(logs.at(0).at(0));
        QCOMPARE(log.m_strAction, QStringLiteral("火警"));
        QCOMPARE(log.m_strTimeText, record.m_strEventTime);
        QCOMPARE(log.m_strController, QStringLiteral("1"));
        QCOMPARE(log.m_strContent, QStringLiteral("控制器:1 设备事件:监管 编码:01020305 类型:感烟探测器 备注:设备01020305"));
    }

    void runLogUserSubsystemAndRestoredText()
    {
        CSysConfig &config = CSysConfig::instance();
        config.m_strLastUser = QStringLiteral("值班员");
        config.m_strLoginUser = QStringLiteral("operator");
        // An open but empty buffer gives the project a layout reader with nothing to read, and the
        // log must then still name a subsystem, 火灾报警系统. The buffer is declared before the reader
        // because the reader works on it and has to be destroyed first.
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        XMLProject reader(&empty);
        m_project->setLayoutReader(&reader);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        // Occurred 0 for a device that is neither in the layout nor shown as burning. The
        // restoration is logged all the same, both times it is sent, with 恢复 added to the event's
        // name. As the second code differs from the first, the content gives both, joined by a
        // hyphen.
        CEvent event = CClientFixture::serverEvent(1, 1, "01020305", 0);
        event.m_strSecondCode = QStringLiteral("01020309");
        send(event);
        config.m_bEnglishUi = true;
        send(event);
        // Put back before the checks: a failing QCOMPARE returns from the function at once, and
        // the configuration is a singleton that outlives this test. The user is picked while each
        // event is handled, the last user under the Chinese interface and the login user under the
        // English one.
        config.m_bEnglishUi = false;
        QCOMPARE(logs.size(), 2);
        const EventRecordStru chinese = EventRecordStru::fromVariant(logs.at(0).at(0));
        QCOMPARE(chinese.m_strUser, QStringLiteral("值班员"));
        QCOMPARE(chinese.m_strSubsystem, QStringLiteral("火灾报警系统"));
        QVERIFY(chinese.m_strContent.contains(QStringLiteral("设备事件:火警恢复 编码:01020305-01020309")));
        QCOMPARE(EventRecordStru::fromVariant(logs.at(1).at(0)).m_strUser, QStringLiteral("operator"));
    }

    void unregisteredDeviceTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("recordCode");
        QTest::addColumn<QString>("recordSecond");
        QTest::addColumn<QString>("typeName");
        // A device the layout lacks is told by its controller, loop and address.
        QTest::newRow("no text") << "01010199" << "" << "" << 5 << "控制器6 回路2 地址9(未定义)" << "01010199"
                                 << "01010199" << "感烟探测器";
        // A text from the server goes between the address and the mark 未定义. Type 99 has no name,
        // so the type name falls back to 未定义 as well.
        QTest::newRow("text") << "01010199" << "" << "门厅" << 99 << "控制器6 回路2 地址9 门厅(未定义)" << "01010199"
                              << "01010199" << "未定义";
        // A code made of zeros is still passed on as it came, and the place is told from the
        // event's controller, loop and address just as for an ordinary code.
        QTest::newRow("code of zeros") << "0000000000" << "" << "" << 5 << "控制器6 回路2 地址9(未定义)"
                                       << "0000000000" << "0000000000" << "感烟探测器";
        // Two different codes make the event a range. No single place fits it, so the description
        // is the server's text alone and both codes are kept.
        QTest::newRow("range") << "01010199" << "01010299" << "区段" << 5 << "区段" << "01010199" << "01010299"
                               << "感烟探测器";
        // A second code that starts with zeros counts as none, even with other characters behind
        // them: the record repeats the first code and the event is described as a single device.
        QTest::newRow("zero second code") << "01010199" << "000000xx" << "" << 5 << "控制器6 回路2 地址9(未定义)" << "01010199"
                                          << "01010199" << "感烟探测器";
        // The twelve-character code is cut to its first six, 912345, for both codes of the record.
        // The description is the bare text, without controller, loop and address.
        QTest::newRow("inner part") << "912345678901" << "" << "主板故障" << 3 << "主板故障" << "912345"
                                    << "912345" << "主板";
        // Without a text the description of such a part stays empty instead of being built from
        // the address, and type 9 has no name here.
        QTest::newRow("inner part unnamed") << "912345678901" << "" << "" << 9 << "" << "912345" << "912345"
                                            << "未定义";
    }

    void unregisteredDeviceTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, second);
        QFETCH(QString, text);
        QFETCH(int, typeId);
        // No device is added in this test, so each row takes the path for devices the layout
        // lacks. The zone of the record is then 0, with 000000 as its text.
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        CEvent event = CClientFixture::serverEvent(7, 7, code);
        event.m_strSecondCode = second;
        event.m_strDeviceText = text;
        event.m_nDeviceTypeId = typeId;
        event.m_nControllerId = 6;
        event.m_nLoopNumber = 2;
        event.m_nDeviceAddress = 9;
        send(event);
        QCOMPARE(devices.size(), 1);
        const DeviceEvent record = spiedRecords<DeviceEvent>(devices).first();
        QTEST(record.m_strDescription, "description");
        QTEST(record.m_strDeviceCode, "recordCode");
        QTEST(record.m_strSecondCode, "recordSecond");
        QTEST(record.m_strDeviceTypeName, "typeName");
        QCOMPARE(record.m_uchControllerId, quint8(6));
        QCOMPARE(record.m_strZoneNo, QStringLiteral("000000"));
        QCOMPARE(record.m_nZoneNo, 0);
    }

    // Type 18 changes the state and appears among the device records, but writes no line for the
    // run log. The two signals are thus decided separately.
    void unlistedTypeEighteenIsListedButNotLogged()
    {
        CDevice *device = addDevice("01010101", 5);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        send(CClientFixture::serverEvent(18, 18, device->m_strDeviceCode));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(logs.size(), 0);
        QCOMPARE(device->state(), 18);
    }

    // Code 4000 marks a plain measurement: the device takes the value and signals it, with no
    // state, record or log line, although the event's type is 2. Compare alarmValueOfTypeTwo,
    // where type 2 with code 2 does set a state.
    void valueReportOnlySetsTheValue()
    {
        CDevice *device = addDevice("01010105", 5);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        QSignalSpy values(device, &CDevice::valueChanged);
        CEvent event = CClientFixture::serverEvent(2, 4000, device->m_strDeviceCode);
        event.m_nValue = 55;
        send(event);
        // The same report for a code that no device has. It must not reach the device above, so
        // valueChanged has still fired once.
        event.m_strDeviceCode = QStringLiteral("09090909");
        send(event);
        QCOMPARE(device->m_nValue, 55);
        QCOMPARE(values.size(), 1);
        QCOMPARE(device->state(), CDevice::NormalState);
        QCOMPARE(devices.size() + logs.size(), 0);
    }

    void droppedEventsLeaveALogLine()
    {
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        // ignoreMessage must come before the call that warns. It also works as a check: Qt Test
        // fails the test if the announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("event type 77 of device 01010105 is not in the event "
                                                              "catalogue, dropped"));
        send(CClientFixture::serverEvent(77, 1, "01010105"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("value of unknown device 09090909 dropped"));
        send(CClientFixture::serverEvent(2, 4000, "09090909"));
        QVERIFY(devices.isEmpty());
    }

    // For code 7111 the last two characters of the device code are replaced by 00 to find the
    // target: 01020317 leads to 01020300. The state goes there even though a device 01020317
    // exists. The record keeps the code that was sent but takes the description of the device that
    // was hit, and the restoration follows the same path.
    void baseCodeEventsReachTheDeviceEndingInZeroZero()
    {
        CDevice *base = addDevice("01020300", 60);
        CDevice *other = addDevice("01020317", 60);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        send(CClientFixture::serverEvent(7, 7111, "01020317"));
        QCOMPARE(base->state(), 7);
        QCOMPARE(other->state(), CDevice::NormalState);
        const DeviceEvent record = spiedRecords<DeviceEvent>(devices).first();
        QCOMPARE(record.m_strDeviceCode, QStringLiteral("01020317"));
        QCOMPARE(record.m_strDescription, base->m_strDescription);
        send(CClientFixture::serverEvent(7, 7111, "01020317", 0));
        QCOMPARE(base->state(), CDevice::NormalState);
    }

    void restoreEvents()
    {
        CDevice *device = addDevice("01010101", 5);
        QSignalSpy changes(device, &CDevice::stateChanged);
        // Restoring a state the device does not hold must leave it untouched, without so much as a
        // stateChanged signal.
        send(CClientFixture::serverEvent(2, 2, device->m_strDeviceCode, 0));
        QCOMPARE(changes.size(), 0);
        send(CClientFixture::serverEvent(7, 7, device->m_strDeviceCode));
        QCOMPARE(device->state(), 7);
        // The index of active devices goes from event type to device type to a set of codes, here
        // 7, then 5, then the code. When the last code leaves, the entry for the device type goes
        // too, which the final check relies on. value() is used for reading because it inserts
        // nothing for a missing key.
        QVERIFY(m_project->m_hashActiveDevices.value(7).value(5).contains(device->m_strDeviceCode));
        // The same fault told twice is one fault: one restoration ends it.
        send(CClientFixture::serverEvent(7, 7, device->m_strDeviceCode));
        send(CClientFixture::serverEvent(7, 7, device->m_strDeviceCode, 0));
        QCOMPARE(device->state(), CDevice::NormalState);
        QVERIFY(!m_project->m_hashActiveDevices.value(7).contains(5));
    }

    // The count of 3 is the first fire, its restoration and the second fire; the repeat in between
    // adds nothing. Without the restoration the last event would be taken for another repeat.
    void eventToldAgainIsNotListedOrLoggedTwice()
    {
        CDevice *device = addDevice("01010101", 5);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);
        send(CClientFixture::serverEvent(1, 1, device->m_strDeviceCode));
        send(CClientFixture::serverEvent(1, 1, device->m_strDeviceCode));
        QCOMPARE(devices.size(), 1);
        QCOMPARE(logs.size(), 1);
        // Once restored, a new fire of the device is a new event.
        send(CClientFixture::serverEvent(1, 1, device->m_strDeviceCode, 0));
        send(CClientFixture::serverEvent(1, 1, device->m_strDeviceCode));
        QCOMPARE(devices.size(), 3);
        QCOMPARE(device->state(), 1);
    }

    // The server's list of current events (after a login, a reconnection or
    // a reset request) replaces what the client shows.
    void currentListReplacesWhatIsShown()
    {
        CDevice *fire = addDevice("01010101", 5);
        CDevice *fault = addDevice("01010102", 5);
        CDevice *later = addDevice("01010103", 5);
        send(CClientFixture::serverEvent(1, 1, fire->m_strDeviceCode));
        send(CClientFixture::serverEvent(7, 7, fault->m_strDeviceCode));
        // The spies start after the first two events, so they see what the list itself causes and
        // not the events it is compared with.
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy logs(m_project.get(), &CProject::sendWriteEventRec);

        send(CClientFixture::currentListMarker(true));
        send(CClientFixture::serverEvent(1, 1, fire->m_strDeviceCode));
        send(CClientFixture::serverEvent(1, 1, later->m_strDeviceCode));
        // Between the markers an event missing from the list is kept, since it may still follow.
        // The fault is dropped at the closing marker only, which is why its record comes after the
        // one of the new fire.
        QCOMPARE(fault->state(), 7);
        send(CClientFixture::currentListMarker(false));

        QCOMPARE(fire->state(), 1);
        QCOMPARE(later->state(), 1);
        QCOMPARE(fault->state(), CDevice::NormalState);
        const QList<DeviceEvent> told = spiedRecords<DeviceEvent>(devices);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).m_strDeviceCode, later->m_strDeviceCode);
        QCOMPARE(told.at(1).m_strDeviceCode, fault->m_strDeviceCode);
        QCOMPARE(told.at(1).m_nOccurred, 0);
        // The new fire is recorded, told again as the list restates it, and
        // the fault the list no longer holds is recorded as ended; the fire
        // already shown is not recorded again.
        QCOMPARE(logs.size(), 2);
        const EventRecordStru newFire = EventRecordStru::fromVariant(logs.at(0).first().value<QVariant>());
        QVERIFY2(newFire.m_strContent.contains(QStringLiteral("设备事件:火警 编码:") + later->m_strDeviceCode),
                 qPrintable(newFire.m_strContent));
        QVERIFY(newFire.m_bRestated);
        const EventRecordStru ended = EventRecordStru::fromVariant(logs.at(1).first().value<QVariant>());
        QVERIFY2(ended.m_strContent.contains(QStringLiteral("设备事件:故障恢复 编码:") + fault->m_strDeviceCode),
                 qPrintable(ended.m_strContent));
        QVERIFY(!ended.m_bRestated);
    }

    void currentListSetsTheControllerLinksRight()
    {
        loadWithLinkEvents();
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        send(link(3, 1));
        send(link(4, 1));
        // Controller 3 is already known as faulty, so saying it again announces nothing and the
        // count stays at 2.
        send(link(3, 1));
        QCOMPARE(system.size(), 2);

        // Controller 4 is faulty still, controller 3 is no longer.
        send(CClientFixture::currentListMarker(true));
        // Restating the fault of controller 4 changes nothing and is not announced. The third
        // signal is made by the closing marker: controller 3 was not mentioned, so the project
        // itself reports its link with a 0 for normal.
        send(link(4, 1));
        send(CClientFixture::currentListMarker(false));
        QCOMPARE(system.size(), 3);
        QCOMPARE(system.last().at(0).value<UCHAR>(), UCHAR(17));
        QCOMPARE(system.last().at(1).value<UCHAR>(), UCHAR(0));
        QCOMPARE(system.last().at(2).value<UCHAR>(), UCHAR(3));
    }

    // The first link state told of a controller is shown, normal or not:
    // until then the client knows nothing of that link.
    void firstLinkStateOfEachControllerIsAnnounced()
    {
        loadWithLinkEvents();
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        send(link(5, 0));
        send(link(5, 0));
        send(link(6, 0));
        QCOMPARE(system.size(), 2);
        QCOMPARE(system.at(0).at(1).value<UCHAR>(), UCHAR(0));
        QCOMPARE(system.at(0).at(2).value<UCHAR>(), UCHAR(5));
        QCOMPARE(system.at(1).at(2).value<UCHAR>(), UCHAR(6));
        // Once a state is known, only a change is announced. Of the five events for controller 5
        // and 6 before and after this point, the repeated normal state is the one left out, which
        // gives 4.
        send(link(5, 1));
        send(link(5, 0));
        QCOMPARE(system.size(), 4);
    }

    // Which shown events a restoration clears: its own controller's (source
    // and controller number) of the same type, then the same device, a
    // range of codes or a pattern; another controller's state of the same
    // code stays.
    void restorationClearsWhatItNames_data()
    {
        QTest::addColumn<QStringList>("shown");   // "type source code second"
        QTest::addColumn<QString>("restore");
        QTest::addColumn<QStringList>("left");
        const QStringList shown{"7 1 01020301 01020301", "7 2 01020301 01020301", "7 1 01020302 01020302",
                                "1 1 01020301 01020301", "7 1 01020301 01020309", "7 1 01020399 01020399"};
        // The event covering 01020301 to 01020309 stays although it starts with the restored code:
        // a single device does not end a range.
        QTest::newRow("exact: the device of its own source, that type only")
            << shown << "7 1 01020301 01020301"
            << QStringList{"7 2 01020301 01020301", "7 1 01020302 01020302", "1 1 01020301 01020301",
                           "7 1 01020301 01020309", "7 1 01020399 01020399"};
        QTest::newRow("two codes are a range")
            << shown << "7 1 01020301 01020309"
            << QStringList{"7 2 01020301 01020301", "1 1 01020301 01020301", "7 1 01020399 01020399"};
        QTest::newRow("device not shown") << shown << "7 1 01020303 01020303" << shown;
        QTest::newRow("type not shown") << shown << "2 1 01020301 01020301" << shown;
        QTest::newRow("another source's device") << shown << "7 3 01020301 01020301" << shown;
        // An event is cleared when both its codes lie inside the range. 01020301 and 01020302 do;
        // the event 01020301 to 01020309 ends beyond 01020305 and stays.
        QTest::newRow("range holds whole events only")
            << shown << "7 1 01020301 01020305"
            << QStringList{"7 2 01020301 01020301", "1 1 01020301 01020301", "7 1 01020301 01020309",
                           "7 1 01020399 01020399"};
        // A pattern must match both codes of an event. 01020309 fits 010203*9, but the event that
        // ends there begins with 01020301, which does not, so only 01020399 is cleared.
        QTest::newRow("pattern") << shown << "7 1 010203*9 010203*9"
                                 << QStringList{"7 1 01020301 01020301", "7 2 01020301 01020301",
                                                "7 1 01020302 01020302", "1 1 01020301 01020301",
                                                "7 1 01020301 01020309"};
        // Here 01020301 and 01020309 both fit, so the range event goes as well. 01020399 stays
        // because its seventh character is 9 and not 0.
        QTest::newRow("pattern of one character")
            << shown << "7 1 0102030* 0102030*"
            << QStringList{"7 2 01020301 01020301", "1 1 01020301 01020301", "7 1 01020399 01020399"};
    }

    void restorationClearsWhatItNames()
    {
        QFETCH(QStringList, shown);
        QFETCH(QString, restore);
        QFETCH(QStringList, left);
        // Expects exactly the four fields, separated by single spaces, as at() does not allow a
        // missing one. The controller id is left at its default in each event, so the rows differ
        // by source but do not vary the controller number.
        const auto eventOf = [](const QString &text) {
            const QStringList fields = text.split(QLatin1Char(' '));
            DeviceEvent event;
            event.m_uchEventType = quint8(fields.at(0).toInt());
            event.m_nEventCode = fields.at(0).toInt();
            event.m_uchSourceController = quint8(fields.at(1).toInt());
            event.m_strDeviceCode = fields.at(2);
            event.m_strSecondCode = fields.at(3);
            return event;
        };
        const auto textOf = [](const DeviceEvent &event) {
            return QStringLiteral("%1 %2 %3 %4")
                .arg(event.m_uchEventType).arg(event.m_uchSourceController)
                .arg(event.m_strDeviceCode, event.m_strSecondCode);
        };
        CShownEvents events;
        for (const QString &text : shown)
            QVERIFY(events.noteOccurrence(eventOf(text)));
        // The return value of noteOccurrence used above is true when the event was not shown yet,
        // so the loop also proves that the six events count as different from each other.
        events.noteRestoration(eventOf(restore));
        QStringList held;
        for (const DeviceEvent &event : events.events())
            held.append(textOf(event));
        // Both lists are sorted because the check is about which events remain, not about the
        // order in which they are held.
        held.sort();
        QStringList expected = left;
        expected.sort();
        QCOMPARE(held, expected);
        // What was cleared can be shown again; what is left cannot.
        for (const QString &text : shown)
            QCOMPARE(events.noteOccurrence(eventOf(text)), !left.contains(text));
    }

    // With code 2 the value goes into the alarm value and the state is set, unlike the
    // measurements of code 4000, which change m_nValue.
    void alarmValueOfTypeTwo()
    {
        CDevice *device = addDevice("01010101", 5);
        CEvent event = CClientFixture::serverEvent(2, 2, device->m_strDeviceCode);
        event.m_nValue = 123;
        send(event);
        QCOMPARE(device->m_nAlarmValue, 123);
        QCOMPARE(device->state(), 2);
    }

    // The range is tested on the leading eight characters: 01020300xyz counts as 01020300 and
    // 0102030599 as 01020305, both inside. The device of controller type 250 is not hit, although
    // its first eight characters would be in range too.
    void rangeHitsByLeadingCharacters()
    {
        CDevice *low = addDevice("01020300xyz", 5);
        CDevice *high = addDevice("0102030599", 5);
        CDevice *outside = addDevice("01020306", 5);
        CDevice *longType = addDevice("010203059", 5, 250);
        CDevice *otherType = addDevice("01020302", 6);
        CEvent event = CClientFixture::serverEvent(7, 7, "01020300");
        event.m_strSecondCode = QStringLiteral("01020305");
        send(event);
        QCOMPARE(low->state(), 7);
        QCOMPARE(high->state(), 7);
        QCOMPARE(outside->state(), CDevice::NormalState);
        QCOMPARE(longType->state(), CDevice::NormalState);
        QCOMPARE(otherType->state(), 7);

        // With a device type in the event the range is narrowed to devices of that type. Only the
        // device of type 6 takes the new state, while low keeps its 7.
        event.m_nDeviceTypeId = 6;
        event.m_nEventType = 3;
        event.m_nEventCode = 3;
        send(event);
        QCOMPARE(otherType->state(), 3);
        QCOMPARE(low->state(), 7);
    }

    // A star stands for one character, digit or letter of either case. The nine-character code is
    // not matched, since the pattern has to cover the whole code.
    void patternMatchesExactlyOneCharacterPerStar()
    {
        CDevice *upper = addDevice("0102030A", 5);
        CDevice *lower = addDevice("0102030b", 5);
        CDevice *longer = addDevice("0102030AB", 5);
        send(CClientFixture::serverEvent(7, 7, "0102030*"));
        QCOMPARE(upper->state(), 7);
        QCOMPARE(lower->state(), 7);
        QCOMPARE(longer->state(), CDevice::NormalState);
    }

    // An event of device type 96 goes to the detectors that share the first six characters,
    // 010203. Types 5 and 55 count as detectors and type 60 does not; 01020401 belongs to another
    // group.
    void detectorGroupByLeadingSixCharacters()
    {
        CDevice *smoke = addDevice("01020301", 5);
        CDevice *heat = addDevice("01020302", 55);
        CDevice *module = addDevice("01020303", 60);
        CDevice *elsewhere = addDevice("01020401", 5);
        CEvent event = CClientFixture::serverEvent(8, 8, "01020300");
        event.m_nDeviceTypeId = 96;
        send(event);
        QCOMPARE(smoke->state(), 8);
        QCOMPARE(heat->state(), 8);
        QCOMPARE(module->state(), CDevice::NormalState);
        QCOMPARE(elsewhere->state(), CDevice::NormalState);
    }

    // The first-alarm line names the oldest fire still shown: a reset of
    // its source hands the line to the other source's fire; a later fire
    // is not the first while that one is shown.
    void firstFireAlarmPerSource()
    {
        CDevice *a = addDevice("01010101", 5);
        CDevice *b = addDevice("02010101", 5);
        QSignalSpy first(m_project.get(), &CProject::sendFirstFireAlarm);
        QSignalSpy ended(m_project.get(), &CProject::firstFireAlarmEnded);
        send(CClientFixture::serverEvent(1, 1, a->m_strDeviceCode, 1, 1));
        send(CClientFixture::serverEvent(1, 1, b->m_strDeviceCode, 1, 2));
        QCOMPARE(first.size(), 1);
        const FirstFireAlarm alarm = FirstFireAlarm::fromVariant(first.at(0).at(0));
        QCOMPARE(alarm.m_strDeviceCode, a->m_strDeviceCode);
        QCOMPARE(alarm.m_strZoneName, QStringLiteral("一层"));
        QCOMPARE(alarm.m_nZoneNo, 1);
        QVERIFY(a->m_bFirstFireAlarm);
        QVERIFY(!b->m_bFirstFireAlarm);

        // Resets source 1 and with it the fire of a. Since the fire of b is still shown, it is
        // announced as the first one and firstFireAlarmEnded stays silent; that signal is kept for
        // the moment when no fire is left.
        send(CClientFixture::serverEvent(11, 11, QString(), 1, 1));
        QCOMPARE(first.size(), 2);
        QCOMPARE(FirstFireAlarm::fromVariant(first.at(1).at(0)).m_strDeviceCode, b->m_strDeviceCode);
        QCOMPARE(a->state(), CDevice::NormalState);
        QCOMPARE(b->state(), 1);
        // The same device burns again, but is now younger than the fire of b, so it gets neither
        // an announcement nor the mark.
        send(CClientFixture::serverEvent(1, 1, a->m_strDeviceCode, 1, 1));
        QCOMPARE(first.size(), 2);
        QVERIFY(!a->m_bFirstFireAlarm);
        QCOMPARE(ended.size(), 0);

        m_project->onBtnReset();
        QCOMPARE(ended.size(), 1);
        send(CClientFixture::serverEvent(1, 1, b->m_strDeviceCode, 1, 2));
        QCOMPARE(first.size(), 3);
        QVERIFY(b->m_bFirstFireAlarm);
        // A fault of the device leaves the mark: its fire is still the first.
        send(CClientFixture::serverEvent(7, 7, b->m_strDeviceCode, 1, 2));
        QVERIFY(b->m_bFirstFireAlarm);
    }

    void unplacedEventAndFirstFireAlarm_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("occurred");
        QTest::addColumn<bool>("announced");
        QTest::newRow("fire") << 1 << 1 << true;
        QTest::newRow("fire restored") << 1 << 0 << false;
        QTest::newRow("fault") << 7 << 1 << false;
    }

    void unplacedEventAndFirstFireAlarm()
    {
        QFETCH(int, type);
        QFETCH(int, occurred);
        QFETCH(bool, announced);
        QSignalSpy first(m_project.get(), &CProject::sendFirstFireAlarm);
        CEvent event = CClientFixture::serverEvent(type, type, "09090909", occurred, 4);
        event.m_strDeviceText = QStringLiteral("仓库");
        event.m_nDeviceTypeId = 5;
        event.m_nLoopNumber = 1;
        event.m_nDeviceAddress = 9;
        send(event);
        QCOMPARE(first.size(), announced ? 1 : 0);
        QCOMPARE(m_project->shownFireAlarms().size(), announced ? 1 : 0);
        // Without an alarm the spy is empty, and reading its first entry below would be out of
        // bounds.
        if (!announced)
            return;
        const FirstFireAlarm alarm = FirstFireAlarm::fromVariant(first.at(0).at(0));
        QCOMPARE(alarm.m_strDeviceCode, QStringLiteral("09090909"));
        QCOMPARE(alarm.m_nZoneNo, 0);
        QVERIFY(alarm.m_strZoneName.isEmpty());
        QCOMPARE(alarm.m_strDeviceTypeName, QStringLiteral("感烟探测器"));
        // The controller in the text is the event's controller number, 1, and not its source,
        // which is 4 here.
        QCOMPARE(alarm.m_strDescription, QStringLiteral("控制器1 回路1 地址9 仓库(未定义)"));
    }

    // A fire without a device in the layout still takes the first place. Later fires change their
    // device's state but are neither announced nor marked, whatever their source. The second half
    // repeats this after a reset, which makes the place free again.
    void unplacedFireAlarmComesFirstBeforePlacedOnes()
    {
        CDevice *placed = addDevice("01010101", 5);
        QSignalSpy first(m_project.get(), &CProject::sendFirstFireAlarm);
        send(CClientFixture::serverEvent(1, 1, "09090909", 1, 1));
        send(CClientFixture::serverEvent(1, 1, placed->m_strDeviceCode, 1, 2));
        send(CClientFixture::serverEvent(1, 1, "09090910", 1, 1));
        QCOMPARE(first.size(), 1);
        QCOMPARE(FirstFireAlarm::fromVariant(first.at(0).at(0)).m_strDeviceCode, QStringLiteral("09090909"));
        QVERIFY(!placed->m_bFirstFireAlarm);
        QCOMPARE(placed->state(), 1);

        m_project->onBtnReset();
        send(CClientFixture::serverEvent(1, 1, "09090911", 1, 3));
        QCOMPARE(first.size(), 2);
        send(CClientFixture::serverEvent(1, 1, placed->m_strDeviceCode, 1, 2));
        QCOMPARE(first.size(), 2);
        QVERIFY(!placed->m_bFirstFireAlarm);
    }

    void fireAlarmMarksOnlyItsFirstTarget()
    {
        addDevice("01010101", 5);
        addDevice("01010102", 5);
        CEvent event = CClientFixture::serverEvent(1, 1, "0101010*");
        send(event);
        int marked = 0;
        // Which of the two devices gets the mark depends on the order of the hash, so the test
        // counts marks instead of naming a device. qAsConst keeps the loop from detaching the
        // container.
        for (CDevice *device : qAsConst(m_project->m_hashDevices)) {
            QCOMPARE(device->state(), 1);
            marked += device->m_bFirstFireAlarm ? 1 : 0;
        }
        QCOMPARE(marked, 1);
    }

    void otherOccurredValuesLookOnlyAmongHolders()
    {
        CDevice *holder = addDevice("01010101", 5);
        CDevice *idle = addDevice("01010102", 5);
        send(CClientFixture::serverEvent(7, 7, holder->m_strDeviceCode));
        // An occurred value of 2 is neither a start nor an end. It is applied to devices that
        // already hold the state, so holder gets a second 7 in its list, while idle, which holds
        // none, stays normal.
        send(CClientFixture::serverEvent(7, 7, holder->m_strDeviceCode, 2));
        send(CClientFixture::serverEvent(7, 7, idle->m_strDeviceCode, 2));
        // The parentheses are needed: without them the macro would split its arguments at the
        // comma inside the braces.
        QCOMPARE(holder->m_listStates, (QList<int>{7, 7}));
        QCOMPARE(idle->state(), CDevice::NormalState);
    }

    void lastFireAlarmOnlyWithEnglishInterface()
    {
        addDevice("01010101", 5);
        QSignalSpy last(m_project.get(), &CProject::sendLastFireAlarm);
        send(CClientFixture::serverEvent(1, 1, "01010101"));
        QCOMPARE(last.size(), 0);
        CSysConfig::instance().m_bEnglishUi = true;
        // Neither a place in the layout nor being the first fire is required: this code has no
        // device and another fire is already shown. The flag is put back right after the event,
        // before a failing check could leave the function.
        send(CClientFixture::serverEvent(1, 1, "01010199", 1, 2));
        CSysConfig::instance().m_bEnglishUi = false;
        QCOMPARE(last.size(), 1);
        QCOMPARE(m_project->m_lastFireAlarm.m_strDeviceCode, QStringLiteral("01010199"));
    }

    // Device type 97 addresses a whole loop, chosen here by the event's loop number 2, and
    // detectors and other devices are hit alike. Three records come out: one for each of the two
    // devices, with its own description, and one more for the event.
    void loopWideEventReachesEachDeviceOfTheLoop()
    {
        CDevice *first = addDevice("01020301", 5, 1, 2, 1);
        CDevice *second = addDevice("01020302", 60, 1, 2, 2);
        CDevice *otherLoop = addDevice("01030301", 5, 1, 3, 1);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        CEvent event = CClientFixture::serverEvent(8, 8, "010200");
        event.m_nLoopNumber = 2;
        event.m_nDeviceTypeId = 97;
        send(event);
        QCOMPARE(first->state(), 8);
        QCOMPARE(second->state(), 8);
        QCOMPARE(otherLoop->state(), CDevice::NormalState);
        QCOMPARE(devices.size(), 3);
        QStringList descriptions;
        for (const DeviceEvent &record : spiedRecords<DeviceEvent>(devices))
            descriptions << record.m_strDescription;
        QVERIFY(descriptions.contains(first->m_strDescription));
        QVERIFY(descriptions.contains(second->m_strDescription));

        devices.clear();
        // No device is on loop 9, so the event's own record is the one that remains.
        event.m_nLoopNumber = 9;
        send(event);
        QCOMPARE(devices.size(), 1);
    }

    void findDevice()
    {
        CDevice *device = addDevice("01010101", 5);
        QCOMPARE(m_project->onFindDevice("01010101"), device);
        QCOMPARE(m_project->onFindDevice("nothing"), nullptr);
        // Looking up an unknown code must not add it: operator[] on a non-const QHash would insert
        // an empty entry, and the size would grow to 2.
        QCOMPARE(m_project->m_hashDevices.size(), 1);
    }

    void selfTestFeedsDemonstrationEvents()
    {
        // The code has to be the one that the self-test's demonstration events name, otherwise no
        // state would be set on this device.
        CDevice *device = addDevice("00202101402", 5);
        QSignalSpy devices(m_project.get(), &CProject::sendDeviceEvent);
        QSignalSpy system(m_project.get(), &CProject::sendSystemEvent);
        // Called directly in place of the timer. Each call goes one step further, so the order
        // matters: the first yields the fire and four device records, and the two system events
        // are counted over both calls.
        m_project->handleTimeoutSelfTest();
        QCOMPARE(device->state(), 1);
        QCOMPARE(devices.size(), 4);
        m_project->handleTimeoutSelfTest();
        QCOMPARE(system.size(), 2);
        QCOMPARE(system.at(1).at(3).value<UCHAR>(), UCHAR(1));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the output of moc must be included here, after the
// class definition. Without it the meta-object code would be missing at link time.
QTEST_MAIN(tst_ProjectEvents)
#include "tst_projectevents.moc"
