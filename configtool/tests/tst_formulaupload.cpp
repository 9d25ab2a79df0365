/*
 * Follows uploaded formulas from a simulated controller to rows in the project database. A request
 * event goes into the UDP link, the reply comes back as events through the manager, and a lambda
 * queues them in the store, which writes them after three timer ticks. A separate table-driven
 * slot checks the manager's filter alone, without link or store. Both rely on initTestCase, which
 * opens the project, creates the tables and sets the global configuration.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CManagerFormula.h"
#include "CProjectSchema.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "FakeControllerLinkSettings.h"
#include "QProject.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

namespace {

// Values joined by '|', as the expectations below are written.
QStringList rows(const QString &statement)
{
    return CTemplateProjectFixture::rowsJoined(statement, QLatin1Char('|'));
}

} // namespace

// Formulas uploaded from the fake controller through the real UDP link reach
// the controller's formula manager and, through the listener the formula
// window would be, the store, which saves the burst once it has gone quiet.
class tst_FormulaUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managerPassesOnlyReceivedRecords_data();
    void managerPassesOnlyReceivedRecords();
    void uploadedFormulasAreSavedTogether();

private:
    // CGlobal is handed this fixture's project, so the fixture is a member and lives as long as
    // the test object, not just for initTestCase.
    CTemplateProjectFixture m_fixture;
};

void tst_FormulaUpload::initTestCase()
{
    QVERIFY(m_fixture.open());
    QVERIFY(CProjectSchema::createFormulaTables(m_fixture.project()->database(), 1));
    // The expected rows belong to family 250, where a leading 'f' means state 1, as in the stored
    // row 52|11|1.
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setProject(m_fixture.project());
    CGlobal::instance()->setSelectedControllerId(1);
}

void tst_FormulaUpload::managerPassesOnlyReceivedRecords_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("passed");
    QTest::newRow("download") << 0 << false;
    QTest::newRow("upload request") << 1 << false;
    QTest::newRow("add") << 2 << false;
    QTest::newRow("progress") << 7 << false;
    QTest::newRow("received") << 9 << true;
}

void tst_FormulaUpload::managerPassesOnlyReceivedRecords()
{
    // The event is otherwise the same for the listed commands, so the command alone decides. 9
    // must come out once through sendFormulaEvent with its text unchanged, and sendEvent must stay
    // silent throughout.
    QFETCH(int, command);
    CManagerFormula manager(3);
    QCOMPARE(manager.controllerId(), 3);
    QSignalSpy passed(&manager, &CManager::sendFormulaEvent);
    QSignalSpy others(&manager, &CManager::sendEvent);
    CEvent event;
    event.m_nCommand = command;
    event.m_uchKind = 5;
    event.m_strText2 = QStringLiteral("=1,0,13,g;");
    manager.receiveEvent(QVariant::fromValue(event));
    QTEST(passed.count() == 1, "passed");
    QCOMPARE(others.count(), 0);
    // first() must not be called on an empty spy, and most rows expect no signal.
    if (passed.count())
        QCOMPARE(passed.first().first().value<CEvent>().m_strText2, event.m_strText2);
    // A variant without a record is no record received.
    manager.receiveEvent(QVariant(42));
    QCOMPARE(passed.count(), command == 9 ? 1 : 0);
}

void tst_FormulaUpload::uploadedFormulasAreSavedTogether()
{
    CRecordingMessageSink sink;
    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    // The port is read from the link, so this can only follow the link's construction. The 11
    // given to setQueryAnswers below is the first value of the query that is checked after the
    // upload.
    fake.setToolFilePort(link.filePort());
    // Two formulas of controller 1 in one reply: Id, Type, Level, record,
    // number, text and one unread field each.
    fake.setQueryAnswers(11, {"@Upload$2$211&16&"
                              "1&51&1&2&12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;=desc=t1=0&1&a&x&"
                              "1&52&100&1&f1,1,11xh1,5><=1,0,13,g;=it's=t2=5&2&b&x@"});

    CManagerFormula manager(1);
    CLinkageManager store;
    QSignalSpy saved(&store, &CLinkageManager::sendSaveOk);
    connect(&link, &CIODevice::sendEvent, &manager, &CManager::receiveEvent);
    // Passing the store as context ends the connection when the store is destroyed, so the
    // captured reference is not used after that.
    connect(&manager, &CManager::sendFormulaEvent, &store, [&store](QVariant value) {
        const CEvent event = value.value<CEvent>();
        if (event.m_nCommand == 9 && event.m_uchKind == 5)
            store.queueSave(event);
    });

    CEvent request;
    request.m_nCommand = 1;
    request.m_nIoKey = 4;
    request.m_uchKind = 5;
    request.m_uchControllerId = 1;
    request.m_nLast = 1;
    link.receiveEvent(QVariant::fromValue(request));
    // The reply arrives over a real socket, so this runs the event loop until both formulas are
    // queued. Nothing is in the database yet.
    QTRY_COMPARE(store.queuedCount(), 2);
    QCOMPARE(fake.commands().last(), QStringLiteral("@Query$1$11&3&1&0&1@"));

    // The save runs on the third quiet tick, not before.
    for (int tick = 1; tick <= 3; ++tick) {
        // Checked before the tick is sent, so the first two ticks are shown to save nothing.
        // sendEvent delivers at once, and no real time has to pass.
        QCOMPARE(saved.count(), 0);
        QTimerEvent event(store.saveTimerId());
        QCoreApplication::sendEvent(&store, &event);
    }
    QCOMPARE(saved.count(), 1);
    QVERIFY(saved.first().first().toBool());
    // Lifetime and CanRestore come from the record text: '=t2=5' gives 5 and '><=' gives 1 for
    // formula 52. The apostrophe in it's has to survive the SQL.
    QCOMPARE(rows(QStringLiteral("select Id, ControllerId, Type, Level, Lifetime, CanRestore, Description, Title "
                                 "from FormulaInfo_1 order by Id")),
             (QStringList{"51|1|1|2|0|0|desc|t1", "52|1|100|1|5|1|it's|t2"}));
    // InIndex numbers the groups and Sequence the elements within a group, both from 1. The timer
    // z8:30 is the first element of the second group, hence 2|1 at the end of its row.
    QCOMPARE(rows(QStringLiteral("select FormulaId, DevType, State, Zone0, DevNum0, InIndex, Sequence "
                                 "from FormulaInItems_1 order by Id")),
             (QStringList{"51|11|0|000012|05|1|1", "51|11|55|000012|06|1|2", "51|960|48|8|30|2|1",
                          "52|11|1|000001|01|1|1", "52|900|40|1|5|1|2"}));
    // The last number of the LED term h2,7,b,3 is stored in DelayTime, the column that holds 30
    // for n30s.
    QCOMPARE(rows(QStringLiteral("select FormulaId, DevType, State, DelayTime, Neighbor from FormulaOutItems_1 order by Id")),
             (QStringList{"51|13|7|30|1", "51|901|1|3|0", "52|13|6|0|0"}));
    QCOMPARE(store.recordedTypes(1), (QMap<int, quint8>{{51, 1}, {52, 100}}));
}

QTEST_MAIN(tst_FormulaUpload)
#include "tst_formulaupload.moc"
