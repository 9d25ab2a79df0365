/*
 * Runs CManagerHandKey against a project database and checks the outcome in the PanelInfo and
 * KeyInfo rows, in the in-memory panel records and in the signals sent. Events go in through
 * receiveEvent, addPanels or upLoadDataUpdate. Each test starts from a reset project and a new
 * manager for controller 1. The waiter and the child factories are static hooks, so cleanup puts
 * them back before the next test. One test sends a query through a UDP link to a fake controller,
 * and the last two check how formulas mark keys and leds.
 */
#include "CFakeController.h"
#include "CHandKey.h"
#include "CIOUDP.h"
#include "CLinkageManager.h"
#include "CProjectSchema.h"
#include "FormulaNotation.h"
#include "CManagerController.h"
#include "CManagerHandKey.h"
#include "CRecordingMessageSink.h"
#include "FakeControllerLinkSettings.h"
#include "HandKeyPanel.h"
#include "HandKeyTestProject.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using P = HandKeyTestProject;

// The piece kind travels in m_uchFirst: 1 addresses leds and 2 keys, the same numbers as in the
// Type column of KeyInfo. Pieces in the text are joined by plus signs, and 3 2 000007 is a piece
// for key 3.
CEvent uploadEvent(quint8 panel, quint8 kind, const QString &text)
{
    CEvent event;
    event.m_nCommand = 9;
    event.m_nIoKey = 4;
    event.m_uchControllerId = 1;
    event.m_uchAddress = panel;
    event.m_uchFirst = kind;
    event.m_uchKind = BranchHandKey;
    event.m_strText2 = text;
    return event;
}

// The field order is the same as in the select of uploadPieceChangesRecord, so one expected string
// can check both the record and its row.
QString recordText(const CHandKey *r)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(r->keyType)
        .arg(r->keyEventType)
        .arg(r->zoneNo, r->deviceNumber)
        .arg(r->deviceType)
        .arg(r->lightColor);
}

} // namespace

class TestManagerHandKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controllerBuildsPanelsOfItsRows();
    void loadTreeEmitsOneNodePerPanel();
    void addItemMakesMissingPanelsOnly_data();
    void addItemMakesMissingPanelsOnly();
    void deleteItemRemovesRowsAndEntry();
    void uploadPieceChangesRecord_data();
    void uploadPieceChangesRecord();
    void uploadSettlesColourMode_data();
    void uploadSettlesColourMode();
    void uploadSkipsUnknownPieces();
    void uploadForUnknownPanelChangesNothing();
    void uploadThroughTheUdpLink();
    void formulaMarksReachThePanelRecords();
    void formulaStoreMarksThePanelRecords();

private:
    HandKeyTestProject m_project;
    std::unique_ptr<CManagerHandKey> m_manager;
    std::unique_ptr<CRecordingMessageSink> m_sink;
};

void TestManagerHandKey::initTestCase()
{
    QVERIFY(m_project.open());
}

void TestManagerHandKey::init()
{
    QVERIFY(m_project.reset());
    CGlobal::instance()->setSelectedControllerId(1);
    m_sink = std::make_unique<CRecordingMessageSink>();
    // A pause the manager asks for lasts 2 ms whatever its length, which keeps the tests short.
    CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    m_manager = std::make_unique<CManagerHandKey>(1);
    m_manager->setController(m_project.project());
}

// Qt Test calls this after a failed test too, so a check that returns early cannot leave the
// static waiter or registered factories behind.
void TestManagerHandKey::cleanup()
{
    m_manager.reset();
    m_sink.reset();
    CManager::resetWaiter();
    CManagerController::resetChildFactories();
}

// Of the four rows, two belong to controller 1 with PanelType 3, and just these become panels 2
// and 5. Panel 6 has type 4, and the last row belongs to controller 2. A PanelName of 1 gives a
// monochrome panel and 0 a colour one.
void TestManagerHandKey::controllerBuildsPanelsOfItsRows()
{
    QVERIFY(P::run("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                   "(1, 2, 3, '1'), (1, 5, 3, '0'), (1, 6, 4, '0'), (2, 1, 3, '0')"));
    CManagerHandKey::registerWithControllers();
    CManagerController controller;
    controller.setProject(m_project.project());
    controller.setControllerId(1);
    QVERIFY(controller.init(0));
    const auto panels = m_project.project()->handKeyPanels(1);
    QCOMPARE(panels.keys().size(), 2);
    QVERIFY(panels.contains(2) && panels.contains(5));
    QVERIFY(!panels.value(2)->colour);
    QVERIFY(panels.value(5)->colour);
    // Two panels of 60 records each, keys and leds together, give the 120 rows.
    QCOMPARE(P::text("select count(*) from KeyInfo where ControllerID = 1"), QStringLiteral("120"));
    QVERIFY(m_project.project()->handKeyPanels(2).isEmpty());
}

// Rows go in as 3, 1, 2 and nodes must come out as 1, 2, 3, so the order is by panel number and
// not by insertion. A null name leaves the last field empty and gets the same label as a colour
// panel.
void TestManagerHandKey::loadTreeEmitsOneNodePerPanel()
{
    QVERIFY(P::run("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values "
                   "(1, 3, 3, '1'), (1, 1, 3, '0'), (1, 2, 3, null), (1, 4, 4, '0'), (2, 1, 3, '0')"));
    QSignalSpy nodes(m_manager.get(), &CManager::sendEvent);
    m_manager->loadTree();
    QStringList seen;
    for (const QList<QVariant> &args : nodes) {
        const CEvent e = args.first().value<CEvent>();
        QCOMPARE(e.m_nCommand, 2);
        QCOMPARE(e.m_nIoKey, 0);
        QCOMPARE(e.m_uchKind, quint8(BranchHandKey));
        QCOMPARE(e.m_nCount, 1);
        seen << QStringLiteral("%1/%2 %3 %4 [%5]")
                    .arg(e.m_uchControllerId)
                    .arg(e.m_uchAddress)
                    .arg(e.m_strText1, e.m_strText2, e.m_strText4);
    }
    QCOMPARE(seen, (QStringList{"1/1 手动盘 OR-1 [0]", "1/2 手动盘 OR-1 []", "1/3 手动盘(单色) OR-1 [1]"}));
}

// The panels column lists number:name after the call. New panels get the name 0, while x marks the
// row that was there before. With panels 1 to 3 asked for, the answer is 3 though just 1 and 3 are
// inserted.
void TestManagerHandKey::addItemMakesMissingPanelsOnly_data()
{
    QTest::addColumn<int>("ioKey");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("panels");
    QTest::newRow("panels 1 to 3, 2 exists") << 1 << 3 << 3 << "1:0,2:x,3:0";
    // A tree node coming back carries transport key 0.
    QTest::newRow("tree node") << 0 << 3 << 0 << "2:x";
    QTest::newRow("other kind") << 1 << 4 << 0 << "2:x";
}

void TestManagerHandKey::addItemMakesMissingPanelsOnly()
{
    QFETCH(int, ioKey);
    QFETCH(int, kind);
    QFETCH(int, answer);
    QFETCH(QString, panels);
    QVERIFY(P::run("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 2, 3, 'x')"));
    CEvent add;
    add.m_nCommand = 2;
    add.m_nIoKey = ioKey;
    add.m_uchControllerId = 1;
    add.m_uchAddress = 1;
    add.m_uchKind = static_cast<quint8>(kind);
    add.m_nCount = 3;
    QCOMPARE(m_manager->addPanels(add), answer);
    QCOMPARE(P::text("select group_concat(PanelNo || ':' || PanelName, ',') from "
                     "(select * from PanelInfo where PanelType = 3 order by PanelNo)"),
             panels);
    // Adding writes PanelInfo rows; no key rows appear for the new panels at this point.
    QCOMPARE(P::text("select count(*) from KeyInfo"), QStringLiteral("0"));
}

// Panel 2 exists under both controllers, which shows that deletion matches controller and panel
// together. In LightKeyInfo the panel number is matched against KeyNo.
void TestManagerHandKey::deleteItemRemovesRowsAndEntry()
{
    HandKeyPanel *kept = m_project.panel(1, 1);
    HandKeyPanel *gone = m_project.panel(1, 2);
    m_project.panel(2, 2);
    QVERIFY(P::run("insert into LightKeyInfo (ControllerID, KeyNo) values (1, 2), (1, 1), (2, 2)"));
    CHandKey *record = gone->key(3);
    CEvent del;
    del.m_nCommand = 3;
    del.m_uchControllerId = 1;
    del.m_uchAddress = 2;
    del.m_uchKind = BranchHandKey;
    m_manager->receiveEvent(QVariant::fromValue(del));
    QCOMPARE(P::text("select group_concat(ControllerID || '/' || PanelNo) from PanelInfo"), QStringLiteral("1/1,2/2"));
    QCOMPARE(P::text("select count(*) from KeyInfo where ControllerID = 1 and PanelNo = 2"), QStringLiteral("0"));
    // Three panels had 180 rows; the 120 left belong to the two others, 60 each.
    QCOMPARE(P::text("select count(*) from KeyInfo"), QStringLiteral("120"));
    QCOMPARE(P::text("select group_concat(ControllerID || '/' || KeyNo) from LightKeyInfo"), QStringLiteral("1/1,2/2"));
    const auto panels = m_project.project()->handKeyPanels(1);
    QCOMPARE(panels.keys(), QList<quint8>{1});
    QCOMPARE(panels.value(1), kept);
    // The object lives on with the project: its records stay readable.
    QCOMPARE(record->keyNo, quint8(3));
}

// Each text is a key or led number, then a type, then fields that depend on the type. A field the
// piece lacks is cleared and does not keep its starting value. The colour of a key is the
// exception: it stays at 2 unless the type becomes 9.
void TestManagerHandKey::uploadPieceChangesRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("record");
    // Start of every row: keyType 3, event 12, zone 000009, number 04, type 6, colour 2.
    QTest::newRow("key ce") << 2 << "5 ce" << 5 << "9,0,,,0,0";
    QTest::newRow("key 9") << 2 << "5 9" << 5 << "9,0,,,0,0";
    // The word un sets type 0 but leaves the colour alone, unlike ce and 9.
    QTest::newRow("key un") << 2 << "5 un" << 5 << "0,0,,,0,2";
    QTest::newRow("key zone") << 2 << "3 2 000007" << 3 << "2,0,000007,,0,2";
    // Read in order: key 4, type 3, event 13, zone 000101, device number 02, device type 28. A key
    // piece has no colour field, so colour 2 stays.
    QTest::newRow("key action") << 2 << "4 3 13 000101 02 28" << 4 << "3,13,000101,02,28,2";
    QTest::newRow("key broadcast") << 2 << "6 4 18" << 6 << "4,18,,,0,2";
    QTest::newRow("key short action") << 2 << "7 1 4" << 7 << "1,4,,,0,2";
    QTest::newRow("led state") << 1 << "2 1 4 000101 03 7 3" << 2 << "1,4,000101,03,7,3";
    QTest::newRow("led zone") << 1 << "1 2 1 000101 1" << 1 << "2,1,000101,,0,1";
    QTest::newRow("led broadcast") << 1 << "8 4 14 3" << 8 << "4,14,,,0,3";
    QTest::newRow("led 0") << 1 << "8 0" << 8 << "0,0,,,0,0";
    QTest::newRow("led non-number fields") << 1 << "8 3 x 000001 01 y z" << 8 << "3,0,000001,01,0,0";
}

void TestManagerHandKey::uploadPieceChangesRecord()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QString, record);
    HandKeyPanel *panel = m_project.panel(1, 1);
    // These values are set in memory while the rows stay at 0. A field the upload fails to touch
    // shows as an old value in the record, and a row it fails to write shows as 0.
    for (CHandKey *r : panel->keys().values() + panel->leds().values()) {
        r->keyType = 3;
        r->keyEventType = 12;
        r->zoneNo = QStringLiteral("000009");
        r->deviceNumber = QStringLiteral("04");
        r->deviceType = 6;
        r->lightColor = 2;
    }
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    m_manager->upLoadDataUpdate(uploadEvent(1, static_cast<quint8>(kind), text));
    const CHandKey *changed = kind == 1 ? panel->led(static_cast<quint8>(number)) : panel->key(static_cast<quint8>(number));
    QCOMPARE(recordText(changed), record);
    QCOMPARE(P::text(QStringLiteral("select KeyType || ',' || KeyEventType || ',' || ZoneNo || ',' || DeviceNumber"
                                    " || ',' || DeviceType || ',' || LightColor from KeyInfo where Type = %1 and KeyNo = %2")
                         .arg(kind)
                         .arg(number)),
             // The rows held 0 before: what is stored is what the record holds.
             record);
    // Counts over the whole table: one row when the piece sets a type, none for un and led 0, so
    // no other row gained a type.
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"),
             QString::number(changed->keyType != 0 ? 1 : 0));
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh.first(), (QList<QVariant>{int(BranchHandKey), 1, 1}));
}

// Stored and after are PanelName values, 0 for colour and 1 for monochrome. The word scolor marks
// a monochrome panel and may stand before or after the led piece; a led upload without it sets the
// panel back to colour.
void TestManagerHandKey::uploadSettlesColourMode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("colour marked monochrome") << "0" << "scolor+1 2 1 000101 1" << "1";
    QTest::newRow("monochrome unmarked") << "1" << "1 2 1 000101 1" << "0";
    QTest::newRow("monochrome marked stays") << "1" << "1 2 1 000101 1+scolor" << "1";
}

void TestManagerHandKey::uploadSettlesColourMode()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QVERIFY(P::run(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) "
                                  "values (1, 1, 3, '%1')").arg(stored)));
    HandKeyPanel *panel = m_project.panel(1, 1);
    m_manager->upLoadDataUpdate(uploadEvent(1, 1, text));
    QCOMPARE(P::text("select PanelName from PanelInfo where PanelNo = 1"), after);
    QCOMPARE(panel->colour, after == QLatin1String("0"));
    QCOMPARE(recordText(panel->led(1)), QStringLiteral("2,1,000101,,0,1"));
}

// Bad pieces are skipped one by one and do not end the upload. Keys stop at 20, so 21 and -1 are
// refused like the x, and the empty piece between two plus signs does no harm. The good piece
// comes last and must still be stored.
void TestManagerHandKey::uploadSkipsUnknownPieces()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("piece x 2 000001.*skipped")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("piece 21 2 000001.*skipped")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("piece -1 2 000001.*skipped")));
    m_manager->upLoadDataUpdate(uploadEvent(1, 2, QStringLiteral("x 2 000001+21 2 000001++-1 2 000001+20 2 000020")));
    QCOMPARE(recordText(panel->key(20)), QStringLiteral("2,0,000020,,0,0"));
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"), QStringLiteral("1"));
}

// Three uploads that must be ignored: one for panel 2, which was not created, one with no text,
// and one of kind 3, which is neither led nor key.
void TestManagerHandKey::uploadForUnknownPanelChangesNothing()
{
    m_project.panel(1, 1);
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    m_manager->upLoadDataUpdate(uploadEvent(2, 2, QStringLiteral("1 2 000001")));
    m_manager->upLoadDataUpdate(uploadEvent(1, 2, QString()));
    m_manager->upLoadDataUpdate(uploadEvent(1, 3, QStringLiteral("1 2 000001")));
    QCOMPARE(refresh.size(), 0);
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"), QStringLiteral("0"));
}

void TestManagerHandKey::uploadThroughTheUdpLink()
{
    HandKeyPanel *panel = m_project.panel(1, 2);
    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    connect(m_manager.get(), &CManager::sendEventToIoDevice, &link, &CIODevice::receiveEvent);
    connect(&link, &CIODevice::sendEvent, m_manager.get(), &CManager::receiveEvent);
    // One answer carries two uploads for panel 2, pieces for keys 3 and 5 and then a led piece
    // with the monochrome mark, which is why two refreshes are awaited below.
    fake.setQueryAnswers(3, {"@Upload$1$203&2&1&2&2&3 2 000007+5 ce&0&0&1&2&1&scolor+2 2 3 000101 2&0&0@"});
    QSignalSpy refresh(m_manager.get(), &CManager::sendrefresh);
    // An Orvx controller's panel: its keys' record ends the upload with a
    // notice, which comes with the keys stored.
    CConfig::instance()->m_nControllerType = 240;
    // Puts the shared setting back on leaving the function, also when a failed check returns
    // early.
    const auto kor = qScopeGuard([] { CConfig::instance()->m_nControllerType = 250; });
    QString storedAtNotice;
    // The row is read inside the handler, at the moment the notice is raised. Reading it
    // afterwards could not tell whether the keys were stored before or after the notice.
    CMessageSink::setHandler([&storedAtNotice](const CMessageSink::Message &message) {
        if (message.text.startsWith(QStringLiteral("上传手动盘完成")))
            storedAtNotice = P::rowOf(2, 3, 2);
        return message.defaultButton;
    });

    CEvent query;
    query.m_nCommand = 1;
    query.m_nIoKey = 4;
    query.m_uchControllerId = 1;
    query.m_uchAddress = 2;
    query.m_uchFirst = 1;
    query.m_nLast = 1;
    query.m_uchKind = BranchHandKey;
    m_manager->receiveEvent(QVariant::fromValue(query));
    // Runs the event loop while it waits, so that the link's socket signals can be delivered.
    QTRY_COMPARE_WITH_TIMEOUT(refresh.size(), 2, 5000);
    QCOMPARE(storedAtNotice, QStringLiteral("2,0,0,0,000007,"));
    QCOMPARE(recordText(panel->key(3)), QStringLiteral("2,0,000007,,0,0"));
    QCOMPARE(panel->key(5)->keyType, 9);
    QCOMPARE(recordText(panel->led(2)), QStringLiteral("2,3,000101,,0,2"));
    QVERIFY(!panel->colour);
    QCOMPARE(P::rowOf(2, 3, 2), QStringLiteral("2,0,0,0,000007,"));
    QCOMPARE(P::text("select KeyType from KeyInfo where Type = 2 and KeyNo = 5 and PanelNo = 2"), QStringLiteral("9"));
    QCOMPARE(P::text("select PanelName from PanelInfo where PanelNo = 2"), QStringLiteral("1"));
}

// The first argument of the setter picks leds when true and keys when false, then come panel,
// number and type. Key 7 and led 7 are separate records, so marking one must leave the other at 0.
void TestManagerHandKey::formulaMarksReachThePanelRecords()
{
    HandKeyPanel *panel = m_project.panel(1, 4);
    CManagerHandKey::setFormulaKeyType(false, 4, 7, 9);
    CManagerHandKey::setFormulaKeyType(true, 4, 33, 9);
    CManagerHandKey::setFormulaKeyType(true, 4, 41, 9);
    CManagerHandKey::setFormulaKeyType(false, 9, 1, 9);
    QCOMPARE(panel->key(7)->keyType, 9);
    QCOMPARE(panel->led(33)->keyType, 9);
    QCOMPARE(panel->led(7)->keyType, 0);
    CManagerHandKey::setFormulaKeyType(false, 4, 7, 0);
    QCOMPARE(panel->key(7)->keyType, 0);
}

// Storing a formula sets type 9 on the key and the led it names, and deleting it sets them back to
// 0. The store reaches the panel records through the setter passed to it.
void TestManagerHandKey::formulaStoreMarksThePanelRecords()
{
    QVERIFY(CProjectSchema::createFormulaTables(QSqlDatabase::database(), 1));
    HandKeyPanel *panel = m_project.panel(1, 1);
    CLinkageManager store;
    store.setKeyTypeSetter(&CManagerHandKey::setFormulaKeyType);
    std::unique_ptr<CFormula> mixed(FormulaNotation::parseFormula(QStringLiteral("100|900:40:1:5::|901:1:1:3:::0:1")));
    mixed->Id = store.insertFormula(*mixed);
    QVERIFY(mixed->Id > 0);
    QCOMPARE(panel->key(5)->keyType, 9);
    QCOMPARE(panel->led(3)->keyType, 9);
    // Type 1 is leds and 2 keys, so 1:3 is led 3 and 2:5 is key 5.
    QCOMPARE(P::text("select group_concat(type || ':' || KeyNo) from KeyInfo where KeyType = 9"),
             QStringLiteral("1:3,2:5"));
    QVERIFY(store.deleteFormula(*mixed));
    QCOMPARE(panel->key(5)->keyType, 0);
    QCOMPARE(panel->led(3)->keyType, 0);
    QVERIFY(CProjectSchema::dropFormulaTables(QSqlDatabase::database(), 1));
}

QTEST_MAIN(TestManagerHandKey)
#include "tst_managerhandkey.moc"
