/*
 * Runs a click on the group list's download button all the way to the text a fake controller
 * receives over UDP. The click raises an event, the controller's manager answers it from the
 * groupinfo rows, and the link carries the result to the fake. The database and managers are set
 * up once for the whole run, while the message sink, fake and link are new for each row. The fake
 * has to be bound before the link is built on its settings, and the managers are connected to the
 * link last.
 */
#include "CFakeController.h"
#include "CIOUDP.h"
#include "CManagerController.h"
#include "CRecordingMessageSink.h"
#include "DialogGroupSet.h"
#include "FakeControllerLinkSettings.h"
#include "ZoneTestProject.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Keeps just the download commands in the order they arrived, so other traffic on the link cannot
// upset the comparison.
QStringList downloads(const CFakeController &fake)
{
    QStringList found;
    for (const QString &command : fake.commands()) {
        if (command.startsWith(QLatin1String("@Download$")))
            found << command;
    }
    return found;
}

} // namespace

// A controller's groups go out from the group list through the controller's
// managers and the real UDP link to the fake controller.
class TestGroupDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controllerGroupsGoOutAsRecords114_data();
    void controllerGroupsGoOutAsRecords114();

private:
    ZoneTestProject m_project;
    // Dialogs and managers are never handed this sink, yet the messages they raise are read from
    // it, so it has to exist before the click.
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<CFakeController> m_fake;
    std::unique_ptr<CIOUDP> m_link;
    QTemporaryDir m_linkFolder;
};

void TestGroupDownload::initTestCase()
{
    QVERIFY(m_project.open());
    CConfig::instance()->m_nControllerType = 250;
    // Controller 2 is left out of every group on purpose, for the row that expects nothing to be
    // sent.
    QVERIFY(P::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values "
                                  "(1, 'KA', 'a'), (2, 'KA', 'b'), (3, 'KB', 'c')")));
    // Controller 1 is in group 5 with controller 3 and alone in group 7;
    // Quarantine differs between the groups but never reaches the controller.
    QVERIFY(P::run(QStringLiteral(
        "insert into groupinfo (ControllerID, groupId, groupName, Reset, Silencer, Action, FireAlarm, Supervise, "
        "Fault, Quarantine) values (1, 5, 'Five', '0', '0', '1', '1', '1', '1', '1'), "
        "(3, 5, 'Five', '0', '0', '1', '1', '1', '1', '1'), (1, 7, 'Seven', '0', '0', '1', '1', '1', '1', '0')")));
    m_project.project()->loadControllers();
    for (CManagerController *manager : m_project.project()->controllerManagers())
        QVERIFY(manager->init(0));
}

void TestGroupDownload::init()
{
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_bLoopIdError = false;
    // Replaces the requested waiting time with 2 ms, so the managers' pauses don't slow the run.
    // cleanup puts the normal waiter back.
    CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_fake = std::make_unique<CFakeController>();
    QVERIFY(m_fake->bind());
    m_link = std::make_unique<CIOUDP>(fakeControllerLinkSettings(*m_fake), m_linkFolder.path());
    m_link->setTimeScale(0.004);
    m_fake->setToolFilePort(m_link->filePort());
    // The managers live as long as the project and hold on to no link of their own, so each row
    // has to give them the address of its new link.
    for (CManagerController *manager : m_project.project()->controllerManagers())
        manager->connectManagers({{4, m_link.get()}});
}

void TestGroupDownload::cleanup()
{
    m_link.reset();
    m_fake.reset();
    m_sink.reset();
    CManager::resetWaiter();
}

void TestGroupDownload::controllerGroupsGoOutAsRecords114_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("two groups, three records")
        << 1
        << QStringList{"@Download$2$114&3&1&1&5&0&1&0&1&1&1&114&3&1&3&5&0&1&0&1&1&1&114&3&1&1&7&0&1&0&1&1&1&@"};
    // The number after Download$ is 1 here and 2 in the row above, which fits the groups and not
    // the two and three records. In 114&3&3&1&5 the third field is the receiving controller, the
    // fourth a member and the fifth the group.
    QTest::newRow("one group of two") << 3
                                      << QStringList{"@Download$1$114&3&3&1&5&0&1&0&1&1&1&114&3&3&3&5&0&1&0&1&1&1&@"};
    QTest::newRow("no group sends nothing") << 2 << QStringList{};
}

void TestGroupDownload::controllerGroupsGoOutAsRecords114()
{
    QFETCH(int, controller);
    QFETCH(QStringList, sent);
    CManagerController *manager = m_project.project()->controllerManagers().value(controller);
    QVERIFY(manager);
    DialogGroupSet dialog(nullptr, controller);
    connect(&dialog, &DialogGroupSet::sendEvent, manager, &CManager::receiveEvent);
    dialog.form().DownLoadButton->click();
    // There is no arrival to wait for when nothing is expected, so the test allows 50 ms for a
    // stray packet. It then compares the whole command list, not just the downloads.
    if (sent.isEmpty()) {
        CGlobal::waitMs(50);
        QCOMPARE(m_fake->commands(), QStringList());
        QCOMPARE(m_sink->texts(), QStringList());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(downloads(*m_fake), sent, 5000);
    // Lets the link finish its acknowledgements before cleanup destroys it, and before the
    // messages are searched for the word for failure.
    QTRY_VERIFY_WITH_TIMEOUT(m_link->pendingPackets() == 0 && !m_link->isReplyTimerActive(), 5000);
    QVERIFY2(!m_sink->texts().join(QLatin1Char('|')).contains(QStringLiteral("失败")),
             qPrintable(m_sink->texts().join(QLatin1Char('|'))));
}

QTEST_MAIN(TestGroupDownload)
#include "tst_groupdownload.moc"
