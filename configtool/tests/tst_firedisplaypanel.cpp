/*
 * Drives the alarm display manager and its table view against a project database and a simulated
 * controller, comparing the rows stored in DeviceInfo, the cells of the grid and the messages
 * caught by the sink. A test typically inserts panels with addPanel, calls getModel to load them,
 * edits through the manager or the view and reads the result back with SQL. The manager is started
 * and stopped around each test run, while the project, CConfig and CGlobal are shared, so flags
 * kept there are reset where a test depends on them. Saving is delayed, so tests submit the model
 * themselves or poll for the result.
 */
#include "CAlarmDisPlayView_KorController.h"
#include "CManagerAlarmDisPlay.h"
#include "CommandClicks.h"
#include "ManagerTestEvents.h"
#include "PanelManagerFixture.h"
#include "DevZoneDelegate.h"
#include "NoEditDelegate.h"
#include "modeDevice.h"
#include "QWidgetRealCurve.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <QSignalSpy>
#include <QSqlTableModel>
#include <QtTest>

namespace {

using P = ZoneTestProject;
using M = CManagerAlarmDisPlay;

// Reads the stored range straight from the database, bypassing the manager's models. Numbers come
// back unpadded and null becomes empty text, so start 3 without an end gives "3-". The query is
// fixed to loop 1; panels of other loops can't be checked with it.
QString range(int oneCode)
{
    return P::text(QStringLiteral("select ifnull(Config3, '') || '-' || ifnull(Config4, '') from DeviceInfo "
                                  "where LoopId = 1 and DevOneCode = %1 and DeviceType = 10")
                       .arg(oneCode));
}

// Joins the two zone cells as the table displays them, in contrast to range(), which returns the
// stored numbers: a stored 12 is "12" there and "000012" here.
QString shown(const QAbstractItemModel *model, int row)
{
    return model->index(row, M::ColStartZone).data().toString() + QLatin1Char('-')
        + model->index(row, M::ColEndZone).data().toString();
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data; init and cleanup surround each data row. Helpers belong in the plain private section,
// where they are not taken for tests.
class TestFireDisplayPanel : public QObject, private PanelManagerFixture<M>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsPanelsOfLoops_data();
    void listsPanelsOfLoops();
    void showsZones();
    void zoneEdit_data();
    void zoneEdit();
    void severalRowsOneRefused();
    void undoBringsBackValueBeforeEdit();
    void undoRestoresOnlyItsOwnStep_data();
    void undoRestoresOnlyItsOwnStep();
    void refusedSaveKeepsTheEditsUnsavedAndWarns();
    void uploadThroughTheUdpLink();
    void loopErrorShownOncePerDownload();
    void downloadRecord();
    void downloadOfATableRowSendsThatDisplay_data();
    void downloadOfATableRowSendsThatDisplay();
    void tableMenu_data();
    void tableMenu();
    void increaseChecksEachCell();
    void curveActionShowsTheRowsDevice();

private:
    void addPanel(int loop, int oneCode, const QString &start, const QString &end);
    void upload(const QByteArray &answer);

};

void TestFireDisplayPanel::initTestCase()
{
    CConfig::instance()->m_nControllerType = 250;
    QVERIFY(m_project.open());
    // Panels are stored with device type 10, and this entry supplies the name that the type column
    // shows as "010-Display".
    CConfig::instance()->m_mapDeviceType.insert(10, DeviceTypeInfo(10, QStringLiteral("Display"), QString(), true));
}

void TestFireDisplayPanel::init()
{
    // Both tables are emptied because the project stays open for the whole run; rows left by an
    // earlier test would change row numbers and listings. If this check fails, Qt Test skips the
    // test function.
    QVERIFY(P::run("delete from DeviceInfo") && P::run("delete from PanelInfo"));
    // The flag mutes repeated loop errors and lives in a singleton that outlasts the manager, so a
    // loop error in an earlier test would otherwise silence the next one.
    CGlobal::instance()->m_bLoopIdError = false;
    startManager();
    // Shortens the delayed save to a tick of 1 ms, so the QTRY checks see stored rows almost at
    // once.
    m_manager->setSaveTickMs(1);
}

void TestFireDisplayPanel::cleanup()
{
    // Runs after failed tests too. Views are locals of the tests, so they are gone before the
    // manager they were given is stopped.
    stopManager();
}

// Inserts one panel of controller 1. The zones are pasted in as SQL literals, unquoted, and an
// empty string becomes null, which is how a panel without a start or end is made. A failing insert
// returns from this helper alone; the calling test goes on.
void TestFireDisplayPanel::addPanel(int loop, int oneCode, const QString &start, const QString &end)
{
    // The marker %2 occurs twice and both places are filled by the same arg call, so panel 7 also
    // gets the description 'd7'. Zone '000003' and local number 4 are the source of the codes
    // other tests expect.
    QVERIFY(P::run(QStringLiteral("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, ZoneNo, ZoneLocalNo, "
                                  "DeviceType, type, Config3, Config4, Description, PanelNo, IsOnline, PASProperty) "
                                  "values (1, %1, %2, '000003', 4, 10, 0, %3, %4, 'd%2', '2', 1, 0)")
                       .arg(loop)
                       .arg(oneCode)
                       .arg(start.isEmpty() ? QStringLiteral("null") : start)
                       .arg(end.isEmpty() ? QStringLiteral("null") : end)));
}

// The controller answers the query of loop 1's display panels with answer,
// through the UDP link; returns when the uploaded rows are stored.
void TestFireDisplayPanel::upload(const QByteArray &answer)
{
    // The spy has to exist before the query goes out, or a quick refresh signal would be missed
    // and the wait below would not end on it.
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    uploadAnswer(BranchAlarmDisplay, 3, 6, answer, [&refresh](const CFakeController &) { return !refresh.isEmpty(); });
}

void TestFireDisplayPanel::listsPanelsOfLoops_data()
{
    QTest::addColumn<QString>("loops"); // values of PanelInfo rows
    QTest::addColumn<QString>("listed"); // loop/one-code of the rows shown
    // Of the four rows, just loop 1 qualifies: loop 2 has type 106, loop 3 differs from loop 1
    // merely in number and name '99', and loop 4 belongs to controller 2.
    QTest::newRow("loops of type 6") << "(1, 1, 6, 'a'), (1, 2, 106, 'b'), (1, 3, 6, '99'), (2, 4, 6, 'c')"
                                     << "1/1 1/2";
    // With no loop of type 6 to exclude, the displays on all four loops are listed.
    QTest::newRow("no loop rows") << "(1, 2, 106, 'b')" << "1/1 1/2 2/1 3/1 4/1";
}

void TestFireDisplayPanel::listsPanelsOfLoops()
{
    QFETCH(QString, loops);
    QFETCH(QString, listed);
    QVERIFY(P::run("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values " + loops));
    addPanel(1, 1, "1", "2");
    addPanel(1, 2, "1", "2");
    addPanel(2, 1, "1", "2");
    addPanel(3, 1, "1", "2");
    addPanel(4, 1, "1", "2");
    // Three decoys that must stay out of the list: a device of type 3, a display whose type column
    // is 1 and a display of controller 2.
    QVERIFY(P::run("insert into DeviceInfo (ControllerID, LoopId, DevOneCode, DeviceType, type) values "
                   "(1, 1, 9, 3, 0), (1, 1, 8, 10, 1), (2, 1, 7, 10, 0)"));
    QAbstractItemModel *model = m_manager->getModel(0, 1);
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, 0).data().toString() + QLatin1Char('/') + model->index(r, 1).data().toString();
    // Sorting makes the comparison independent of the order in which the model returns the rows.
    rows.sort();
    QCOMPARE(rows.join(QLatin1Char(' ')), listed);
    // Pins the start zone to column 4, the number the edit and selection tests use directly.
    QCOMPARE(model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("起始分区"));
}

void TestFireDisplayPanel::showsZones()
{
    addPanel(1, 1, "0", "12");
    addPanel(1, 2, "", "7");
    QAbstractItemModel *model = m_manager->getModel(0, 1);
    // A display without its start zone shows none: the download sends none.
    QCOMPARE(shown(model, 0), QStringLiteral("000000-000012"));
    // A null start zone is displayed like a stored 0, so the cell alone doesn't tell the two
    // apart.
    QCOMPARE(shown(model, 1), QStringLiteral("000000-000007"));
    QCOMPARE(model->index(0, M::ColType).data().toString(), QStringLiteral("010-Display"));
    QCOMPARE(model->index(0, M::ColLocal).data().toString(), QStringLiteral("04"));
    QCOMPARE(model->index(0, M::ColDescription).data().toString(), QStringLiteral("d1"));
}

void TestFireDisplayPanel::zoneEdit_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("cell");
    // The limits are inclusive: 12 is not greater than the end 12, so the edit stands, while 13 in
    // the next row is refused and the cell returns to 000005.
    QTest::newRow("start equal end") << "5" << "12" << 4 << "000012" << false << "12-12" << "000012";
    QTest::newRow("start above end") << "5" << "12" << 4 << "000013" << true << "5-12" << "000005";
    QTest::newRow("end below start") << "5" << "12" << 5 << "000004" << true << "5-12" << "000012";
    QTest::newRow("end above start") << "5" << "12" << 5 << "000020" << false << "5-20" << "000020";
    // No end set yet is no end the start could lie after.
    QTest::newRow("start with no end set") << "" << "" << 4 << "000003" << false << "3-" << "000003";
    // Column 6 is the description; text there passes without the zone check and leaves the range
    // alone.
    QTest::newRow("other column") << "5" << "12" << 6 << "x" << false << "5-12" << "x";
}

void TestFireDisplayPanel::zoneEdit()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, stored);
    QFETCH(QString, cell);
    addPanel(1, 1, start, end);
    // Called for its effect: it loads the rows into the manager, and without that there is no grid
    // row 0 to edit.
    m_manager->getModel(0, 1);
    // Cleared first because a refused edit sets it and increaseChecksEachCell leaves it true; the
    // check below needs to see this edit's own result.
    CGlobal::instance()->m_bZoneWarningShown = false;
    edit(0, column, text);
    QCOMPARE(m_sink->texts(), refused ? QStringList{"开始分区不能大于结束分区！"} : QStringList());
    QCOMPARE(CGlobal::instance()->m_bZoneWarningShown, refused);
    QTRY_COMPARE(range(1), stored); // the delayed save
    QCOMPARE(m_manager->gridModel()->item(0, column)->text(), cell);
}

void TestFireDisplayPanel::severalRowsOneRefused()
{
    addPanel(1, 1, "1", "9");
    addPanel(1, 2, "2", "4");
    addPanel(1, 3, "3", "8");
    m_manager->getModel(0, 1);
    // The two calls take their numbers in different order: capture gets row 0, column 4 and three
    // rows, receiveUpdate gets row 0, three rows and column 4. Capturing comes before the update,
    // while the old values are still there.
    QVERIFY(m_manager->capture(0, 4, 3));
    m_manager->receiveUpdate(QStringLiteral("000006"), 0, 3, 4);
    // Writes the rows now, so the database can be read without waiting for the delayed save.
    QVERIFY(CGlobal::instance()->submitModel(m_manager->tableModel()));
    QCOMPARE(m_sink->texts().size(), 1);
    // Start zone 6 fits the ends 9 and 8 of panels 1 and 3 but exceeds the end 4 of panel 2. A
    // refused row falls back alone and doesn't hold up its neighbours.
    QCOMPARE(range(1), QStringLiteral("6-9"));
    QCOMPARE(range(2), QStringLiteral("2-4"));
    QCOMPARE(range(3), QStringLiteral("6-8"));
    QCOMPARE(m_manager->gridModel()->item(1, 4)->text(), QStringLiteral("000002"));
}

void TestFireDisplayPanel::undoBringsBackValueBeforeEdit()
{
    addPanel(1, 1, "1", "9");
    m_manager->getModel(0, 1);
    QSignalSpy undoState(m_manager.get(), &CManager::sendUnDoEvent);
    edit(0, 4, QStringLiteral("000003"));
    edit(0, 4, QStringLiteral("000005"));
    // The signal's first argument tells whether there is something to undo: true after the edits,
    // false once the undo has used them up.
    QCOMPARE(undoState.last().first().toBool(), true);
    // Both edits since the last undo are taken back: the row holds what it
    // held before the first, not the value it passed through.
    QCOMPARE(m_manager->undo(), false);
    QCOMPARE(range(1), QStringLiteral("1-9"));
    QCOMPARE(m_manager->gridModel()->item(0, 4)->text(), QStringLiteral("000001"));
    QCOMPARE(undoState.last().first().toBool(), false);
    // With controller 2 selected, an edit in the grid must not reach controller 1's panel, even
    // when the model is submitted explicitly.
    CGlobal::instance()->setSelectedControllerId(2);
    edit(0, 4, QStringLiteral("000007"));
    QVERIFY(CGlobal::instance()->submitModel(m_manager->tableModel()));
    QCOMPARE(range(1), QStringLiteral("1-9"));
}

void TestFireDisplayPanel::undoRestoresOnlyItsOwnStep_data()
{
    QTest::addColumn<bool>("undoBeforeUpload");
    QTest::addColumn<QStringList>("ranges");
    // Panels 1 and 2 uploaded as 5-11 and 7-8; panel 3's edit undone.
    QTest::newRow("edit, undo, upload, edit, undo") << true << QStringList{"5-11", "7-8", "1-9"};
    // The upload came after the edit: the undo has nothing of its own left on panels 1 and 2.
    QTest::newRow("edit, upload, edit, undo") << false << QStringList{"5-11", "7-8", "1-9"};
}

void TestFireDisplayPanel::undoRestoresOnlyItsOwnStep()
{
    QFETCH(bool, undoBeforeUpload);
    QFETCH(QStringList, ranges);
    for (int oneCode = 1; oneCode <= 3; ++oneCode)
        addPanel(1, oneCode, "1", "9");
    m_manager->getModel(0, 1);
    // Edits column 4 with start zones 2, 3 and 4, which lie below the end 9, so the zone check
    // refuses none of them and the outcome depends on the undo steps alone.
    editUploadEditUndo(
        4, {"000002", "000003", "000004"}, undoBeforeUpload,
        [this]() {
            upload("@Upload$1$2201&2&1&1&1&00000304010&10&x&000005&000011&0&0&0&0&0&1&1&2&00000304010&10&x&000007&000008&0&0&0&0&0@");
            // Checked inside the callback, so the uploaded ranges are known to be stored before
            // the second edit starts. The extra parentheses are needed because the preprocessor
            // would split the braced list at its commas.
            QCOMPARE((QStringList{range(1), range(2)}), (QStringList{"5-11", "7-8"}));
        },
        [](int) {});
    QCOMPARE((QStringList{range(1), range(2), range(3)}), ranges);
}

// The database refuses the rows: the edit is not reported as saved, the
// project stays marked unsaved and the operator is told.
void TestFireDisplayPanel::refusedSaveKeepsTheEditsUnsavedAndWarns()
{
    addPanel(1, 1, "1", "9");
    m_manager->getModel(0, 1);
    // The trigger aborts each update of DeviceInfo, so a save fails in the database itself while
    // the edit stays pending in the model.
    QVERIFY(P::run("create trigger refuseRanges before update on DeviceInfo begin select raise(abort, 'refused'); end"));
    CGlobal::instance()->setModified(true);
    edit(0, 4, QStringLiteral("000003"));
    // The first warning comes from the delayed save. DataSubmit below then tries again under the
    // same trigger and adds the second, which is why two identical texts are expected.
    QTRY_VERIFY(!m_sink->texts().isEmpty());
    QVERIFY(CGlobal::instance()->isModified());
    m_manager->DataSubmit();
    QVERIFY(P::run("drop trigger refuseRanges"));
    QVERIFY(CGlobal::instance()->isModified());
    QCOMPARE(m_sink->texts(), (QStringList{"保存失败，修改尚未存入项目数据库！", "保存失败，修改尚未存入项目数据库！"}));
    QCOMPARE(range(1), QStringLiteral("1-9"));
    // Once the database takes the rows again, the next save stores them.
    m_manager->DataSubmit();
    QCOMPARE(range(1), QStringLiteral("3-9"));
    QVERIFY(!CGlobal::instance()->isModified());
}

void TestFireDisplayPanel::uploadThroughTheUdpLink()
{
    addPanel(1, 1, "1", "2");
    addPanel(1, 2, "1", "2");
    m_manager->getModel(0, 1);
    // The second record names panel 9, which is not in the database. Registering the message
    // beforehand also makes the test fail if the warning doesn't come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no panel 1 1 9.*dropped")));
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    uploadAnswer(BranchAlarmDisplay, 2, 6,
                 "@Upload$1$2201&2&1&1&2&00000304010&10&x&000005&000011&0&0&0&0&0&1&1&9&00000304010&10&x&000007&000008&0&0&0&0&0@",
                 [](const CFakeController &) { return range(2) == QStringLiteral("5-11"); });
    QCOMPARE(range(1), QStringLiteral("1-2"));
    // The wait above ends as soon as the database holds the new range, and the refresh signal may
    // follow later, so it is polled for.
    QTRY_VERIFY(!refresh.isEmpty());
    QCOMPARE(refresh.last().at(0).toInt(), int(BranchAlarmDisplay));
    QCOMPARE(refresh.last().at(2).toInt(), 1);
}

void TestFireDisplayPanel::loopErrorShownOncePerDownload()
{
    CEvent error;
    error.m_nCommand = 6;
    error.m_nJobPart = 8;
    error.m_uchKind = 4;
    error.m_strText2 = QStringLiteral("LoopIdError");
    // The same event is delivered twice: the first shows the message, the second is swallowed
    // because the global flag is by then set.
    m_manager->receiveEvent(QVariant::fromValue(error));
    m_manager->receiveEvent(QVariant::fromValue(error));
    QCOMPARE(m_sink->texts(), QStringList{"回路号错误！"});
    CGlobal::instance()->m_bLoopIdError = false; // a new download
    m_manager->receiveEvent(QVariant::fromValue(error));
    QCOMPARE(m_sink->texts().size(), 2);
}

void TestFireDisplayPanel::downloadRecord()
{
    addPanel(1, 7, "5", "11");
    m_manager->getModel(0, 1);
    const CDevice d = m_manager->toDevice(m_manager->tableModel()->record(0));
    // Folds nine fields into one string so that a mismatch shows the whole record. The code
    // 00000304 is zone 000003 followed by local number 4 in two digits, and the zones travel as
    // plain numbers, 5-11.
    QCOMPARE(QStringLiteral("%1/%2/%3 %4 %5 %6-%7 %8 %9")
                 .arg(d.m_nControllerId)
                 .arg(d.m_uchLoopId)
                 .arg(d.m_uchOneCode)
                 .arg(d.m_uchDevType)
                 .arg(d.m_strCode)
                 .arg(d.m_nConfig3)
                 .arg(d.m_nConfig4)
                 .arg(d.m_uchRecordKind)
                 .arg(d.m_strDescription),
             QStringLiteral("1/1/7 10 00000304 5-11 13 d7"));
    // QCOMPARE needs the same type on both sides, hence the cast; the panel number is stored as
    // the text '2'.
    QCOMPARE(d.m_uchPanelNo, quint8(2));
    QCOMPARE(d.m_nOnline, 1);
}

void TestFireDisplayPanel::downloadOfATableRowSendsThatDisplay_data()
{
    QTest::addColumn<int>("oneCode");
    QTest::newRow("first display of the loop") << 3;
    // The loop has two displays, so a lookup that took one-code 7 for a position in the list would
    // find nothing or the wrong one.
    QTest::newRow("second display, one-code beyond the count") << 7;
}

// The table's download sends one event per row, naming the display by its
// loop and one-code: exactly that display's record goes out.
void TestFireDisplayPanel::downloadOfATableRowSendsThatDisplay()
{
    QFETCH(int, oneCode);
    addPanel(1, 3, "1", "2");
    addPanel(1, 7, "5", "11");
    QList<CDevice> sent;
    connect(m_manager.get(), &CManager::sendData, this, [&sent](QVariant v) { sent << v.value<CDevice>(); });
    // Replaces the pauses between transfers with nothing. The waiter is static and shared by
    // managers, so it must be reset after the event has been handled.
    CManager::setWaiter([](int) {});
    CEvent row = transferEvent(0, BranchAlarmDisplay, 1, 1, oneCode, oneCode);
    row.m_nCount = 2;
    m_manager->receiveEvent(QVariant::fromValue(row));
    CManager::resetWaiter();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(int(sent.first().m_uchOneCode), oneCode);
    // Start zone 1 belongs to display 3 and 5 to display 7, so the content is checked as well as
    // the one-code.
    QCOMPARE(sent.first().m_nConfig3, oneCode == 3 ? 1 : 5);
}

namespace {

// Sets the current cell without touching the selection, then adds the cells one by one, so they
// need not adjoin. Nothing is deselected: a caller that wants a new selection has to clear the old
// one first.
void selectCells(QTableView *view, const QList<QPair<int, int>> &cells, QPair<int, int> current)
{
    QAbstractItemModel *model = view->model();
    view->selectionModel()->setCurrentIndex(model->index(current.first, current.second), QItemSelectionModel::NoUpdate);
    for (const auto &c : cells) {
        const QModelIndex index = model->index(c.first, c.second);
        view->selectionModel()->select(QItemSelection(index, index), QItemSelectionModel::Select);
    }
}

} // namespace

void TestFireDisplayPanel::tableMenu_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("cells"); // row:column list
    QTest::addColumn<int>("actions");
    QTest::newRow("start zones") << 4 << "0:4 1:4" << 4;
    QTest::newRow("description column") << 6 << "0:6" << 0;
    QTest::newRow("device type column") << 3 << "0:3" << 0;
    QTest::newRow("more cells than panels") << 4 << "0:4 1:4 2:4 0:5 1:5 2:5" << 0;
    // Cell 2:5 is emptied by the test below, so its text is shorter than six digits and the menu
    // offers nothing.
    QTest::newRow("short zone text") << 5 << "0:5 2:5" << 0;
}

void TestFireDisplayPanel::tableMenu()
{
    QFETCH(int, current);
    QFETCH(QString, cells);
    QFETCH(int, actions);
    addPanel(1, 1, "1", "9");
    addPanel(1, 2, "2", "9");
    addPanel(1, 3, "3", "9");
    CAlarmDisPlayView_KorController view;
    view.setManager(m_manager.get());
    view.connectManager(m_manager->getModel(0, 1));
    QVERIFY(qobject_cast<DevZoneDelegate *>(view.columnEditor(4)));
    // Both zone columns share one delegate object, so a change to it affects start and end alike.
    QCOMPARE(view.columnEditor(5), view.columnEditor(4));
    QVERIFY(qobject_cast<NoEditDelegate *>(view.columnEditor(6)));
    m_manager->gridModel()->item(2, 5)->setText(QString()); // emptied through the editor
    QList<QPair<int, int>> selected;
    for (const QString &cell : cells.split(QLatin1Char(' ')))
        selected << qMakePair(cell.section(QLatin1Char(':'), 0, 0).toInt(), cell.section(QLatin1Char(':'), 1).toInt());
    selectCells(&view, selected, qMakePair(0, current));
    QCOMPARE(view.menuActions().size(), actions);
}

void TestFireDisplayPanel::increaseChecksEachCell()
{
    addPanel(1, 1, "7", "9");
    addPanel(1, 2, "2", "9");
    addPanel(1, 3, "3", "9");
    addPanel(1, 4, "3", "9");
    CAlarmDisPlayView_KorController view;
    view.setManager(m_manager.get());
    view.connectManager(m_manager->getModel(0, 1));
    selectCells(&view, {{0, 4}, {1, 4}, {2, 4}, {3, 4}}, qMakePair(0, 4));
    // Set as if an earlier edit had been refused already; the message must still appear for this
    // action, and the flag must be true afterwards.
    CGlobal::instance()->m_bZoneWarningShown = true;
    view.slotIncrease();
    QVERIFY(CGlobal::instance()->submitModel(m_manager->tableModel()));
    // Counting starts from the top cell's 7 and gives 7, 8, 9 and 10. The last exceeds the end
    // zone 9, so the fourth row keeps its 3.
    QCOMPARE(QStringList({range(1), range(2), range(3), range(4)}),
             QStringList({"7-9", "8-9", "9-9", "3-9"}));
    QCOMPARE(m_sink->texts(), QStringList{"开始分区不能大于结束分区！"});
    QCOMPARE(m_manager->gridModel()->item(3, 4)->text(), QStringLiteral("000003"));
    QVERIFY(CGlobal::instance()->m_bZoneWarningShown);
    // Without this, rows 0 and 3 would stay selected, because selectCells just adds cells.
    view.selectionModel()->clearSelection();
    // The current cell is now the lower one. Counting from it would start at 9 and reach 10, which
    // would warn.
    selectCells(&view, {{1, 4}, {2, 4}}, qMakePair(2, 4));
    view.slotIncrease();
    // Counted from the top selected cell (000008), the second row reaches 000009: no warning.
    QCOMPARE(m_sink->texts().size(), 1);
    QCOMPARE(m_manager->gridModel()->item(1, 4)->text(), QStringLiteral("000008"));
    QCOMPARE(m_manager->gridModel()->item(2, 4)->text(), QStringLiteral("000009"));
}

void TestFireDisplayPanel::curveActionShowsTheRowsDevice()
{
    addPanel(1, 1, "1", "9");
    addPanel(2, 2, "2", "30");
    // Together with the end zone 30 this gives a level of 6 + 30 - 1 = 35. Panel 1 keeps null
    // there, so taking the wrong panel would show.
    QVERIFY(P::run("update DeviceInfo set Config1 = 6, Config2 = 1 where LoopId = 2"));
    CAlarmDisPlayView_KorController view;
    view.setManager(m_manager.get());
    QAbstractItemModel *model = m_manager->getModel(0, 1);
    view.connectManager(model);
    // The row is searched by its loop column, so the test doesn't rely on the order of the list.
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->index(r, 0).data().toString() == QLatin1String("2"))
            row = r;
    }
    QVERIFY(row >= 0);
    view.setCurrentIndex(model->index(row, 4));
    QAction *curve = nullptr;
    for (QAction *action : view.findChildren<QAction *>()) {
        if (action->text() == QStringLiteral("&曲线"))
            curve = action;
    }
    QVERIFY(curve);
    // The view's context menu keeps the curve action out of the operator's
    // reach; what is checked here is the action's own work.
    const QPoint cell = view.visualRect(view.currentIndex()).center();
    QVERIFY(!CommandClicks::chooseFromContextMenu(view.viewport(), cell, QStringLiteral("曲线")));
    QPointer<QWidgetRealCurve> shown;
    QString label;
    // Triggering the action blocks in the dialog's own event loop, so the inspection is queued
    // beforehand and runs inside that loop. Clicking the back button ends it and lets trigger()
    // return.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QWidgetRealCurve *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        label = shown->findChild<QLabel *>()->text();
        shown->backButton()->click();
    });
    curve->trigger();
    // Null if no curve window was active when the timer fired, or if it has been deleted since;
    // the level below is read from the closed window.
    QVERIFY(shown);
    // Config1 + Config4 - Config2 of the panel of that row: the panel is
    // found by its loop and number, not by its row in this list.
    QCOMPARE(shown->level(), 35);
    // The code joins zone 000003, local number 004 and device type 010.
    QCOMPARE(label, QStringLiteral("编码:000003004010"));
}

// Creates the QApplication that the widgets need before running the slots. The moc output is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestFireDisplayPanel)
#include "tst_firedisplaypanel.moc"
