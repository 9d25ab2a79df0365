#include "CEvent.h"
#include "CFakeSerialController.h"
#include "CFakeUdpController.h"
#include "CLinkCatalog.h"
#include "ControllerFrames.h"
#include "ControllerVex.h"
#include "CPanelManager.h"
#include "CUdpControllerPort.h"
#include "LoopbackOrvxSettings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The link manager: links per controller row, start and stop, completion of
// events from the catalogue, command fan-out and the communication
// supervision on an injected clock.
class TestPanelManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_catalog.reset(); }
    void init();
    void cleanup();
    void linksOnlyForKnownTypes();
    void startAndStopEvents();
    void removeLinkDropsRecordAndLink();
    void completion_data();
    void completion();
    void supervisionReportsEachTransitionOnce();
    void supervisionChecksEveryLink();
    void supervisionSkipsAStalledGap();
    void timedOutLinkIsNormalOnlyWhenHeardAgain_data();
    void timedOutLinkIsNormalOnlyWhenHeardAgain();
    void stoppedSerialLinkStaysClosedUnderSupervision();
    void failedStartLeavesTheLinkInFault();
    void portThatWouldNotOpenIsTriedUntilItOpens();
    void linkIsNormalOnlyOnceHeard();
    void eventsOfBothLinksReachTheManager();
    void rawCommandsFanOut();

private:
    static ControllerLinkInfo *info(int id, int type, const QString &commValue = QString(), int comNo = 0);
    CEvent eventAt(int index) const { return CEvent::fromVariant(m_events->at(index).at(0)); }
    // The name of the latest link event (code 17).
    QString lastLinkEvent() const
    {
        for (int i = m_events->count() - 1; i >= 0; --i) {
            if (eventAt(i).eventCode == 17)
                return eventAt(i).eventName;
        }
        return QString();
    }
    QScopedPointer<CLinkCatalog> m_catalog;
    QScopedPointer<CFakeUdpController> m_udp;
    QScopedPointer<CPanelManager> m_manager;
    QScopedPointer<QSignalSpy> m_events;
};

void TestPanelManager::initTestCase()
{
    m_catalog.reset(new CLinkCatalog);
}

ControllerLinkInfo *TestPanelManager::info(int id, int type, const QString &commValue, int comNo)
{
    auto *record = new ControllerLinkInfo;
    record->m_nControllerId = id;
    record->m_nType = type;
    record->m_nComNo = comNo;
    record->m_strName = QStringLiteral("controller %1").arg(id);
    if (!commValue.isEmpty())
        record->m_strCommValue = commValue;
    return record;
}

void TestPanelManager::init()
{
    m_udp.reset(new CFakeUdpController);
    QVERIFY(m_udp->bind());
    const OrvxLinkSettings settings = loopbackOrvxSettings(m_udp->port(), m_udp->port());
    m_manager.reset(new CPanelManager);
    m_manager->setOrvxSettings(settings);
    m_manager->setSettleMs(0);
    m_events.reset(new QSignalSpy(m_manager.data(), &CPanelManager::sendEvent));
}

void TestPanelManager::cleanup()
{
    m_events.reset();
    m_manager.reset();
    m_udp.reset();
}

void TestPanelManager::linksOnlyForKnownTypes()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->createLink(info(2, 250, QString(), 3));
    m_manager->createLink(info(3, 150));
    // A second row with an id already present changes nothing.
    ControllerLinkInfo *duplicate = info(1, 250);
    m_manager->createLink(duplicate);
    delete duplicate;
    QCOMPARE(m_manager->m_hashLinkInfo.size(), 3);
    QCOMPARE(m_manager->m_hashLinks.size(), 2);
    QCOMPARE(m_manager->link(1)->m_nType, 240);
    QCOMPARE(m_manager->link(1)->m_strName, QStringLiteral("controller 1"));
    QCOMPARE(m_manager->link(2)->m_strPortText, QStringLiteral("COM:COM3"));
    QCOMPARE(m_manager->link(2)->m_strPortName, QStringLiteral("COM3"));
    QVERIFY(!m_manager->link(3));
    QVERIFY(m_manager->isControllerOpen(1));
    QVERIFY(!m_manager->isControllerOpen(2));
    QVERIFY(!m_manager->isControllerOpen(3));
    m_manager->clearLinks();
    QVERIFY(m_manager->m_hashLinks.isEmpty());
    QVERIFY(m_manager->m_hashLinkInfo.isEmpty());
}

void TestPanelManager::startAndStopEvents()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->createLink(info(3, 150));
    m_manager->stopController(1);
    QVERIFY(!m_manager->isControllerOpen(1));
    QVERIFY(m_manager->startController(1));
    QVERIFY(m_manager->isControllerOpen(1));
    QVERIFY(!m_manager->startController(3));
    m_manager->stopController(9);
    QCOMPARE(m_events->count(), 4);
    // Controller 3 has no link: its start fails and leaves it in fault.
    // A started link is not normal before its controller is heard, nor in
    // fault: its state is unknown (2).
    const QList<QPair<int, int>> expected{{1, 1}, {1, 2}, {3, 1}, {9, 1}};
    for (int i = 0; i < expected.size(); ++i) {
        const CEvent event = eventAt(i);
        QCOMPARE(int(event.panelId), expected.at(i).first);
        QCOMPARE(event.eventCode, 17);
        QCOMPARE(event.eventProperty, expected.at(i).second);
        QVERIFY(QDateTime::fromString(event.time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
    }
}

void TestPanelManager::removeLinkDropsRecordAndLink()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->createLink(info(3, 150));
    m_manager->removeLink(1);
    m_manager->removeLink(3);
    QVERIFY(!m_manager->link(1));
    QVERIFY(!m_manager->m_hashLinkInfo.contains(1));
    // A record without a link stays: only a reload clears it.
    QVERIFY(m_manager->m_hashLinkInfo.contains(3));
    // The address is free again for a new link of the same controller.
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_udp->setServerPort(m_manager->udpPort()->localPort());
    m_udp->sendDatagram(CFakeUdpController::message(1, 1, 1));
    QTRY_COMPARE(m_events->count(), 1);
}

void TestPanelManager::completion_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("ownGroup");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("property");
    QTest::newRow("entry with a class") << 5 << 0 << 1 << 1;
    QTest::newRow("entry of class 0 keeps the event's own") << 12 << 4 << 4 << 1;
    QTest::newRow("no entry: property 0") << 99 << 6 << 6 << 0;
}

void TestPanelManager::completion()
{
    QFETCH(int, code);
    QFETCH(int, ownGroup);
    CEvent event;
    event.eventCode = code;
    event.eventGroup = ownGroup;
    event.eventProperty = 77;
    event.note = QStringLiteral("kept");
    m_manager->slotRevCommData(event.toVariant());
    QCOMPARE(m_events->count(), 1);
    const CEvent completed = eventAt(0);
    QTEST(completed.eventGroup, "group");
    QTEST(completed.eventProperty, "property");
    QCOMPARE(completed.note, QStringLiteral("kept"));
}

void TestPanelManager::supervisionReportsEachTransitionOnce()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    Controller *link = m_manager->link(1);
    QDateTime now = QDateTime::currentDateTime().addSecs(100);
    m_manager->m_dtLastCheck = now.addSecs(-5);
    auto pass = [&](int seconds) {
        now = now.addSecs(seconds);
        m_manager->checkCommunicationAt(now);
    };
    // Heard 10 s ago: normal, once.
    link->noteHeard();
    link->setLastCommTime(now.addSecs(-5));
    pass(5);
    pass(5);
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(eventAt(0).eventProperty, 0);
    QCOMPARE(eventAt(0).note, QStringLiteral("通讯正常"));
    QCOMPARE(eventAt(0).eventName, QStringLiteral("通讯正常"));
    QCOMPARE(eventAt(0).source, QStringLiteral("ORVXController"));
    QCOMPARE(link->commState(), 1);
    // Silent for more than 70 s: one time-out, however many passes follow.
    link->setLastCommTime(now.addSecs(-66));
    pass(5);
    pass(5);
    pass(5);
    QCOMPARE(m_events->count(), 2);
    QCOMPARE(eventAt(1).eventProperty, 1);
    QCOMPARE(eventAt(1).note, QStringLiteral("通讯超时"));
    QCOMPARE(int(eventAt(1).panelId), 1);
    QCOMPARE(link->commState(), 0);
    // Heard again: one normal event.
    link->noteHeard();
    link->setLastCommTime(now);
    pass(5);
    pass(5);
    QCOMPARE(m_events->count(), 3);
    QCOMPARE(eventAt(2).eventProperty, 0);
}

void TestPanelManager::supervisionChecksEveryLink()
{
    // Several links, one never heard since it was made: the others are
    // judged in the same pass whatever the table order.
    for (int id = 1; id <= 6; ++id) {
        CFakeUdpController controller;
        QVERIFY(controller.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(id))));
        m_manager->createLink(info(id, 240, controller.commValue()));
    }
    const QDateTime now = QDateTime::currentDateTime().addSecs(5);
    m_manager->m_dtLastCheck = now.addSecs(-5);
    for (int id = 1; id <= 6; ++id) {
        if (id != 4)
            m_manager->link(uchar(id))->setLastCommTime(now.addSecs(-200));
    }
    m_manager->checkCommunicationAt(now);
    QCOMPARE(m_events->count(), 5);
    QSet<int> panels;
    for (int i = 0; i < 5; ++i)
        panels.insert(eventAt(i).panelId);
    QCOMPARE(panels, (QSet<int>{1, 2, 3, 5, 6}));
}

void TestPanelManager::supervisionSkipsAStalledGap()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    Controller *link = m_manager->link(1);
    const QDateTime now = QDateTime::currentDateTime().addSecs(1000);
    link->noteHeard();
    link->setLastCommTime(now.addSecs(-500));
    m_manager->m_dtLastCheck = now.addSecs(-35);
    m_manager->checkCommunicationAt(now);
    QCOMPARE(m_events->count(), 0);
    QCOMPARE(link->lastCommTime(), now);
    m_manager->checkCommunicationAt(now.addSecs(5));
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(eventAt(0).eventProperty, 0);
}

void TestPanelManager::timedOutLinkIsNormalOnlyWhenHeardAgain_data()
{
    QTest::addColumn<qint64>("gapMs");
    QTest::newRow("a pass long after the last") << qint64(35000);
    QTest::newRow("two passes close together") << qint64(400);
    QTest::newRow("a clock set back") << qint64(-3600000);
}

// A pass that skips its gap restarts the silence of every link; one that
// timed out before stays lost until its controller speaks again.
void TestPanelManager::timedOutLinkIsNormalOnlyWhenHeardAgain()
{
    QFETCH(qint64, gapMs);
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    Controller *link = m_manager->link(1);
    QDateTime now = QDateTime::currentDateTime().addSecs(1000);
    const auto pass = [&](qint64 ms) {
        now = now.addMSecs(ms);
        m_manager->checkCommunicationAt(now);
    };
    m_manager->m_dtLastCheck = now.addSecs(-5);
    link->noteHeard();
    link->setLastCommTime(now.addSecs(-5));
    pass(0);
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯正常"));
    link->setLastCommTime(now.addSecs(-70));
    pass(5000);
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯超时"));
    const int verdicts = int(m_events->count());

    pass(gapMs);
    for (int quiet = 0; quiet < 3; ++quiet)
        pass(5000);
    QCOMPARE(int(m_events->count()), verdicts);
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Silent);

    link->noteHeard();
    link->setLastCommTime(now);
    pass(5000);
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯正常"));
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Normal);
}

// The operator's stop outlasts the supervision: a silent, stopped controller
// is reported as timed out but its port stays closed until it is started.
void TestPanelManager::stoppedSerialLinkStaysClosedUnderSupervision()
{
    CFakeSerialController serial;
    QVERIFY(serial.isOpen());
    m_manager->createLink(info(2, 250, serial.portPath()));
    QVERIFY(m_manager->startController(2));
    Controller *link = m_manager->link(2);
    QDateTime now = QDateTime::currentDateTime().addSecs(100);
    m_manager->m_dtLastCheck = now.addSecs(-5);
    link->noteHeard();
    link->setLastCommTime(now.addSecs(-5));
    m_manager->checkCommunicationAt(now);
    QCOMPARE(link->commState(), 1);

    m_manager->stopController(2);
    QVERIFY(!m_manager->isControllerOpen(2));
    m_events->clear();
    for (int pass = 1; pass <= 3; ++pass) {
        now = now.addSecs(5);
        link->setLastCommTime(now.addSecs(-100));
        m_manager->checkCommunicationAt(now);
    }
    QCOMPARE(link->commState(), 0);
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(eventAt(0).eventProperty, 1);
    QVERIFY(!m_manager->isControllerOpen(2));
    serial.sendFrame(0, QByteArray());
    QVERIFY(serial.staysSilent(300));

    QVERIFY(m_manager->startController(2));
    serial.clear();
    serial.sendFrame(0, QByteArray());
    QVERIFY(serial.waitForFrames(1));
}

// A port that does not open is never announced normal: the clients are
// told the link is in fault, once, and the log says the same.
void TestPanelManager::failedStartLeavesTheLinkInFault()
{
    QTemporaryDir folder;
    m_manager->createLink(info(2, 250));
    m_manager->link(2)->m_strPortName = folder.filePath(QStringLiteral("absent"));
    QVERIFY(!m_manager->startController(2));
    QVERIFY(!m_manager->isControllerOpen(2));
    // The operator is told why in the interface's language.
    QCOMPARE(m_manager->startFailureReason(2),
             QStringLiteral("串口%1无法打开: 设备不存在").arg(folder.filePath(QStringLiteral("absent"))));
    QVERIFY(!m_manager->startController(2));
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(int(eventAt(0).panelId), 2);
    QCOMPARE(eventAt(0).eventCode, 17);
    QCOMPARE(eventAt(0).eventProperty, 1);
    QCOMPARE(eventAt(0).eventName, QStringLiteral("通讯故障"));
    // Supervision finds the link silent: no second announcement, no normal.
    QDateTime now = QDateTime::currentDateTime().addSecs(100);
    m_manager->m_dtLastCheck = now.addSecs(-5);
    m_manager->link(2)->setLastCommTime(now.addSecs(-200));
    m_manager->checkCommunicationAt(now);
    QCOMPARE(m_events->count(), 1);
}

// While the controller is started its port is tried again and again, the
// fault shown all the while; once the port is there the link opens and the
// controller's words make it normal.
void TestPanelManager::portThatWouldNotOpenIsTriedUntilItOpens()
{
    CFakeSerialController serial;
    QVERIFY(serial.isOpen());
    QTemporaryDir folder;
    const QString port = folder.filePath(QStringLiteral("port"));
    const int defaultReopenMs = CPanelManager::defaultReopenMs();
    CPanelManager::setDefaultReopenMs(20);
    cleanup();
    init();
    CPanelManager::setDefaultReopenMs(defaultReopenMs);
    m_manager->createLink(info(2, 250));
    m_manager->link(2)->m_strPortName = port;
    // Several tries go by, and still one fault; the log names the failure
    // once and the link counts the tries.
    static int failureLines = 0;
    failureLines = 0;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                                                const QString &message) {
        failureLines += message.contains(QLatin1String("cannot be opened")) ? 1 : 0;
    });
    m_manager->openAllLinks();
    QVERIFY(!m_manager->isControllerOpen(2));
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(eventAt(0).eventProperty, 1);
    const auto *link = static_cast<const ControllerVex *>(m_manager->link(2));
    const bool retried = QTest::qWaitFor([link] { return link->failedOpens() >= 4; }, 5000);
    qInstallMessageHandler(previous);
    QVERIFY(retried);
    QCOMPARE(failureLines, 1);
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(m_manager->linkState(2), CPanelManager::LinkState::Retrying);

    QVERIFY(QFile::link(serial.portPath(), port));
    QTRY_VERIFY(m_manager->isControllerOpen(2));
    QCOMPARE(m_events->count(), 1);
    serial.sendFrame(0, QByteArray());
    QVERIFY(serial.waitForFrames(1));
    m_manager->m_dtLastCheck = QDateTime::currentDateTime().addSecs(-5);
    m_manager->checkCommunicationAt(QDateTime::currentDateTime());
    QCOMPARE(m_events->count(), 2);
    QCOMPARE(eventAt(1).eventProperty, 0);
}

// A link is not normal for having opened: the clients are told its state is
// not known, no pass within the silence limit (nor a stalled gap, nor the
// operator's refresh) makes it normal, the limit passed makes it timed out,
// and only its controller's words make it normal.  What was heard before a
// start says nothing of the link after it.
void TestPanelManager::linkIsNormalOnlyOnceHeard()
{
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->openAllLinks();
    QCOMPARE(m_events->count(), 1);
    QCOMPARE(eventAt(0).eventProperty, 2);
    QCOMPARE(eventAt(0).eventName, QStringLiteral("通讯状态未知"));
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Unheard);
    m_manager->refreshLinks(1);
    QDateTime now = QDateTime::currentDateTime();
    m_manager->m_dtLastCheck = now;
    now = now.addSecs(40);
    m_manager->checkCommunicationAt(now);
    for (int pass = 0; pass < 13; ++pass) {
        now = now.addSecs(5);
        m_manager->checkCommunicationAt(now);
    }
    QCOMPARE(m_events->count(), 1);
    now = now.addSecs(15);
    m_manager->checkCommunicationAt(now);
    QCOMPARE(m_events->count(), 2);
    QCOMPARE(eventAt(1).eventName, QStringLiteral("通讯超时"));
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Silent);

    m_udp->setServerPort(m_manager->udpPort()->localPort());
    m_udp->sendDatagram(CFakeUdpController::message(1, 1, 1));
    QTRY_VERIFY(m_manager->link(1)->heardSinceStart());
    now = QDateTime::currentDateTime();
    m_manager->m_dtLastCheck = now;
    m_manager->checkCommunicationAt(now.addSecs(5));
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯正常"));
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Normal);

    m_manager->stopController(1);
    QVERIFY(m_manager->startController(1));
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯状态未知"));
    QCOMPARE(m_manager->linkState(1), CPanelManager::LinkState::Unheard);
    m_manager->m_dtLastCheck = now;
    m_manager->checkCommunicationAt(now.addSecs(10));
    QCOMPARE(lastLinkEvent(), QStringLiteral("通讯状态未知"));
}

void TestPanelManager::eventsOfBothLinksReachTheManager()
{
    CFakeSerialController serial;
    QVERIFY(serial.isOpen());
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->createLink(info(2, 250, serial.portPath()));
    m_manager->openAllLinks();
    QVERIFY(m_manager->isControllerOpen(2));
    // Both opened, neither heard yet.
    QCOMPARE(m_events->count(), 2);
    m_events->clear();
    m_manager->link(2)->m_timerPoll.setInterval(10);
    m_udp->setServerPort(m_manager->udpPort()->localPort());
    m_udp->sendDatagram(CFakeUdpController::message(5, 1, 1, QByteArray::fromHex("0001000205180305070809")));
    serial.sendFrame(12, QByteArray::fromHex("180305070809ff02"));
    QVERIFY(serial.waitForFrames(1));
    QTRY_COMPARE(m_events->count(), 2);
    QSet<int> panelTypes;
    for (int i = 0; i < 2; ++i) {
        const CEvent event = eventAt(i);
        panelTypes.insert(event.panelType);
        if (event.panelType == 250) {
            // The serial decoder leaves the class to the catalogue completion.
            QCOMPARE(event.eventCode, 12);
            QCOMPARE(int(event.panelId), 2);
        } else {
            QCOMPARE(event.eventGroup, 1);
        }
    }
    QCOMPARE(panelTypes, (QSet<int>{240, 250}));
}

void TestPanelManager::rawCommandsFanOut()
{
    CFakeSerialController serial;
    m_manager->createLink(info(1, 240, m_udp->commValue()));
    m_manager->createLink(info(2, 250, serial.portPath()));
    m_udp->clear();
    m_manager->slotHandleCommandData(QByteArray::fromHex("950000"));
    QVERIFY(m_udp->waitForDatagrams(1));
    const QByteArray command = m_udp->datagrams().last();
    QCOMPARE(command.size(), 16);
    QCOMPARE(quint8(command.at(5)), quint8(0x95));
    QCOMPARE(int(m_manager->link(2)->m_bTimeSync), 1);
    m_manager->link(2)->m_bTimeSync = 0;
    m_manager->slotHandleCommandData(QByteArray::fromHex("94"));
    QVERIFY(m_udp->waitForDatagrams(2));
    QCOMPARE(int(m_manager->link(2)->m_bTimeSync), 0);
    // A request reaches every link's pending request.
    CEvent request;
    request.eventProperty = 2;
    m_manager->slotReceiveCommand(request.toVariant());
    QCOMPARE(m_manager->link(1)->m_nPendingRequest, 2);
    QCOMPARE(m_manager->link(2)->m_nPendingRequest, 2);
}

QTEST_GUILESS_MAIN(TestPanelManager)
#include "tst_panelmanager.moc"
