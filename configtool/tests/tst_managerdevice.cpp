/*
 * Exercises CManagerDevice against a real project database: device rows created per loop, grid
 * edits saved after a quiet period, and whole loops downloaded. Tests share one open database and
 * the CConfig and CGlobal singletons, so init() empties the tables and resets the flags before
 * every data row. Edits go into the selected loop's model or the manager's SQL queue,
 * scheduleSave() starts the countdown, and quietSaveTick() stands for the timer until both are
 * written. Messages land in a recording sink, which lets tests count warnings instead of meeting a
 * dialog. The last test connects the manager to a UDP link and a fake controller and follows a
 * download from table to packet.
 */
#include "CConfig.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManagerDevice.h"
#include "CRecordingMessageSink.h"
#include "CTemplateProjectFixture.h"
#include "FakeControllerLinkSettings.h"
#include "ManagerTestEvents.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

namespace {

// Both are static members of the fixture, so a plain pointer to them can be called without an
// object. A function pointer carries no default arguments, so each call has to pass them all.
constexpr auto run = &CTemplateProjectFixture::run;
constexpr auto text = &CTemplateProjectFixture::text;

// toInt() gives 0 for text that is not a number, so a statement that returns nothing cannot be
// told from a count of zero.
int count(const QString &statement)
{
    return text(statement).toInt();
}

// The range is a first number and a length: addLoopsEvent(5, 2) asks for loops 5 and 6.
CEvent addLoopsEvent(int firstLoop, int loops, int controller = 1)
{
    return addItemsEvent(BranchLoop, controller, firstLoop, loops);
}

// The controller id is 253 while the test's manager is built for controller 1, so the warning test
// also shows that the manager accepts this event without a matching id.
CEvent loopIdError()
{
    CEvent event;
    event.m_nCommand = 6;
    event.m_nIoKey = 4;
    event.m_uchControllerId = 253;
    event.m_uchKind = BranchLoop;
    event.m_nJobPart = 8;
    event.m_strText2 = QStringLiteral("LoopIdError");
    return event;
}

} // namespace

class TestManagerDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadTreeShowsEveryLoopOfTheController();
    void newLoopGetsItsDefaultRows_data();
    void newLoopGetsItsDefaultRows();
    void addItemHandlesOnlyLoopAdds_data();
    void addItemHandlesOnlyLoopAdds();
    void existingLoopKeepsItsRowsAndIsRegistered();
    void deleteItemForgetsTheLoopModels();
    void downloadRecordOfARow_data();
    void downloadRecordOfARow();
    void typeChangeQueuesTheDefaultOptionWords_data();
    void typeChangeQueuesTheDefaultOptionWords();
    void editsAreSavedTogetherAfterTheQuietTicks();
    void failedSaveKeepsTheFlagTheQueueAndWarns();
    void rowsEditedAndRemovedAreSavedTogether();
    void editsAreKeptByTheLoopModelNotTheTableModelCache();
    void loopNumberErrorWarnsOncePerDownload();
    void loopDownloadGoesThroughTheUdpLink();

private:
    // Its QVERIFY returns from this helper alone. After a failed insert the test is marked as
    // failed, but the calling test function still runs on.
    void addController(int id, const QString &name);

    // Stays open for the whole run. Tests get a clean start from the deletes in init(), not from a
    // new database.
    CTemplateProjectFixture m_fixture;
    // Held by pointer so that every test gets a new sink and its message count starts at zero.
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestManagerDevice::initTestCase()
{
    QVERIFY(m_fixture.open());
    // With an empty waiter the pauses between download groups take no time, so receiveEvent() can
    // return with a whole 120-device download already sent.
    CManager::setWaiter([](int) {});
}

void TestManagerDevice::init()
{
    // A table name cannot be bound as a query parameter, hence the text substitution. The names
    // come from the fixed list here.
    for (const char *table : {"DeviceInfo", "PanelInfo", "ControllerInfo"})
        QVERIFY(run(QStringLiteral("delete from %1").arg(QLatin1String(table))));
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    // The map is cleared before the three entries are made, so a model that an earlier test
    // introduced cannot leak in. The "unknown model" case depends on its name having no entry.
    CConfig::instance()->m_mapControllerType.clear();
    CConfig::instance()->controllerTypeEntry(QStringLiteral("大回路")).deviceInLoop = 0;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("小回路")).deviceInLoop = 3;
    CConfig::instance()->controllerTypeEntry(QStringLiteral("百二")).deviceInLoop = 120;
    CGlobal::instance()->m_bLoopIdError = false;
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_hashLoopModels.clear();
    // Tests assert that scheduleSave() turns this flag on and that a save turns it off, so it has
    // to start as false.
    CGlobal::instance()->setModified(false);
    m_sink = std::make_unique<CRecordingMessageSink>();
}

// Qt Test calls this after a failed test too, so the sink does not outlive the test that used it.
void TestManagerDevice::cleanup()
{
    m_sink.reset();
}

void TestManagerDevice::addController(int id, const QString &name)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values (?, ?, 'K')"));
    query.addBindValue(id);
    query.addBindValue(name);
    QVERIFY(query.exec());
}

// Of six panel rows two become tree nodes. Panel 1 has type 6 and panel 3 type 106, and both count
// as loops. Panel 2 is left out for its name '99', panels 5 and 6 for their types 7 and 12, and
// panel 4 because it belongs to controller 2. Panel 3 is inserted first yet reported second, so
// the nodes follow the panel number.
void TestManagerDevice::loadTreeShowsEveryLoopOfTheController()
{
    addController(1, QStringLiteral("小回路"));
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                               "(1, 3, 106, '0'), (1, 1, 6, '0'), (1, 2, 6, '99'), (1, 5, 7, '2'), "
                               "(1, 6, 12, '0'), (2, 4, 6, '0')")));
    CManagerDevice manager(1);
    QList<CEvent> events;
    // The lambda runs directly inside the emit, as both objects live in this thread, so the list
    // is complete when loadTree() returns.
    connect(&manager, &CManager::sendEvent, this, [&events](QVariant v) { events << v.value<CEvent>(); });
    manager.loadTree();
    QCOMPARE(events.size(), 2);
    QCOMPARE(int(events[0].m_uchAddress), 1);
    QCOMPARE(int(events[1].m_uchAddress), 3);
    for (const CEvent &event : events) {
        QCOMPARE(event.m_nCommand, 2);
        QCOMPARE(event.m_nIoKey, 0);
        QCOMPARE(int(event.m_uchControllerId), 1);
        QCOMPARE(int(event.m_uchKind), 4);
        QCOMPARE(event.m_nCount, 1);
        QCOMPARE(event.m_strText1, QStringLiteral("回路"));
        QCOMPARE(event.m_strText2, QStringLiteral("小回路"));
        QVERIFY(manager.branchModel(event.m_uchAddress));
    }
    // A panel that is left out of the tree gets no model either.
    QVERIFY(!manager.branchModel(2));
}

// A size of 0 means that the model sets no limit, and family 250 then makes 242 rows. A model
// without an entry still gets one row. The local number of row 3 is 3 in family 250 but 0 in
// family 240, and "<no row>" is what text() returns when the query finds nothing.
void TestManagerDevice::newLoopGetsItsDefaultRows_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("localOfRow3");
    QTest::newRow("KorSeries, open loop size") << 250 << QStringLiteral("大回路") << 242 << QStringLiteral("3");
    QTest::newRow("Orvx, three devices") << 240 << QStringLiteral("小回路") << 3 << QStringLiteral("0");
    QTest::newRow("unknown model") << 250 << QStringLiteral("无此型号") << 1 << QStringLiteral("<no row>");
}

void TestManagerDevice::newLoopGetsItsDefaultRows()
{
    QFETCH(int, family);
    QFETCH(QString, name);
    QFETCH(int, rows);
    QFETCH(QString, localOfRow3);
    CConfig::instance()->m_nControllerType = family;
    addController(1, name);
    CManagerDevice manager(1);
    // Goes in through receiveEvent(), so the dispatch to the add code is covered as well. Most
    // other tests call addItem() directly.
    manager.receiveEvent(QVariant::fromValue(addLoopsEvent(2, 1)));
    QCOMPARE(manager.devicesPerLoop(), rows);
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo where LoopId=2 and ControllerID=1 and type=0")), rows);
    // The count and the highest number are both equal to the expected size, which shows that the
    // numbering runs up to the size and not past it.
    QCOMPARE(count(QStringLiteral("select max(DevOneCode) from DeviceInfo")), rows);
    QCOMPARE(text(QStringLiteral("select ZoneLocalNo from DeviceInfo where DevOneCode=3")), localOfRow3);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so this single comparison
    // also proves that none of the six defaults was left unset.
    QCOMPARE(text(QStringLiteral("select ZoneNo||'|'||DeviceType||'|'||DevProperty||'|'||KeyNo||'|'||PanelNo||'|'||PASProperty "
                                 "from DeviceInfo where DevOneCode=1")),
             QStringLiteral("000000|0|00-未定义|0|0|0"));
    QSqlTableModel *model = manager.branchModel(2);
    QVERIFY(model);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->record(0).value(QStringLiteral("DevOneCode")).toInt(), 1);
    // Checked for null first: value() returns a null pointer for a missing key, and the comparison
    // below would pass with two nulls.
    QVERIFY(manager.loopModels().value(2));
    QCOMPARE(CGlobal::instance()->m_hashLoopModels.value(2), manager.loopModels().value(2));
}

// The first row is a valid request for loops 5 and 6. Each of the others changes one thing, namely
// the loop count, the kind or the io key, and must create nothing.
void TestManagerDevice::addItemHandlesOnlyLoopAdds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("ioKey");
    QTest::addColumn<int>("loops");
    QTest::addColumn<QString>("loopsWithRows");
    QTest::newRow("two loops from 5") << 4 << 1 << 2 << QStringLiteral("5,6");
    QTest::newRow("no loop") << 4 << 1 << 0 << QString();
    QTest::newRow("not a loop add") << 7 << 1 << 2 << QString();
    QTest::newRow("not from the add dialog") << 4 << 0 << 2 << QString();
}

void TestManagerDevice::addItemHandlesOnlyLoopAdds()
{
    QFETCH(int, kind);
    QFETCH(int, ioKey);
    QFETCH(int, loops);
    QFETCH(QString, loopsWithRows);
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    CEvent add = addLoopsEvent(5, loops);
    add.m_uchKind = static_cast<quint8>(kind);
    add.m_nIoKey = ioKey;
    manager.addItem(add);
    // group_concat over no rows gives one NULL row rather than no row, so the result is an empty
    // text here and not "<no row>".
    QCOMPARE(text(QStringLiteral("select group_concat(l) from (select distinct LoopId l from DeviceInfo order by l)")),
             loopsWithRows.isEmpty() ? QString() : loopsWithRows);
}

// The loop already has one row, so addItem() inserts nothing, although this model has three
// devices per loop. No branch model is made for it, but the loop model is still registered with
// the manager and in CGlobal, where both must hold the same pointer.
void TestManagerDevice::existingLoopKeepsItsRowsAndIsRegistered()
{
    addController(1, QStringLiteral("小回路"));
    QVERIFY(run(QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, type, Description) "
                               "values (1, 2, 1, 0, '留下')")));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(2, 1));
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo")), 1);
    QVERIFY(!manager.branchModel(2));
    QVERIFY(manager.loopModels().value(2));
    QCOMPARE(manager.loopModels().value(2)->rowCount(), 1);
    QCOMPARE(CGlobal::instance()->m_hashLoopModels.value(2), manager.loopModels().value(2));
}

// deleteItem() drops the loop from the two registries only. The branch model and the three rows in
// the table stay.
void TestManagerDevice::deleteItemForgetsTheLoopModels()
{
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(2, 1));
    manager.deleteItem(2);
    QVERIFY(!manager.loopModels().contains(2));
    QVERIFY(!CGlobal::instance()->m_hashLoopModels.contains(2));
    QVERIFY(manager.branchModel(2));
    QCOMPARE(count(QStringLiteral("select count(*) from DeviceInfo")), 3);
}

// The code is the zone in six digits followed by the local number in two. Zone "12" with local 3
// becomes "000012" and "03", a seven-digit zone keeps its first six digits, and -1 already fills
// its two places. An option word of 300 is reduced to a byte as 300 - 256 = 44.
void TestManagerDevice::downloadRecordOfARow_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("config3");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("config3Byte");
    QTest::newRow("zone 12, local 3") << QStringLiteral("12") << 3 << 1 << QStringLiteral("00001203") << 1;
    QTest::newRow("seven-digit zone is cut") << QStringLiteral("1234567") << 12 << 0 << QStringLiteral("12345612") << 0;
    QTest::newRow("negative local number") << QStringLiteral("0") << -1 << 0 << QStringLiteral("000000-1") << 0;
    QTest::newRow("option word above a byte") << QStringLiteral("000101") << 1 << 300 << QStringLiteral("00010101") << 44;
}

// The record carries narrowed bytes beside full values. Loop 258 arrives as 258 - 256 = 2, and a
// Config4 of 513 as 513 - 2 * 256 = 1, while m_nConfig4 keeps the full 513.
void TestManagerDevice::downloadRecordOfARow()
{
    QFETCH(QString, zone);
    QFETCH(int, local);
    QFETCH(int, config3);
    QFETCH(QString, code);
    QFETCH(int, config3Byte);
    QSqlQuery insert;
    insert.prepare(QStringLiteral("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, type, ZoneNo, ZoneLocalNo, "
                                  "DeviceType, Config3, Config4, PASProperty, PanelNo, Description, IsOnline) "
                                  "values (7, 258, 3, 0, ?, ?, 23, ?, 513, 1, '1', '门厅', 1)"));
    insert.addBindValue(zone);
    insert.addBindValue(local);
    insert.addBindValue(config3);
    QVERIFY(insert.exec());
    QSqlQuery row(QStringLiteral("select * from DeviceInfo"));
    // The query already ran in the constructor, but it stands before the first row. Without next()
    // the record would have its field names and no values.
    QVERIFY(row.next());
    CManagerDevice manager(3);
    const CDevice device = manager.toDevice(row.record());
    // The int() casts below give both sides of QCOMPARE one type, which the macro requires, and
    // print a mismatch as numbers.
    QCOMPARE(device.m_strCode, code);
    QCOMPARE(int(device.m_uchConfig3), config3Byte);
    QCOMPARE(device.m_nConfig3, config3);
    QCOMPARE(int(device.m_uchConfig4), 1);
    QCOMPARE(device.m_nConfig4, 513);
    QCOMPARE(device.m_nControllerId, 3);
    QCOMPARE(int(device.m_uchLoopId), 2);
    QCOMPARE(int(device.m_uchOneCode), 7);
    QCOMPARE(int(device.m_uchDevType), 23);
    QCOMPARE(int(device.m_uchPASProperty), 1);
    QCOMPARE(int(device.m_uchPanelNo), 1);
    QCOMPARE(device.m_strDescription, QStringLiteral("门厅"));
    QCOMPARE(device.m_nOnline, 1);
    QCOMPARE(int(device.m_uchRecordKind), 13);
    // The way back is not supported for loop devices: even a filled device gives an empty record.
    QVERIFY(manager.toRecord(device).isEmpty());
}

void TestManagerDevice::typeChangeQueuesTheDefaultOptionWords_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("statement");
    // Chained arg() calls fill the lowest marker left, so the first number is config3 and the
    // second config4. form.arg(8).arg(0) gives config3='8',config4='0'.
    const QString form = QStringLiteral("update DeviceInfo set config3='%1',config4='%2' where id = 17");
    QTest::newRow("Orvx 2") << 240 << 2 << form.arg(8).arg(0);
    QTest::newRow("Orvx 52") << 240 << 52 << form.arg(1).arg(0);
    QTest::newRow("Orvx 23") << 240 << 23 << form.arg(0).arg(0);
    // The same type 23 gives 0 and 0 in family 240 but 2 and 1 in family 250, so the defaults
    // depend on the family as well as on the type.
    QTest::newRow("KorSeries 23") << 250 << 23 << form.arg(2).arg(1);
    QTest::newRow("KorSeries 32") << 250 << 32 << form.arg(0).arg(1);
    QTest::newRow("KorSeries 235") << 250 << 235 << form.arg(1).arg(0);
    QTest::newRow("KorSeries 2") << 250 << 2 << form.arg(0).arg(0);
}

void TestManagerDevice::typeChangeQueuesTheDefaultOptionWords()
{
    QFETCH(int, family);
    QFETCH(int, deviceType);
    QFETCH(QString, statement);
    CConfig::instance()->m_nControllerType = family;
    CManagerDevice manager(1);
    // The statement addresses the row by id alone, so a record with that one field is enough. No
    // such row exists in the table, and none is needed while the statement is only queued.
    QSqlRecord record;
    record.append(QSqlField(QStringLiteral("id"), QVariant::Int));
    record.setValue(0, 17);
    manager.updateConfig(record, 4, deviceType);
    QCOMPARE(manager.pendingSql(), QStringList{statement});
    // updateConfig() fills the queue without starting the countdown. The caller has to call
    // scheduleSave() for the statement to be run.
    QVERIFY(!manager.isSavePending());
}

// Every scheduleSave() restarts the count, and the save comes on the third tick without a new
// change. The last change is at 500 ms, so the ticks at 600 and 900 ms write nothing and the one
// at 1200 ms writes all three edits.
void TestManagerDevice::editsAreSavedTogetherAfterTheQuietTicks()
{
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(1, 1));
    // currentModel() follows the selected loop, so the loop has to be selected first.
    manager.selectLoop(1);
    QSqlTableModel *model = manager.currentModel();
    QVERIFY(model);
    const int description = model->fieldIndex(QStringLiteral("Description"));
    const int type = model->fieldIndex(QStringLiteral("DeviceType"));
    const int id = model->record(1).value(QStringLiteral("id")).toInt();

    // Changes at 0, 250 and 500 ms: the ticks at 300, 600, 900 and 1200 ms.
    model->setData(model->index(0, description), QStringLiteral("一"));
    manager.scheduleSave();
    QVERIFY(CGlobal::instance()->isModified());
    model->setData(model->index(1, type), 2);
    // A type change takes two routes: the new type sits in the model, its option words in the SQL
    // queue. The test checks that one save writes both.
    manager.updateConfig(model->record(1), 1, 2);
    manager.scheduleSave();
    quietSaveTick(manager);
    model->setData(model->index(2, description), QStringLiteral("三"));
    manager.scheduleSave();
    quietSaveTick(manager);
    quietSaveTick(manager);
    // Read from the table and not from the model, which would already show the new text.
    QCOMPARE(text(QStringLiteral("select Description from DeviceInfo where DevOneCode=1")), QString());
    QVERIFY(manager.isSavePending());
    quietSaveTick(manager);
    QVERIFY(!manager.isSavePending());
    // Row 2 has no description. group_concat skips NULL, so ifnull marks the row with a dash and
    // shows that it was left alone.
    QCOMPARE(text(QStringLiteral("select group_concat(ifnull(Description,'-'), '') from DeviceInfo")),
             QStringLiteral("一-三"));
    // Type 2 in family 250 has the option words 0 and 0, which come from the queued statement.
    QCOMPARE(text(QStringLiteral("select DeviceType||','||Config3||','||Config4 from DeviceInfo where id=%1").arg(id)),
             QStringLiteral("2,0,0"));
    QVERIFY(manager.pendingSql().isEmpty());
    QVERIFY(!CGlobal::instance()->isModified());
    QVERIFY(m_sink->messages().isEmpty());
}

void TestManagerDevice::failedSaveKeepsTheFlagTheQueueAndWarns()
{
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(1, 1));
    manager.selectLoop(1);
    QSqlTableModel *model = manager.currentModel();
    model->setData(model->index(0, model->fieldIndex(QStringLiteral("Description"))), QStringLiteral("一"));
    manager.updateConfig(model->record(0), 0, 2);
    manager.scheduleSave();
    // The trigger makes each update of the table fail, so neither the model's edit nor the queued
    // statement can be written.
    QVERIFY(run(QStringLiteral("create trigger refuse before update on DeviceInfo begin select raise(abort, 'refused'); end")));
    for (int i = 0; i < 3; ++i)
        quietSaveTick(manager);
    // Dropped before the first check below, because a failing check leaves the function at once
    // and the trigger would then break later tests on the same database.
    QVERIFY(run(QStringLiteral("drop trigger refuse")));
    // After a failed save nothing may be lost: the project still counts as modified, the statement
    // stays queued, the table is unchanged and the user is warned once.
    QVERIFY(CGlobal::instance()->isModified());
    QCOMPARE(manager.pendingSql().size(), 1);
    QCOMPARE(m_sink->messages().size(), 1);
    QCOMPARE(m_sink->messages().first().icon, CMessageSink::Warning);
    QCOMPARE(text(QStringLiteral("select ifnull(Description,'-') from DeviceInfo where DevOneCode=1")), QStringLiteral("-"));

    // The next quiet period saves what the failed one could not.
    manager.scheduleSave();
    for (int i = 0; i < 3; ++i)
        quietSaveTick(manager);
    QCOMPARE(text(QStringLiteral("select Description from DeviceInfo where DevOneCode=1")), QStringLiteral("一"));
    QVERIFY(manager.pendingSql().isEmpty());
    QVERIFY(!CGlobal::instance()->isModified());
}

// Edits in two columns and a removal go through one save. Row index 2 is device 3, so devices 1
// and 2 remain.
void TestManagerDevice::rowsEditedAndRemovedAreSavedTogether()
{
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(1, 1));
    manager.selectLoop(1);
    QSqlTableModel *model = manager.currentModel();
    const int description = model->fieldIndex(QStringLiteral("Description"));
    const int zone = model->fieldIndex(QStringLiteral("ZoneNo"));
    model->setData(model->index(0, description), QStringLiteral("一"));
    model->setData(model->index(1, description), QStringLiteral("二"));
    model->setData(model->index(1, zone), QStringLiteral("000012"));
    QVERIFY(model->removeRows(2, 1));
    manager.scheduleSave();
    for (int i = 0; i < 3; ++i)
        quietSaveTick(manager);
    // Device 1 keeps its default zone 000000 since only its description was edited, device 2 shows
    // both edits, and device 3 is gone.
    QCOMPARE(text(QStringLiteral("select group_concat(DevOneCode||ifnull(Description,'-')||ifnull(ZoneNo,'-'), ' ') "
                                 "from DeviceInfo")),
             QStringLiteral("1一000000 2二000012"));
    QVERIFY(!model->isDirty());
    QCOMPARE(model->rowCount(), 2);
    QVERIFY(!CGlobal::instance()->isModified());
}

// The table model's cache would hold two copies of every edited row's whole
// record, and dropping them after the save of a long loop cost more than
// the writes themselves.
void TestManagerDevice::editsAreKeptByTheLoopModelNotTheTableModelCache()
{
    addController(1, QStringLiteral("小回路"));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(1, 1));
    manager.selectLoop(1);
    // Has to be the derived type: through a QSqlTableModel pointer, isDirty() would ask the table
    // model's own cache.
    CLoopRowsModel *model = manager.currentModel();
    const int description = model->fieldIndex(QStringLiteral("Description"));
    const int zone = model->fieldIndex(QStringLiteral("ZoneNo"));
    model->setData(model->index(0, description), QStringLiteral("一"));
    model->setData(model->index(1, zone), QStringLiteral("000012"));
    QVERIFY(model->isDirty());
    // Dirt is tracked by cell, not by row: in row 1 the zone is changed and the description is
    // not.
    QVERIFY(model->isDirty(model->index(1, zone)));
    QVERIFY(!model->isDirty(model->index(1, description)));
    // isDirty() is not virtual, so the cast selects the base class version. It must find nothing,
    // since the edits are held in CLoopRowsModel.
    QVERIFY(!static_cast<QSqlTableModel *>(model)->isDirty());
    QCOMPARE(model->record(0).value(QStringLiteral("Description")).toString(), QStringLiteral("一"));
    QCOMPARE(model->record(1).value(QStringLiteral("ZoneNo")).toString(), QStringLiteral("000012"));
    // Only the edited cells are written: a column changed behind the model stays.
    QVERIFY(run(QStringLiteral("update DeviceInfo set ZoneNo='000034' where DevOneCode=1")));
    manager.scheduleSave();
    for (int i = 0; i < 3; ++i)
        quietSaveTick(manager);
    // Device 1 ends with the zone 000034 written behind the model. Saving its whole row would have
    // put the old 000000 back.
    QCOMPARE(text(QStringLiteral("select group_concat(DevOneCode||ifnull(Description,'-')||ifnull(ZoneNo,'-'), ' ') "
                                 "from DeviceInfo where DevOneCode<3")),
             QStringLiteral("1一000034 2-000012"));
    QVERIFY(!model->isDirty());
    QVERIFY(!CGlobal::instance()->isModified());
}

// The first event warns and sets the flag in CGlobal, and while the flag is set further events
// stay silent. The flag is global, which is why init() has to clear it.
void TestManagerDevice::loopNumberErrorWarnsOncePerDownload()
{
    CManagerDevice manager(1);
    manager.receiveEvent(QVariant::fromValue(loopIdError()));
    manager.receiveEvent(QVariant::fromValue(loopIdError()));
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("回路号错误！")});
    QVERIFY(CGlobal::instance()->m_bLoopIdError);
    // The next download clears the flag.
    CGlobal::instance()->m_bLoopIdError = false;
    manager.receiveEvent(QVariant::fromValue(loopIdError()));
    QCOMPARE(m_sink->texts().size(), 2);
}

// Follows 120 devices from the table to the packets. The manager's own signals are checked first,
// then what the fake controller received.
void TestManagerDevice::loopDownloadGoesThroughTheUdpLink()
{
    addController(1, QStringLiteral("百二"));
    QVERIFY(run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 1, 6, '0')")));
    CManagerDevice manager(1);
    manager.addItem(addLoopsEvent(1, 1));
    QVERIFY(run(QStringLiteral("update DeviceInfo set Description='点'||DevOneCode")));
    // The descriptions were written straight to the table, so the tree is loaded after that.
    manager.loadTree();

    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    QStringList log;
    connect(&manager, &CManager::sendData, &link, &CIODevice::receiveData);
    connect(&manager, &CManager::sendEventToIoDevice, &link, &CIODevice::receiveEvent);
    // This lambda and the next write to one list, so the log shows how devices and group events
    // are interleaved. D is a device, S an event with job mode 5 and E any other event, followed
    // by its wait time.
    connect(&manager, &CManager::sendEventToIoDevice, this, [&log](QVariant v) {
        const CEvent e = v.value<CEvent>();
        log << QStringLiteral("%1%2").arg(e.m_uchJobMode == 5 ? QLatin1Char('S') : QLatin1Char('E')).arg(e.m_nWaitMs);
    });
    connect(&manager, &CManager::sendData, this, [&log](QVariant v) {
        log << QStringLiteral("D%1").arg(v.value<CDevice>().m_uchOneCode);
    });

    CEvent download;
    download.m_nCommand = 0;
    download.m_nIoKey = 4;
    download.m_uchControllerId = 1;
    download.m_uchAddress = 1;
    download.m_uchFirst = 1;
    download.m_nLast = 120;
    download.m_uchKind = BranchLoop;
    manager.receiveEvent(QVariant::fromValue(download));

    QStringList expected;
    // A group closes after 50 devices and after the last one, here at 50, 100 and 120. One S event
    // ends the whole download.
    for (int n = 1; n <= 120; ++n) {
        expected << QStringLiteral("D%1").arg(n);
        if (n % 50 == 0 || n == 120)
            expected << QStringLiteral("E3000");
    }
    expected << QStringLiteral("S3000");
    QCOMPARE(log, expected);

    // Sending the packets and receiving the answers needs the event loop, so the closing notice is
    // awaited here. Comparing with 1 also rejects a repeated notice.
    QTRY_COMPARE_WITH_TIMEOUT(m_sink->texts().filter(QRegularExpression(QStringLiteral("^下载完成\\n"))).size(), 1, 8000);
    QStringList downloads;
    for (const QString &command : fake.commands()) {
        if (command.startsWith(QLatin1String("@Download$")))
            downloads << command;
    }
    // One packet per group, the devices in order inside them.
    QCOMPARE(downloads.size(), 3);
    const QString all = downloads.join(QLatin1Char('|'));
    int at = 0;
    // The search resumes at the previous hit, so a device that comes too early is not found and -1
    // fails the check. The closing & keeps device 1 from matching 10 or 100.
    for (int n = 1; n <= 120; ++n) {
        const int next = all.indexOf(QStringLiteral("点%1&").arg(n), at);
        QVERIFY2(next >= at, qPrintable(QStringLiteral("device %1 missing or out of order").arg(n)));
        at = next;
    }
    // Checks the group borders: device 51 is in the second packet, and device 101 but not 100 is
    // in the third.
    QVERIFY(downloads[1].contains(QStringLiteral("点51&")) && downloads[2].contains(QStringLiteral("点101&")));
    QVERIFY(!downloads[2].contains(QStringLiteral("点100&")));
}

// The test class is declared in a source file, so the code moc generates for it has to be included
// below.
QTEST_MAIN(TestManagerDevice)
#include "tst_managerdevice.moc"
