/*
 * Checks that key panels and their key and LED records agree with the PanelInfo and KeyInfo
 * tables. Constructing a HandKeyPanel with a controller and a panel number creates its rows if
 * there are none, and otherwise loads them. The tests therefore often build one panel for its
 * rows, change them by SQL, and build a second to see what is read. In the other direction they
 * change records, save them and read the rows back as comma-joined text. One HandKeyTestProject is
 * shared, and init() resets it and selects controller 1 first.
 */
#include "CHandKey.h"
#include "HandKeyPanel.h"
#include "HandKeyTestProject.h"

#include <QtTest>

namespace {
using P = HandKeyTestProject;
}

class TestHandKeyPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newPanelMakesItsRows();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there.
    void colourModeComesFromPanelInfo_data();
    void colourModeComesFromPanelInfo();
    void setColorModeIsStored_data();
    void setColorModeIsStored();
    void lookupsOutsideThePanelAnswerNone_data();
    void lookupsOutsideThePanelAnswerNone();
    void loadKeepsKnownTypesOnly();
    void saveWritesTextsAsGiven_data();
    void saveWritesTextsAsGiven();
    void clearKeepsIdentity();
    void saveKeysWritesEveryRecord();
    void projectLookupsFollowTheSelectedController();

private:
    // Opened once in initTestCase() and reused, so a test must not count on rows left by an
    // earlier one.
    HandKeyTestProject m_project;
};

// A failure here makes Qt Test skip the test functions, since none of them can work without the
// database.
void TestHandKeyPanel::initTestCase()
{
    QVERIFY(m_project.open());
}

// Runs before each test function and also before each data row. Selecting controller 1 again
// matters because the last test leaves controller 2 selected.
void TestHandKeyPanel::init()
{
    QVERIFY(m_project.reset());
    CGlobal::instance()->setSelectedControllerId(1);
}

void TestHandKeyPanel::newPanelMakesItsRows()
{
    HandKeyPanel panel(1, 4);
    QVERIFY(panel.colour);
    // In SQL, joining a null to text gives null, so ifnull keeps the panel type readable. A new
    // panel has a null name and still counts as colour.
    QCOMPARE(P::text("select PanelType || ',' || ifnull(PanelName, 'null') from PanelInfo where PanelNo = 4"),
             QStringLiteral("3,null"));
    QCOMPARE(P::text("select count(*) from KeyInfo where PanelNo = 4 and ControllerID = 1 and KeyType = 0"),
             QStringLiteral("60"));
    // LEDs 1..40 first, then keys 1..20.
    QCOMPARE(P::text("select group_concat(type || ':' || KeyNo, ' ') from (select * from KeyInfo order by id)"),
             [] {
                 // Builds "1:1" to "1:40", then "2:1" to "2:20", parted by single blanks like the
                 // group_concat result. The rows are sorted by id, so the comparison covers the
                 // order of creation as well as the numbers.
                 QStringList order;
                 for (int n = 1; n <= 40; ++n)
                     order << QStringLiteral("1:%1").arg(n);
                 for (int n = 1; n <= 20; ++n)
                     order << QStringLiteral("2:%1").arg(n);
                 return order.join(QLatin1Char(' '));
             }());
    QCOMPARE(panel.keys().size(), 20);
    QCOMPARE(panel.leds().size(), 40);
    // QCOMPARE wants both sides in the same type, hence the quint8 around the expected number.
    // Number 7 exists both as a key and as an LED, and only the type tells them apart.
    QCOMPARE(panel.key(7)->type, quint8(2));
    QCOMPARE(panel.led(7)->type, quint8(1));
    QCOMPARE(panel.led(7)->panelNo, quint8(4));
}

void TestHandKeyPanel::colourModeComesFromPanelInfo_data()
{
    QTest::addColumn<QString>("panelName");
    QTest::addColumn<bool>("colour");
    // The names carry their own SQL quotes because they are pasted into the update as they stand.
    // That is how empty text and a real null can be told apart.
    QTest::newRow("monochrome") << "'1'" << false;
    QTest::newRow("colour") << "'0'" << true;
    QTest::newRow("empty") << "''" << true;
    QTest::newRow("null") << "null" << true;
}

void TestHandKeyPanel::colourModeComesFromPanelInfo()
{
    QFETCH(QString, panelName);
    QFETCH(bool, colour);
    { HandKeyPanel rows(1, 2); }
    // No where clause is needed: after the reset, the panel built above owns the one row in
    // PanelInfo. The mode is then read by a second panel, built after the update.
    QVERIFY(P::run(QStringLiteral("update PanelInfo set PanelName = %1").arg(panelName)));
    HandKeyPanel panel(1, 2);
    QCOMPARE(panel.colour, colour);
    // Nothing new was made: the panel had all its rows.
    QCOMPARE(P::text("select count(*) from KeyInfo"), QStringLiteral("60"));
    QCOMPARE(P::text("select count(*) from PanelInfo"), QStringLiteral("1"));
}

void TestHandKeyPanel::setColorModeIsStored_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("colour");
    QTest::newRow("monochrome") << 1 << "1" << false;
    QTest::newRow("colour") << 0 << "0" << true;
}

void TestHandKeyPanel::setColorModeIsStored()
{
    QFETCH(int, mode);
    QFETCH(QString, stored);
    QFETCH(bool, colour);
    {
        HandKeyPanel panel(1, 3);
        // Sets the opposite mode first, so the second call has to make a change. A new panel is
        // already in colour, so for mode 0 the colour check alone would pass even if the call did
        // nothing.
        panel.setColorMode(mode == 0 ? 1 : 0);
        panel.setColorMode(static_cast<quint8>(mode));
        QCOMPARE(panel.colour, colour);
    }
    // Read after the panel has gone out of scope and without a save call in the test, so setting
    // the mode must be enough to store it.
    QCOMPARE(P::text("select PanelName from PanelInfo where PanelNo = 3"), stored);
    QCOMPARE(HandKeyPanel(1, 3).colour, colour);
}

// Keys run from 1 to 20 and LEDs from 1 to 40. The rows sit on both sides of the upper limits, and
// key 0 covers the lower one.
void TestHandKeyPanel::lookupsOutsideThePanelAnswerNone_data()
{
    QTest::addColumn<bool>("led");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("found");
    QTest::newRow("key 0") << false << 0 << false;
    QTest::newRow("key 1") << false << 1 << true;
    QTest::newRow("key 20") << false << 20 << true;
    QTest::newRow("key 21") << false << 21 << false;
    QTest::newRow("led 40") << true << 40 << true;
    QTest::newRow("led 41") << true << 41 << false;
}

void TestHandKeyPanel::lookupsOutsideThePanelAnswerNone()
{
    QFETCH(bool, led);
    QFETCH(int, number);
    QFETCH(bool, found);
    HandKeyPanel panel(1, 1);
    const quint8 n = static_cast<quint8>(number);
    QCOMPARE((led ? panel.led(n) : panel.key(n)) != nullptr, found);
    // A lookup that finds nothing must not add an empty record, as the index operator of a Qt map
    // would, so the sizes are checked again afterwards.
    QCOMPARE(panel.keys().size(), 20);
    QCOMPARE(panel.leds().size(), 40);
}

void TestHandKeyPanel::loadKeepsKnownTypesOnly()
{
    { HandKeyPanel rows(1, 1); }
    // The extra row has the unknown type 7 but shares number 3 with a real key. Its KeyType is 2
    // while the real key gets 3, so a mix-up of the two would show in the value as well as in the
    // count.
    QVERIFY(P::run("insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType) values (7, 1, 1, 3, 2)"));
    QVERIFY(P::run("update KeyInfo set KeyType = 3, ZoneNo = '000012' where type = 2 and KeyNo = 3"));
    HandKeyPanel panel(1, 1);
    QCOMPARE(panel.keys().size(), 20);
    QCOMPARE(panel.key(3)->keyType, 3);
    QCOMPARE(panel.key(3)->zoneNo, QStringLiteral("000012"));
}

// The expected row lists key type, event type, device type, light colour, zone and device number.
// With no zone, 3, 12, 7, 2 and 05 give "3,12,7,2,,05", where the two commas in a row mark the
// empty zone.
void TestHandKeyPanel::saveWritesTextsAsGiven_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("row");
    QTest::newRow("empty zone") << QString() << "3,12,7,2,,05";
    QTest::newRow("zone") << "000101" << "3,12,7,2,000101,05";
    // A quote is data, not statement text.
    QTest::newRow("quote") << "1','2" << "3,12,7,2,1','2,05";
}

void TestHandKeyPanel::saveWritesTextsAsGiven()
{
    QFETCH(QString, zone);
    QFETCH(QString, row);
    HandKeyPanel panel(1, 1);
    CHandKey *led = panel.led(9);
    led->keyType = 3;
    led->keyEventType = 12;
    led->deviceType = 7;
    led->lightColor = 2;
    led->zoneNo = zone;
    led->deviceNumber = QStringLiteral("05");
    QVERIFY(led->save());
    QCOMPARE(P::rowOf(1, 9), row);
    // Only that row changed.
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"), QStringLiteral("1"));
}

// Clearing removes what is assigned to a key but keeps its type, panel number and key number.
// Those must survive, because they tell which row the record belongs to. Only the object is looked
// at here, not the database.
void TestHandKeyPanel::clearKeepsIdentity()
{
    HandKeyPanel panel(1, 6);
    CHandKey *key = panel.key(5);
    key->keyType = 9;
    key->keyEventType = 13;
    key->deviceType = 4;
    key->zoneNo = QStringLiteral("000001");
    key->deviceNumber = QStringLiteral("01");
    key->endZoneNo = QStringLiteral("000002");
    key->endDeviceNumber = QStringLiteral("02");
    key->clear();
    QCOMPARE(key->keyType, 0);
    QCOMPARE(key->keyEventType, 0);
    QCOMPARE(key->deviceType, quint8(0));
    QVERIFY(key->zoneNo.isEmpty() && key->deviceNumber.isEmpty() && key->endZoneNo.isEmpty()
            && key->endDeviceNumber.isEmpty());
    QCOMPARE(key->type, quint8(2));
    QCOMPARE(key->panelNo, quint8(6));
    QCOMPARE(key->keyNo, quint8(5));
}

void TestHandKeyPanel::saveKeysWritesEveryRecord()
{
    HandKeyPanel panel(2, 1);
    panel.key(1)->keyType = 2;
    panel.key(1)->zoneNo = QStringLiteral("000007");
    panel.led(40)->keyType = 4;
    panel.led(40)->keyEventType = 18;
    // One call takes keys and LEDs together. The panel belongs to controller 2, which is not the
    // selected one, so the rows must follow the panel's own controller.
    QVERIFY(panel.saveKeys({panel.key(1), panel.led(40)}));
    // The arguments are type, number, panel and controller. Fields that were not set are written
    // as 0 or as empty text, so the row ends in a comma.
    QCOMPARE(P::rowOf(2, 1, 1, 2), QStringLiteral("2,0,0,0,000007,"));
    QCOMPARE(P::rowOf(1, 40, 1, 2), QStringLiteral("4,18,0,0,,"));
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"), QStringLiteral("2"));
}

void TestHandKeyPanel::projectLookupsFollowTheSelectedController()
{
    HandKeyPanel *one = m_project.panel(1, 2);
    HandKeyPanel *two = m_project.panel(2, 2);
    // The lookup takes a panel and a key number but no controller. Both controllers have a panel 2
    // here, so comparing pointers shows which one answered and that the project hands out the
    // record itself, not a copy.
    QCOMPARE(m_project.project()->handKey(2, 3), one->key(3));
    QCOMPARE(m_project.project()->handKeyLed(2, 33), one->led(33));
    // Two ways to find nothing: a number beyond the 20 keys of an existing panel, and a panel 1
    // that was not added.
    QVERIFY(!m_project.project()->handKey(2, 21));
    QVERIFY(!m_project.project()->handKeyLed(1, 1));
    CGlobal::instance()->setSelectedControllerId(2);
    QCOMPARE(m_project.project()->handKey(2, 3), two->key(3));
    // A controller the project does not hold gets no entry.
    m_project.project()->setHandKeyPanel(1, std::make_shared<HandKeyPanel>(9, 1), 9);
    QVERIFY(m_project.project()->handKeyPanels(9).isEmpty());
}

QTEST_MAIN(TestHandKeyPanel)
#include "tst_handkeypanel.moc"
