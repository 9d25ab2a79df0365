/*
 * Runs the formula store, CLinkageManager, against a project database and checks the outcome both
 * through the store's own readers and by plain SQL. A test builds formulas from a short text
 * notation, or received records as events, hands them to a store it creates itself, and compares
 * joined rows or described formulas with literal text. The database and the CConfig and CGlobal
 * singletons are shared by the tests, so init resets the formula tables, the key rows, the
 * controller type, the mode and the selected controller before each one. Received records wait in
 * a queue that is written out either by simulated timer ticks or by a direct saveAll.
 */
#include "CConfig.h"
#include "CFormula.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CProjectSchema.h"
#include "CTemplateProjectFixture.h"
#include "FormulaNotation.h"
#include "QProject.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimerEvent>
#include <QtTest>

#include <memory>

using namespace FormulaNotation;

namespace {

constexpr auto run = &CTemplateProjectFixture::run;

// Values joined by '|', as the formula tables' expectations below are written.
QStringList rows(const QString &statement)
{
    return CTemplateProjectFixture::rowsJoined(statement, QLatin1Char('|'));
}

// Reads the first value of the first row as a number. A statement that yields no row also gives 0,
// so a result of 0 does not prove that a row exists.
int count(const QString &statement)
{
    return rows(statement).value(0).toInt();
}

// Parses notation of the form type|inputs|outputs. A + separates input groups, an x separates the
// items inside a group and a ; separates outputs. The fields of an item are device type, state,
// first zone, first device, last zone, last device and step, and an output may add a delay and an
// n for the neighbor flag. In 13:7:000003::::0:30:n the step is 0 and the delay 30. The caller
// owns the result; passing *formula(...) straight to a store call works because the temporary
// lives until that full statement ends.
std::unique_ptr<CFormula> formula(const QString &notation, const QString &title = QString())
{
    std::unique_ptr<CFormula> f(parseFormula(notation));
    f->Title = title;
    return f;
}

// Takes ownership: the formulas are deleted once their text is taken, so the caller must not touch
// the pointers afterwards. Each text starts with the Id, as in 5:1|..., which lets a comparison
// check Ids, order and content together.
QStringList describeAll(const QList<CFormula *> &formulas)
{
    QStringList texts;
    for (const CFormula *f : formulas)
        texts.append(QStringLiteral("%1:").arg(f->Id) + describe(*f));
    qDeleteAll(formulas);
    return texts;
}

// Builds the event that queueSave expects for one formula record. The type travels in m_uchFirst,
// the level in m_nLast, the formula Id in m_nNumber1 and the record text in m_strText2. Controller
// and type are narrowed to eight bits, so test values have to stay within 0 to 255.
CEvent received(int controller, int id, int type, const QString &record, int level = 1)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_uchKind = 5;
    event.m_uchControllerId = static_cast<quint8>(controller);
    event.m_uchFirst = static_cast<quint8>(type);
    event.m_nLast = level;
    event.m_nNumber1 = id;
    event.m_strText2 = record;
    return event;
}

} // namespace

// The formula store on a project database copied from the shipped template,
// with controllers 1 and 2 and their formula tables.
class tst_FormulaStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void insertWritesNumberedRowsAndReadsBack();
    void readingCountsTypesAndTheSampleSet();
    void readingKeepsGroupsByIndex();
    void readingFromAPoolThreadUsesItsOwnConnection();
    void updateReplacesItemsAndLifetime();
    void lifetimeIsStoredAndReadBack();
    void deleteRemovesTheFormulaAndItsItems();
    void sampleWritesLeaveTheControllerAlone();
    void failedStatementRollsBackTheWholeWrite_data();
    void failedStatementRollsBackTheWholeWrite();
    void noControllerSelectedWritesNothing();
    void searchFindsCoveringInputs();
    void searchPlacesFormulasByTheirListPosition();
    void searchAddsGenericAlarmKinds_data();
    void searchAddsGenericAlarmKinds();
    void keyMarksFollowMixedFormulas();
    void refusedKeyMarkLeavesThePanelObjects();
    void burstIsSavedOnceAfterTheQuietTicks();
    void saveIntervalFollowsTheConnection_data();
    void saveIntervalFollowsTheConnection();
    void readingAnEmptyControllerLogsOnlyTheHeaderSteps();
    void receivedFormulaIsInsertedThenUpdated();
    void receivedRecordsAreFilteredAndUnknownTablesSkipped();
    void receivedFormulaGoneFromTheTableIsStoredAgain();
    void receivedFormulaStoredBehindTheStoresBackIsUpdated();
    void importedControllerRefreshesTheRecordedTypes();
    void receivedRunWithAFailingStatementStoresNothing();

private:
    void tick(CLinkageManager &store, int times = 1);
    void addKey(int id, int controller, int panel, int number, int type, int keyType);
    int keyType(int id);

    // One database serves the whole run. Rows written outside the tables that init resets, such as
    // the sample formulas, stay for later tests unless the test that added them removes them.
    CTemplateProjectFixture m_fixture;
};

// Runs once, before the first init. The two ControllerInfo rows are written before loadControllers
// so that the project loads exactly these controllers, and the project is handed to CGlobal last,
// when it is complete.
void tst_FormulaStore::initTestCase()
{
    QVERIFY(m_fixture.open());
    // Fixture data only: no need to wait for the disk.
    QVERIFY(run(QStringLiteral("pragma journal_mode=memory")));
    QVERIFY(run(QStringLiteral("delete from ControllerInfo")));
    QVERIFY(run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                               "values (1, 'A', 'K'), (2, 'B', 'K')")));
    CConfig::instance()->m_nControllerType = 250;
    m_fixture.project()->loadControllers();
    CGlobal::instance()->setProject(m_fixture.project());
}

// QtTest calls this before each test function and again before each data row. Dropping and
// recreating the formula tables also gets rid of triggers placed on them and brings back a table
// that a test dropped. KeyInfo is only emptied, so a trigger on that table has to be dropped by
// the test that created it.
void tst_FormulaStore::init()
{
    const QSqlDatabase db = QSqlDatabase::database();
    for (int controller : {1, 2}) {
        CProjectSchema::dropFormulaTables(db, controller);
        QVERIFY(CProjectSchema::createFormulaTables(db, controller));
    }
    QVERIFY(run(QStringLiteral("delete from KeyInfo")));
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->m_uchMode = 0;
    CGlobal::instance()->setSelectedControllerId(1);
}

// Delivers timer events by hand, so no test waits for real time. sendEvent runs the handler before
// it returns, which lets the caller check the result at once. The timer must still be active
// before each tick, so asking for more ticks than the store needs to save is a failure. That
// failure ends only this helper; the calling test runs on with the failure recorded.
void tst_FormulaStore::tick(CLinkageManager &store, int times)
{
    for (int i = 0; i < times; ++i) {
        QVERIFY(store.isSaveTimerActive());
        QTimerEvent event(store.saveTimerId());
        QCoreApplication::sendEvent(&store, &event);
    }
}

// The parameters are not in column order: type is the fifth parameter but the second column.
// addKey(3, 1, 1, 3, 1, 0) therefore writes the values 3, 1, 1, 1, 3, 0, which is LED 3 on panel 1
// of controller 1. Type 2 makes a key, type 1 an LED.
void tst_FormulaStore::addKey(int id, int controller, int panel, int number, int type, int keyType)
{
    QVERIFY(run(QStringLiteral("insert into KeyInfo (id, type, ControllerID, PanelNo, KeyNo, KeyType) "
                               "values (%1, %2, %3, %4, %5, %6)")
                    .arg(id).arg(type).arg(controller).arg(panel).arg(number).arg(keyType)));
}

int tst_FormulaStore::keyType(int id)
{
    return count(QStringLiteral("select KeyType from KeyInfo where id = %1").arg(id));
}

// The notation has an empty middle group, written as ++, so that numbering by position can be told
// from numbering by count. The quotes and the semicolon in the title would break a statement that
// was put together as text, so the title only comes back unchanged if it is passed as a value.
void tst_FormulaStore::insertWritesNumberedRowsAndReadsBack()
{
    CLinkageManager store;
    auto f = formula(QStringLiteral("1|11:0:000001:01::x11:55:000001:02::++12:0:000002:::|13:7:000003::::0:30:n;901:1:2:7:::0:3"),
                     QStringLiteral("it's \"quoted\"; drop table KeyInfo; --"));
    f->Description = QStringLiteral("'");
    const int id = store.insertFormula(*f);
    QVERIFY(id > 0);
    QCOMPARE(store.recordedTypes(1).value(id), quint8(1));
    QCOMPARE(rows(QStringLiteral("select ControllerId, Type, Title, Description, Lifetime from FormulaInfo_1")),
             QStringList{QStringLiteral("1|1|it's \"quoted\"; drop table KeyInfo; --|'|0")});
    // InIndex is the group's position and Sequence the item's place in its group, both from 1. The
    // 12 item is alone in the third group, hence 3 and 1, although the second group wrote no row.
    QCOMPARE(rows(QStringLiteral("select DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step "
                                 "from FormulaInItems_1 order by Id")),
             (QStringList{"11|0|000001|01|||1|1|0", "11|55|000001|02|||1|2|0", "12|0|000002||||3|1|0"}));
    // The delay is parsed from text, so typeof checks that it is stored as a number. The n in the
    // first output becomes Neighbor 1, and its absence in the second gives 0.
    QCOMPARE(rows(QStringLiteral("select DevType, State, Zone0, DevNum0, Zone1, DevNum1, Sequence, DelayTime, Step, "
                                 "Neighbor, typeof(DelayTime), FormulaId = %1 from FormulaOutItems_1 order by Id").arg(id)),
             (QStringList{"13|7|000003||||1|30|0|1|integer|1", "901|1|2|7|||2|3|0|0|integer|1"}));
    // An empty column shows as nothing between two bars in the rows above, so SQL is asked
    // separately that these columns hold empty text and not null.
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1 where Zone1 is null or DevNum1 is null")), 0);

    // Read back: the empty group is gone, the numbering is not.
    const QString expected = QStringLiteral("1|11:0:000001:01::x11:55:000001:02::+12:0:000002:::|"
                                            "13:7:000003::::0:30:n;901:1:2:7:::0:3");
    QCOMPARE(describeAll(store.readFormulas(0)), QStringList{QString::number(id) + ":" + expected});
    std::unique_ptr<CFormula> loaded(store.loadFormula(id));
    QVERIFY(loaded);
    QCOMPARE(describe(*loaded), expected);
    QCOMPARE(loaded->Title, f->Title);
    QCOMPARE(loaded->Description, QStringLiteral("'"));
    QVERIFY(!store.loadFormula(id + 1));
}

// The argument of readFormulas selects what is read: 0 means all types, 6 only formulas of that
// type, and 200 the sample set instead of a type.
void tst_FormulaStore::readingCountsTypesAndTheSampleSet()
{
    CLinkageManager store;
    QCOMPARE(store.formulaCount(), 0);
    QVERIFY(store.countByType().isEmpty());
    QVERIFY(store.readFormulas(0).isEmpty());
    QList<int> ids;
    for (int type : {6, 1, 6})
        ids.append(store.insertFormula(*formula(QStringLiteral("%1|11:0:000001:01::|").arg(type))));
    QCOMPARE(store.formulaCount(), 3);
    QCOMPARE(store.countByType(), (QHash<quint8, int>{{1, 1}, {6, 2}}));
    // Every type in ascending Id, not grouped by type.
    QStringList all;
    for (CFormula *f : store.readFormulas(0)) {
        all.append(QStringLiteral("%1/%2").arg(f->Id).arg(f->Type));
        delete f;
    }
    QCOMPARE(all, (QStringList{QStringLiteral("%1/6").arg(ids[0]), QStringLiteral("%1/1").arg(ids[1]),
                               QStringLiteral("%1/6").arg(ids[2])}));
    QCOMPARE(store.readFormulas(6).size(), 2);
    qDeleteAll(store.readFormulas(6));

    // The template's sample set, whatever controller is selected.
    CGlobal::instance()->setSelectedControllerId(2);
    const QStringList samples = describeAll(store.readFormulas(200));
    QCOMPARE(samples.size(), 4);
    QCOMPARE(samples[1], QStringLiteral("2:1|800:1:000001:01::x800:1:000001:02::|906:7:000001::::0:30"));
    // Controller 2 is selected now, so the three formulas stored for controller 1 no longer count.
    QCOMPARE(store.formulaCount(), 0);
    // A controller without tables reads as empty.
    CGlobal::instance()->setSelectedControllerId(3);
    QCOMPARE(store.formulaCount(), 0);
    QVERIFY(store.readFormulas(0).isEmpty());
}

// The rows are written by SQL because this numbering is easier to set up directly. Formula 8 has
// its only item in group 2 and must read with an empty first group, shown by the leading +.
// Formula 7 follows formula 5, which ended in group 2, and must start again at group 1. Formula 9
// has no items at all.
void tst_FormulaStore::readingKeepsGroupsByIndex()
{
    CLinkageManager store;
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level) values (5, 1, 1, 1), "
                               "(7, 1, 1, 1), (8, 1, 1, 1), (9, 1, 1, 1)")));
    QVERIFY(run(QStringLiteral(
        "insert into FormulaInItems_1 (FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) values "
        "(5, 11, 0, '000001', '01', '', '', 1, 1, 0), (5, 11, 0, '000001', '02', '', '', 1, 2, 0), "
        "(5, 11, 0, '000001', '03', '', '', 2, 1, 0), (7, 11, 0, '000001', '04', '', '', 1, 1, 0), "
        "(8, 11, 0, '000001', '05', '', '', 2, 1, 0)")));
    QCOMPARE(describeAll(store.readFormulas(0)),
             (QStringList{"5:1|11:0:000001:01::x11:0:000001:02::+11:0:000001:03::|",
                          "7:1|11:0:000001:04::|", "8:1|+11:0:000001:05::|", "9:1||"}));
    // Loaded one by one: a formula without input rows gets one empty group.
    std::unique_ptr<CFormula> late(store.loadFormula(8));
    // A header without items still loads as a formula; only an Id with no header gives a null
    // pointer.
    std::unique_ptr<CFormula> bare(store.loadFormula(9));
    QCOMPARE(describe(*late), QStringLiteral("1|+11:0:000001:05::|"));
    QCOMPARE(bare->Inputs.size(), 1);
    QVERIFY(bare->Inputs.first().isEmpty());
}

// Qt allows an SQL connection to be used only in the thread that created it, so the store has to
// read through another connection when called from a worker. Both the controller's formulas and
// the sample set are read there and must match what the main thread sees.
void tst_FormulaStore::readingFromAPoolThreadUsesItsOwnConnection()
{
    CLinkageManager store;
    store.insertFormula(*formula(QStringLiteral("1|11:0:000001:01::x11:0:000001:02::|13:8:000001:::")));
    store.insertFormula(*formula(QStringLiteral("6|12:0:000002:::|")));
    const QStringList expected = describeAll(store.readFormulas(0));
    QCOMPARE(expected.size(), 2);
    QStringList onThread;
    QStringList samples;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        onThread = describeAll(store.readFormulas(0));
        samples = describeAll(store.readFormulas(200));
    }));
    thread->start();
    // The thread fills the two lists by reference, so they may be read only after it has finished.
    QVERIFY(thread->wait(5000));
    QCOMPARE(onThread, expected);
    QCOMPARE(samples.size(), 4);
    // Only the default connection may be left, which shows that the one used by the worker was
    // removed again and does not pile up with each read.
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{QString::fromLatin1(QSqlDatabase::defaultConnection)});
}

// The old formula has two inputs and the new one a single input, so an item left over from the
// first version would show in the read back. The r after the type sets CanRestore. An update made
// here writes the new Lifetime, 12 in place of 7, unlike the update from a received record, which
// keeps the stored one.
void tst_FormulaStore::updateReplacesItemsAndLifetime()
{
    CLinkageManager store;
    auto f = formula(QStringLiteral("1|11:0:000001:01::x11:0:000001:02::|13:8:000001:::"), QStringLiteral("old"));
    f->Lifetime = 7;
    f->Id = store.insertFormula(*f);
    auto changed = formula(QStringLiteral("6r|12:0:000009:::|13:9:000002:::"), QStringLiteral("new"));
    changed->Id = f->Id;
    changed->Level = 3;
    changed->Lifetime = 12;
    QVERIFY(store.updateFormula(*changed));
    QCOMPARE(rows(QStringLiteral("select Type, Level, CanRestore, Title, Lifetime from FormulaInfo_1")),
             QStringList{QStringLiteral("6|3|1|new|12")});
    QCOMPARE(describeAll(store.readFormulas(0)), QStringList{QString::number(f->Id) + ":6r|12:0:000009:::|13:9:000002:::"});
    QCOMPARE(store.recordedTypes(1).value(f->Id), quint8(6));
    // An Id that is not stored is refused and leaves no orphan items.
    changed->Id = f->Id + 10;
    QVERIFY(!store.updateFormula(*changed));
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1 where FormulaId = %1").arg(changed->Id)), 0);
}

void tst_FormulaStore::lifetimeIsStoredAndReadBack()
{
    CLinkageManager store;
    auto f = formula(QStringLiteral("1|11:0:000001::000009::2|13:8:000001::000009::2"), QStringLiteral("stepped"));
    f->Lifetime = 5;
    const int id = store.insertFormula(*f);
    QVERIFY(id > 0);
    QCOMPARE(rows(QStringLiteral("select Lifetime from FormulaInfo_1")), QStringList{QStringLiteral("5")});
    std::unique_ptr<CFormula> loaded(store.loadFormula(id));
    QCOMPARE(loaded->Lifetime, 5);
    const QList<CFormula *> read = store.readFormulas(0);
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->Lifetime, 5);
    // The record the editor downloads ends with it.
    QVERIFY(store.formulaRecord(*read.first()).endsWith(QStringLiteral("=stepped=5")));
    qDeleteAll(read);
}

// A second formula stays in the tables, so a delete that did not limit itself to one FormulaId
// would be noticed in both item tables.
void tst_FormulaStore::deleteRemovesTheFormulaAndItsItems()
{
    CLinkageManager store;
    auto kept = formula(QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    auto gone = formula(QStringLiteral("1|11:0:000001:02::|13:8:000002:::"));
    kept->Id = store.insertFormula(*kept);
    gone->Id = store.insertFormula(*gone);
    QVERIFY(store.deleteFormula(*gone));
    QCOMPARE(rows(QStringLiteral("select Id from FormulaInfo_1")), QStringList{QString::number(kept->Id)});
    QCOMPARE(rows(QStringLiteral("select distinct FormulaId from FormulaInItems_1")), QStringList{QString::number(kept->Id)});
    QCOMPARE(rows(QStringLiteral("select distinct FormulaId from FormulaOutItems_1")), QStringList{QString::number(kept->Id)});
    QVERIFY(!store.recordedTypes(1).contains(gone->Id));
}

void tst_FormulaStore::sampleWritesLeaveTheControllerAlone()
{
    CLinkageManager store;
    // The input names key 5 on panel 1, the very key added below. Stored as a controller formula
    // it would set that key's mark, so the mark staying 0 shows that samples skip this step.
    auto f = formula(QStringLiteral("100|900:40:1:5::|13:8:000001:::"), QStringLiteral("sample"));
    addKey(1, 1, 1, 5, 2, 0);
    const int id = store.insertExampleFormula(*f);
    QVERIFY(id > 4);
    QCOMPARE(rows(QStringLiteral("select ControllerId, Title from FormulaInfo_Example where Id = %1").arg(id)),
             QStringList{QStringLiteral("0|sample")});
    QVERIFY(store.recordedTypes(1).isEmpty());
    QCOMPARE(keyType(1), 0);
    f->Id = id;
    f->Title = QStringLiteral("renamed");
    QVERIFY(store.updateExampleFormula(*f));
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_Example where Title = 'renamed'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_Example where FormulaId = %1").arg(id)), 1);
    QVERIFY(store.deleteExample(*f));
    // init does not reset the sample tables, so the count has to be back at the template's four
    // for other tests that read the sample set.
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_Example")), 4);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaOutItems_Example where FormulaId = %1").arg(id)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_1")), 0);
}

// The rows make the write fail in different places: a delay that is not a number, an output table
// that is gone, and a trigger that refuses only the second input, the one in zone 000002. SQLite's
// raise(abort) undoes just the statement that fired it, so the header and the first input
// disappear only if the store rolls back the transaction.
void tst_FormulaStore::failedStatementRollsBackTheWholeWrite_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("delay");
    QTest::newRow("delay not a number") << QString() << QStringLiteral("3 0");
    QTest::newRow("output table missing") << QStringLiteral("drop table FormulaOutItems_1") << QStringLiteral("5");
    QTest::newRow("input refused") << QStringLiteral("create trigger refuse before insert on FormulaInItems_1 "
                                                     "when new.Zone0 = '000002' begin select raise(abort, 'refused'); end")
                                   << QStringLiteral("5");
}

void tst_FormulaStore::failedStatementRollsBackTheWholeWrite()
{
    QFETCH(QString, breakage);
    QFETCH(QString, delay);
    CLinkageManager store;
    auto f = formula(QStringLiteral("1|11:0:000001:01::|13:8:000001:::"), QStringLiteral("first"));
    // This formula has to be stored before the breakage is applied, since its own output needs the
    // table that one data row drops. It then serves as the content that must survive.
    f->Id = store.insertFormula(*f);
    QVERIFY(f->Id > 0);
    if (!breakage.isEmpty())
        QVERIFY(run(breakage));
    const QStringList before = rows(QStringLiteral("select * from FormulaInfo_1"));
    const QStringList itemsBefore = rows(QStringLiteral("select * from FormulaInItems_1"));

    auto bad = formula(QStringLiteral("1|11:0:000001:03::x11:0:000002:01::|13:7:000003::::0:%1").arg(delay));
    QCOMPARE(store.insertFormula(*bad), -1);
    // The same bad content is now tried as an update of the good formula. An update replaces the
    // items, so the old ones must come back when it fails.
    bad->Id = f->Id;
    QVERIFY(!store.updateFormula(*bad));
    QCOMPARE(rows(QStringLiteral("select * from FormulaInfo_1")), before);
    // The output table is not compared, because in one data row it no longer exists.
    QCOMPARE(rows(QStringLiteral("select * from FormulaInItems_1")), itemsBefore);
    QCOMPARE(store.recordedTypes(1).keys(), QList<int>{f->Id});
}

// Controller 0 means none is selected. The insert then returns -1, the same value as for a failed
// statement, and counting and searching give empty results.
void tst_FormulaStore::noControllerSelectedWritesNothing()
{
    CLinkageManager store;
    CGlobal::instance()->setSelectedControllerId(0);
    QCOMPARE(store.insertFormula(*formula(QStringLiteral("1|11:0:000001:01::|"))), -1);
    QCOMPARE(store.formulaCount(), 0);
    QVERIFY(store.findFormulas(1, QStringLiteral("0000010111"), true).isEmpty());
}

// The search text 0001010511 is zone 000101, device 05 and device type 11. Matches are the whole
// zone, devices 03 to 08, zones 000100 to 000102 and the exact device. Not matched are devices 06
// to 08, type 12, zone 000102 and the form that fills in both zones and both devices. The last two
// are entries eight and four of the list.
void tst_FormulaStore::searchFindsCoveringInputs()
{
    CLinkageManager store;
    // One input per formula, so each id says which address form was found.
    const QStringList inputs{"11:0:000101:::",          "11:0:000101:03::08", "11:0:000100::000102:",
                             "11:0:000101:01:000101:99", "11:0:000101:06::08", "11:0:000101:05::",
                             "12:0:000101:05::",         "11:0:000102:::"};
    QList<int> ids;
    for (const QString &input : inputs)
        ids.append(store.insertFormula(*formula(QStringLiteral("1|%1|").arg(input))));
    // The search text is operator input: it must stay a value.
    QVERIFY(store.findFormulas(1, QStringLiteral("0' or '1'='111"), false).isEmpty());
    const QMap<int, CFormula *> found = store.findFormulas(1, QStringLiteral("0001010511"), true);
    QList<int> foundIds;
    for (CFormula *f : found) {
        foundIds.append(f->Id);
        QVERIFY(f->hasMarkedGroup());
    }
    QCOMPARE(foundIds, (QList<int>{ids[0], ids[1], ids[2], ids[5]}));
    // The keys are positions in the formula list, from 1, and not a running count of the hits. The
    // four hits sit at places 1, 2, 3 and 6.
    QCOMPARE(found.firstKey(), 1);
    QCOMPARE(found.lastKey(), 6);
    qDeleteAll(found);

    // Two inputs of one group covering the same range: only the first is marked.
    auto twice = formula(QStringLiteral("1|11:0:000101:::x11:0:000101:::x11:0:000101:05::|"));
    const int twiceId = store.insertFormula(*twice);
    const QMap<int, CFormula *> marked = store.findFormulas(1, QStringLiteral("0001010511"), true);
    // The map is ordered by list position, so the formula stored last is the last entry.
    CFormula *result = marked.last();
    QCOMPARE(result->Id, twiceId);
    QVERIFY(result->Inputs[0][0]->Marked);
    QVERIFY(!result->Inputs[0][1]->Marked);
    QVERIFY(result->Inputs[0][2]->Marked);
    qDeleteAll(marked);
}

// Positions count only formulas of the searched type. The type 1 formula between a and b takes no
// place, while a does take place 1 although its zone does not match, so b and c are found at 2 and
// 3.
void tst_FormulaStore::searchPlacesFormulasByTheirListPosition()
{
    CLinkageManager store;
    const int a = store.insertFormula(*formula(QStringLiteral("6|11:0:000001:01::|")));
    store.insertFormula(*formula(QStringLiteral("1|11:0:000001:01::|")));
    const int b = store.insertFormula(*formula(QStringLiteral("6|11:0:000002:01::|")));
    const int c = store.insertFormula(*formula(QStringLiteral("6|11:0:000002:01::|")));
    Q_UNUSED(a);
    QMap<int, CFormula *> found = store.findFormulas(6, QStringLiteral("0000020111"), false);
    QCOMPARE(found.keys(), (QList<int>{2, 3}));
    QCOMPARE(found.value(2)->Id, b);
    QCOMPARE(found.value(3)->Id, c);
    qDeleteAll(found);

    // A formula stored behind the store's back has no list position; the
    // formulas after it keep theirs.
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level) values (%1, 1, 6, 0)").arg(c + 50)));
    QVERIFY(run(QStringLiteral("insert into FormulaInItems_1 (FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, "
                               "InIndex, Sequence, Step) values (%1, 11, 0, '000002', '01', '', '', 1, 1, 0)").arg(c + 50)));
    const int d = store.insertFormula(*formula(QStringLiteral("6|11:0:000002:01::|")));
    // The new Id follows the highest one in the table, including the row written by SQL at c + 50.
    QCOMPARE(d, c + 51);
    found = store.findFormulas(6, QStringLiteral("0000020111"), false);
    // The row at c + 50 matches the search too, yet it is left out and uses up no number, so d
    // follows c directly at 4.
    QCOMPARE(found.keys(), (QList<int>{2, 3, 4}));
    QCOMPARE(found.value(4)->Id, d);
    qDeleteAll(found);
}

// The found column counts hits among three formulas: one with the device type itself, one with
// kind 800 and one with kind 801. With family 250, type 21 matches all three, type 61 itself and
// one of the generic kinds, and type 22 only itself. With family 240, type 21 also matches only
// itself.
void tst_FormulaStore::searchAddsGenericAlarmKinds_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("found");
    QTest::newRow("KorSeries alarm type") << 250 << 21 << 3;
    QTest::newRow("KorSeries supervised type") << 250 << 22 << 1;
    QTest::newRow("KorSeries type 61") << 250 << 61 << 2;
    QTest::newRow("Orvx alarm type") << 240 << 21 << 1;
}

void tst_FormulaStore::searchAddsGenericAlarmKinds()
{
    QFETCH(int, family);
    QFETCH(int, deviceType);
    CConfig *config = CConfig::instance();
    for (int type : {21, 22, 61}) {
        DeviceTypeInfo info(type, QStringLiteral("t%1").arg(type), QString(), false);
        // Type 22 gets another event type than 21 and 61, which is what separates the supervised
        // row from the alarm rows.
        info.eventType = type == 22 ? 2 : 1;
        config->m_mapDeviceType.insert(type, info);
    }
    config->m_nControllerType = family;
    CLinkageManager store;
    // All three inputs cover the whole of zone 000001, so the address always fits and only the
    // device type decides what is found.
    for (int kind : {deviceType, 800, 801})
        store.insertFormula(*formula(QStringLiteral("1|%1:0:000001:::|").arg(kind)));
    const QMap<int, CFormula *> found = store.findFormulas(1, QStringLiteral("00000101%1").arg(deviceType), false);
    QTEST(found.size(), "found");
    qDeleteAll(found);
}

// A formula of type 100 marks the keys and LEDs it names by setting KeyType to 9, and the mark
// goes when the last formula naming them goes. Keys 4 and 5 are there to show that another
// controller and another panel stay untouched, as all of them share the number 5 with the first
// key.
void tst_FormulaStore::keyMarksFollowMixedFormulas()
{
    addKey(1, 1, 1, 5, 2, 0);   // key 5 of panel 1
    addKey(2, 1, 1, 6, 2, 0);   // key 6 of panel 1
    addKey(3, 1, 1, 3, 1, 0);   // LED 3 of panel 1
    addKey(4, 2, 1, 5, 2, 9);   // key 5 of panel 1 of controller 2
    addKey(5, 1, 2, 5, 2, 4);   // a key with another function
    CLinkageManager store;
    QStringList objects;
    // Stands in for the panel objects and notes each call in order, so K1.5=9 means that key 5 on
    // panel 1 was set to 9. The database rows are checked separately through keyType.
    store.setKeyTypeSetter([&objects](bool led, quint8 panel, quint8 number, int type) {
        objects.append(QStringLiteral("%1%2.%3=%4").arg(led ? "L" : "K").arg(panel).arg(number).arg(type));
    });

    auto mixed = formula(QStringLiteral("100|900:40:1:5::|901:1:1:3:::0:1"));
    mixed->Id = store.insertFormula(*mixed);
    QCOMPARE(keyType(1), 9);
    QCOMPARE(keyType(3), 9);
    QCOMPARE(keyType(2), 0);
    QCOMPARE(objects, (QStringList{"K1.5=9", "L1.3=9"}));

    // Key 5 replaced by key 6; a second formula still names key 5 only after
    // it is stored.
    objects.clear();
    auto moved = formula(QStringLiteral("100|900:40:1:6::|"));
    moved->Id = mixed->Id;
    QVERIFY(store.updateFormula(*moved));
    QCOMPARE(keyType(1), 0);
    QCOMPARE(keyType(2), 9);
    QCOMPARE(keyType(3), 0);
    QCOMPARE(keyType(4), 9);
    QCOMPARE(keyType(5), 4);
    // New marks are set before the old ones are cleared, and the order of this list depends on it.
    QCOMPARE(objects, (QStringList{"K1.6=9", "K1.5=0", "L1.3=0"}));

    auto other = formula(QStringLiteral("100|900:40:1:6::|"));
    other->Id = store.insertFormula(*other);
    QVERIFY(store.deleteFormula(*moved));
    // The formula in other still names key 6, so deleting the first one must not clear the mark.
    QCOMPARE(keyType(2), 9);
    QVERIFY(store.deleteFormula(*other));
    QCOMPARE(keyType(2), 0);
    QCOMPARE(keyType(4), 9);

    // Formulas of other types leave the marks alone.
    QVERIFY(run(QStringLiteral("update KeyInfo set KeyType = 9 where id = 1")));
    auto alarm = formula(QStringLiteral("1|11:0:000001:01::|"));
    alarm->Id = store.insertFormula(*alarm);
    QVERIFY(store.deleteFormula(*alarm));
    QCOMPARE(keyType(1), 9);
}

// Storing the formula and marking its keys succeed or fail separately: a refused mark does not
// undo the insert. The setter must be called only after the database accepted the mark, otherwise
// the panel would show something that is not stored.
void tst_FormulaStore::refusedKeyMarkLeavesThePanelObjects()
{
    addKey(1, 1, 1, 5, 2, 0);
    QVERIFY(run(QStringLiteral("create trigger refuse_marks before update on KeyInfo begin select raise(abort, 'refused'); end")));
    CLinkageManager store;
    int calls = 0;
    store.setKeyTypeSetter([&calls](bool, quint8, quint8, int) { ++calls; });
    // The formula itself is stored; its mark is not, and the panel shows none.
    QVERIFY(store.insertFormula(*formula(QStringLiteral("100|900:40:1:5::|"))) > 0);
    QVERIFY(run(QStringLiteral("drop trigger refuse_marks")));
    QCOMPARE(keyType(1), 0);
    QCOMPARE(calls, 0);
    QCOMPARE(store.formulaCount(), 1);
}

// A new record starts the quiet count again, and the third tick without one saves. The first six
// ticks come in pairs cut off by a new record or by the check, so nothing is written until the
// seventh, which is the third after record 13. All three formulas are then written together, with
// one signal, and the timer stops.
void tst_FormulaStore::burstIsSavedOnceAfterTheQuietTicks()
{
    CLinkageManager store;
    QSignalSpy saved(&store, &CLinkageManager::sendSaveOk);
    const QString record = QStringLiteral("1,1,11=1,0,13,g;=d=t=0");
    store.queueSave(received(1, 11, 1, record));
    tick(store, 2);
    store.queueSave(received(1, 12, 1, record));
    tick(store, 2);
    store.queueSave(received(1, 13, 1, record));
    tick(store, 2);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_1")), 0);
    tick(store);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toBool(), true);
    QVERIFY(!store.isSaveTimerActive());
    QCOMPARE(store.queuedCount(), 0);
    QCOMPARE(rows(QStringLiteral("select Id from FormulaInfo_1 order by Id")), (QStringList{"11", "12", "13"}));
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1")), 3);
}

void tst_FormulaStore::saveIntervalFollowsTheConnection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("controller");
    QTest::addColumn<int>("interval");
    QTest::newRow("single controller") << 0 << 2 << 300;
    QTest::newRow("network, first controller") << 1 << 1 << 300;
    QTest::newRow("network, other controller") << 1 << 2 << 1000;
}

// The interval is chosen when the first record starts the timer: 1000 in network mode for a
// controller other than 1, otherwise 300.
void tst_FormulaStore::saveIntervalFollowsTheConnection()
{
    QFETCH(int, mode);
    QFETCH(int, controller);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    CGlobal::instance()->setSelectedControllerId(static_cast<quint8>(controller));
    CLinkageManager store;
    store.queueSave(received(controller, 1, 1, QStringLiteral("=")));
    QTEST(store.saveInterval(), "interval");
    // Later records of the burst keep the running timer.
    CConfig::instance()->m_uchMode = 0;
    store.queueSave(received(controller, 2, 1, QStringLiteral("=")));
    // The last data row is the telling one. With the mode now 0 a fresh timer would get 300, but
    // the running one has to stay at 1000.
    QTEST(store.saveInterval(), "interval");
}

// With no header rows the read must end right after the header query, without logging any step for
// items.
void tst_FormulaStore::readingAnEmptyControllerLogsOnlyTheHeaderSteps()
{
    // The message handler has to be a plain function pointer, so the lambda cannot capture
    // anything. A static list can be used without a capture, but it keeps its content and is
    // cleared first.
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zyn.configtool.formularead.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
        if (QLatin1String(context.category) == QLatin1String("zyn.configtool.formularead"))
            lines.append(text.section(QLatin1Char(' '), 0, -3));
    });
    CLinkageManager store;
    QVERIFY(store.readFormulas(0).isEmpty());
    // Put back before the comparison, because a failed QCOMPARE returns from the test at once.
    qInstallMessageHandler(previous);
    QCOMPARE(lines, (QStringList{"===================================get Formula start==============",
                                 "-------------------------select FormulaInfo start--------------------",
                                 "-------------------------select FormulaInfo end--------------------",
                                 "-------------------------end 1--------------------"}));
}

// A record holds inputs, outputs, description, title and lifetime, separated by equals signs. In
// the input 12,5,11 the parts are zone, device and type, giving 11:0:000012:05, and a leading l
// turns the state into 55. In the output 12,0,14,0,13,n30s a device of 0 means none, so it becomes
// zones 000012 to 000014 for type 13, with delay 30 and the neighbor flag.
void tst_FormulaStore::receivedFormulaIsInsertedThenUpdated()
{
    CLinkageManager store;
    store.queueSave(received(1, 21, 1, QStringLiteral("12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;=de'sc=t1=9"), 2));
    QVERIFY(store.saveAll());
    QCOMPARE(rows(QStringLiteral("select Id, ControllerId, Type, Level, Lifetime, CanRestore, Description, Title from FormulaInfo_1")),
             QStringList{QStringLiteral("21|1|1|2|9|0|de'sc|t1")});
    QCOMPARE(store.recordedTypes(1).value(21), quint8(1));
    std::unique_ptr<CFormula> first(store.loadFormula(21));
    QCOMPARE(describe(*first), QStringLiteral("1|11:0:000012:05::x11:55:000012:06::+960:48:8:30::|"
                                               "13:7:000012::000014::0:30:n;901:1:2:7:::0:3"));

    store.queueSave(received(1, 21, 100, QStringLiteral("f1,1,11><=1,0,13,g;=new=t2=50"), 3));
    QVERIFY(store.saveAll());
    // The update takes type, level, texts and items from the record but not the lifetime: the
    // record says 50 and the stored 9 remains.
    QCOMPARE(rows(QStringLiteral("select Id, Type, Level, Lifetime, CanRestore, Description, Title from FormulaInfo_1")),
             QStringList{QStringLiteral("21|100|3|9|1|new|t2")});
    QCOMPARE(rows(QStringLiteral("select DevType, State, Zone0, DevNum0 from FormulaInItems_1")),
             QStringList{QStringLiteral("11|1|000001|01")});
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaOutItems_1")), 1);
}

// Of two records for the same controller and Id the first one wins, while the same Id on
// controller 2 is a separate formula. The text abc gives no formula and is dropped. Controllers 7
// and 0 have no formula tables, and none are created for them. None of this counts as a failure,
// so saveAll still returns true and leaves the queue empty.
void tst_FormulaStore::receivedRecordsAreFilteredAndUnknownTablesSkipped()
{
    CLinkageManager store;
    store.queueSave(received(1, 31, 1, QStringLiteral("1,1,11=1,0,13,g;=first=a=0")));
    store.queueSave(received(1, 31, 1, QStringLiteral("1,2,11=1,0,13,g;=second=b=0")));
    store.queueSave(received(1, 32, 1, QStringLiteral("abc")));
    store.queueSave(received(2, 31, 6, QStringLiteral("1,3,11=1,0,13,g;=other=c=0")));
    store.queueSave(received(7, 33, 1, QStringLiteral("1,1,11=1,0,13,g;=nowhere=d=0")));
    store.queueSave(received(0, 34, 1, QStringLiteral("1,1,11=1,0,13,g;=zero=e=0")));
    QVERIFY(store.saveAll());
    QCOMPARE(rows(QStringLiteral("select Id, Description from FormulaInfo_1")), QStringList{QStringLiteral("31|first")});
    QCOMPARE(rows(QStringLiteral("select Id, Type, Description from FormulaInfo_2")), QStringList{QStringLiteral("31|6|other")});
    QCOMPARE(rows(QStringLiteral("select DevNum0 from FormulaInItems_1")), QStringList{QStringLiteral("01")});
    QVERIFY(!CProjectSchema::tableExists(QSqlDatabase::database(), QStringLiteral("FormulaInfo_7")));
    QCOMPARE(store.queuedCount(), 0);
}

// The store has recorded Id 61, but its header is gone, so an update would find no row. The
// formula must then be inserted afresh, which shows in the lifetime: 5 from the new record. Of the
// items only device 02 may remain.
void tst_FormulaStore::receivedFormulaGoneFromTheTableIsStoredAgain()
{
    CLinkageManager store;
    store.queueSave(received(1, 61, 1, QStringLiteral("1,1,11=1,0,13,g;=a=a=4")));
    QVERIFY(store.saveAll());
    QVERIFY(run(QStringLiteral("delete from FormulaInfo_1")));
    store.queueSave(received(1, 61, 6, QStringLiteral("1,2,11=1,0,13,g;=b=b=5")));
    QVERIFY(store.saveAll());
    QCOMPARE(rows(QStringLiteral("select Id, Type, Lifetime, Title from FormulaInfo_1")), QStringList{QStringLiteral("61|6|5|b")});
    QCOMPARE(rows(QStringLiteral("select FormulaId, DevNum0 from FormulaInItems_1")), QStringList{QStringLiteral("61|02")});
}

// Formula 42 is in the table but not among the types the store recorded, so the store cannot
// decide between insert and update from its record alone. The stored lifetime 3 surviving against
// the 4 in the record shows that the row was updated and not replaced.
void tst_FormulaStore::receivedFormulaStoredBehindTheStoresBackIsUpdated()
{
    CLinkageManager store;
    // Written after the store was made, as a panel import writes them.
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level, Lifetime, Title) "
                               "values (42, 1, 1, 1, 3, 'imported')")));
    QVERIFY(run(QStringLiteral("insert into FormulaInItems_1 (FormulaId, DevType, State, Zone0, DevNum0, Zone1, "
                               "DevNum1, InIndex, Sequence, Step) values (42, 11, 0, '000009', '01', '', '', 1, 1, 0)")));
    QSignalSpy saved(&store, &CLinkageManager::sendSaveOk);
    store.queueSave(received(1, 41, 1, QStringLiteral("1,1,11=1,0,13,g;=a=new=0")));
    store.queueSave(received(1, 42, 6, QStringLiteral("1,2,11=1,0,13,g;=b=received=4")));
    tick(store, 3);
    QCOMPARE(saved.count(), 1);
    QVERIFY(saved.first().first().toBool());
    QCOMPARE(rows(QStringLiteral("select Id, Type, Lifetime, Title from FormulaInfo_1 order by Id")),
             (QStringList{"41|1|0|new", "42|6|3|received"}));
    QCOMPARE(rows(QStringLiteral("select FormulaId, DevNum0 from FormulaInItems_1 order by FormulaId")),
             (QStringList{"41|01", "42|02"}));
    QCOMPARE(store.recordedTypes(1), (QMap<int, quint8>{{41, 1}, {42, 6}}));
}

// Once an import is announced the store reads the types again, so the Id that is gone drops out
// and 77 appears. The signal is emitted directly and checked without running the event loop, so
// the store has to react to it at once.
void tst_FormulaStore::importedControllerRefreshesTheRecordedTypes()
{
    CLinkageManager store;
    QVERIFY(store.insertFormula(*formula(QStringLiteral("1|11:0:000001:01::|13:8:000001:::"), QStringLiteral("gone"))) > 0);
    // The import replaces the controller's rows.
    QVERIFY(run(QStringLiteral("delete from FormulaInfo_1")));
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level) values (77, 1, 6, 1)")));
    emit m_fixture.project()->controllerImported(1);
    QCOMPARE(store.recordedTypes(1), (QMap<int, quint8>{{77, 6}}));
}

// A whole run of received records is one unit, even across controllers. Formula 42 fails between
// 41 and 43, which could both be stored alone, and neither may remain. The header of 42 also keeps
// its old title, the recorded types stay as they were, and the signal comes once with false.
void tst_FormulaStore::receivedRunWithAFailingStatementStoresNothing()
{
    CLinkageManager store;
    QVERIFY(run(QStringLiteral("insert into FormulaInfo_1 (Id, ControllerId, Type, Level, Title) values (42, 1, 1, 1, 'mine')")));
    // The items of formula 42 cannot be stored.
    QVERIFY(run(QStringLiteral("create temp trigger refuse before insert on FormulaInItems_1 when new.FormulaId = 42 "
                               "begin select raise(abort, 'refused'); end")));
    QSignalSpy saved(&store, &CLinkageManager::sendSaveOk);
    store.queueSave(received(1, 41, 1, QStringLiteral("1,1,11=1,0,13,g;=a=a=0")));
    store.queueSave(received(1, 42, 1, QStringLiteral("1,2,11=1,0,13,g;=b=b=0")));
    store.queueSave(received(2, 43, 1, QStringLiteral("1,3,11=1,0,13,g;=c=c=0")));
    tick(store, 3);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(rows(QStringLiteral("select Id, Title from FormulaInfo_1")), QStringList{QStringLiteral("42|mine")});
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_2")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1")), 0);
    QVERIFY(store.recordedTypes(1).isEmpty());
    QVERIFY(store.recordedTypes(2).isEmpty());
    QVERIFY(run(QStringLiteral("drop trigger refuse")));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the class.
QTEST_MAIN(tst_FormulaStore)
#include "tst_formulastore.moc"
