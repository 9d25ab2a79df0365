/*
 * Checks how hand key panels are drawn, edited, cleared and downloaded, by driving the real
 * widgets and reading back styles, texts and KeyInfo rows. A panel's LED and key records are
 * shared by the project, the panel widget and the definition editor, so tests change a record and
 * then look at the widget, or click and then look at the record. The project's hand key data is
 * reset before each test, and widgets built by makeEditor belong to a window that cleanup deletes.
 * Messages and answers to questions go through a recording sink, which must be given its answer
 * before the action that asks.
 */
#include "CFakeController.h"
#include "CHandKey.h"
#include "CIOUDP.h"
#include "CManagerHandKey.h"
#include "CRecordingMessageSink.h"
#include "DialogHandKeySet.h"
#include "FakeControllerLinkSettings.h"
#include "HandKeyPanel.h"
#include "HandKeyTestProject.h"
#include "QComboBoxEx.h"
#include "QWidgetHandKeyDefineOrvx.h"
#include "QWidgetHandKeySetOrvx.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using P = HandKeyTestProject;

// Leaves the key number and light colour at their defaults. A caller that saves the record has to
// set them itself.
CHandKey record(quint8 type, int keyType, int event, const QString &zone, const QString &number, quint8 deviceType)
{
    CHandKey r;
    r.type = type;
    r.keyType = keyType;
    r.keyEventType = event;
    r.zoneNo = zone;
    r.deviceNumber = number;
    r.deviceType = deviceType;
    return r;
}

// The columns of a caption table: the mode the project is in, the
// record's fields and the caption it reads as.
void captionColumns()
{
    // The rows stream their values by position, so this order has to match the one used in both
    // caption tables. The names have to match those fetched in captionRecord.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("keyType");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("caption");
}

// The caption row's record of that type (1 an LED, 2 a key), the project
// put in the row's mode.
CHandKey captionRecord(quint8 type)
{
    // QFETCH reads the row of the test that is running, so it also works in a helper called from
    // the test function.
    QFETCH(int, mode);
    QFETCH(int, keyType);
    QFETCH(int, event);
    QFETCH(QString, zone);
    QFETCH(QString, number);
    QFETCH(int, deviceType);
    // The captions depend on the project mode, which the record doesn't carry, so it has to be set
    // before the caption is asked for. init sets it back to 0 for the next row.
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    return record(type, keyType, event, zone, number, quint8(deviceType));
}

// Searches the whole tree below the parent by object name and type. A wrong name or type gives
// null, and the callers use the result without checking it.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestHandKeyEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyCaptions_data();
    void keyCaptions();
    void ledCaptions_data();
    void ledCaptions();
    void panelTitleFollowsThePanel();
    void entriesAreDrawnFromTheirRecords();
    void monochromeLedsAlternateRedAndYellow();
    void formulaEntriesAreNotEdited();
    void clickingAnLedOpensTheEditor();
    void clearDownloadSendsUndefinedKeysThroughTheLink();
    void clearDownloadDeclinedSendsNothing();
    void clearLocalWritesDefinedEntriesAndKeepsFormulaMarks();

    void okStoresTheDefinition_data();
    void okStoresTheDefinition();
    void incompleteDefinitionKeepsTheEditorOpen_data();
    void incompleteDefinitionKeepsTheEditorOpen();
    void actionOperationsFollowModeAndType_data();
    void actionOperationsFollowModeAndType();
    void undefinedDeviceTypesAreNotOffered();
    void missingZoneStaysSelectable();
    void confirmingAStoredDefinitionKeepsIt_data();
    void confirmingAStoredDefinitionKeepsIt();
    void unsavedDefinitionIsReportedAndKeepsTheEditorOpen();

    void draggingStaysInsideTheParent_data();
    void draggingStaysInsideTheParent();
    void unwritableSettingIsNotReportedAsDone();
    void displaySettingIsRecorded_data();
    void displaySettingIsRecorded();

private:
    // The editor returned is a child of m_window and is deleted with it, so tests must not delete
    // it.
    QWidgetHandKeySetOrvx *makeEditor(uchar panel);

    HandKeyTestProject m_project;
    std::unique_ptr<CRecordingMessageSink> m_sink;
    std::unique_ptr<QWidget> m_window;
};

void TestHandKeyEditor::initTestCase()
{
    QVERIFY(m_project.open());
    // The zone and number lists are compared with these three devices, so no other device may be
    // left in the table.
    QVERIFY(P::run("delete from DeviceInfo"));
    QVERIFY(P::run("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, DeviceType, "
                   "Description) values (1, 1, 1, '000012', 7, 5, 'd1'), (2, 1, 1, '000012', 3, 12, 'd2'), "
                   "(3, 1, 1, '000013', 4, 12, 'd3')"));
    QVERIFY(P::fillZones(20));
    CConfig::instance()->m_nMaxZone = 20;
    auto &types = CConfig::instance()->m_mapDeviceType;
    // The list of offered types is compared as a whole, so it must hold nothing but the entries
    // added here.
    types.clear();
    types.insert(5, DeviceTypeInfo(5, QStringLiteral("Smoke"), QString(), false));
    types.insert(12, DeviceTypeInfo(12, QStringLiteral("Module"), QString(), false));
    // Types 40 and 41 carry names that mean undefined, one in Latin letters and one in Chinese.
    // undefinedDeviceTypesAreNotOffered expects both to be missing from the list.
    types.insert(40, DeviceTypeInfo(40, QStringLiteral("UNDEFINE40"), QString(), false));
    types.insert(41, DeviceTypeInfo(41, QStringLiteral("未定义"), QString(), false));
}

void TestHandKeyEditor::init()
{
    QVERIFY(m_project.reset());
    CGlobal::instance()->setSelectedControllerId(1);
    // Some caption and operation rows switch to mode 1, and the configuration object outlives the
    // test, so the mode has to be put back.
    CConfig::instance()->m_uchMode = 0;
    m_sink = std::make_unique<CRecordingMessageSink>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1200, 800);
}

void TestHandKeyEditor::cleanup()
{
    // Deleting the window also deletes the editors made in it, while the sink that takes their
    // messages still exists.
    m_window.reset();
    m_sink.reset();
    // Needed after the clear download test, which shortens the waits. It runs here so that a
    // failed check in that test can't leave the short waiter in place.
    CManager::resetWaiter();
}

QWidgetHandKeySetOrvx *TestHandKeyEditor::makeEditor(uchar panel)
{
    auto *editor = new QWidgetHandKeySetOrvx(m_window.get(), panel);
    editor->resize(1200, 800);
    // The parent has to be shown as well, because isVisible is true for a child only when its
    // ancestors are visible too, and childAt finds visible children only.
    m_window->show();
    editor->show();
    return editor;
}

void TestHandKeyEditor::keyCaptions_data()
{
    captionColumns();
    QTest::newRow("undefined") << 0 << 0 << 0 << "" << "" << 0 << "未定义";
    // Key type 7 is not one the caption knows, and it reads the same as type 0 instead of giving
    // an empty caption.
    QTest::newRow("out of set") << 0 << 7 << 0 << "" << "" << 0 << "未定义";
    QTest::newRow("zone") << 0 << 2 << 0 << "000012" << "" << 0 << "Sounder\n Z:000012";
    // Empty zone and number both turn into a star, and the device type is padded to two digits, so
    // 5 becomes 05.
    QTest::newRow("isolate") << 0 << 3 << 13 << "" << "" << 5 << "隔离/释放\n*-* 05";
    // A key shows zone 000000 as it stands, and only an empty zone becomes a star. An LED stars
    // the zero zone too, as its own table shows.
    QTest::newRow("zero zone kept") << 0 << 3 << 13 << "000000" << "01" << 5 << "隔离/释放\n000000-01 05";
    // Event 12 has two names. This one needs mode 0 together with device type 12; the next two
    // rows change one condition each, first the mode to 1 and then the type to 5, and both get the
    // other name.
    QTest::newRow("silence single point") << 0 << 3 << 12 << "000001" << "02" << 12 << "Silence/Activation\n000001-02 12";
    QTest::newRow("start whole network") << 1 << 3 << 12 << "000001" << "02" << 12 << "启动/停动\n000001-02 12";
    QTest::newRow("start other type") << 0 << 3 << 12 << "000001" << "02" << 5 << "启动/停动\n000001-02 05";
    // Event 26 has no name for a key, so the first line of the caption is empty and the device
    // part still follows. For an LED the same event reads Silenced.
    QTest::newRow("other operation") << 0 << 3 << 26 << "" << "" << 5 << "\n*-* 05";
    QTest::newRow("broadcast") << 0 << 4 << 18 << "" << "" << 0 << "BROADCAST";
    QTest::newRow("formula") << 0 << 9 << 0 << "" << "" << 0 << "联动公式使用";
}

void TestHandKeyEditor::keyCaptions()
{
    QFETCH(QString, caption);
    QCOMPARE(QWidgetHandKeySetOrvx::keyCaption(captionRecord(2)), caption);
}

void TestHandKeyEditor::ledCaptions_data()
{
    captionColumns();
    // A state caption joins zone and number without a dash, so 000101 and 03 read 00010103,
    // followed by the device type. The action captions further down do use the dash.
    QTest::newRow("state start") << 0 << 1 << 4 << "000101" << "03" << 7 << "启动\n00010103 07";
    QTest::newRow("state supervise end") << 0 << 1 << 11 << "000101" << "03" << 7 << "监管恢复\n00010103 07";
    // An unknown event leaves the first line empty, and a missing zone and number are not starred
    // here, which leaves just the space and the type.
    QTest::newRow("state unknown") << 0 << 1 << 30 << "" << "" << 7 << "\n 07";
    QTest::newRow("zone alarm") << 0 << 2 << 1 << "000003" << "" << 0 << "火警\n000003";
    QTest::newRow("zone trouble") << 0 << 2 << 3 << "000003" << "" << 0 << "TROUBLE/DISABLE\n000003";
    // Unlike a key, an LED shows zone 000000 and number 00 as stars, the same as empty ones.
    QTest::newRow("zero zone starred") << 0 << 3 << 13 << "000000" << "00" << 5 << "隔离/释放\n*-* 05";
    // For an LED, type 28 in mode 0 reads Activation. The next row differs in the mode alone and
    // falls back to the general start and stop name.
    QTest::newRow("activation") << 0 << 3 << 12 << "000001" << "02" << 28 << "Activation\n000001-02 28";
    QTest::newRow("start whole network") << 1 << 3 << 12 << "000001" << "02" << 28 << "启动/停动\n000001-02 28";
    // Zone and number are starred separately, so a known zone with an empty number gives 000001-*.
    QTest::newRow("silenced") << 0 << 3 << 26 << "000001" << "" << 12 << "Silenced\n000001-* 12";
    QTest::newRow("broadcast") << 0 << 4 << 14 << "" << "" << 0 << "BROADCAST";
    QTest::newRow("formula") << 0 << 9 << 0 << "" << "" << 0 << "联动公式使用";
    QTest::newRow("undefined") << 0 << 0 << 0 << "" << "" << 0 << "未定义";
}

void TestHandKeyEditor::ledCaptions()
{
    QFETCH(QString, caption);
    QCOMPARE(QWidgetHandKeySetOrvx::ledCaption(captionRecord(1)), caption);
}

void TestHandKeyEditor::panelTitleFollowsThePanel()
{
    QWidgetHandKeySetOrvx *editor = makeEditor(3);
    QCOMPARE(editor->title(), QStringLiteral("ZCP 3#"));
    // The shown panel got its rows and its place in the project.
    QCOMPARE(P::text("select count(*) from KeyInfo where PanelNo = 3"), QStringLiteral("60"));
    // This compares pointers: the editor works on the panel object held by the project, not on a
    // copy. The 60 rows counted above are the panel's 40 LEDs and 20 keys.
    QCOMPARE(m_project.project()->handKeyPanels(1).value(3), editor->currentPanel());
    QTest::mouseClick(editor->keyLabel(2), Qt::LeftButton);
    QVERIFY(editor->keyFrame()->isVisible());
    // Closes the definition by hand, with the same call a cancelled definition leads to, so the
    // panel can be changed without one being open.
    editor->defineEditor()->hide();
    editor->handleDefineOk(false);
    editor->refreshPanel(5);
    QCOMPARE(editor->title(), QStringLiteral("ZCP 5#"));
    // A frame marks an entry of the panel shown before, so it must not survive the change to panel
    // 5.
    QVERIFY(editor->keyFrame()->isHidden() && editor->ledFrame()->isHidden());
    QCOMPARE(editor->currentPanel()->panelNo, quint8(5));
}

void TestHandKeyEditor::entriesAreDrawnFromTheirRecords()
{
    // The records are changed in memory and not saved. The editor built afterwards must still show
    // them, which proves that it draws from the project's records and not from the table.
    HandKeyPanel *panel = m_project.panel(1, 1);
    panel->led(5)->keyType = 2;
    panel->led(5)->lightColor = 3;
    panel->led(6)->keyType = 2;
    panel->key(4)->keyType = 2;
    panel->key(4)->zoneNo = QStringLiteral("000012");
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    QCOMPARE(editor->keyButton(1)->styleSheet(), QStringLiteral("background-color: white;"));
    QCOMPARE(editor->keyLabel(1)->text(), QStringLiteral("未定义"));
    // An empty style sheet means the button keeps its normal look. Only undefined keys are painted
    // white and formula keys grey.
    QCOMPARE(editor->keyButton(4)->styleSheet(), QString());
    QCOMPARE(editor->keyLabel(4)->text(), QStringLiteral("Sounder\n Z:000012"));
    QCOMPARE(editor->ledButton(1)->styleSheet(),
             QStringLiteral("background-color: rgb(220, 220, 220);border-radius:10px;"));
    // Light colour 3 is drawn green on a colour panel.
    QCOMPARE(editor->ledButton(5)->styleSheet(), QStringLiteral("background-color: rgb(0, 255, 0);border-radius:10px;"));
    // A defined LED of a colour panel without a colour is light grey.
    QCOMPARE(editor->ledButton(6)->styleSheet(),
             QStringLiteral("background-color: rgb(220, 220, 220);border-radius:10px;"));
    QCOMPARE(editor->ledLabel(1)->text(), QStringLiteral("未定义"));
}

void TestHandKeyEditor::monochromeLedsAlternateRedAndYellow()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    // Colour mode 1 makes the panel monochrome. The records still ask for colour 3, which would be
    // green, so the test can tell that the LED's position decides and the stored colour is
    // ignored.
    panel->setColorMode(1);
    for (int n = 1; n <= 4; ++n) {
        panel->led(static_cast<quint8>(n))->keyType = 2;
        panel->led(static_cast<quint8>(n))->lightColor = 3;
    }
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    // Odd LEDs are red and even ones yellow, so 3 is red and 4 is yellow. LED 5 was left undefined
    // and stays grey in spite of its odd number.
    QCOMPARE(editor->ledButton(3)->styleSheet(), QStringLiteral("background-color: red;border-radius:10px;"));
    QCOMPARE(editor->ledButton(4)->styleSheet(), QStringLiteral("background-color: yellow;border-radius:10px;"));
    QCOMPARE(editor->ledButton(5)->styleSheet(),
             QStringLiteral("background-color: rgb(220, 220, 220);border-radius:10px;"));
}

void TestHandKeyEditor::formulaEntriesAreNotEdited()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    panel->key(2)->keyType = 9;
    panel->led(2)->keyType = 9;
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    QCOMPARE(editor->keyButton(2)->styleSheet(), QStringLiteral("background-color: rgb(220, 220, 220);"));
    QCOMPARE(editor->keyLabel(2)->text(), QStringLiteral("联动公式使用"));
    // For a formula key the label is disabled but the button still takes clicks. For a formula LED
    // both are disabled.
    QVERIFY(!editor->keyLabel(2)->isEnabled());
    QVERIFY(editor->keyButton(2)->isEnabled());
    QVERIFY(!editor->ledButton(2)->isEnabled() && !editor->ledLabel(2)->isEnabled());
    QTest::mouseClick(editor->keyButton(2), Qt::LeftButton);
    // The frame moves there, the definition editor stays closed.
    QVERIFY(editor->keyFrame()->isVisible());
    QVERIFY(editor->defineEditor()->isHidden());
    // The key area is locked while a definition is open, so it must still be enabled here, where
    // the click opened none.
    QVERIFY(editor->keyArea()->isEnabled());
}

void TestHandKeyEditor::clickingAnLedOpensTheEditor()
{
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    // Selecting a key first and cancelling gives the key frame something to hide. The LED click
    // then has to take that frame away.
    QTest::mouseClick(editor->keyLabel(1), Qt::LeftButton);
    editor->defineEditor()->findChild<QPushButton *>(QStringLiteral("btn_cancel"))->click();
    QTest::mouseClick(editor->ledLabel(7), Qt::LeftButton);
    QPushButton *frame = editor->ledFrame();
    QVERIFY(frame->isVisible());
    QVERIFY(editor->keyFrame()->isHidden());
    // The frame surrounds button and label with a margin of 2 pixels on each side, which gives 4
    // more in width and height and a position 2 up and 2 to the left.
    QCOMPARE(frame->width(), editor->ledButton(7)->width() + editor->ledLabel(7)->width() + 4);
    QCOMPARE(frame->height(), editor->ledLabel(7)->height() + 4);
    QCOMPARE(frame->pos(), editor->ledButton(7)->pos() - QPoint(2, 2));
    QWidgetHandKeyDefineOrvx *define = editor->defineEditor();
    QVERIFY(define->isVisible());
    QCOMPARE(define->pos(), QPoint(200, 200));
    // The editor lies on top of the panel picture: its buttons are what the mouse reaches.
    for (const char *name : {"btn_ok", "btn_cancel"}) {
        auto *button = define->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        // childAt returns the topmost child at a point. If the definition editor lay below the
        // panel picture, another widget would be found at the button's centre.
        const QPoint centre = button->mapTo(editor, button->rect().center());
        QCOMPARE(editor->childAt(centre), static_cast<QWidget *>(button));
    }
    // The definition editor gets the panel's own record, so what it stores shows up in the panel
    // without being copied back.
    QCOMPARE(define->currentRecord(), editor->currentPanel()->led(7));
    // Both areas are locked while a definition is open, so no second entry can be chosen until it
    // is closed.
    QVERIFY(!editor->keyArea()->isEnabled() && !editor->ledArea()->isEnabled());
    const QString before = editor->ledButton(7)->styleSheet();
    QSignalSpy ok(define, &QWidgetHandKeyDefineOrvx::sendOk);
    define->findChild<QPushButton *>(QStringLiteral("btn_cancel"))->click();
    // Cancelling sends the same signal as Ok, with false as its argument. The panel relies on it
    // to unlock its areas.
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok.first().first().toBool(), false);
    QVERIFY(editor->keyArea()->isEnabled() && editor->ledArea()->isEnabled());
    QCOMPARE(editor->ledButton(7)->styleSheet(), before);
    QVERIFY(define->isHidden());
}

void TestHandKeyEditor::clearDownloadSendsUndefinedKeysThroughTheLink()
{
    m_project.panel(1, 2);
    QWidgetHandKeySetOrvx *editor = makeEditor(2);
    CManagerHandKey manager(1);
    manager.setController(m_project.project());
    CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    CFakeController fake;
    QVERIFY(fake.bind());
    QTemporaryDir dir;
    CIOUDP link(fakeControllerLinkSettings(fake), dir.path());
    link.setTimeScale(0.004);
    fake.setToolFilePort(link.filePort());
    // The full path is wired here: the editor's event goes to the manager, the manager's data and
    // events go to the link, and the link's events come back to the manager.
    connect(&manager, &CManager::sendData, &link, &CIODevice::receiveData);
    connect(&manager, &CManager::sendEventToIoDevice, &link, &CIODevice::receiveEvent);
    connect(&link, &CIODevice::sendEvent, &manager, &CManager::receiveEvent);
    connect(editor, &QWidgetHandKeySetOrvx::sendEvent, &manager, &CManager::receiveEvent);
    QSignalSpy sent(editor, &QWidgetHandKeySetOrvx::sendEvent);
    // Answer 0 accepts the question and 1 declines it. It has to be queued first, because the
    // action asks before it returns.
    m_sink->queueAnswer(0);
    // Action 1 clears the panel in the controller and leaves the project alone. Action 2, tested
    // further down, clears the project's own definitions.
    editor->slotZCPAction(1);
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("控制器当前手动盘设置将全部清除，是否要继续?")});
    // Keys and LEDs are sent as separate events, the keys first. m_uchFirst holds the record type,
    // 2 for keys and 1 for LEDs.
    QCOMPARE(sent.size(), 2);
    const CEvent keys = sent.at(0).first().value<CEvent>();
    QCOMPARE(keys.m_nCommand, 0);
    QCOMPARE(keys.m_nIoKey, 4);
    QCOMPARE(keys.m_uchKind, quint8(BranchHandKey));
    QCOMPARE(keys.m_uchFirst, quint8(2));
    QCOMPARE(sent.at(1).first().value<CEvent>().m_uchFirst, quint8(1));

    // Builds the entries joined by plus signs with none after the last, as in 1 un+2 un up to 20
    // un. The LED text below runs to 40 in the same way.
    QString keyText;
    for (int n = 1; n <= 20; ++n)
        keyText += QStringLiteral("%1 un%2").arg(n).arg(n < 20 ? QStringLiteral("+") : QString());
    QString ledText;
    for (int n = 1; n <= 40; ++n)
        ledText += QStringLiteral("%1 un%2").arg(n).arg(n < 40 ? QStringLiteral("+") : QString());
    // The two downloads arrive one after the other over the link, so the test polls until both are
    // there before it looks at either.
    QTRY_VERIFY_WITH_TIMEOUT(fake.commands().filter(QStringLiteral("104&4&")).size() == 2, 5000);
    const QStringList downloads = fake.commands().filter(QStringLiteral("104&4&"));
    // After 104&4& come controller 1, panel 2 and the record type, so the key download reads 1&2&2
    // and the LED download 1&2&1.
    QVERIFY2(downloads[0].contains(QStringLiteral("104&4&1&2&2&") + keyText + QLatin1Char('@')), qPrintable(downloads[0]));
    QVERIFY2(downloads[1].contains(QStringLiteral("104&4&1&2&1&") + ledText + QLatin1Char('@')), qPrintable(downloads[1]));
    // The project keeps its definitions.
    QCOMPARE(P::text("select count(*) from KeyInfo where PanelNo = 2"), QStringLiteral("60"));
}

void TestHandKeyEditor::clearDownloadDeclinedSendsNothing()
{
    QWidgetHandKeySetOrvx *editor = makeEditor(2);
    QSignalSpy sent(editor, &QWidgetHandKeySetOrvx::sendEvent);
    // The question still has to appear once, but answer 1 must stop the action before any event is
    // raised.
    m_sink->queueAnswer(1);
    editor->slotZCPAction(1);
    QCOMPARE(m_sink->texts().size(), 1);
    QCOMPARE(sent.size(), 0);
}

void TestHandKeyEditor::clearLocalWritesDefinedEntriesAndKeepsFormulaMarks()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    for (quint8 n : {quint8(1), quint8(2), quint8(3)}) {
        panel->led(n)->keyType = 2;
        panel->led(n)->keyEventType = 1;
        panel->led(n)->zoneNo = QStringLiteral("000001");
        panel->led(n)->lightColor = 1;
    }
    panel->key(5)->keyType = 3;
    panel->key(5)->deviceType = 12;
    panel->key(6)->keyType = 9;
    // The clearing is checked in the table, so the definitions have to be stored first. That gives
    // five rows with a key type other than 0: three LEDs and two keys.
    QVERIFY(panel->saveKeys({panel->led(1), panel->led(2), panel->led(3), panel->key(5), panel->key(6)}));
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    // The first try is declined and must leave all five rows as they are, which shows that the
    // later change comes from the accepted one.
    m_sink->queueAnswer(1);
    editor->slotZCPAction(2);
    QCOMPARE(P::text("select count(*) from KeyInfo where KeyType <> 0"), QStringLiteral("5"));
    m_sink->queueAnswer(0);
    editor->slotZCPAction(2);
    // Each entry reads type, key number and key type. Just 2:6:9 may remain, the key used by a
    // formula, while key 5 and the three LEDs are cleared.
    QCOMPARE(P::text("select group_concat(type || ':' || KeyNo || ':' || KeyType) from KeyInfo where KeyType <> 0"),
             QStringLiteral("2:6:9"));
    // The cleared row has zeros in all four number fields and an empty zone and number, so no part
    // of the old definition is left behind the key type 0.
    QCOMPARE(P::rowOf(1, 2), QStringLiteral("0,0,0,0,,"));
    QCOMPARE(panel->key(6)->keyType, 9);
    QCOMPARE(editor->ledLabel(2)->text(), QStringLiteral("未定义"));
    QCOMPARE(editor->keyLabel(6)->text(), QStringLiteral("联动公式使用"));
}

void TestHandKeyEditor::okStoresTheDefinition_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("keyNo");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("stored");
    // stored: KeyType,KeyEventType,DeviceType,LightColor,ZoneNo,DeviceNumber; the row held 3,13,5,0,000009,04.
    QTest::newRow("state led typed") << 1 << 2 << true << 1 << "12" << "7" << "1,4,5,1,000012,07";
    // On a monochrome panel the stored colour comes from the LED number, 1 for odd and 2 for even.
    // The zone function sets the event to 1 and pads zone 5 to 000005, but leaves device type 5
    // and number 04 from before.
    QTest::newRow("mono led odd") << 1 << 3 << false << 2 << "5" << "" << "2,1,5,1,000005,04";
    QTest::newRow("mono led even") << 1 << 4 << false << 2 << "5" << "" << "2,1,5,2,000005,04";
    // Undefining changes the key type alone. Even the colour stays 0, although LED 4 would get 2
    // with a zone definition.
    QTest::newRow("led undefine keeps fields") << 1 << 4 << false << 0 << "" << "" << "0,13,5,0,000009,04";
    // For a key the zone function leaves the event at 13, where the LED rows above change it to 1.
    QTest::newRow("key zone keeps event") << 2 << 1 << false << 2 << "3" << "" << "2,13,5,0,000003,04";
    // The choice all is stored as an empty text, for the zone and the number separately, as the
    // next row shows.
    QTest::newRow("key action all") << 2 << 1 << false << 3 << "all" << "all" << "3,13,5,0,,";
    QTest::newRow("key action zone, all numbers") << 2 << 1 << false << 3 << "000012" << "all" << "3,13,5,0,000012,";
    // Typed values are padded on storing, the zone 12 to 000012 and the number 7 to 07.
    QTest::newRow("key action zone and number") << 2 << 1 << false << 3 << "12" << "7" << "3,13,5,0,000012,07";
}

void TestHandKeyEditor::okStoresTheDefinition()
{
    QFETCH(int, type);
    QFETCH(int, keyNo);
    QFETCH(bool, colour);
    QFETCH(int, function);
    QFETCH(QString, zone);
    QFETCH(QString, number);
    QFETCH(QString, stored);
    HandKeyPanel *panel = m_project.panel(1, 1);
    CHandKey *r = type == 1 ? panel->led(quint8(keyNo)) : panel->key(quint8(keyNo));
    // Gives every case the same old row, 3,13,5,0,000009,04, so a field that a function must leave
    // alone can be recognised by its old value.
    r->keyType = 3;
    r->keyEventType = 13;
    r->deviceType = 5;
    r->zoneNo = QStringLiteral("000009");
    r->deviceNumber = QStringLiteral("04");
    QVERIFY(r->save());
    QWidgetHandKeyDefineOrvx define(m_window.get());
    if (type == 1)
        define.setLedDefine(r, colour);
    else
        define.setKeyDefine(r);
    define.show();
    auto *functions = child<QComboBox>(&define, "comboBox_function");
    functions->setCurrentIndex(functions->findData(function));
    // Setting the index from code doesn't emit activated, which Qt sends for a choice by the user,
    // so the slot is called directly.
    define.on_comboBox_function_activated(functions->currentIndex());
    const auto setText = [&define](const char *name, const QString &text) {
        auto *box = child<QComboBox>(&define, name);
        // findText looks for the exact text. The entry all is picked from the list, while 12
        // doesn't match the listed 000012 and goes in as typed text, which tests the padding.
        const int at = box->findText(text);
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            box->setEditText(text);
    };
    if (function == 1) {
        setText("comboBox_dev_zoneNum", zone);
        setText("comboBox_dev_devNum", number);
    } else if (function == 2) {
        setText("comboBox_zone_zoneNum", zone);
    } else if (function == 3) {
        // The zone has to come before the number, because choosing a zone rebuilds the list of
        // numbers and would drop one set earlier.
        setText("comboBox_action_zoneNum", zone);
        setText("comboBox_action_devNum", number);
    }
    // A colour panel takes the colour from the radio buttons. Red is stored as 1, which is the
    // fourth value in the row for the typed state LED.
    if (colour)
        child<QRadioButton>(&define, "radioButton_red")->setChecked(true);
    QSignalSpy ok(&define, &QWidgetHandKeyDefineOrvx::sendOk);
    child<QPushButton>(&define, "btn_ok")->click();
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok.first().first().toBool(), true);
    QVERIFY(define.isHidden());
    QCOMPARE(P::rowOf(type, keyNo), stored);
    QVERIFY(m_sink->texts().isEmpty());
}

void TestHandKeyEditor::incompleteDefinitionKeepsTheEditorOpen_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("message");
    // The state function needs both zone and number and has one message for either being missing.
    // The zone function has its own message, which asks for the zone alone.
    QTest::newRow("state without number") << 1 << "12" << "" << "请输入区号和编号";
    QTest::newRow("state without zone") << 1 << "" << "7" << "请输入区号和编号";
    QTest::newRow("zone without zone") << 2 << "" << "" << "请输入区号";
}

void TestHandKeyEditor::incompleteDefinitionKeepsTheEditorOpen()
{
    QFETCH(int, function);
    QFETCH(QString, zone);
    QFETCH(QString, number);
    QFETCH(QString, message);
    HandKeyPanel *panel = m_project.panel(1, 1);
    CHandKey *led = panel->led(1);
    QWidgetHandKeyDefineOrvx define(m_window.get());
    define.setLedDefine(led, true);
    define.show();
    auto *functions = child<QComboBox>(&define, "comboBox_function");
    functions->setCurrentIndex(functions->findData(function));
    // Each function has its own zone box, so the text must go into the one on the page being
    // tested. The number box belongs to the state function, and the zone row leaves it empty.
    const char *zoneBox = function == 1 ? "comboBox_dev_zoneNum" : "comboBox_zone_zoneNum";
    child<QComboBox>(&define, zoneBox)->setEditText(zone);
    child<QComboBox>(&define, "comboBox_dev_devNum")->setEditText(number);
    QSignalSpy ok(&define, &QWidgetHandKeyDefineOrvx::sendOk);
    child<QPushButton>(&define, "btn_ok")->click();
    // No signal may be sent at all. Even one with false would make the panel treat the definition
    // as closed.
    QCOMPARE(ok.size(), 0);
    QVERIFY(!define.isHidden());
    QCOMPARE(m_sink->texts(), QStringList{message});
    QCOMPARE(led->keyType, 0);
    // The replacement for null shows that the zone column was never written. A refused definition
    // that had stored an empty zone would read differently.
    QCOMPARE(P::text("select KeyType || ',' || ifnull(ZoneNo, 'null') from KeyInfo where Type = 1 and KeyNo = 1"),
             QStringLiteral("0,null"));
}

void TestHandKeyEditor::actionOperationsFollowModeAndType_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QStringList>("items");
    // Type 12 in mode 0 offers an LED separate entries for activation and silencing, while a key
    // has one entry for both. Mode 1 or another type replaces them with the general start and stop
    // entry, and isolate is offered in all four rows.
    QTest::newRow("single point led") << 0 << 1 << 12 << QStringList{"Activation", "Silenced", "隔离/释放"};
    QTest::newRow("single point key") << 0 << 2 << 12 << QStringList{"Silence/Activation", "隔离/释放"};
    QTest::newRow("whole network led") << 1 << 1 << 12 << QStringList{"启动/停动", "隔离/释放"};
    QTest::newRow("other type key") << 0 << 2 << 5 << QStringList{"启动/停动", "隔离/释放"};
}

void TestHandKeyEditor::actionOperationsFollowModeAndType()
{
    QFETCH(int, mode);
    QFETCH(int, type);
    QFETCH(int, deviceType);
    QFETCH(QStringList, items);
    CConfig::instance()->m_uchMode = static_cast<quint8>(mode);
    HandKeyPanel *panel = m_project.panel(1, 1);
    CHandKey *r = type == 1 ? panel->led(1) : panel->key(1);
    r->keyType = 3;
    r->deviceType = static_cast<quint8>(deviceType);
    QWidgetHandKeyDefineOrvx define(m_window.get());
    type == 1 ? define.setLedDefine(r, true) : define.setKeyDefine(r);
    auto *events = child<QComboBox>(&define, "comboBox_action_event");
    QStringList seen;
    for (int i = 0; i < events->count(); ++i)
        seen << events->itemText(i);
    QCOMPARE(seen, items);
    // Choosing all zones leaves "all" as the only number.
    auto *zones = child<QComboBox>(&define, "comboBox_action_zoneNum");
    // Goes to the last zone first, since setting index 0 when it is already current changes
    // nothing and would not rebuild the number list.
    zones->setCurrentIndex(zones->count() - 1);
    zones->setCurrentIndex(0);
    auto *numbers = child<QComboBox>(&define, "comboBox_action_devNum");
    QCOMPARE(numbers->count(), 1);
    QCOMPARE(numbers->itemText(0), QStringLiteral("all"));
}

void TestHandKeyEditor::undefinedDeviceTypesAreNotOffered()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    QWidgetHandKeyDefineOrvx define(m_window.get());
    define.setLedDefine(panel->led(1), false);
    auto *types = child<QComboBox>(&define, "comboBox_dev_devType");
    QStringList seen;
    for (int i = 0; i < types->count(); ++i)
        seen << types->itemText(i);
    // Types 40 and 41 are left out because of their names. The entries show the type number padded
    // to two digits before the name.
    QCOMPARE(seen, (QStringList{"05 Smoke", "12 Module"}));
    // The editor itself is not shown in this test, so isVisible would be false for any child.
    // isHidden tells whether this frame was hidden explicitly.
    QVERIFY(child<QWidget>(&define, "frame_color")->isHidden());
    QCOMPARE(child<QWidget>(&define, "frame_set")->height(), 281);
    auto *stack = child<QStackedWidget>(&define, "stackedWidget");
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(&define, "comboBox_function")->currentText(), QStringLiteral("未定义"));
}

void TestHandKeyEditor::missingZoneStaysSelectable()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    CHandKey *led = panel->led(1);
    led->keyType = 1;
    led->keyEventType = 8;
    led->deviceType = 5;
    // No device is in zone 000099, and it also lies above the 20 zones of the project, so the list
    // would not contain it by itself.
    led->zoneNo = QStringLiteral("000099");
    led->deviceNumber = QStringLiteral("09");
    led->lightColor = 0;
    QWidgetHandKeyDefineOrvx define(m_window.get());
    define.setLedDefine(led, true);
    auto *zones = child<QComboBox>(&define, "comboBox_dev_zoneNum");
    // The missing zone is put in front of the zones that have devices and is selected. Otherwise
    // pressing Ok would move the definition to another zone.
    QCOMPARE(zones->itemText(0), QStringLiteral("000099"));
    QCOMPARE(zones->currentText(), QStringLiteral("000099"));
    QCOMPARE(zones->itemText(1), QStringLiteral("000012"));
    // A colour panel record with colour 0 opens with red chosen, so Ok stores 1 as the colour in
    // the row below while the other fields stay.
    QVERIFY(child<QRadioButton>(&define, "radioButton_red")->isChecked());
    QVERIFY(child<QWidget>(&define, "frame_color")->isVisibleTo(&define));
    child<QPushButton>(&define, "btn_ok")->click();
    QCOMPARE(P::rowOf(1, 1), QStringLiteral("1,8,5,1,000099,09"));
}

void TestHandKeyEditor::confirmingAStoredDefinitionKeepsIt_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("keyType");
    QTest::addColumn<int>("event");
    // KeyType,KeyEventType,DeviceType,LightColor,ZoneNo,DeviceNumber as stored and as kept.
    QTest::addColumn<QString>("stored");
    QTest::newRow("broadcast key") << 2 << 4 << 17 << "4,17,0,0,,";
    // This row uses device d2 from initTestCase, number 3 in zone 000012 with type 12, so its
    // values can be found in the lists.
    QTest::newRow("device state key") << 2 << 1 << 6 << "1,6,12,0,000012,03";
    QTest::newRow("broadcast LED") << 1 << 4 << 21 << "4,21,0,1,,";
}

// The operator opens a stored definition on the panel picture and presses Ok
// without changing anything: the row stays as it was.
void TestHandKeyEditor::confirmingAStoredDefinitionKeepsIt()
{
    QFETCH(int, type);
    QFETCH(int, keyType);
    QFETCH(int, event);
    QFETCH(QString, stored);
    HandKeyPanel *panel = m_project.panel(1, 1);
    CHandKey *r = type == 1 ? panel->led(3) : panel->key(3);
    *r = record(quint8(type), keyType, event, keyType == 1 ? QStringLiteral("000012") : QString(),
                keyType == 1 ? QStringLiteral("03") : QString(), keyType == 1 ? 12 : 0);
    // The assignment above replaced the whole record, and record() sets neither the number nor the
    // colour, so both are filled in before saving. An LED gets colour 1 because the colour panel
    // would store red for 0.
    r->keyNo = 3;
    r->lightColor = type == 1 ? 1 : 0;
    QVERIFY(r->save());
    QCOMPARE(P::rowOf(type, 3), stored);
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    QTest::mouseClick(type == 1 ? editor->ledLabel(3) : editor->keyLabel(3), Qt::LeftButton);
    QWidgetHandKeyDefineOrvx *define = editor->defineEditor();
    QVERIFY(define->isVisible());
    // The function box carries the key type as item data, so this shows that the editor opened on
    // the stored definition before Ok is pressed.
    QCOMPARE(child<QComboBox>(define, "comboBox_function")->currentData().toInt(), keyType);
    QSignalSpy ok(define, &QWidgetHandKeyDefineOrvx::sendOk);
    QTest::mouseClick(child<QPushButton>(define, "btn_ok"), Qt::LeftButton);
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok.first().first().toBool(), true);
    QCOMPARE(P::rowOf(type, 3), stored);
    QCOMPARE(r->keyType, keyType);
}

// A definition the database refuses is not reported as stored: the operator
// is told, the editor stays open and the record keeps the stored definition.
void TestHandKeyEditor::unsavedDefinitionIsReportedAndKeepsTheEditorOpen()
{
    HandKeyPanel *panel = m_project.panel(1, 1);
    QWidgetHandKeySetOrvx *editor = makeEditor(1);
    QTest::mouseClick(editor->keyLabel(2), Qt::LeftButton);
    QWidgetHandKeyDefineOrvx *define = editor->defineEditor();
    auto *functions = child<QComboBox>(define, "comboBox_function");
    functions->setCurrentIndex(functions->findData(3));
    define->on_comboBox_function_activated(functions->currentIndex());
    // The trigger makes SQLite abort updates of KeyInfo. It is added after the panel has opened,
    // so it stops the write caused by Ok and not the setup.
    QVERIFY(P::run("create trigger refuseKeys before update on KeyInfo begin select raise(abort, 'refused'); end"));
    QSignalSpy ok(define, &QWidgetHandKeyDefineOrvx::sendOk);
    QTest::mouseClick(child<QPushButton>(define, "btn_ok"), Qt::LeftButton);
    // Dropped before the checks, because a failed check leaves the function at once and the
    // trigger would then refuse the writes of the tests that follow.
    QVERIFY(P::run("drop trigger refuseKeys"));
    QCOMPARE(ok.size(), 0);
    QVERIFY(define->isVisible());
    QCOMPARE(m_sink->texts(), QStringList{QStringLiteral("按键定义未能保存！")});
    // The record is shared with the panel, so it has to go back to the old key type 0. Otherwise
    // the panel would show a definition the table doesn't hold.
    QCOMPARE(panel->key(2)->keyType, 0);
    QCOMPARE(P::text("select ifnull(KeyType, 0) from KeyInfo where Type = 2 and KeyNo = 2 and PanelNo = 1"),
             QStringLiteral("0"));
    // The areas stay locked because the definition is still open and may be corrected or
    // cancelled.
    QVERIFY(!editor->keyArea()->isEnabled());
}

void TestHandKeyEditor::draggingStaysInsideTheParent_data()
{
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QPoint>("at");
    // The new position is the screen position minus the press offset of 50, 10. So 350, 260 gives
    // 300, 250.
    QTest::newRow("inside") << QPoint(350, 260) << QPoint(300, 250);
    // 40 less 50 is -10, which lies outside the parent. The whole move is then ignored, not
    // limited to the edge, so the height doesn't change either.
    QTest::newRow("left of the parent") << QPoint(40, 260) << QPoint(200, 200);
    QTest::newRow("above the parent") << QPoint(350, 5) << QPoint(200, 200);
    // In a parent of 600 by 400 this gives 589, 389, the last position still accepted here. One
    // pixel more to the right gives 590, 10 short of the width, and the next row expects that to
    // be refused.
    QTest::newRow("at the far limit") << QPoint(639, 399) << QPoint(589, 389);
    QTest::newRow("past the far limit") << QPoint(640, 399) << QPoint(200, 200);
}

void TestHandKeyEditor::draggingStaysInsideTheParent()
{
    QFETCH(QPoint, to);
    QFETCH(QPoint, at);
    QWidget parent;
    parent.resize(600, 400);
    QWidgetHandKeyDefineOrvx define(&parent);
    define.move(200, 200);
    // Screen positions: the offset of the press is 50, 10 within the editor.
    const auto send = [&define](QEvent::Type type, const QPoint &global) {
        QMouseEvent event(type, QPointF(50, 10), QPointF(50, 10), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&define, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(250, 210));
    send(QEvent::MouseMove, to);
    QCOMPARE(define.pos(), at);
    send(QEvent::MouseButtonRelease, to);
    // The move still reports the left button as held, so the editor has to remember the release
    // itself. If it were still dragging, it would go to 250, 290.
    send(QEvent::MouseMove, QPoint(300, 300));
    QCOMPARE(define.pos(), at);
}

void TestHandKeyEditor::unwritableSettingIsNotReportedAsDone()
{
    QTemporaryDir folder;
    const QString saved = CConfig::instance()->applicationFolder();
    // The folder named here is never created, so the settings file can't be opened for writing.
    CConfig::instance()->setApplicationFolder(folder.filePath(QStringLiteral("missing")));
    DialogHandKeySet dialog(m_project.project(), m_window.get());
    child<QPushButton>(&dialog, "OKButton")->click();
    // Put back before the checks, since a failed one leaves the function and later tests would go
    // on using the missing folder.
    CConfig::instance()->setApplicationFolder(saved);
    QCOMPARE(m_sink->texts().size(), 1);
    QVERIFY2(m_sink->texts().first().startsWith(QStringLiteral("设置失败")), qPrintable(m_sink->texts().first()));
}

void TestHandKeyEditor::displaySettingIsRecorded_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("file");
    // The table display is stored as 2 and the graphic one as 1. Cancelling has to leave the
    // earlier content, old, untouched.
    QTest::newRow("table confirmed") << true << true << "2";
    QTest::newRow("graphic confirmed") << false << true << "1";
    QTest::newRow("cancelled") << true << false << "old";
}

void TestHandKeyEditor::displaySettingIsRecorded()
{
    QFETCH(bool, table);
    QFETCH(bool, confirm);
    QFETCH(QString, file);
    // File and running program start from the same value, so one expected text serves for both:
    // they change together on Ok and stay together on cancel.
    QVERIFY(DialogHandKeySet::writeSetting(QStringLiteral("old")));
    CGlobal::instance()->setHandKeyStyle(QStringLiteral("old"));
    DialogHandKeySet dialog(m_project.project(), m_window.get());
    QCOMPARE(dialog.size(), QSize(333, 162));
    // The dialog starts on the graphic display whatever is stored, so the graphic row needs no
    // click before Ok.
    QVERIFY(child<QRadioButton>(&dialog, "g_radio")->isChecked());
    if (table)
        child<QRadioButton>(&dialog, "t_radio")->setChecked(true);
    // pushButton_2 is the cancel button. It must produce no message, while Ok reports success
    // once.
    child<QPushButton>(&dialog, confirm ? "OKButton" : "pushButton_2")->click();
    QFile stored(DialogHandKeySet::settingFile());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLatin1(stored.readAll()), file);
    QCOMPARE(CGlobal::instance()->handKeyStyle(), file);
    QCOMPARE(m_sink->texts(), confirm ? QStringList{QStringLiteral("设置成功")} : QStringList());
    // Opened again, it shows the graphic display.
    DialogHandKeySet again(m_project.project(), m_window.get());
    QVERIFY(child<QRadioButton>(&again, "g_radio")->isChecked());
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestHandKeyEditor)
#include "tst_handkeyeditor.moc"
