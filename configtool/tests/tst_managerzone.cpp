/*
 * Checks the zone manager at three places: the ZoneInfo table, the view model and the signals it
 * emits. Edits are collected and written together once three quiet ticks pass without another
 * edit; undo, uploads and the zone count are checked through the same save. Downloads are checked
 * as text blocks captured from sendData together with the job events that go with them. Timer
 * ticks are sent by hand and the waiter is replaced, so no test depends on real time. init()
 * resets the singletons and refills the table with ten zones, because all tests share them.
 */
#include "CManagerZone.h"
#include "CRecordingMessageSink.h"
#include "ZoneItem.h"
#include "ZoneTestProject.h"

#include <QAbstractItemModelTester>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QStandardItemModel>
#include <QTimerEvent>
#include <QtTest>

namespace {

using P = ZoneTestProject;

// Reads what the view holds, which can differ from the database until the quiet save has run.
QString cell(CManagerZone &manager, int row, int column)
{
    return manager.viewModel()->index(row, column).data(Qt::EditRole).toString();
}

// Builds a single-record upload answer. The position selects the row by its id, not by its zone
// number, and modes holds PAS, SounderMode, ResounderMode and WalkTest in this order, separated by
// '*'.
CEvent uploadAnswer(int position, const QString &zone, const QString &description, const QString &modes,
                    int zoneCount)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = BranchZone;
    event.m_nNumber3 = position;
    event.m_strText3 = zone;
    event.m_strText2 = description;
    event.m_strText4 = modes;
    event.m_nTotal = zoneCount;
    event.m_nCount = zoneCount;
    event.m_nLast = 1;
    return event;
}

// The first zone number travels as text, so a test can also pass something that is not a number;
// the count travels as an integer.
CEvent addRun(const QString &first, int count, int kind = BranchZone)
{
    CEvent event;
    event.m_nCommand = 2;
    event.m_nIoKey = 1;
    event.m_uchKind = static_cast<quint8>(kind);
    event.m_strText3 = first;
    event.m_nNumber1 = count;
    return event;
}

} // namespace

class TestManagerZone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyTableGetsTheDefaultZones_data();
    void emptyTableGetsTheDefaultZones();
    void filledTableIsKept();
    void viewShowsMaxZoneRows_data();
    void viewShowsMaxZoneRows();
    void editsAreSavedTogetherAfterTheQuietTicks();
    void failedSaveRollsBackEveryEditAndWarns();
    void wholeColumnEditShowsTheSavingDialogUntilTheSave();
    void zoneNumberEdits_data();
    void zoneNumberEdits();
    void wrongNumbersWarnOncePerOperation();
    void separatorsInTextsAreRefused_data();
    void separatorsInTextsAreRefused();
    void undoRestoresDatabaseAndView_data();
    void undoRestoresDatabaseAndView();
    void undoPutsBackEachCellsFirstValue();
    void addingARunOfZones_data();
    void addingARunOfZones();
    void deletedRunLeavesEditsOnTheRightRows();
    void undoAfterADeletionRestoresTheZonesOwnRow();
    void uploadAnswers_data();
    void uploadAnswers();
    void zoneCountNotWrittenStaysPending();
    void downloadBlocks_data();
    void downloadBlocks();
    void controllerDownloadBlocks();
    void downloadWithASeparatorInADescriptionSendsNothing();

private:
    // Three ticks is the shortest quiet period that leads to a save; tests pass 2 to stop just
    // before it.
    void tick(CManagerZone &manager, int ticks = 3);
    void useMaxZone(int maxZone);

    ZoneTestProject m_project;
    // Made anew for each test, so the message counts start at zero.
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestManagerZone::initTestCase()
{
    QVERIFY(m_project.open());
    // Replaces the pause between blocks with nothing; otherwise each download test would wait in
    // real time.
    CManager::setWaiter([](int) {});
}

void TestManagerZone::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_nFitType = 0;
    CGlobal::instance()->m_bTransferStopped = false;
    CGlobal::instance()->m_bZoneWarningShown = false;
    CGlobal::instance()->setModified(false);
    // The rows have to be in the table before useMaxZone() makes the project load its zones.
    QVERIFY(P::fillZones(10));
    useMaxZone(10);
    m_sink = std::make_unique<CRecordingMessageSink>();
}

void TestManagerZone::cleanup()
{
    m_sink.reset();
}

// Sets the limit and reloads the project's zones. Tests that change ZoneInfo directly call it
// again, so that the loaded zones match the table.
void TestManagerZone::useMaxZone(int maxZone)
{
    CConfig::instance()->m_nMaxZone = maxZone;
    m_project.project()->loadZones(maxZone);
}

// Delivers the timer events synchronously, so the result can be checked right after the call. The
// timer id is asked for on every pass, which keeps the event matched even if the timer was
// restarted in between.
void TestManagerZone::tick(CManagerZone &manager, int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        QTimerEvent event(manager.quietSaveTimerId());
        QCoreApplication::sendEvent(&manager, &event);
    }
}

void TestManagerZone::emptyTableGetsTheDefaultZones_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("zones");
    // The controller type decides how many default zones an empty table gets.
    QTest::newRow("Orvx series") << 240 << 2000;
    QTest::newRow("KorSeries") << 250 << 1000;
}

void TestManagerZone::emptyTableGetsTheDefaultZones()
{
    QFETCH(int, family);
    QFETCH(int, zones);
    CConfig::instance()->m_nControllerType = family;
    QVERIFY(P::run(QStringLiteral("delete from ZoneInfo")));
    CManagerZone manager;
    QList<CEvent> events;
    connect(&manager, &CManager::sendEvent, this, [&events](QVariant v) { events << v.value<CEvent>(); });
    manager.loadTree();
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo")).toInt(), zones);
    // The highest number is padded to six digits, so 2000 zones end at "002000".
    QCOMPARE(P::text(QStringLiteral("select min(ZoneNo) || '|' || max(ZoneNo) from ZoneInfo")),
             QStringLiteral("000001|%1").arg(zones, 6, 10, QLatin1Char('0')));
    QCOMPARE(P::text(QStringLiteral("select Description || '|' || PAS || '|' || Silence || '|' || AutoSilence || '|' "
                                    "|| WalkTest from ZoneInfo where id = 1")),
             QStringLiteral("Alarm  Zone-0001|0|0|0|0"));
    // Ids and zone numbers have to start out equal, because uploads find their row by id.
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo where id <> cast(ZoneNo as integer)")),
             QStringLiteral("0"));
    // However many zones are created, the tree gets one event for the zone branch and not one for
    // each zone.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].m_nCommand, 2);
    QCOMPARE(int(events[0].m_uchKind), 10);
    QCOMPARE(int(events[0].m_uchFirst), 255);
    QCOMPARE(events[0].m_nCount, 1);
    QCOMPARE(events[0].m_nIoKey, 0);
}

// The controller type set in init() would give 1000 default zones, so a count of 10 shows that a
// table with rows is not topped up.
void TestManagerZone::filledTableIsKept()
{
    CManagerZone manager;
    manager.loadTree();
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo")), QStringLiteral("10"));
}

void TestManagerZone::viewShowsMaxZoneRows_data()
{
    QTest::addColumn<int>("maxZone");
    QTest::addColumn<int>("rows");
    // A limit of zero or less is raised to 1, so the view is never without a row.
    QTest::newRow("zero shows one row") << 0 << 1;
    QTest::newRow("negative shows one row") << -3 << 1;
    QTest::newRow("fewer than the table") << 5 << 5;
    QTest::newRow("more than the table") << 12 << 12;
}

void TestManagerZone::viewShowsMaxZoneRows()
{
    QFETCH(int, maxZone);
    QFETCH(int, rows);
    // Gives the first zone codes other than 0, so the check below sees real code-to-label
    // translation, such as 2 shown as "2-乙类".
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set PAS = 2, SounderMode = 1, ResounderMode = 1 where id = 1")));
    CConfig::instance()->m_nMaxZone = maxZone;
    CManagerZone manager;
    QAbstractItemModel *model = manager.getModel(10, 0);
    // Stays attached until the end of the test and reports model calls that break Qt's rules for
    // item models.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), rows);
    QCOMPARE(model->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"分区号", "分区名", "报警确认", "声光警报", "复响", "单人测试"}));
    QStringList first;
    for (int c = 0; c < 6; ++c)
        first << cell(manager, 0, c);
    QCOMPARE(first, (QStringList{"000001", "Zone 1", "2-乙类", "1-按联动鸣响", "1-新火警复响", "0"}));
    // With 12 rows over a table of ten, row 11 has no zone behind it. It must show number 000000,
    // empty texts and the labels of code 0 where the column has them.
    if (rows > 10) {
        QStringList extra;
        for (int c = 0; c < 5; ++c)
            extra << cell(manager, 11, c);
        QCOMPARE(extra, (QStringList{"000000", "", "", "0-分区火警时鸣响", "0-不复响"}));
    }
}

void TestManagerZone::editsAreSavedTogetherAfterTheQuietTicks()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    manager.receiveUpdate(QStringLiteral("门厅"), 0, 1, 1);
    QVERIFY(CGlobal::instance()->isModified());
    tick(manager, 2);
    // Rows 1 and 2 are zones 2 and 3, which gives the PAS string "0220" over zones 1 to 4.
    manager.receiveUpdate(QStringLiteral("2-乙类"), 1, 2, 2);
    tick(manager, 2);
    // Each edit starts the quiet period again.
    QCOMPARE(P::text(QStringLiteral("select Description from ZoneInfo where id = 1")), QStringLiteral("Zone 1"));
    // Four ticks have passed, but only two since the last edit, so the save still waits. The next
    // tick is the third in a row and writes both edits.
    QVERIFY(manager.isSavePending());
    tick(manager, 1);
    QVERIFY(!manager.isSavePending());
    QCOMPARE(P::text(QStringLiteral("select Description from ZoneInfo where id = 1")), QStringLiteral("门厅"));
    QCOMPARE(P::text(QStringLiteral("select group_concat(PAS, '') from ZoneInfo where id between 1 and 4")),
             QStringLiteral("0220"));
    QVERIFY(!CGlobal::instance()->isModified());
    QVERIFY(m_sink->messages().isEmpty());
}

void TestManagerZone::failedSaveRollsBackEveryEditAndWarns()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    manager.receiveUpdate(QStringLiteral("一"), 0, 1, 1);
    manager.receiveUpdate(QStringLiteral("二"), 1, 1, 1);
    // Refuses only zone 2. Zone 1 could be written, yet it must keep its old name too, since all
    // pending edits are saved in one transaction.
    QVERIFY(P::run(QStringLiteral("create trigger refuse before update on ZoneInfo when new.id = 2 "
                                  "begin select raise(abort, 'refused'); end")));
    tick(manager);
    // Removed before the next save, which would be refused as well.
    QVERIFY(P::run(QStringLiteral("drop trigger refuse")));
    QCOMPARE(P::text(QStringLiteral("select group_concat(Description, '|') from ZoneInfo where id <= 2")),
             QStringLiteral("Zone 1|Zone 2"));
    // The project still counts as modified, because the edits remain in memory only.
    QVERIFY(CGlobal::instance()->isModified());
    QCOMPARE(m_sink->messages().size(), 1);

    // The edits are still there for the next save.
    manager.receiveUpdate(QStringLiteral("三"), 2, 1, 1);
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select group_concat(Description, '|') from ZoneInfo where id <= 3")),
             QStringLiteral("一|二|三"));
    QVERIFY(!CGlobal::instance()->isModified());
}

void TestManagerZone::wholeColumnEditShowsTheSavingDialogUntilTheSave()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    // Covers all ten rows, which is what brings up the dialog. Its value reaches 10 at once, but
    // it stays open until the save has really run.
    manager.receiveUpdate(QStringLiteral("1-新火警复响"), 0, 10, 4);
    QVERIFY(manager.progressDialog());
    QCOMPARE(manager.progressDialog()->labelText(), QStringLiteral("保存中..."));
    QCOMPARE(manager.progressDialog()->value(), 10);
    tick(manager);
    QVERIFY(!manager.progressDialog());
    QCOMPARE(P::text(QStringLiteral("select group_concat(ResounderMode, '') from ZoneInfo")),
             QStringLiteral("1111111111"));
}

void TestManagerZone::zoneNumberEdits_data()
{
    // "stored" is the number in the database and "shown" is the text left in the view. They differ
    // for accepted short input: "42" is stored as 000042 while the cell keeps "42".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("warning");
    QTest::newRow("new number") << "000042" << "000042" << "000042" << "";
    QTest::newRow("short number padded") << "42" << "000042" << "42" << "";
    QTest::newRow("empty means no zone") << "" << "000000" << "" << "";
    // 000000 stands for no zone and is the one number that several rows may share.
    QTest::newRow("no zone twice") << "000000" << "000000" << "000000" << "";
    QTest::newRow("900000") << "900000" << "000001" << "000001" << "分区号错误！";
    QTest::newRow("not a number") << "abc" << "000001" << "000001" << "分区号错误！";
    QTest::newRow("seven digits") << "1234567" << "000001" << "000001" << "分区号错误！";
    QTest::newRow("another zone's number") << "000003" << "000001" << "000001" << "分区号不能重复";
    // Short input is padded before the comparison, so "3" clashes with 000003 just as the full
    // number does.
    QTest::newRow("another zone's number, short") << "3" << "000001" << "000001" << "分区号不能重复";
}

void TestManagerZone::zoneNumberEdits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, warning);
    // Row 10 already holds 000000 here, which is what makes the "no zone twice" data row a real
    // duplicate.
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set ZoneNo = '000000' where id = 10")));
    useMaxZone(10);
    CManagerZone manager;
    QSignalSpy warnings(&manager, &CManager::sendWarning);
    manager.getModel(10, 0);
    // The view writes the typed text into its cell before it reports it.
    manager.viewModel()->setData(manager.viewModel()->index(0, 0), typed);
    manager.receiveUpdate(typed, 0, 1, 0);
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select ZoneNo from ZoneInfo where id = 1")), stored);
    QCOMPARE(cell(manager, 0, 0), shown);
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QCOMPARE(warnings[0][0].toString(), warning);
    // The map is keyed by id: after the edit, key 1 leads to the zone that is now numbered 000042.
    if (warning.isEmpty())
        QCOMPARE(manager.zoneMap().value(1)->zoneNo, stored);
}

void TestManagerZone::wrongNumbersWarnOncePerOperation()
{
    CManagerZone manager;
    QSignalSpy warnings(&manager, &CManager::sendWarning);
    manager.getModel(10, 0);
    // An increase over rows 0..4 starting at 3 collides with zones 4 and 5 of rows 3 and 4.
    for (int row = 0; row < 5; ++row)
        manager.receiveUpdate(ZoneItem::sixDigits(row + 3), -1, row, 0);
    // The first refusal sets m_bZoneWarningShown, and while it is set further refusals stay
    // silent. The operator sees one message for the whole fill, not one per row.
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0][0].toString(), QStringLiteral("分区号不能重复"));
    // The next operation clears the flag and may warn again.
    CGlobal::instance()->m_bZoneWarningShown = false;
    manager.receiveUpdate(QStringLiteral("900001"), -1, 9, 0);
    QCOMPARE(warnings.size(), 2);
}

// These characters separate fields and blocks in the transfer text, so a stored one would shift
// every field behind it.
void TestManagerZone::separatorsInTextsAreRefused_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::newRow("description &") << 1 << "A&B";
    QTest::newRow("description $") << 1 << "A$B";
    QTest::newRow("description @") << 1 << "@B";
    QTest::newRow("walk test &") << 5 << "1&";
}

void TestManagerZone::separatorsInTextsAreRefused()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    CManagerZone manager;
    QSignalSpy warnings(&manager, &CManager::sendWarning);
    manager.getModel(10, 0);
    const QString before = cell(manager, 0, column);
    // Stands in for the editor, which has already changed the cell; the manager must put the old
    // text back, and the check against "before" proves it.
    manager.viewModel()->setData(manager.viewModel()->index(0, column), typed);
    manager.receiveUpdate(typed, 0, 1, column);
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select Description || '|' || WalkTest from ZoneInfo where id = 1")),
             QStringLiteral("Zone 1|0"));
    QCOMPARE(cell(manager, 0, column), before);
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings[0][0].toString().contains(typed));
}

void TestManagerZone::undoRestoresDatabaseAndView_data()
{
    QTest::addColumn<bool>("savedFirst");
    // Undo has to work both on values already in the database and on edits that are still waiting
    // for the save.
    QTest::newRow("after the quiet save") << true;
    QTest::newRow("before the quiet save") << false;
}

void TestManagerZone::undoRestoresDatabaseAndView()
{
    QFETCH(bool, savedFirst);
    CManagerZone manager;
    QSignalSpy undoState(&manager, &CManager::sendUnDoEvent);
    manager.getModel(10, 0);
    // Takes the old values, so it must come before receiveUpdate(). Mind the argument order: row,
    // column, count here, but text, first row, count, column in receiveUpdate().
    manager.beforeUpdate(0, 2, 1);
    manager.receiveUpdate(QStringLiteral("2-乙类"), 0, 1, 2);
    manager.viewModel()->setData(manager.viewModel()->index(0, 2), QStringLiteral("2-乙类"));
    // Every editor lets the old row be taken before it reports the edit.
    manager.beforeUpdate(1, 0, 1);
    manager.receiveUpdate(QStringLiteral("000077"), 1, 1, 0);
    QCOMPARE(manager.rowUndo().count(CManagerZone::undoScope()), 2);
    if (savedFirst) {
        tick(manager);
        // Reads "2" and "000001" joined: the first zone has its new PAS, and its number is
        // untouched because the number edit went to the second row.
        QCOMPARE(P::text(QStringLiteral("select PAS || ZoneNo from ZoneInfo where id = 1")),
                 QStringLiteral("2000001"));
    }
    QVERIFY(manager.undo());
    // The restored values take the same quiet path as edits, so the database is compared only
    // after these ticks.
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select PAS from ZoneInfo where id = 1")), QStringLiteral("0"));
    QCOMPARE(P::text(QStringLiteral("select ZoneNo from ZoneInfo where id = 2")), QStringLiteral("000002"));
    QCOMPARE(cell(manager, 0, 2), QStringLiteral("0-关闭"));
    QCOMPARE(cell(manager, 1, 0), QStringLiteral("000002"));
    QCOMPARE(manager.zoneMap().value(2)->zoneNo, QStringLiteral("000002"));
    QVERIFY(manager.rowUndo().isEmpty());
    QCOMPARE(undoState.first()[0].toBool(), true);
    QCOMPARE(undoState.last()[0].toBool(), false);
    QVERIFY(!CGlobal::instance()->isModified());
}

// Two edits of one cell with a quiet save between them, and another cell of
// the same row: the undo puts back what each cell held before its first edit.
void TestManagerZone::undoPutsBackEachCellsFirstValue()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    manager.beforeUpdate(0, 2, 1);
    manager.receiveUpdate(QStringLiteral("2-乙类"), 0, 1, 2);
    manager.viewModel()->setData(manager.viewModel()->index(0, 2), QStringLiteral("2-乙类"));
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select PAS from ZoneInfo where id = 1")), QStringLiteral("2"));
    // At this point the cell holds 2, already saved. Taking it must not replace the 0 remembered
    // from the first edit, or the undo would stop at 2.
    manager.beforeUpdate(0, 2, 1);
    manager.receiveUpdate(QStringLiteral("1-甲类"), 0, 1, 2);
    manager.viewModel()->setData(manager.viewModel()->index(0, 2), QStringLiteral("1-甲类"));
    // A different cell of a row that is already remembered; its old number has to be added without
    // disturbing the PAS value.
    manager.beforeUpdate(0, 0, 1);
    manager.receiveUpdate(QStringLiteral("000077"), 0, 1, 0);
    tick(manager);

    QVERIFY(manager.undo());
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select PAS from ZoneInfo where id = 1")), QStringLiteral("0"));
    QCOMPARE(P::text(QStringLiteral("select ZoneNo from ZoneInfo where id = 1")), QStringLiteral("000001"));
    QCOMPARE(cell(manager, 0, 2), QStringLiteral("0-关闭"));
    QCOMPARE(cell(manager, 0, 0), QStringLiteral("000001"));
}

void TestManagerZone::addingARunOfZones_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("numbers");
    const QString ten = QStringLiteral("1,2,3,4,5,6,7,8,9,10");
    // The result alone does not tell whether zones were added: starting at 12 and starting at 10
    // both give 1, but only the first changes the table. That is why the numbers are compared as
    // well.
    QTest::newRow("five from 12") << "12" << 5 << 10 << 1 << ten + ",12,13,14,15,16";
    QTest::newRow("first exists") << "10" << 5 << 10 << 1 << ten;
    QTest::newRow("run overlaps existing zones") << "8" << 5 << 10 << 3 << ten;
    QTest::newRow("no zones") << "12" << 0 << 10 << 0 << ten;
    // The run would be 899998, 899999 and 900000, and the last is out of range. Nothing is added,
    // not even the two valid numbers.
    QTest::newRow("beyond the last zone number") << "899998" << 3 << 10 << 0 << ten;
    // Controller type 250 has 1000 zones, so a run of 1001 is refused as a whole.
    QTest::newRow("more than the family has") << "12" << 1001 << 10 << 0 << ten;
    QTest::newRow("not a number") << "x" << 3 << 10 << 0 << ten;
    QTest::newRow("not a zone record") << "12" << 5 << 7 << 0 << ten;
}

void TestManagerZone::addingARunOfZones()
{
    QFETCH(QString, first);
    QFETCH(int, count);
    QFETCH(int, kind);
    QFETCH(int, result);
    QFETCH(QString, numbers);
    CManagerZone manager;
    QCOMPARE(manager.addZones(addRun(first, count, kind)), result);
    QCOMPARE(P::text(QStringLiteral("select group_concat(n) from (select cast(ZoneNo as integer) n from ZoneInfo "
                                    "order by n)")),
             numbers);
    // Only the run that was really added ends in 16; the other data rows have no new zone to look
    // at.
    if (numbers.endsWith(QLatin1String("16"))) {
        QCOMPARE(P::text(QStringLiteral("select Description from ZoneInfo where ZoneNo = '000012'")),
                 QStringLiteral("NET00#-ZONE012"));
        // The new zone must be in the loaded map too, under 12 and not under 11, the next key
        // after the ten existing zones.
        QVERIFY(manager.zoneMap().value(12));
        QCOMPARE(manager.zoneMap().value(12)->description, QStringLiteral("NET00#-ZONE012"));
        QCOMPARE(int(manager.zoneMap().value(12)->sounderMode), 0);
    }
}

void TestManagerZone::deletedRunLeavesEditsOnTheRightRows()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    CEvent remove;
    remove.m_nCommand = 3;
    remove.m_nIoKey = 1;
    remove.m_uchKind = BranchZone;
    remove.m_strText3 = QStringLiteral("3");
    remove.m_nNumber1 = 2;
    manager.receiveEvent(QVariant::fromValue(remove));
    // The event removes two zones from number 3 on. The ids of the others stay as they are, so
    // from here row and id no longer run in step.
    QCOMPARE(P::text(QStringLiteral("select group_concat(id) from ZoneInfo")), QStringLiteral("1,2,5,6,7,8,9,10"));
    QVERIFY(!manager.zoneMap().contains(3));
    // Row 2 is zone 5 now.
    manager.receiveUpdate(QStringLiteral("五"), 2, 1, 1);
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select Description from ZoneInfo where id = 5")), QStringLiteral("五"));
    // The save must update only; a row written back for a deleted zone would raise the count above
    // 8.
    QCOMPARE(P::text(QStringLiteral("select count(*) from ZoneInfo")), QStringLiteral("8"));
}

// Zones 3 and 4 deleted after zone 5 (row 4) was renamed: zone 7 moves up
// to row 4, and the undo renames zone 5 back, not the zone now in its row.
void TestManagerZone::undoAfterADeletionRestoresTheZonesOwnRow()
{
    CManagerZone manager;
    manager.getModel(10, 0);
    manager.beforeUpdate(4, 1, 1);
    manager.receiveUpdate(QStringLiteral("五"), 4, 1, 1);
    tick(manager);
    CEvent remove;
    remove.m_nCommand = 3;
    remove.m_nIoKey = 1;
    remove.m_uchKind = BranchZone;
    remove.m_strText3 = QStringLiteral("3");
    remove.m_nNumber1 = 2;
    manager.receiveEvent(QVariant::fromValue(remove));
    QCOMPARE(P::text(QStringLiteral("select group_concat(id) from ZoneInfo")), QStringLiteral("1,2,5,6,7,8,9,10"));

    QVERIFY(manager.undo());
    tick(manager);
    // Reads zones 5, 6 and 7 together, because an undo aimed at row 4 would rename zone 7 and
    // leave zone 5 changed.
    QCOMPARE(P::text(QStringLiteral("select group_concat(Description, ',') from ZoneInfo where id in (5, 6, 7)")),
             QStringLiteral("Zone 5,Zone 6,Zone 7"));
}

void TestManagerZone::uploadAnswers_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("zoneCount");
    QTest::addColumn<QString>("row3");
    QTest::addColumn<QString>("maxZone");
    QTest::newRow("matched zone") << 3 << "33" << 8 << "000033|上传|2|1|1|5" << "8";
    // The zone count is handled apart from the record: here and in the next data row the zone is
    // refused, yet the count of 8 is still written.
    QTest::newRow("no zone with that id") << 30 << "33" << 8 << "000003|Zone 3|0|0|0|0" << "8";
    QTest::newRow("bad zone number") << 3 << "9x" << 8 << "000003|Zone 3|0|0|0|0" << "8";
    // The opposite case: 5000 is more than this controller type allows, so the count stays at 10
    // while the zone itself is stored.
    QTest::newRow("count beyond the family") << 3 << "33" << 5000 << "000033|上传|2|1|1|5" << "10";
}

void TestManagerZone::uploadAnswers()
{
    QFETCH(int, position);
    QFETCH(QString, zone);
    QFETCH(int, zoneCount);
    QFETCH(QString, row3);
    QFETCH(QString, maxZone);
    // Puts a known count into the settings file, so that reading 10 at the end means nothing was
    // written.
    QVERIFY(CConfig::instance()->saveMaxZone(10));
    CManagerZone manager;
    QSignalSpy refresh(&manager, &CManager::sendrefreshZone);
    manager.getModel(10, 0);
    if (row3.startsWith(QLatin1String("000003")))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("uploaded zone.*ignored")));
    if (zoneCount > 2000)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("zone count .* ignored")));
    manager.receiveEvent(QVariant::fromValue(uploadAnswer(position, zone, QStringLiteral("上传"),
                                                          QStringLiteral("2*1*1*5"), zoneCount)));
    tick(manager);
    QCOMPARE(P::text(QStringLiteral("select ZoneNo || '|' || Description || '|' || PAS || '|' || SounderMode || '|' "
                                    "|| ResounderMode || '|' || WalkTest from ZoneInfo where id = 3")),
             row3);
    QCOMPARE(m_project.maxZoneInFile(), maxZone);
    // The refresh signal goes out only when a new count was written, so it is missing exactly
    // where the file still says 10.
    QCOMPARE(refresh.size(), maxZone == QLatin1String("10") ? 0 : 1);
    if (row3.startsWith(QLatin1String("000033"))) {
        QCOMPARE(cell(manager, 2, 0), QStringLiteral("000033"));
        QCOMPARE(cell(manager, 2, 2), QStringLiteral("2-乙类"));
        // The uploaded number replaces 000003, but the zone stays under key 3, its id.
        QCOMPARE(manager.zoneMap().value(3)->zoneNo, QStringLiteral("000033"));
        QCOMPARE(manager.zoneMap().value(3)->description, QStringLiteral("上传"));
    }
}

void TestManagerZone::zoneCountNotWrittenStaysPending()
{
    const QString path = CSysSetFile::pathIn(m_project.folder());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Kept in memory so the settings file, which the other tests use too, can be put back after it
    // has been removed.
    const QByteArray settings = file.readAll();
    file.close();
    CManagerZone manager;
    QSignalSpy refresh(&manager, &CManager::sendrefreshZone);
    QSignalSpy warnings(&manager, &CManager::sendWarning);
    manager.getModel(10, 0);
    manager.receiveEvent(QVariant::fromValue(uploadAnswer(1, QStringLiteral("1"), QStringLiteral("一"),
                                                          QStringLiteral("0*0*0*0"), 7)));
    // Without the file the count cannot be written during the save that the ticks below trigger.
    // The file is restored before the first comparison, so a failed check does not leave the
    // project without it.
    QVERIFY(QFile::remove(path));
    tick(manager);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings[0][0].toString(), QStringLiteral("分区数量未能写入SysSet.xml！"));
    QCOMPARE(refresh.size(), 0);
    // The count is neither dropped nor announced after the failure; it waits for the next save.
    QVERIFY(manager.isMaxZonePending());
    // The next quiet save writes it.
    manager.receiveUpdate(QStringLiteral("二"), 1, 1, 1);
    tick(manager);
    QCOMPARE(m_project.maxZoneInFile(), QStringLiteral("7"));
    QCOMPARE(refresh.size(), 1);
}

void TestManagerZone::downloadBlocks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tableRows");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("blockSizes");
    QTest::addColumn<int>("announced");
    // Blocks hold at most 100 zones, so 250 zones make 100 + 100 + 50 and three blocks are
    // announced.
    QTest::newRow("250 selected, single point") << 0 << 300 << 0 << 250 << QList<int>{100, 100, 50} << 3;
    QTest::newRow("exactly 200") << 0 << 300 << 10 << 200 << QList<int>{100, 100} << 2;
    // A count of 0 means all zones, whatever the first row is set to.
    QTest::newRow("all zones, single point") << 0 << 150 << 0 << 0 << QList<int>{100, 50} << 2;
    // In mode 1 the zones are sent twice: first in blocks of up to 100, then again for the network
    // in blocks of up to 10. For 25 zones this gives 25, then 10 + 10 + 5, four blocks in all.
    QTest::newRow("25 selected, whole network") << 1 << 30 << 0 << 25 << QList<int>{25, 10, 10, 5} << 4;
    QTest::newRow("all zones, whole network") << 1 << 12 << 0 << 0 << QList<int>{12, 10, 2} << 3;
}

void TestManagerZone::downloadBlocks()
{
    QFETCH(int, mode);
    QFETCH(int, tableRows);
    QFETCH(int, firstRow);
    QFETCH(int, count);
    QFETCH(QList<int>, blockSizes);
    QFETCH(int, announced);
    QVERIFY(P::fillZones(tableRows));
    CConfig::instance()->m_nMaxZone = tableRows;
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    CManagerZone manager;
    manager.getModel(10, 0);
    QStringList blocks;
    QList<CEvent> events;
    connect(&manager, &CManager::sendData, this, [&blocks](QVariant v) {
        const CDevice record = v.value<CDevice>();
        // A failing QCOMPARE leaves only the lambda, so the block is not collected and the size
        // check below fails as well.
        QCOMPARE(int(record.m_uchRecordKind), 7);
        blocks << record.m_strDescription;
    });
    connect(&manager, &CManager::sendEventToIoDevice, this,
            [&events](QVariant v) { events << v.value<CEvent>(); });
    manager.downloadZones(firstRow, count, mode == 1 ? 1 : 0);

    QCOMPARE(blocks.size(), blockSizes.size());
    const int zones = count > 0 ? count : tableRows;
    // For a selection the records carry the last selected position, not the number of zones sent:
    // 200 zones from row 10 give 210.
    const int total = count > 0 ? firstRow + count : tableRows;
    int next = firstRow + 1;
    for (int b = 0; b < blocks.size(); ++b) {
        const QStringList records = blocks[b].section(QLatin1Char('$'), 1).split(QLatin1Char('&'));
        QCOMPARE(blocks[b].section(QLatin1Char('$'), 0, 0).toInt(), blockSizes[b]);
        // The first pass takes (zones + 99) / 100 blocks, which is 1 for 25 zones, so blocks from
        // index 1 on belong to the network pass. There the position starts again at the first
        // selected zone, once it has run past the last one.
        const bool network = mode == 1 && b >= (zones + 99) / 100;
        if (network && next > firstRow + zones)
            next = firstRow + 1;
        // 113 & 4 & controller & position & zone & description & total & settings & all flag &
        QCOMPARE(records.size(), blockSizes[b] * 9 + 1);
        QCOMPARE(records[2], network ? QStringLiteral("@@Net@@") : QString::number(mode == 1 ? 1 : 0));
        QCOMPARE(records[3].toInt(), next);
        QCOMPARE(records[4], ZoneItem::sixDigits(next));
        QCOMPARE(records[6].toInt(), total);
        QCOMPARE(records[8], count > 0 ? QStringLiteral("0") : QStringLiteral("1"));
        next += blockSizes[b];
    }
    // One job event per block, then the start after the last block; the
    // pause between blocks is tested at the fake controller (tst_zonetransfer).
    QCOMPARE(events.size(), blocks.size() + 1);
    for (int b = 0; b < blocks.size(); ++b) {
        QCOMPARE(events[b].m_nCount, announced);
        QCOMPARE(events[b].m_strText3.toInt(), b + 1);
        QCOMPARE(int(events[b].m_uchKind), 10);
        QCOMPARE(events[b].m_nIoKey, 4);
    }
    // The closing event differs by its job mode and carries the number of announced blocks where
    // the others carry their own block number.
    QCOMPARE(int(events.last().m_uchJobMode), 5);
    QCOMPARE(events.last().m_strText3.toInt(), announced);
    // In network mode the job names every controller of the project, as a comma-separated list in
    // the order of the manager map's keys.
    if (mode == 1) {
        QStringList controllers;
        for (int id : m_project.project()->controllerManagers().keys())
            controllers << QString::number(id);
        QCOMPARE(events[0].m_strText1, controllers.join(QLatin1Char(',')));
    }
}

void TestManagerZone::controllerDownloadBlocks()
{
    QVERIFY(P::fillZones(100));
    useMaxZone(100);
    // Set directly after the load, so 100 zones are loaded while the limit says 1000. The records
    // must carry the limit as their total, not the number of zones sent.
    CConfig::instance()->m_nMaxZone = 1000;
    CManagerZone manager;
    manager.loadTree();
    QStringList blocks;
    QList<CEvent> events;
    QList<int> pauses;
    // Records the pauses instead of waiting. The lambda refers to a local list, so the empty
    // waiter must be set again before this function ends.
    CManager::setWaiter([&pauses](int ms) { pauses << ms; });
    connect(&manager, &CManager::sendData, this, [&blocks](QVariant v) { blocks << v.value<CDevice>().m_strDescription; });
    connect(&manager, &CManager::sendEventToIoDevice, this,
            [&events](QVariant v) { events << v.value<CEvent>(); });
    manager.downloadControllerZones(2);
    CManager::setWaiter([](int) {});
    QCOMPARE(blocks.size(), 2);
    QVERIFY(blocks[0].startsWith(QLatin1String("100$113&4&2&1&000001&Zone 1&1000&0*0*0*0&113&4&2&2&")));
    QVERIFY(blocks[0].endsWith(QLatin1String("113&4&2&100&000100&Zone 100&1000&0*0*0*0&")));
    // A full block of 100 is followed by an empty one, which counts as a block of its own: two are
    // announced, and there is an 800 ms pause for each.
    QCOMPARE(blocks[1], QStringLiteral("0$"));
    QCOMPARE(events.first().m_nCount, 2);
    QCOMPARE(int(events.first().m_uchControllerId), 2);
    QCOMPARE(int(events.last().m_uchJobMode), 5);
    QCOMPARE(pauses.count(800), 2);
}

void TestManagerZone::downloadWithASeparatorInADescriptionSendsNothing()
{
    // Written with SQL, because an edit through the manager would have been refused for the '&'.
    QVERIFY(P::run(QStringLiteral("update ZoneInfo set Description = 'A&B' where id = 4")));
    useMaxZone(10);
    CManagerZone manager;
    manager.getModel(10, 0);
    QSignalSpy warnings(&manager, &CManager::sendWarning);
    QSignalSpy data(&manager, &CManager::sendData);
    // The bad text is in the fourth of ten zones. No block may go out before it is found, as the
    // controller would otherwise get part of the zones; both ways of downloading are tried, and
    // each warns once.
    manager.downloadZones(0, 0, 0);
    manager.downloadControllerZones(1);
    QCOMPARE(data.size(), 0);
    QCOMPARE(warnings.size(), 2);
    QVERIFY(warnings[0][0].toString().contains(QLatin1String("A&B")));
}

QTEST_MAIN(TestManagerZone)
#include "tst_managerzone.moc"
