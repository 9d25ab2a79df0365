/*
 * Drives the multi-line panel manager through its public calls and events, then reads the outcome
 * back with SQL from PanelInfo and DeviceInfo. Adding a panel writes one PanelInfo row and its
 * DeviceInfo output rows, and an edit changes the current model and reaches the database after
 * three quiet timer ticks. The last test sends outputs through a UDP link to a fake controller and
 * back. The tests share one project database and the CConfig singleton, so init() puts both back
 * to a known state before each test.
 */
#include "CManagerPanelMulti.h"
#include "CRecordingMessageSink.h"
#include "ManagerTestEvents.h"
#include "ManagerUdpLink.h"
#include "ZoneTestProject.h"

#include <QSignalSpy>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

CEvent addPanels(int controller, int first, int count, int kind = BranchMultiLine)
{
    return addItemsEvent(kind, controller, first, count);
}

// Joins the columns the tests compare into one string; an untouched output reads "000000,0,3,,,".
// Joining with || gives NULL as soon as one operand is NULL, so the last three columns, which may
// be unset, go through ifnull.
QString outputRow(int panel, int output)
{
    return P::text(QStringLiteral("select ZoneNo || ',' || ZoneLocalNo || ',' || DeviceType || ',' || "
                                  "ifnull(Config3, '') || ',' || ifnull(Config4, '') || ',' || ifnull(Description, '') "
                                  "from DeviceInfo where ControllerId = 1 and type = 1 and LoopId = %1 and "
                                  "DevOneCode = %2")
                       .arg(panel)
                       .arg(output));
}

// Sorts in the inner select because group_concat itself promises no order. Controllers are not
// filtered, so a panel stored under a wrong controller would show up here too.
QString panelRows()
{
    return P::text(QStringLiteral("select group_concat(PanelNo) from (select PanelNo from PanelInfo where "
                                  "paneltype = 11 order by PanelNo)"));
}

} // namespace

class TestManagerPanelMulti : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { CManager::resetWaiter(); }

    void countAddsAndRemovesPanels_data();
    void countAddsAndRemovesPanels();
    void panelWhoseRowsAreRefusedIsNotAdded();
    void editsAreSavedAfterTheQuietTicks_data();
    void editsAreSavedAfterTheQuietTicks();
    void undoRestoresBothCodes();
    void outputsTravelThroughTheUdpLink();

private:

    ZoneTestProject m_project;
};

void TestManagerPanelMulti::initTestCase()
{
    QVERIFY(m_project.openWithControllers(QStringLiteral("(1, 'ML', 'a')")));
}

void TestManagerPanelMulti::init()
{
    // The entry lives in a singleton and some tests change it, so it is set back to 0, which the
    // first data row below shows to mean 16 outputs.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("ML")).mulDeviceInPanel = 0;
    QVERIFY(P::clearForManager(1, 11));
}

void TestManagerPanelMulti::countAddsAndRemovesPanels_data()
{
    QTest::addColumn<int>("perPanel");
    QTest::addColumn<int>("outputs");
    QTest::newRow("none given: 16") << 0 << 16;
    QTest::newRow("model with 8") << 8 << 8;
}

void TestManagerPanelMulti::countAddsAndRemovesPanels()
{
    QFETCH(int, perPanel);
    QFETCH(int, outputs);
    CConfig::instance()->controllerTypeEntry(QStringLiteral("ML")).mulDeviceInPanel = perPanel;
    CManagerPanelMulti manager(1);
    // Watches the first manager for the whole test; the last check expects no tree event from its
    // adding and deleting.
    QSignalSpy nodes(&manager, &CManager::sendEvent);
    manager.addItem(addPanels(1, 1, 2));
    // Requests of another kind or controller change nothing.
    manager.addItem(addPanels(1, 5, 1, BranchDisplay));
    // Must be registered before the call that logs it. QtTest fails the test if the message never
    // arrives, so this also proves the request was refused aloud.
    QTest::ignoreMessage(QtWarningMsg, "multi-line panels: add request of controller 2 ignored by 1");
    manager.addItem(addPanels(2, 6, 1));
    QCOMPARE(panelRows(), QStringLiteral("1,2"));
    QCOMPARE(P::text(QStringLiteral("select count(*) from DeviceInfo where type = 1 and LoopId = 2")),
             QString::number(outputs));
    QCOMPARE(P::text(QStringLiteral("select DevProperty from DeviceInfo where type = 1 and DevOneCode = 1 and "
                                    "LoopId = 1")),
             QStringLiteral("00-未定义"));
    QCOMPARE(outputRow(1, 1), QStringLiteral("000000,0,3,,,"));

    // Only the PanelInfo row goes. The outputs stay in DeviceInfo, which is why the update below
    // still finds rows to mark as 'kept'.
    manager.deleteItem(2);
    QCOMPARE(panelRows(), QStringLiteral("1"));
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Description = 'kept' where type = 1 and LoopId = 2")));
    // Adding it again, and again over a row that exists, keeps one row and the old outputs.
    manager.addItem(addPanels(1, 2, 1));
    // Asks for panels 1 and 2, which both exist by now. The row count below would double if
    // outputs were inserted again, and 'kept' would be lost if they were replaced.
    manager.addItem(addPanels(1, 1, 2));
    QCOMPARE(panelRows(), QStringLiteral("1,2"));
    QCOMPARE(P::text(QStringLiteral("select count(*) || ',' || min(Description) from DeviceInfo where type = 1 and "
                                    "LoopId = 2")),
             QStringLiteral("%1,kept").arg(outputs));
    QAbstractItemModel *grid = manager.getModel(2, 1);
    QCOMPARE(grid->rowCount(), outputs);
    QCOMPARE(grid->columnCount(), 8);
    QCOMPARE(grid->index(0, 7).data().toString(), QStringLiteral("kept"));
    // A new output has no codes: its property cells stay empty.
    QCOMPARE(grid->index(0, 5).data().toString() + grid->index(0, 6).data().toString(), QString());

    // A second manager has to find the panels in the database, as it took no part in adding them.
    CManagerPanelMulti reopened(1);
    QSignalSpy tree(&reopened, &CManager::sendEvent);
    reopened.loadTree();
    QCOMPARE(tree.count(), 2);
    QCOMPARE(tree.first().first().value<CEvent>().m_strText1, QStringLiteral("直控盘"));
    QCOMPARE(nodes.count(), 0);
}

// The database refuses the outputs of a new panel: no PanelInfo row is left
// behind for outputs that do not exist, and the operator is told.
void TestManagerPanelMulti::panelWhoseRowsAreRefusedIsNotAdded()
{
    CRecordingMessageSink sink;
    CManagerPanelMulti manager(1);
    // Aborts only inserts for panel 3, while the request covers panels 2 and 3. Panel 2 must
    // survive, so a refusal undoes one panel and not the whole request.
    QVERIFY(P::run(QStringLiteral("create trigger refuseOutputs before insert on DeviceInfo when new.LoopId = 3 "
                                  "begin select raise(abort, 'refused'); end")));
    manager.receiveEvent(QVariant::fromValue(addPanels(1, 2, 2)));
    // The trigger would otherwise stay in the database that the later tests share, so it goes
    // before the first check that can end this test early.
    QVERIFY(P::run(QStringLiteral("drop trigger refuseOutputs")));
    QCOMPARE(panelRows(), QStringLiteral("2"));
    QCOMPARE(P::text(QStringLiteral("select count(*) from DeviceInfo where type = 1 and LoopId = 3")),
             QStringLiteral("0"));
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("保存失败，修改尚未存入项目数据库！")});
}

void TestManagerPanelMulti::editsAreSavedAfterTheQuietTicks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("row2");
    QTest::addColumn<QString>("row3");
    // A first row of 1 with a count of 2 edits rows 1 and 2, which are outputs 2 and 3. The text
    // "1&0" is split at the & into Config3 = 1 and Config4 = 0.
    QTest::newRow("output property 1&0") << "1&0" << 1 << 2 << 5 << "000000,0,3,1,0," << "000000,0,3,1,0,";
    // With a first row of -1 the count is itself the index of the one row to edit: 2 means row 2,
    // so output 3 changes and output 2 does not.
    QTest::newRow("line check, one row") << "2&1" << -1 << 2 << 6 << "000000,0,3,,," << "000000,0,3,2,1,";
    QTest::newRow("zone") << "000012" << 1 << 1 << 2 << "000012,0,3,,," << "000000,0,3,,,";
    QTest::newRow("zone-local number") << "07" << -1 << 1 << 3 << "000000,7,3,,," << "000000,0,3,,,";
    // The number before the dash is stored without its leading zero, so "012-x" becomes 12.
    QTest::newRow("start device type") << "012-x" << -1 << 1 << 4 << "000000,0,12,,," << "000000,0,3,,,";
    QTest::newRow("description") << "Pump" << 1 << 2 << 7 << "000000,0,3,,,Pump" << "000000,0,3,,,Pump";
    QTest::newRow("text without & refused") << "1" << 1 << 2 << 5 << "000000,0,3,,," << "000000,0,3,,,";
    // The panel has 16 outputs, rows 0 to 15, and 15 + 3 runs past them. The whole edit is
    // refused, not cut down to the rows that exist.
    QTest::newRow("range past the end refused") << "Pump" << 15 << 3 << 7 << "000000,0,3,,," << "000000,0,3,,,";
    QTest::newRow("negative first row refused") << "Pump" << -3 << 2 << 7 << "000000,0,3,,," << "000000,0,3,,,";
}

void TestManagerPanelMulti::editsAreSavedAfterTheQuietTicks()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, column);
    QFETCH(QString, row2);
    QFETCH(QString, row3);
    CManagerPanelMulti manager(1);
    manager.addItem(addPanels(1, 3, 1));
    manager.getModel(3, 1);
    // Data rows that leave both outputs at their defaults are the refused ones, and just these
    // must log a warning.
    if (row2 == row3 && row2 == QStringLiteral("000000,0,3,,,"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused|do not all exist")));
    manager.receiveUpdate(text, first, count, column);
    quietSaveTick(manager);
    quietSaveTick(manager);
    // Two ticks are not enough: the database still holds the old row, and the third tick writes
    // it.
    QCOMPARE(outputRow(3, 2), QStringLiteral("000000,0,3,,,"));
    quietSaveTick(manager);
    QCOMPARE(outputRow(3, 2), row2);
    QCOMPARE(outputRow(3, 3), row3);
    QVERIFY(!manager.currentModel()->isDirty());
}

void TestManagerPanelMulti::undoRestoresBothCodes()
{
    CManagerPanelMulti manager(1);
    manager.addItem(addPanels(1, 3, 1));
    // Runs before getModel() so that the model starts from codes 4 and 1, the values the undo has
    // to bring back.
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set Config3 = 4, Config4 = 1 where type = 1 and DevOneCode = 1")));
    manager.getModel(3, 1);
    QSignalSpy undoState(&manager, &CManager::sendUnDoEvent);
    QVERIFY(editTwiceAndSubmit(manager, 6, QStringLiteral("1&0"), QStringLiteral("2&0")));
    QCOMPARE(outputRow(3, 1), QStringLiteral("000000,0,3,2,0,"));
    QCOMPARE(undoState.last().first().toBool(), true);
    // One undo goes back past both edits to 4 and 1; stopping at the first edit would leave 1 and
    // 0.
    manager.undo();
    QCOMPARE(outputRow(3, 1), QStringLiteral("000000,0,3,4,1,"));
    QCOMPARE(outputRow(3, 2), QStringLiteral("000000,0,3,,,"));
    QCOMPARE(undoState.last().first().toBool(), false);
}

void TestManagerPanelMulti::outputsTravelThroughTheUdpLink()
{
    CRecordingMessageSink sink;
    ManagerUdpLink link;
    QVERIFY(link.bound());
    CFakeController &fake = link.fake();
    // Two outputs are enough here: output 2 is downloaded and output 1 is uploaded.
    CConfig::instance()->controllerTypeEntry(QStringLiteral("ML")).mulDeviceInPanel = 2;
    CManagerPanelMulti manager(1);
    link.wire(&manager);
    manager.addItem(addPanels(1, 3, 1));
    QVERIFY(P::run(QStringLiteral("update DeviceInfo set ZoneNo = '000012', ZoneLocalNo = '3', DeviceType = '12', "
                                  "Config3 = 5, Config4 = 1, Description = 'Fan' where type = 1 and DevOneCode = 2")));
    manager.loadTree();
    manager.getModel(3, 1);

    manager.receiveEvent(QVariant::fromValue(transferEvent(0, BranchMultiLine, 1, 3, 1, 2)));
    // The reply path is asynchronous, so the check polls for up to five seconds. In the command,
    // zone 000012 and local number 3 are joined as 00001203, followed by type 12, Config3 = 5, the
    // description and Config4 = 1.
    QTRY_VERIFY2_WITH_TIMEOUT(fake.commands().join('\n').contains(QStringLiteral("102&7&1&3&2&00001203&12&5&Fan&1&")),
                              qPrintable(fake.commands().join('\n')), 5000);

    // The field 00000902004 splits into zone 000009, local number 02 and device type 004, giving
    // the "000009,2,4" expected below.
    fake.setQueryAnswers(2, {"@Upload$1$202&13&1&3&1&00000902004&0&West&6&0&0&0&0@"});
    manager.receiveEvent(QVariant::fromValue(transferEvent(1, BranchMultiLine, 1, 3, 1, 1)));
    // The upload's last record is stored at its end, without the delay.
    QTRY_COMPARE_WITH_TIMEOUT(outputRow(3, 1), QStringLiteral("000009,2,4,6,0,West"), 5000);
    QCOMPARE(manager.uploadTimer()->interval(), 2000);
    QVERIFY(!manager.uploadTimer()->isActive());
}

QTEST_MAIN(TestManagerPanelMulti)
#include "tst_managerpanelmulti.moc"
