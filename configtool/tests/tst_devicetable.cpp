/*
 * Drives a CManagerDevice for controller 3 the way the user interface and the controller link do,
 * then checks both the shown cells and the DeviceInfo rows. An edit passes through beforeUpdate,
 * which captures rows for undo, the view model's setData, and receiveUpdate, which queues the
 * change. The database follows after quiet timer ticks, on a loop switch or on undo. The tests
 * share one database copy and the CConfig and CGlobal singletons, so init puts the state they rely
 * on back before each case.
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
#include "modeDevice.h"

#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

namespace {

// Pointers to static functions of the fixture, so the tests can call run and text like free
// functions.
constexpr auto run = &CTemplateProjectFixture::run;
constexpr auto text = &CTemplateProjectFixture::text;

// Reads one stored value of one device, past the table model, so a check sees what was really
// saved. A device without a row gives the text "<no row>", while a column that is NULL compares
// equal to QString(). The column name is pasted into the statement and has to come from the test
// itself.
QString device(int loop, int number, const char *column, int controller = 3)
{
    return text(QStringLiteral("select %1 from DeviceInfo where ControllerId=%2 and loopId=%3 and devonecode=%4")
                    .arg(QLatin1String(column))
                    .arg(controller)
                    .arg(loop)
                    .arg(number));
}

CEvent addLoopsEvent(int controller, int firstLoop)
{
    return addItemsEvent(BranchLoop, controller, firstLoop, 2);
}

// Builds one uploaded device record for controller 3. The zone code packs three things:
// "00001203023" is zone 000012, number 03 within the zone and type 023. The last part may be
// missing, so "00001201" carries no type. Loop and number are cut to eight bits, which the small
// values used here never reach.
CEvent uploadEvent(int loop, int number, const QString &zoneCode, int config3 = 0, int config4 = 0)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = BranchLoop;
    event.m_uchControllerId = 3;
    event.m_uchAddress = static_cast<quint8>(loop);
    event.m_uchFirst = static_cast<quint8>(number);
    event.m_strText3 = zoneCode;
    event.m_strText2 = QStringLiteral("二楼走廊");
    event.m_nNumber4 = config3;
    event.m_nNumber5 = config4;
    event.m_uchExtra1 = 1;
    event.m_uchExtra2 = 1;
    event.m_uchExtra3 = 0;
    // One record of a longer upload: the upload's progress stays open.
    event.m_nLast = 2;
    event.m_strText1 = QStringLiteral("1");
    return event;
}

// The leading blanks belong to the text the switch columns show, and the comparisons are exact, so
// they have to stay.
const QString kOn = QStringLiteral("   开");
const QString kOff = QStringLiteral("   关");

} // namespace

// The device table of a loop, its cell edits and their undo, and uploaded
// device records, on a project copied from the template.
class TestDeviceTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void tableShowsHeadersAndRowsOfTheLoop();
    void loopZeroGivesAnEmptyTable();
    void rowTexts_data();
    void rowTexts();
    void optionEditStoresEncodedWords();
    void unknownOptionTextKeepsTheWordsAndWarns();
    void typeChangeWritesTheTypeDefaults();
    void undoOfATypeChangeRestoresTheRowAndSaves();
    void undoOfATypeChangeShowsTheStoredSwitches_data();
    void undoOfATypeChangeShowsTheStoredSwitches();
    void undoRestoresOnlyTheLoopShown();
    void undoShowsWhatTheStoredWordsGive();
    void undoRestoresAShownRowWithoutStoredRow();
    void editsOfAnotherControllerAreIgnored();
    void pendingEditsAreSavedBeforeALoopSwitch();
    void editsOfSeveralColumnsOfARowBeforeTheSaveAreAllStored();
    void uploadedRecordLandsInItsRowAndTheDatabase();
    void uploadWithEmptyWordsResetsToTheTypeDefaults();
    void malformedZoneCodeIsSkipped_data();
    void malformedZoneCodeIsSkipped();
    void uploadIntoOwnLoopLeavesTheTableAlone();
    void uploadIsFiledByItsOwnControllerAndLoop_data();
    void uploadIsFiledByItsOwnControllerAndLoop();
    // Last, and twice: the upload's closing notice must reach the recording
    // sink whatever ran before it.
    void uploadThroughTheUdpLinkFillsTheLoop_data();
    void uploadThroughTheUdpLinkFillsTheLoop();

private:
    std::unique_ptr<CManagerDevice> newManager(int family);
    void tick(CManagerDevice &manager);
    void setDevice(int loop, int number, const QString &assignments);

    CTemplateProjectFixture m_fixture;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestDeviceTable::initTestCase()
{
    QVERIFY(m_fixture.open());
    // Replaces the manager's waiting by nothing, so the cases do not spend real time in it. The
    // test over the UDP link needs real waits and installs its own waiter.
    CManager::setWaiter([](int) {});
}

void TestDeviceTable::init()
{
    // The database copy is opened once for the whole class, so rows left by an earlier case would
    // otherwise show up in the next one.
    for (const char *table : {"DeviceInfo", "PanelInfo", "ControllerInfo", "ZoneInfo"})
        QVERIFY(run(QStringLiteral("delete from %1").arg(QLatin1String(table))));
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                               "values (3, '四点', 'K')")));
    // Zone 000013 exists but has an empty description. Cases that expect a blank zone cell depend
    // on this.
    QVERIFY(run(QStringLiteral("insert into ZoneInfo (ZoneNo, Description) values ('000012', '大厅'), "
                               "('000013', '')")));
    CConfig *config = CConfig::instance();
    config->m_mapControllerType.clear();
    // The key is the ControllerName inserted above. It ties controller 3 to four devices per loop,
    // the row count that the table tests expect.
    config->controllerTypeEntry(QStringLiteral("四点")).deviceInLoop = 4;
    config->m_mapDeviceType.clear();
    const QList<QPair<int, QString>> types{{0, "未定义"}, {1, "感烟"}, {2, "感温"}, {3, "手报"}, {4, "模块"},
                                           {23, "烟感"}, {50, "烟温"}, {74, "输入输出"}, {235, "检线"}};
    for (const auto &type : types)
        config->m_mapDeviceType.insert(type.first, DeviceTypeInfo(type.first, type.second, QString(), true));
    // Only type 23 gets the PAS flag here. In family 250 this decides whether column 8 shows a
    // switch or stays blank, and type 50 serves as the counterexample.
    config->m_mapDeviceType[23].isPASProperty = true;
    CGlobal::instance()->setSelectedControllerId(3);
    CGlobal::instance()->setModified(false);
    CGlobal::instance()->m_bTransferStopped = false;
    // The new sink is constructed before the assignment destroys the previous one, so from the
    // second case on two sinks exist for a moment.
    m_sink = std::make_unique<CRecordingMessageSink>();
}

// Sets the family before the manager is created, then lets it add loops 1 and 2. That step also
// creates the DeviceInfo rows, so setDevice can only be used after this call.
std::unique_ptr<CManagerDevice> TestDeviceTable::newManager(int family)
{
    CConfig::instance()->m_nControllerType = family;
    auto manager = std::make_unique<CManagerDevice>(3);
    manager->addItem(addLoopsEvent(3, 1));
    return manager;
}

// Lets the delayed save run: three quiet ticks in a row are enough for the queued edits to reach
// the database. Checks on stored values after an edit come after this call unless a loop switch or
// an undo has already saved.
void TestDeviceTable::tick(CManagerDevice &manager)
{
    for (int i = 0; i < 3; ++i)
        quietSaveTick(manager);
}

// Changes a stored row behind the manager's back, so it has to run before getModel reads the loop.
// An update that matches no row still succeeds in SQL and would pass unnoticed. The assignments go
// in as raw SQL, and a percent sign followed by a digit in them would be taken as a placeholder by
// the next arg call.
void TestDeviceTable::setDevice(int loop, int number, const QString &assignments)
{
    QVERIFY(run(QStringLiteral("update DeviceInfo set %1 where ControllerId=3 and loopId=%2 and devonecode=%3")
                    .arg(assignments)
                    .arg(loop)
                    .arg(number)));
}

void TestDeviceTable::tableShowsHeadersAndRowsOfTheLoop()
{
    auto manager = newManager(250);
    // The stored zone "12" is shorter than the six-digit ZoneNo but still finds 000012. The cell
    // shows the number as stored, hence 大厅(12), while the number within the zone is padded from 7
    // to 007.
    setDevice(2, 1, QStringLiteral("ZoneNo='12', ZoneLocalNo=7, DeviceType=23, isonline='1', description='门口'"));
    setDevice(2, 2, QStringLiteral("ZoneNo='13'"));
    QAbstractItemModel *table = manager->getModel(2, 3);
    QCOMPARE(table->columnCount(), 13);
    QCOMPARE(table->rowCount(), 4);
    QStringList headers;
    for (int column = 0; column < 13; ++column)
        headers << table->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"回路", "一次码", "分区", "区内码", "设备类型", "属性1", "属性2", "属性3", "PAS",
                                   "昼/夜", "描述", "注册", "脏度值"}));
    auto cell = [table](int row, int column) { return table->index(row, column).data().toString(); };
    QCOMPARE(cell(0, 0), QStringLiteral("2"));
    QCOMPARE(cell(0, 1), QStringLiteral("1"));
    QCOMPARE(cell(0, 2), QStringLiteral("大厅(12)"));
    QCOMPARE(cell(0, 3), QStringLiteral("007"));
    QCOMPARE(cell(0, 4), QStringLiteral("023-烟感"));
    QCOMPARE(cell(0, 10), QStringLiteral("门口"));
    QCOMPARE(cell(0, 11), QStringLiteral("已注册"));
    QVERIFY(!table->index(0, 0).data(Qt::BackgroundRole).isValid());
    // A zone without a description shows nothing.
    QCOMPARE(cell(1, 2), QString());
    QCOMPARE(cell(1, 11), QStringLiteral("未注册"));
    // Only the registration cell of an unregistered device turns grey. The neighbouring column 12
    // has no background of its own.
    QCOMPARE(table->index(1, 11).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(220, 220, 220));
    QVERIFY(!table->index(1, 12).data(Qt::BackgroundRole).isValid());
    QCOMPARE(manager->devicesPerLoop(), 4);
    QCOMPARE(manager->currentModel(), manager->branchModel(2));
}

// Loop 0 stands for no loop: the table keeps its thirteen columns but has no rows and does not get
// the usual header texts.
void TestDeviceTable::loopZeroGivesAnEmptyTable()
{
    auto manager = newManager(250);
    QAbstractItemModel *table = manager->getModel(0, 3);
    QCOMPARE(table->columnCount(), 13);
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(table->headerData(0, Qt::Horizontal, Qt::EditRole).toString() != QStringLiteral("回路"));
}

void TestDeviceTable::rowTexts_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<QStringList>("cells"); // columns 3, 5, 6, 7, 8, 9
    auto row = [](const char *name, int family, const char *assignments, const QStringList &cells) {
        QTest::newRow(name) << family << QString::fromUtf8(assignments) << cells;
    };
    // For family 240 the words 0 and 0 are shown as the defaults of type 1, and NULL words give
    // the same texts. PanelNo feeds the day/night switch in column 9.
    row("240 smoke, zero words show its defaults", 240, "DeviceType=1, config3=0, config4=0, PanelNo='1'",
        {"00", "灵敏度1级", "Led正常", "", kOff, kOn});
    row("240 smoke, empty words", 240, "DeviceType=1, config3=null, config4=null, PanelNo='0'",
        {"00", "灵敏度1级", "Led正常", "", kOff, kOff});
    // 135 is 128 for the LED off plus 7 for 差定温.
    row("240 heat rate of rise led off", 240, "DeviceType=2, config3=135, config4=0",
        {"00", "", "Led关闭", "差定温", kOff, ""});
    row("240 type 5 PAS on", 240, "DeviceType=5, PASProperty='1', ZoneLocalNo=7", {"07", "", "", "", kOn, ""});
    // The number within the zone has two digits in family 240 and three in family 250, so 7 reads
    // 07 here and 007 further down. Where a row sets no number, device 1 shows 00 in family 240
    // and 001 in family 250.
    row("240 type 20 no PAS", 240, "DeviceType=20, PASProperty='1'", {"00", "", "", "", "", ""});
    row("250 detector", 250, "DeviceType=23, config3=2, config4=133, PASProperty='1'",
        {"001", "灵敏度2级", "使能输出", "5T", kOn, ""});
    row("250 input output third empty", 250, "DeviceType=74, config3=17, config4=1, ZoneLocalNo=7",
        {"007", "常闭，启动后检测", "脉冲输出", "", "", ""});
    row("250 permission", 250, "DeviceType=235, config3=2, config4=0", {"001", "允许", "", "", "", ""});
    // PASProperty is set in the database, yet the cell stays blank because type 50 has no PAS flag
    // in the configuration. The type decides before the stored value does.
    row("250 type without PAS flag", 250, "DeviceType=50, config3=1, config4=1, PASProperty='1'",
        {"001", "灵敏度1级", "禁止输出", "正常", "", ""});
}

void TestDeviceTable::rowTexts()
{
    QFETCH(int, family);
    QFETCH(QString, assignments);
    QFETCH(QStringList, cells);
    auto manager = newManager(family);
    setDevice(1, 1, assignments);
    QAbstractItemModel *table = manager->getModel(1, 3);
    QStringList shown;
    for (int column : {3, 5, 6, 7, 8, 9})
        shown << table->index(0, column).data().toString();
    QCOMPARE(shown, cells);
}

// One edit covers a block of three rows, and each row is encoded from its own cells. A row whose
// type differs from that of the first row has to be left out, since the same text would mean
// another option there.
void TestDeviceTable::optionEditStoresEncodedWords()
{
    auto manager = newManager(250);
    setDevice(1, 1, QStringLiteral("DeviceType=23, config3=1, config4=0"));
    setDevice(1, 2, QStringLiteral("DeviceType=23, config3=1, config4=0"));
    setDevice(1, 3, QStringLiteral("DeviceType=74"));
    manager->getModel(1, 3);
    modeDevice *view = manager->viewModel();
    for (int row : {0, 1, 2})
        view->setData(view->index(row, 7), QStringLiteral("5T"));
    view->setData(view->index(0, 6), QStringLiteral("使能输出"));
    // The arguments are text, first row, row count and column. beforeUpdate takes first row,
    // column and count instead, and as these are all integers a swap would still compile.
    manager->receiveUpdate(QStringLiteral("5T"), 0, 3, 7);
    QVERIFY(manager->isSavePending());
    tick(*manager);
    QCOMPARE(device(1, 1, "config3"), QStringLiteral("1"));
    // Row 0 also had its output enabled in the cells, so it gets 128 + 5 = 133. Row 1 still shows
    // the output disabled and gets only the 5.
    QCOMPARE(device(1, 1, "config4"), QStringLiteral("133"));
    QCOMPARE(device(1, 2, "config4"), QStringLiteral("5"));
    // Another type than the first row's: marked, words untouched.
    QCOMPARE(device(1, 3, "config3"), QString());
    QCOMPARE(view->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
}

// The stored 130 means level 2 with the LED off. A text that encode does not know has to leave
// this word as it is and raise exactly one warning, instead of storing the 0 that encode returns.
void TestDeviceTable::unknownOptionTextKeepsTheWordsAndWarns()
{
    auto manager = newManager(240);
    setDevice(1, 1, QStringLiteral("DeviceType=1, config3=130, config4=0"));
    manager->getModel(1, 3);
    QSignalSpy warnings(manager.get(), &CManager::sendWarning);
    modeDevice *view = manager->viewModel();
    view->setData(view->index(0, 5), QStringLiteral("灵敏度7级"));
    manager->receiveUpdate(QStringLiteral("灵敏度7级"), 0, 1, 5);
    tick(*manager);
    QCOMPARE(device(1, 1, "config3"), QStringLiteral("130"));
    QCOMPARE(warnings.size(), 1);
}

void TestDeviceTable::typeChangeWritesTheTypeDefaults()
{
    auto manager = newManager(250);
    setDevice(1, 2, QStringLiteral("DeviceType=4, config3=9, config4=9, PASProperty='1'"));
    manager->getModel(1, 3);
    modeDevice *view = manager->viewModel();
    // The old words 9 and 9 belong to type 4 and say nothing about type 23. The change therefore
    // fills columns 5 to 7 with the default texts of the new type and stores their words, 2 and 1.
    view->setData(view->index(1, 4), QStringLiteral("023-烟感"));
    manager->receiveUpdate(QStringLiteral("023-烟感"), 1, 1, 4);
    QCOMPARE(view->index(1, 5).data().toString(), QStringLiteral("灵敏度2级"));
    QCOMPARE(view->index(1, 6).data().toString(), QStringLiteral("禁止输出"));
    QCOMPARE(view->index(1, 7).data().toString(), QStringLiteral("正常"));
    QCOMPARE(view->index(1, 8).data().toString(), kOn);
    // The reset of the words waits as one SQL statement beside the table model's own edits until
    // the save.
    QCOMPARE(manager->pendingSql().size(), 1);
    tick(*manager);
    QCOMPARE(device(1, 2, "DeviceType"), QStringLiteral("23"));
    QCOMPARE(device(1, 2, "config3"), QStringLiteral("2"));
    QCOMPARE(device(1, 2, "config4"), QStringLiteral("1"));
    // The same type again leaves the words alone.
    view->setData(view->index(1, 6), QStringLiteral("使能输出"));
    manager->receiveUpdate(QStringLiteral("使能输出"), 1, 1, 6);
    // Choosing the type the row already has must not count as a change. A reset would put config4
    // back to 1, but the enabled output has to survive as 128 + 1 = 129.
    manager->receiveUpdate(QStringLiteral("023-烟感"), 1, 1, 4);
    tick(*manager);
    QCOMPARE(device(1, 2, "config4"), QStringLiteral("129"));
}

void TestDeviceTable::undoOfATypeChangeRestoresTheRowAndSaves()
{
    auto manager = newManager(250);
    setDevice(1, 1, QStringLiteral("DeviceType=74, config3=17, config4=1"));
    manager->getModel(1, 3);
    QSignalSpy undoState(manager.get(), &CManager::sendUnDoEvent);
    modeDevice *view = manager->viewModel();
    // The capture has to come before the type is written, because undo needs the old words. The
    // signal carries true once there is something to undo and false when undo has used it up.
    manager->beforeUpdate(0, 4, 1);
    QCOMPARE(undoState.size(), 1);
    QCOMPARE(undoState.takeFirst().at(0).toBool(), true);
    view->setData(view->index(0, 4), QStringLiteral("235-检线"));
    manager->receiveUpdate(QStringLiteral("235-检线"), 0, 1, 4);
    QCOMPARE(view->index(0, 5).data().toString(), QStringLiteral("禁止"));
    manager->undo();
    QCOMPARE(undoState.size(), 1);
    QCOMPARE(undoState.takeFirst().at(0).toBool(), false);
    QCOMPARE(manager->undoCount(), 0);
    // No tick is needed before this check, because undo writes the restored row at once. The ticks
    // further down only prove that nothing still queued changes it again.
    QCOMPARE(device(1, 1, "DeviceType"), QStringLiteral("74"));
    QCOMPARE(view->index(0, 4).data().toString(), QStringLiteral("074-输入输出"));
    QCOMPARE(view->index(0, 5).data().toString(), QStringLiteral("常闭，启动后检测"));
    QCOMPARE(view->index(0, 6).data().toString(), QStringLiteral("脉冲输出"));
    // The reset the type change queued no longer overwrites the restored words.
    tick(*manager);
    QCOMPARE(device(1, 1, "config3"), QStringLiteral("17"));
    QCOMPARE(device(1, 1, "config4"), QStringLiteral("1"));
}

void TestDeviceTable::undoOfATypeChangeShowsTheStoredSwitches_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("off") << QStringLiteral("0") << kOff;
    QTest::newRow("on") << QStringLiteral("1") << kOn;
}

// A type without PAS blanks the cell; its undo brings back what the row holds.
void TestDeviceTable::undoOfATypeChangeShowsTheStoredSwitches()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    auto manager = newManager(250);
    setDevice(1, 1, QStringLiteral("DeviceType=23, config3=2, config4=1, PASProperty=%1").arg(stored));
    manager->getModel(1, 3);
    modeDevice *view = manager->viewModel();
    QCOMPARE(view->index(0, 8).data().toString(), shown);
    manager->beforeUpdate(0, 4, 1);
    view->setData(view->index(0, 4), QStringLiteral("235-检线"));
    manager->receiveUpdate(QStringLiteral("235-检线"), 0, 1, 4);
    // The blank concerns the cell alone. PASProperty keeps its value in the database, so undo can
    // show off as off and not merely as empty.
    QCOMPARE(view->index(0, 8).data().toString(), QString());
    manager->undo();
    tick(*manager);
    QCOMPARE(device(1, 1, "DeviceType"), QStringLiteral("23"));
    QCOMPARE(device(1, 1, "PASProperty"), stored);
    QCOMPARE(view->index(0, 8).data().toString(), shown);
}

// A capture belongs to a loop as well as to a row. Undo with loop 2 on screen has to write to loop
// 2 only, and the saved edit x1 of loop 1 has to remain.
void TestDeviceTable::undoRestoresOnlyTheLoopShown()
{
    auto manager = newManager(250);
    setDevice(1, 1, QStringLiteral("description='一'"));
    setDevice(2, 1, QStringLiteral("description='二'"));
    manager->getModel(1, 3);
    manager->beforeUpdate(0, 10, 1);
    manager->receiveUpdate(QStringLiteral("x1"), 0, 1, 10);
    tick(*manager);
    manager->getModel(2, 3);
    // Same row, other loop: the capture of loop 1 is replaced (one per row).
    manager->beforeUpdate(1, 10, 1);
    manager->beforeUpdate(0, 10, 2);
    manager->receiveUpdate(QStringLiteral("x2"), 0, 2, 10);
    tick(*manager);
    QCOMPARE(device(2, 1, "description"), QStringLiteral("x2"));
    manager->undo();
    QCOMPARE(device(2, 1, "description"), QStringLiteral("二"));
    QCOMPARE(device(1, 1, "description"), QStringLiteral("x1"));
    QCOMPARE(manager->viewModel()->index(0, 10).data().toString(), QStringLiteral("二"));
}

// The capture is taken from the stored words: a text the cell showed that
// the words do not give is not brought back over them.
void TestDeviceTable::undoShowsWhatTheStoredWordsGive()
{
    auto manager = newManager(250);
    // The word 133 is 128 + 5, an enabled output with 5T. These are the texts undo must show,
    // although the cell in column 7 held two other texts in between.
    setDevice(1, 1, QStringLiteral("DeviceType=23, config3=2, config4=133"));
    manager->getModel(1, 3);
    modeDevice *view = manager->viewModel();
    view->setData(view->index(0, 7), QStringLiteral("FT&RoR"));
    // The editor writes the cells, then the manager is told.
    view->setData(view->index(0, 5), QStringLiteral("灵敏度1级"));
    view->setData(view->index(0, 7), QStringLiteral("不闪"));
    manager->beforeUpdate(0, 5, 1);
    manager->receiveUpdate(QStringLiteral("灵敏度1级"), 0, 1, 5);
    manager->undo();
    QCOMPARE(view->index(0, 5).data().toString(), QStringLiteral("灵敏度2级"));
    QCOMPARE(view->index(0, 7).data().toString(), QStringLiteral("5T"));
    QCOMPARE(device(1, 1, "config3"), QStringLiteral("2"));
    QCOMPARE(device(1, 1, "config4"), QStringLiteral("133"));
}

void TestDeviceTable::undoRestoresAShownRowWithoutStoredRow()
{
    auto manager = newManager(250);
    // The loop shows four devices; the fourth has lost its stored row.
    QVERIFY(run(QStringLiteral("delete from DeviceInfo where ControllerId=3 and loopId=1 and devonecode=4")));
    setDevice(1, 3, QStringLiteral("description='三'"));
    manager->getModel(1, 3);
    QCOMPARE(manager->viewModel()->rowCount(), 4);
    QSignalSpy undoable(manager.get(), &CManager::sendUnDoEvent);

    // The delegate writes the cells, then the manager is told of the block.
    manager->beforeUpdate(2, 10, 2);
    for (int row : {2, 3})
        manager->viewModel()->setData(manager->viewModel()->index(row, 10), QStringLiteral("新"));
    manager->receiveUpdate(QStringLiteral("新"), 2, 2, 10);
    tick(*manager);
    // One capture is kept for each row of the block, including the row without a stored
    // counterpart. A single undo uses up both.
    QCOMPARE(manager->undoCount(), 2);
    QCOMPARE(device(1, 3, "description"), QStringLiteral("新"));

    manager->undo();
    QCOMPARE(manager->viewModel()->index(3, 10).data().toString(), QString());
    QCOMPARE(manager->viewModel()->index(2, 10).data().toString(), QStringLiteral("三"));
    QCOMPARE(device(1, 3, "description"), QStringLiteral("三"));
    // Neither the edit nor the undo may create the missing row. Undo can only empty the shown
    // cell.
    QCOMPARE(device(1, 4, "description"), QStringLiteral("<no row>"));
    QCOMPARE(manager->undoCount(), 0);
    QCOMPARE(undoable.last().value(0).toBool(), false);
}

void TestDeviceTable::editsOfAnotherControllerAreIgnored()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    // The manager still belongs to controller 3 while controller 4 is selected. Both beforeUpdate
    // and receiveUpdate have to do nothing then: no capture, no signal, no pending save and no
    // dirty model.
    CGlobal::instance()->setSelectedControllerId(4);
    QSignalSpy undoState(manager.get(), &CManager::sendUnDoEvent);
    manager->beforeUpdate(0, 10, 1);
    manager->receiveUpdate(QStringLiteral("别处"), 0, 1, 10);
    QCOMPARE(undoState.size(), 0);
    QCOMPARE(manager->undoCount(), 0);
    QVERIFY(!manager->isSavePending());
    QVERIFY(!manager->currentModel()->isDirty());
}

void TestDeviceTable::pendingEditsAreSavedBeforeALoopSwitch()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    manager->receiveUpdate(QStringLiteral("未存"), 0, 2, 10);
    QVERIFY(manager->isSavePending());
    // No tick comes before this call. Replacing the model would drop its unsaved edits, so
    // getModel has to write them first, and nothing may be pending afterwards.
    manager->getModel(2, 3);
    QVERIFY(!manager->isSavePending());
    QCOMPARE(device(1, 2, "description"), QStringLiteral("未存"));
    // And the first loop shows them when it comes back.
    QAbstractItemModel *table = manager->getModel(1, 3);
    QCOMPARE(table->index(1, 10).data().toString(), QStringLiteral("未存"));
}

// The row comes back from the model with its first edit marked: the later
// columns must still be written by the one delayed save.
void TestDeviceTable::editsOfSeveralColumnsOfARowBeforeTheSaveAreAllStored()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    // Zone, type and description of one row arrive before any save. Checking all three columns
    // catches a save that would write only the first edit.
    manager->receiveUpdate(QStringLiteral("000012"), 1, 1, 2);
    manager->receiveUpdate(QStringLiteral("023-烟感"), 1, 1, 4);
    manager->receiveUpdate(QStringLiteral("二楼走廊"), 1, 1, 10);
    tick(*manager);
    QCOMPARE(device(1, 2, "zoneno"), QStringLiteral("000012"));
    QCOMPARE(device(1, 2, "devicetype").toInt(), 23);
    QCOMPARE(device(1, 2, "description"), QStringLiteral("二楼走廊"));
}

void TestDeviceTable::uploadedRecordLandsInItsRowAndTheDatabase()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    // Device 3 lands in row 2, since rows count from 0. The zone code gives zone 000012, number 3
    // and type 23, and the words 2 and 133 decode to level 2, output enabled and 5T.
    manager->upLoadDataUpdate(uploadEvent(1, 3, QStringLiteral("00001203023"), 2, 133));
    modeDevice *view = manager->viewModel();
    auto cell = [view](int column) { return view->index(2, column).data().toString(); };
    QCOMPARE(cell(2), QStringLiteral("大厅(000012)"));
    // A KorSeries table shows the address in the zone with three digits, built or uploaded.
    QCOMPARE(cell(3), QStringLiteral("003"));
    QCOMPARE(cell(4), QStringLiteral("023-烟感"));
    QCOMPARE(cell(5), QStringLiteral("灵敏度2级"));
    QCOMPARE(cell(6), QStringLiteral("使能输出"));
    QCOMPARE(cell(7), QStringLiteral("5T"));
    QCOMPARE(cell(8), kOn);
    QCOMPARE(cell(10), QStringLiteral("二楼走廊"));
    QCOMPARE(cell(11), QStringLiteral("已注册"));
    tick(*manager);
    QCOMPARE(device(1, 3, "zoneno"), QStringLiteral("000012"));
    QCOMPARE(device(1, 3, "zonelocalNo").toInt(), 3);
    QCOMPARE(device(1, 3, "devicetype").toInt(), 23);
    QCOMPARE(device(1, 3, "config4"), QStringLiteral("133"));
    QCOMPARE(device(1, 3, "isonline"), QStringLiteral("1"));
    QCOMPARE(device(1, 3, "PASProperty"), QStringLiteral("1"));
    QCOMPARE(device(1, 3, "description"), QStringLiteral("二楼走廊"));
}

void TestDeviceTable::uploadWithEmptyWordsResetsToTheTypeDefaults()
{
    auto manager = newManager(240);
    manager->getModel(1, 3);
    // Both words are left at 0, which an upload treats as no setting. Type 001 then gets its
    // defaults, so 1 and 0 are stored and the cell shows level 1.
    manager->upLoadDataUpdate(uploadEvent(1, 1, QStringLiteral("00001301001")));
    QCOMPARE(manager->viewModel()->index(0, 5).data().toString(), QStringLiteral("灵敏度1级"));
    // A zone the project has no name for reads as the table built afresh reads it.
    QCOMPARE(manager->viewModel()->index(0, 2).data().toString(), QString());
    QCOMPARE(manager->pendingSql().size(), 1);
    tick(*manager);
    QCOMPARE(device(1, 1, "config3"), QStringLiteral("1"));
    QCOMPARE(device(1, 1, "config4"), QStringLiteral("0"));
}

// Each row breaks the code in a different place. The quote is there because the zone becomes part
// of stored data, and the last row has a valid zone with a bad type, so the whole record has to be
// dropped and not only its type.
void TestDeviceTable::malformedZoneCodeIsSkipped_data()
{
    QTest::addColumn<QString>("zoneCode");
    QTest::newRow("too short") << "0000120";
    QTest::newRow("letters in the zone") << "00A01203023";
    QTest::newRow("quote in the zone") << "0'0012030";
    QTest::newRow("letters in the type") << "00001203x23";
}

void TestDeviceTable::malformedZoneCodeIsSkipped()
{
    QFETCH(QString, zoneCode);
    auto manager = newManager(250);
    manager->getModel(1, 3);
    // A code shorter than eight characters is skipped silently, so the warning is expected for the
    // longer ones only. Qt Test fails a case whose ignored message never arrives.
    if (zoneCode.size() >= 8)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("malformed zone code")));
    manager->upLoadDataUpdate(uploadEvent(1, 1, zoneCode));
    QVERIFY(!manager->isSavePending());
    QVERIFY(!manager->currentModel()->isDirty());
    QCOMPARE(manager->viewModel()->index(0, 10).data().toString(), QString());
}

// With m_nNumber1 set to 1 and a code without a type, records go to the database without passing
// through the table, even for the loop on screen. The device type stays as it was, here empty.
void TestDeviceTable::uploadIntoOwnLoopLeavesTheTableAlone()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    CEvent event = uploadEvent(2, 4, QStringLiteral("00001201"));
    event.m_nNumber1 = 1;
    manager->upLoadDataUpdate(event);
    CEvent first = uploadEvent(1, 1, QStringLiteral("00001202"));
    first.m_nNumber1 = 1;
    manager->upLoadDataUpdate(first);
    QCOMPARE(manager->viewModel()->index(0, 10).data().toString(), QString());
    tick(*manager);
    // Both loops that received records are saved.
    QCOMPARE(device(2, 4, "description"), QStringLiteral("二楼走廊"));
    QCOMPARE(device(1, 1, "description"), QStringLiteral("二楼走廊"));
    QCOMPARE(device(2, 4, "devicetype"), QString());
}

void TestDeviceTable::uploadIsFiledByItsOwnControllerAndLoop_data()
{
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("loop");
    QTest::addColumn<int>("parameter");
    // Equals the record's loop when the record is for controller 3. The parameter is varied to
    // show that it does not influence where a record is filed.
    QTest::addColumn<int>("storedInLoop"); // 0: in no loop of this controller
    QTest::newRow("loop shown") << 3 << 1 << 0 << 1;
    QTest::newRow("other loop") << 3 << 2 << 0 << 2;
    QTest::newRow("other loop, parameter 2") << 3 << 2 << 2 << 2;
    QTest::newRow("other loop, parameter 1") << 3 << 2 << 1 << 2;
    QTest::newRow("other controller") << 4 << 1 << 0 << 0;
}

void TestDeviceTable::uploadIsFiledByItsOwnControllerAndLoop()
{
    QFETCH(int, controller);
    QFETCH(int, loop);
    QFETCH(int, parameter);
    QFETCH(int, storedInLoop);
    auto manager = newManager(250);
    manager->getModel(1, 3);
    CEvent event = uploadEvent(loop, 2, QStringLiteral("00001203023"), 2, 133);
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_nNumber1 = parameter;
    // A record for another controller is refused with a warning, and this has to be announced
    // before the call that causes it.
    if (controller != 3)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not for controller")));
    manager->upLoadDataUpdate(event);
    tick(*manager);
    // Looks at device 2 in both loops, so a record filed in the wrong loop is noticed as well as a
    // missing one.
    for (int shownLoop : {1, 2})
        QCOMPARE(device(shownLoop, 2, "description"),
                 shownLoop == storedInLoop ? QStringLiteral("二楼走廊") : QString());
    if (storedInLoop)
        QCOMPARE(device(storedInLoop, 2, "config4"), QStringLiteral("133"));
    // The table shows loop 1: only its own records reach it.
    QCOMPARE(manager->viewModel()->index(1, 10).data().toString(),
             storedInLoop == 1 ? QStringLiteral("二楼走廊") : QString());
    QCOMPARE(manager->viewModel()->index(1, 4).data().toString(),
             storedInLoop == 1 ? QStringLiteral("023-烟感") : QStringLiteral("000-未定义"));
    // A later edit of the table lands in the loop shown.
    manager->receiveUpdate(QStringLiteral("门"), 0, 1, 10);
    tick(*manager);
    QCOMPARE(device(1, 1, "description"), QStringLiteral("门"));
}

// One loop device of a controller's answer 201: controller, loop, device,
// zone code, kind, description, config3, config4, PAS, day/night, registration.
QString deviceAnswerFields(int number, const QString &zoneCode, const QString &description, int config3, int config4)
{
    return QStringList{"3", "1", QString::number(number), zoneCode, "0", description, QString::number(config3),
                       QString::number(config4), "1", "0", "1", "0", "0"}
        .join(QLatin1Char('&'));
}

void TestDeviceTable::uploadThroughTheUdpLinkFillsTheLoop_data()
{
    // The test never fetches this column. It exists so that the two rows run the same body twice
    // within one process.
    QTest::addColumn<int>("run");
    QTest::newRow("after the other cases") << 1;
    QTest::newRow("again") << 2;
}

void TestDeviceTable::uploadThroughTheUdpLinkFillsTheLoop()
{
    auto manager = newManager(250);
    manager->getModel(1, 3);
    // The empty waiter from initTestCase would return at once and leave the link no time to
    // answer. This one waits 2 ms for each request, however long the manager asked for.
    CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    CFakeController fake;
    // The fake controller has to be bound first, because the link's settings are made from it. The
    // link's file port in turn is known only once the link exists, so it is handed back
    // afterwards.
    QVERIFY(fake.bind());
    QTemporaryDir linkFolder;
    CIOUDP link(fakeControllerLinkSettings(fake), linkFolder.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    // The two connections close the circle: the manager's requests go to the link, and the events
    // the link makes from the answers come back to the manager.
    connect(manager.get(), &CManager::sendEventToIoDevice, &link, &CIODevice::receiveEvent);
    connect(&link, &CIODevice::sendEvent, manager.get(), &CManager::receiveEvent);
    // Two devices in one answer, and one whose zone code is not a zone.
    const QString answer = QStringLiteral("@Upload$3$201&13&%1&%2&%3@")
                               .arg(deviceAnswerFields(2, "00001204023", "楼梯", 2, 133),
                                    deviceAnswerFields(4, "00001301050", "机房", 1, 1),
                                    deviceAnswerFields(3, "0000X201023", "坏码", 1, 1));
    fake.setQueryAnswers(1, {answer.toUtf8()});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("malformed zone code")));

    // Asks for devices 1 to 4 of loop 1 on controller 3. These numbers reappear in that order at
    // the end of the query text checked below.
    CEvent query;
    query.m_nCommand = 1;
    query.m_nIoKey = 4;
    query.m_uchControllerId = 3;
    query.m_uchAddress = 1;
    query.m_uchFirst = 1;
    query.m_nLast = 4;
    query.m_uchKind = BranchLoop;
    manager->receiveEvent(QVariant::fromValue(query));
    // Waits for device 4, the second record of the answer, so both good records have arrived by
    // then. The macro keeps the event loop running, without which the datagrams would not be
    // delivered.
    QTRY_COMPARE_WITH_TIMEOUT(manager->viewModel()->index(3, 10).data().toString(), QStringLiteral("机房"), 5000);
    // The end of the upload is told through the sink, not a box waiting for a click.
    QTRY_VERIFY_WITH_TIMEOUT(!m_sink->texts().filter(QStringLiteral("上传完成")).isEmpty(), 5000);
    QVERIFY2(fake.commands().contains(QStringLiteral("@Query$1$1&4&3&1&1&4@")), qPrintable(fake.commands().join(QLatin1Char(' '))));
    tick(*manager);
    // Takes the test's waiter away again once the last save has run, since the setting is shared
    // by all managers.
    CManager::resetWaiter();
    QCOMPARE(manager->viewModel()->index(1, 2).data().toString(), QStringLiteral("大厅(000012)"));
    QCOMPARE(manager->viewModel()->index(1, 7).data().toString(), QStringLiteral("5T"));
    QCOMPARE(device(1, 2, "description"), QStringLiteral("楼梯"));
    QCOMPARE(device(1, 2, "config4"), QStringLiteral("133"));
    QCOMPARE(device(1, 4, "zoneno"), QStringLiteral("000013"));
    QCOMPARE(device(1, 4, "devicetype").toInt(), 50);
    // The record with the letter in its zone was dropped on its own. The two records before it in
    // the same answer are stored in full.
    QCOMPARE(device(1, 3, "description"), QString());
}

QTEST_MAIN(TestDeviceTable)
#include "tst_devicetable.moc"
