/*
 * Drives the panel key and LED, timer, button number, NAC and auto-restore editors and the
 * parameter dialog through their own widgets, then checks the resulting element text, signals,
 * visibility and sizes. A panel key or LED test puts KeyInfo rows and panels into the project,
 * makes the editor, loads an element parsed from colon-separated text, clicks a button and
 * compares describe() with the expected text. The element editors write straight into the object
 * given to setElement, so it has to outlive their use of it. The project and the two singletons
 * are shared between tests, which is why init() sets them again before each one.
 */
#include "CElement.h"
#include "CHandKey.h"
#include "DlglinkParams.h"
#include "FormulaNotation.h"
#include "HandKeyTestProject.h"
#include "QComboBoxEx.h"
#include "QListWidgetEx.h"
#include "QWidgetDefineKeyLed.h"
#include "QWidgetDefineNAC.h"
#include "QWidgetSetButtonNo.h"
#include "QWidgetSetCanRestore.h"
#include "QWidgetSetTimer.h"
#include "WidgetTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace FormulaNotation;

namespace {

// KeyInfo rows of panel 1 of controller 1: "number:keyType" for keys (type
// 2) or LEDs (type 1).
QString keyRows(int type, const QStringList &keys, int panel = 1)
{
    QStringList rows;
    // An entry such as "10:0" gives number 10 with key type 0. Both parts must be there, because
    // at(1) does not allow for a missing colon.
    for (const QString &key : keys) {
        const QStringList parts = key.split(QLatin1Char(':'));
        rows << QStringLiteral("(%1, 1, %2, %3, %4, 0)").arg(type).arg(panel).arg(parts.at(0), parts.at(1));
    }
    // The columns follow the order of the tuple built above, so type 2 with "3:9" on panel 1
    // becomes (2, 1, 1, 3, 9, 0). An empty list would leave the statement without any values, so
    // callers pass at least one entry.
    return QStringLiteral("insert into KeyInfo (type, ControllerID, PanelNo, KeyNo, KeyType, KeyEventType) values ")
        + rows.join(QLatin1Char(','));
}

QString colour(const QWidgetDefineKeyLedForm &f)
{
    // Yellow is the fallback here: it is also returned when none of the radio buttons is checked.
    return f.radioButton_red->isChecked() ? "red" : f.radioButton_green->isChecked() ? "green" : "yellow";
}

} // namespace

// The small element editors of the formula window offscreen: panel keys and
// LEDs from the KeyInfo rows of a project copied from the shipped template,
// timers, button numbers, NAC outputs, the auto-restore panel and the element
// parameter dialog.
class tst_ElementEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void panelsInNumberOrder();
    void offeredNumbers_data();
    void offeredNumbers();
    void keyTypesChangedMeanwhileAreSeen();
    void choosingAPanelListsItsNumbers();
    void ledStateAndColour_data();
    void ledStateAndColour();
    void keyAndLedHeights();
    void newElementTakesFirstPanelAndNumber();
    void okNeedsBothNumbers_data();
    void okNeedsBothNumbers();
    void keyLedCancelWritesNothing();

    void timerAndButton_data();
    void timerAndButton();
    void nacEditor();
    void nacWritesStateAndDelay_data();
    void nacWritesStateAndDelay();
    void smallEditorsCancelWritesNothing();
    void canRestorePanel();

    void parameterDialogCompliance_data();
    void parameterDialogCompliance();
    void parameterDialogModes();
    void parameterDialogAddress_data();
    void parameterDialogAddress();

private:
    // Replaces the editor under test and returns it; m_keyLed keeps the ownership. Tests add their
    // panels before calling this, since the panel list is already filled by the time the
    // constructor returns.
    QWidgetDefineKeyLed *keyLedEditor();
    // Parses the text into a new m_element and shows it in the current editor. keyLedEditor() has
    // to run first, otherwise m_keyLed is null.
    void loadElement(const QString &notation, bool output);

    // Opened once for the whole run and reset before each test, so rows and panels of one test do
    // not reach the next.
    HandKeyTestProject m_project;
    std::unique_ptr<QWidgetDefineKeyLed> m_keyLed;
    // Owned by the test, while the editor works on the same object through a plain pointer. That
    // lets a test read the result of OK from here.
    std::unique_ptr<CElement> m_element;
};

void tst_ElementEditors::initTestCase()
{
    QVERIFY(m_project.open());
}

void tst_ElementEditors::init()
{
    // The controller type and the selected controller live in singletons, so they are set for each
    // test and each data row. Controller 1 is the one that keyRows() writes its rows for.
    CConfig::instance()->m_nControllerType = 240;
    CGlobal::instance()->setSelectedControllerId(1);
    QVERIFY(m_project.reset());
}

void tst_ElementEditors::cleanup()
{
    // The editor goes first because it was given a pointer to the element; the opposite order
    // would leave it for a moment with a pointer to freed memory.
    m_keyLed.reset();
    m_element.reset();
}

QWidgetDefineKeyLed *tst_ElementEditors::keyLedEditor()
{
    m_keyLed = std::make_unique<QWidgetDefineKeyLed>();
    return m_keyLed.get();
}

void tst_ElementEditors::loadElement(const QString &notation, bool output)
{
    // The previous element is freed here, before the editor gets the new one, so setElement must
    // not read the element it held until now.
    m_element.reset(parseElement(notation, output));
    m_keyLed->setElement(m_element.get());
    // OK and Cancel hide the editor, so it is shown on each load. Without this, isVisible() would
    // be false for its child widgets whatever their own state.
    m_keyLed->show();
}

void tst_ElementEditors::panelsInNumberOrder()
{
    // Added out of order on purpose. Sorting as text would give "12", "3", "7", so the expected
    // list also proves a numeric order.
    for (quint8 panel : {quint8(12), quint8(3), quint8(7)})
        m_project.panel(1, panel);
    // Panel 5 belongs to controller 2 and must not be offered while controller 1 is selected.
    m_project.panel(2, 5);
    keyLedEditor();
    QCOMPARE(itemTexts(m_keyLed->ui->comboBox_panelNo), (QStringList{"3", "7", "12"}));
    QCOMPARE(m_keyLed->ui->comboBox_panelNo->itemData(2).toInt(), 12);
}

void tst_ElementEditors::offeredNumbers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("leds");
    QTest::addColumn<QStringList>("offered");

    // Types 0 and 9 are the ones offered. Of these keys 2, 3 and 10 remain, of the LEDs below 1, 3
    // and 12, so a mix-up of the two row types would show in the result.
    const QStringList keys{"1:3", "2:0", "3:9", "4:5", "10:0"};
    const QStringList leds{"1:0", "2:4", "3:9", "4:1", "12:9"};
    QTest::newRow("button: undefined and formula keys in number order")
        << 900 << keys << leds << QStringList{"2", "3", "10"};
    QTest::newRow("LED: undefined and formula LEDs") << 901 << keys << leds << QStringList{"1", "3", "12"};
    QTest::newRow("every key taken by the panel") << 900 << QStringList{"1:2", "2:7"} << leds << QStringList{};
}

void tst_ElementEditors::offeredNumbers()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, leds);
    QVERIFY(ZoneTestProject::run(keyRows(2, keys)));
    QVERIFY(ZoneTestProject::run(keyRows(1, leds)));
    m_project.panel(1, 1);
    keyLedEditor();
    QFETCH(int, kind);
    // The zeros for panel and number make the editor choose the first entry of each list. Kind 901
    // is parsed as an output, 900 as an input.
    loadElement(QStringLiteral("%1:2:0:0::").arg(kind), kind == 901);
    QFETCH(QStringList, offered);
    QCOMPARE(itemTexts(m_keyLed->ui->comboBox_keyNo), offered);
    // value(0) gives an empty string for an empty list, so this line also covers the row in which
    // nothing can be offered and the box has no current text.
    QCOMPARE(m_keyLed->ui->comboBox_keyNo->currentText(), offered.value(0));
    if (!offered.isEmpty())
        QCOMPARE(m_keyLed->ui->comboBox_keyNo->itemData(0).toInt(), offered.first().toInt());
}

void tst_ElementEditors::keyTypesChangedMeanwhileAreSeen()
{
    QVERIFY(ZoneTestProject::run(keyRows(2, {"1:0", "2:0", "3:9"})));
    HandKeyPanel *panel = m_project.panel(1, 1);
    keyLedEditor();
    loadElement(QStringLiteral("900:40:1:2::"), false);
    QCOMPARE(itemTexts(m_keyLed->ui->comboBox_keyNo), (QStringList{"1", "2", "3"}));
    // Key 2 is given another function of the panel meanwhile.
    panel->key(2)->keyType = 4;
    // The type was changed in the panel object and not in the KeyInfo table, so the list must be
    // built again from the object on each setElement. A list cached from the first load would
    // still offer key 2.
    loadElement(QStringLiteral("900:40:1:2::"), false);
    QCOMPARE(itemTexts(m_keyLed->ui->comboBox_keyNo), (QStringList{"1", "3"}));
    // Number 2 is still stored in the element but no longer offered. The box is left without a
    // selection instead of falling back to the first key, which would silently assign another one.
    QCOMPARE(m_keyLed->ui->comboBox_keyNo->currentIndex(), -1);
}

void tst_ElementEditors::choosingAPanelListsItsNumbers()
{
    QVERIFY(ZoneTestProject::run(keyRows(2, {"1:0", "2:0"}, 1)));
    QVERIFY(ZoneTestProject::run(keyRows(2, {"5:0", "6:3", "7:9"}, 2)));
    m_project.panel(1, 1);
    m_project.panel(1, 2);
    keyLedEditor();
    loadElement(QStringLiteral("900:40:1:2::"), false);
    QCOMPARE(m_keyLed->ui->comboBox_keyNo->currentText(), QStringLiteral("2"));
    // The panel is confirmed in the tile popup.
    QComboBoxEx *panels = m_keyLed->ui->comboBox_panelNo;
    // Row 1 of the popup is panel 2. Setting the current index in the list alone is not the
    // confirmation; slotBtnOK() stands for the press that takes it over.
    panels->list()->setCurrentIndex(panels->model()->index(1, 0));
    panels->slotBtnOK();
    QCOMPARE(panels->currentText(), QStringLiteral("2"));
    // Key 6 has type 3 and is left out. The former number 2 does not exist on this panel, and the
    // OK below shows that the first offered key, 5, was selected in its place.
    QCOMPARE(itemTexts(m_keyLed->ui->comboBox_keyNo), (QStringList{"5", "7"}));
    QSignalSpy ok(m_keyLed.get(), &QWidgetDefineKeyLed::sendOk);
    m_keyLed->ui->btn_ok->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(describe(*m_element), QStringLiteral("900:40:2:5::"));
    // A number that names no panel (nor wraps onto one) lists nothing.
    m_keyLed->on_comboBox_panelNo_activated(QStringLiteral("257"));
    QCOMPARE(m_keyLed->ui->comboBox_keyNo->count(), 0);
}

void tst_ElementEditors::ledStateAndColour_data()
{
    QTest::addColumn<QString>("before");  // colour checked by the previous LED element, or "" for a new editor
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("written");

    // In the element text the second field is the state, 1 for flashing and 2 for steady. The last
    // field is the colour: 1 red, 2 yellow, 3 green.
    QTest::newRow("flashing green") << "" << "901:1:1:3:::0:3" << "闪烁" << "green" << "901:1:1:3:::0:3";
    QTest::newRow("steady red") << "" << "901:2:1:3:::0:1" << "常亮" << "red" << "901:2:1:3:::0:1";
    QTest::newRow("no colour: a new editor's yellow") << "" << "901:2:1:3::" << "常亮" << "yellow"
                                                      << "901:2:1:3:::0:2";
    // Colour 7 matches no radio button, so the red set by the earlier element stays checked, and
    // OK then writes it as 1. What gets stored thus depends on what the same editor showed before.
    QTest::newRow("no colour keeps the previous red") << "901:2:1:3:::0:1" << "901:1:1:3:::0:7" << "闪烁" << "red"
                                                      << "901:1:1:3:::0:1";
    // State 5 has no entry in the box, which stays empty, and OK stores 0 in its place. The
    // missing state does not block OK, unlike a missing panel or number.
    QTest::newRow("unknown state") << "" << "901:5:1:3:::0:3" << "" << "green" << "901:0:1:3:::0:3";
}

void tst_ElementEditors::ledStateAndColour()
{
    QVERIFY(ZoneTestProject::run(keyRows(1, {"1:0", "3:9"})));
    m_project.panel(1, 1);
    keyLedEditor();
    QFETCH(QString, before);
    // Loaded into the same editor as the element under test, because the carried-over colour
    // exists only within one editor.
    if (!before.isEmpty())
        loadElement(before, true);
    QFETCH(QString, element);
    loadElement(element, true);
    const QWidgetDefineKeyLedForm &f = *m_keyLed->ui;
    QTEST(f.comboBox_ledStatus->currentText(), "state");
    QTEST(colour(f), "colour");
    QCOMPARE(f.comboBox_keyNo->currentText(), QStringLiteral("3"));
    QSignalSpy ok(m_keyLed.get(), &QWidgetDefineKeyLed::sendOk);
    f.btn_ok->click();
    QCOMPARE(ok.count(), 1);
    // sendOk is emitted for both buttons; its argument tells OK (true) from Cancel (false).
    QCOMPARE(ok.first().first().toBool(), true);
    QVERIFY(m_keyLed->isHidden());
    QTEST(describe(*m_element), "written");
}

void tst_ElementEditors::keyAndLedHeights()
{
    QVERIFY(ZoneTestProject::run(keyRows(2, {"1:0"})));
    QVERIFY(ZoneTestProject::run(keyRows(1, {"1:0"})));
    m_project.panel(1, 1);
    keyLedEditor();
    const QWidgetDefineKeyLedForm &f = *m_keyLed->ui;
    // The text carries colour 3 although this is a key. The value must survive OK, which shows
    // that the hidden colour buttons are not written back.
    loadElement(QStringLiteral("900:40:1:1:::0:3"), false);
    QCOMPARE(f.labSetTitle->text(), QStringLiteral("BUTTON"));
    QVERIFY(!f.widget_ledStatus->isVisible());
    QVERIFY(!f.widget_color->isVisible());
    // The editor is 30 higher than its layout area in both forms, 181 to 151 and 301 to 271. The
    // state and colour rows together account for the difference of 120, so these numbers change
    // together.
    QCOMPARE(m_keyLed->height(), 181);
    QCOMPARE(f.verticalLayoutWidget->height(), 151);
    // OK on a key writes only the panel and the number.
    f.btn_ok->click();
    QCOMPARE(describe(*m_element), QStringLiteral("900:40:1:1:::0:3"));

    // The same editor switches from key to LED, so the rows hidden for the key have to be shown
    // again and the height restored.
    loadElement(QStringLiteral("901:2:1:1::"), true);
    QCOMPARE(f.labSetTitle->text(), QStringLiteral("LED"));
    QVERIFY(f.widget_ledStatus->isVisible());
    QVERIFY(f.widget_color->isVisible());
    QCOMPARE(m_keyLed->height(), 301);
    QCOMPARE(f.verticalLayoutWidget->height(), 271);
}

void tst_ElementEditors::newElementTakesFirstPanelAndNumber()
{
    // LED 1 of panel 4 has type 6 and is taken, so the first free number is 2 and not simply the
    // first row.
    QVERIFY(ZoneTestProject::run(keyRows(1, {"1:6", "2:0", "3:0"}, 4)));
    QVERIFY(ZoneTestProject::run(keyRows(1, {"1:0"}, 9)));
    m_project.panel(1, 4);
    m_project.panel(1, 9);
    keyLedEditor();
    // A dropped element carries "0" for the panel and the number.
    loadElement(QStringLiteral("901:2:0:0::"), true);
    QCOMPARE(m_keyLed->ui->comboBox_panelNo->currentText(), QStringLiteral("4"));
    QCOMPARE(m_keyLed->ui->comboBox_keyNo->currentText(), QStringLiteral("2"));
    m_keyLed->ui->btn_ok->click();
    // No colour was given, so the yellow of a new editor is stored as 2.
    QCOMPARE(describe(*m_element), QStringLiteral("901:2:4:2:::0:2"));
}

void tst_ElementEditors::okNeedsBothNumbers_data()
{
    QTest::addColumn<bool>("panels");
    QTest::addColumn<QString>("element");

    // Three ways to end up without a valid pair: both lists empty, panel 6 missing from the list,
    // and key 2 present on the panel but taken with type 5.
    QTest::newRow("no hand-key panels") << false << "900:40:0:0::";
    QTest::newRow("panel not offered") << true << "900:40:6:1::";
    QTest::newRow("number not offered") << true << "900:40:1:2::";
}

void tst_ElementEditors::okNeedsBothNumbers()
{
    QFETCH(bool, panels);
    if (panels) {
        QVERIFY(ZoneTestProject::run(keyRows(2, {"1:0", "2:5"})));
        m_project.panel(1, 1);
    }
    keyLedEditor();
    QFETCH(QString, element);
    loadElement(element, false);
    QSignalSpy ok(m_keyLed.get(), &QWidgetDefineKeyLed::sendOk);
    m_keyLed->ui->btn_ok->click();
    // OK without both numbers does nothing at all: no signal, the editor stays open and the
    // element keeps its text. Only Cancel closes it, with false.
    QCOMPARE(ok.count(), 0);
    QVERIFY(m_keyLed->isVisible());
    QCOMPARE(describe(*m_element), element);
    m_keyLed->ui->btn_cancel->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().first().toBool(), false);
    QVERIFY(m_keyLed->isHidden());
}

void tst_ElementEditors::keyLedCancelWritesNothing()
{
    QVERIFY(ZoneTestProject::run(keyRows(1, {"1:0", "2:0"})));
    m_project.panel(1, 1);
    keyLedEditor();
    loadElement(QStringLiteral("901:2:1:1:::0:1"), true);
    const QWidgetDefineKeyLedForm &f = *m_keyLed->ui;
    // Changes number, state and colour without confirming, so a control that wrote through to the
    // element at once would be noticed below.
    f.comboBox_keyNo->setCurrentIndex(1);
    f.comboBox_ledStatus->setCurrentIndex(1);
    f.radioButton_green->setChecked(true);
    QSignalSpy ok(m_keyLed.get(), &QWidgetDefineKeyLed::sendOk);
    f.btn_cancel->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().first().toBool(), false);
    QCOMPARE(describe(*m_element), QStringLiteral("901:2:1:1:::0:1"));
}

void tst_ElementEditors::timerAndButton_data()
{
    QTest::addColumn<QString>("zone0");
    QTest::addColumn<QString>("devNum0");
    QTest::addColumn<QString>("shown"); // hour:minute, button
    QTest::addColumn<QString>("written");

    // Each row feeds the same two values to a timer and to a button editor. "7" and "5" are padded
    // to 07:05, while the button box ends at 03, so 5 selects nothing there and an empty text is
    // written.
    QTest::newRow("7 and 5") << "7" << "5" << "07:05 " << "07:05 ";
    QTest::newRow("new element") << "0" << "0" << "00:00 " << "00:00 ";
    QTest::newRow("last minute of the day") << "23" << "59" << "23:59 " << "23:59 ";
    QTest::newRow("button 2") << "0" << "2" << "00:02 02" << "00:02 02";
    // An hour that is not a number shows as 00, but minute 75 has no item and leaves the box
    // empty. OK is still accepted and stores the empty text.
    QTest::newRow("stored values without an item") << "x" << "75" << "00: " << "00: ";
    QTest::newRow("button 4") << "0" << "4" << "00:04 " << "00:04 ";
}

void tst_ElementEditors::timerAndButton()
{
    QFETCH(QString, zone0);
    QFETCH(QString, devNum0);
    CElement timer;
    timer.DevType = 960;
    timer.Zone0 = zone0;
    timer.DevNum0 = devNum0;
    // A copy, so that the two editors do not write into the same object. DevNum0 means the minute
    // for the timer and the number for the button.
    CElement button = timer;
    button.DevType = 902;
    QWidgetSetTimer timerEditor;
    QWidgetSetButtonNo buttonEditor;
    QCOMPARE(timerEditor.ui->comb_hour->count(), 24);
    QCOMPARE(timerEditor.ui->comb_min->count(), 60);
    QCOMPARE(itemTexts(buttonEditor.ui->comb_no), (QStringList{"01", "02", "03"}));
    timerEditor.setElement(&timer);
    buttonEditor.setElement(&button);
    QTEST(timerEditor.ui->comb_hour->currentText() + ":" + timerEditor.ui->comb_min->currentText() + " "
              + buttonEditor.ui->comb_no->currentText(),
          "shown");
    QSignalSpy timerOk(&timerEditor, &QWidgetSetTimer::sendOk);
    QSignalSpy buttonOk(&buttonEditor, &QWidgetSetButtonNo::sendOk);
    timerEditor.ui->pButton_ok->click();
    buttonEditor.ui->pButton_ok->click();
    QCOMPARE(timerOk.count(), 1);
    QCOMPARE(timerOk.first().first().toBool(), true);
    QCOMPARE(buttonOk.count(), 1);
    QCOMPARE(buttonOk.first().first().toBool(), true);
    QTEST(timer.Zone0 + ":" + timer.DevNum0 + " " + button.DevNum0, "written");
    // The button editor has no use for Zone0 and must leave it exactly as stored, without the
    // padding the timer applies.
    QCOMPARE(button.Zone0, zone0);
}

void tst_ElementEditors::nacEditor()
{
    QWidgetDefineNAC nac;
    nac.show();
    const QWidgetDefineNACForm &f = *nac.ui;
    // A new editor shows the start with a delay of "0".
    QCOMPARE(f.comboBox_state->currentText(), QStringLiteral("启动"));
    QVERIFY(f.lineEdit_delay->isVisible());
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("0"));

    std::unique_ptr<CElement> start(parseElement(QStringLiteral("904:7:::::0:30"), true));
    nac.setElement(start.get());
    QCOMPARE(f.comboBox_state->currentText(), QStringLiteral("启动"));
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("30"));
    // Index 1 is the stop, which hides the delay and sets it to "0". Going back to the start below
    // shows "0" again: the 30 of the element is not brought back.
    f.comboBox_state->setCurrentIndex(1);
    QVERIFY(!f.lineEdit_delay->isVisible());
    QVERIFY(!f.label_delay->isVisible());
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("0"));
    f.comboBox_state->setCurrentIndex(0);
    QVERIFY(f.lineEdit_delay->isVisible());
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("0"));
    // Out-of-range delays cannot be typed.
    f.lineEdit_delay->clear();
    // Keys are checked one by one: 6 and 61 are accepted, then 619 and 610 are both refused, which
    // leaves 61.
    QTest::keyClicks(f.lineEdit_delay, QStringLiteral("6190"));
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("61"));
    f.lineEdit_delay->setText(QStringLiteral("0"));
    QSignalSpy ok(&nac, &QWidgetDefineNAC::sendOk);
    f.pButton_ok->click();
    QCOMPARE(ok.count(), 1);
    QVERIFY(nac.isHidden());
    // describe() leaves out the last two fields when they hold nothing but zeros, so a delay of 0
    // is seen as a missing ending.
    QCOMPARE(describe(*start), QStringLiteral("904:7::::"));

    // A start element right after a stop element gets its own delay back.
    std::unique_ptr<CElement> stop(parseElement(QStringLiteral("905:6:::::"), true));
    std::unique_ptr<CElement> later(parseElement(QStringLiteral("906:7:::::0:45"), true));
    // The stop leaves the delay field hidden and at "0", so loading the start afterwards must both
    // show the field and put in 45.
    nac.setElement(stop.get());
    nac.setElement(later.get());
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("45"));
    // isVisible() would be false here in any case, because OK has hidden the window. isHidden()
    // looks at the field's own state.
    QVERIFY(!f.lineEdit_delay->isHidden());
}

void tst_ElementEditors::nacWritesStateAndDelay_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("typed"); // delay text put in before OK; "-" leaves it
    QTest::addColumn<QString>("written");

    QTest::newRow("stop writes 0 whatever was held") << "904:6:::::0:45" << "-" << "904:6::::";
    QTest::newRow("start with a changed delay") << "904:7:::::0:30" << "120" << "904:7:::::0:120";
    QTest::newRow("cleared start delay") << "905:7:::::0:30" << "" << "905:7::::";
    // State 3 is neither 7 (start) nor 6 (stop). OK stores 0 as the state and drops the delay of
    // 30 along with it.
    QTest::newRow("state neither start nor stop") << "906:3:::::0:30" << "-" << "906:0::::";
    // The input check works on typing and not on setText, so a stored 999 reaches the field and is
    // written back unchanged instead of being cut.
    QTest::newRow("stored delay out of range is kept") << "904:7:::::0:999" << "-" << "904:7:::::0:999";
}

void tst_ElementEditors::nacWritesStateAndDelay()
{
    QFETCH(QString, element);
    std::unique_ptr<CElement> e(parseElement(element, true));
    QWidgetDefineNAC nac;
    nac.setElement(e.get());
    QFETCH(QString, typed);
    // "-" means leave the field alone, since an empty string is itself a case: a cleared delay,
    // which is stored as 0.
    if (typed != QLatin1String("-"))
        nac.ui->lineEdit_delay->setText(typed);
    nac.ui->pButton_ok->click();
    QTEST(describe(*e), "written");
}

void tst_ElementEditors::smallEditorsCancelWritesNothing()
{
    std::unique_ptr<CElement> timer(parseElement(QStringLiteral("960:48:07:05::"), false));
    std::unique_ptr<CElement> button(parseElement(QStringLiteral("902:51::02::"), false));
    std::unique_ptr<CElement> nac(parseElement(QStringLiteral("904:7:::::0:30"), true));
    QWidgetSetTimer timerEditor;
    QWidgetSetButtonNo buttonEditor;
    QWidgetDefineNAC nacEditor;
    timerEditor.setElement(timer.get());
    buttonEditor.setElement(button.get());
    nacEditor.setElement(nac.get());
    // Moves each editor off its stored value: hour 20 in place of 07, button 03 in place of 02,
    // and stop in place of start.
    timerEditor.ui->comb_hour->setCurrentIndex(20);
    buttonEditor.ui->comb_no->setCurrentIndex(2);
    nacEditor.ui->comboBox_state->setCurrentIndex(1);
    QSignalSpy timerOk(&timerEditor, &QWidgetSetTimer::sendOk);
    QSignalSpy buttonOk(&buttonEditor, &QWidgetSetButtonNo::sendOk);
    QSignalSpy nacOk(&nacEditor, &QWidgetDefineNAC::sendOk);
    timerEditor.ui->pButton_cancel->click();
    buttonEditor.ui->pButton_cancel->click();
    nacEditor.ui->pButton_cancel->click();
    for (QSignalSpy *spy : {&timerOk, &buttonOk, &nacOk}) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(spy->first().first().toBool(), false);
    }
    QCOMPARE(describe(*timer), QStringLiteral("960:48:07:05::"));
    QCOMPARE(describe(*button), QStringLiteral("902:51::02::"));
    QCOMPARE(describe(*nac), QStringLiteral("904:7:::::0:30"));
}

void tst_ElementEditors::canRestorePanel()
{
    QWidgetSetCanRestore panel;
    panel.setCanRestore(true);
    QVERIFY(panel.canRestore());
    panel.show();
    QSignalSpy ok(&panel, &QWidgetSetCanRestore::sendOk);
    panel.ui->pButton_cancel->click();
    // This panel stays silent on Cancel, while the other editors emit sendOk(false). Code that
    // waits for the signal gets no answer here.
    QCOMPARE(ok.count(), 0);
    QVERIFY(panel.isHidden());
    panel.show();
    panel.ui->checkBox->setChecked(false);
    panel.ui->pButton_ok->click();
    QCOMPARE(ok.count(), 1);
    // The argument says that OK was pressed, not what the box holds: it is true although the box
    // was just unchecked. The setting itself comes from canRestore().
    QCOMPARE(ok.first().first().toBool(), true);
    QVERIFY(!panel.canRestore());
    QVERIFY(panel.isHidden());
}

void tst_ElementEditors::parameterDialogCompliance_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<bool>("accepted");

    // Without range mode the address is not judged, so even this mix of zones and devices passes.
    // In range mode the two devices must be both empty, or both given within one zone.
    QTest::newRow("single entry") << false << QStringList{"010101", "01", "010103", "02"} << true;
    QTest::newRow("zones apart, one device") << true << QStringList{"010101", "01", "010103", ""} << false;
    QTest::newRow("zones apart, whole zones") << true << QStringList{"010101", "", "010103", ""} << true;
    QTest::newRow("one zone, device to whole zone") << true << QStringList{"010101", "01", "010101", ""} << false;
    QTest::newRow("one zone, two devices") << true << QStringList{"010101", "01", "010101", "03"} << true;
    QTest::newRow("one zone, whole") << true << QStringList{"010101", "", "010101", ""} << true;
}

void tst_ElementEditors::parameterDialogCompliance()
{
    DlglinkParams dialog;
    QFETCH(bool, range);
    QFETCH(QStringList, address);
    dialog.setRangeMode(range);
    dialog.setAddress(address.at(0), address.at(1), address.at(2), address.at(3));
    dialog.show();
    dialog.ui->pButton_ok->click();
    QFETCH(bool, accepted);
    QCOMPARE(dialog.isCompliance(), accepted);
    // A refused OK leaves result() at its initial value, which equals Rejected. The visibility
    // check that follows is what tells a refusal from a closed dialog.
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.ui->label_err->text(), accepted ? QString() : QStringLiteral("不允许非整区范围"));
}

void tst_ElementEditors::parameterDialogModes()
{
    DlglinkParams dialog;
    // The base height is 140, and range mode and output mode add 60 each, independently: 140, 200,
    // 260, then back to 200 once the range is off.
    QCOMPARE(dialog.height(), 140);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("默认选择"));
    dialog.setRangeMode(true);
    QCOMPARE(dialog.height(), 200);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("默认选择"));
    dialog.setOutputMode(true);
    QCOMPARE(dialog.height(), 260);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("输出选择"));
    dialog.setRangeMode(false);
    QCOMPARE(dialog.height(), 200);
    dialog.setOutputMode(false);
    // Turning output mode off gives the input title, not the default one. The default title lasts
    // just until setOutputMode is called for the first time.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("输入选择"));

    dialog.setOutputMode(true);
    dialog.setOutState(QStringLiteral("隔离"));
    QCOMPARE(dialog.outState(), QStringLiteral("隔离"));
    dialog.setDelay(QStringLiteral("15"));
    dialog.ui->lineEdit_delay->setText(QStringLiteral("20"));
    dialog.ui->pButton_ok->click();
    // delay() returns what the field holds now, so the 20 typed later replaces the 15 set before.
    QCOMPARE(dialog.delay(), QStringLiteral("20"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    DlglinkParams cancelled;
    cancelled.show();
    cancelled.ui->pButton_cancel->click();
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

void tst_ElementEditors::parameterDialogAddress_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("address");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("single device") << false << QStringList{"020101", "03", "", ""}
                                   << QStringList{"020101", "03", "", ""};
    QTest::newRow("whole zone") << false << QStringList{"020101", "", "", ""} << QStringList{"020101", "", "", ""};
    // The ends of a range are put in ascending order, by zone here and by device within one zone
    // in the next row: 05 to 02 becomes 02 to 05.
    QTest::newRow("zones in order") << true << QStringList{"020101", "", "010103", ""}
                                    << QStringList{"010103", "", "020101", ""};
    QTest::newRow("devices in order") << true << QStringList{"010101", "05", "010101", "02"}
                                      << QStringList{"010101", "02", "010101", "05"};
    // With no second zone and the same device 04 at both ends, the range shrinks to a single
    // address and the second device is emptied.
    QTest::newRow("same ends") << true << QStringList{"010101", "04", "", "04"} << QStringList{"010101", "04", "", ""};
}

void tst_ElementEditors::parameterDialogAddress()
{
    DlglinkParams dialog;
    QFETCH(bool, range);
    QFETCH(QStringList, address);
    dialog.setRangeMode(range);
    dialog.setAddress(address.at(0), address.at(1), address.at(2), address.at(3));
    const QMap<QString, QString> values = dialog.addressValues();
    // value() gives an empty string for a missing key, so these rows do not distinguish an absent
    // entry from an empty one.
    QTEST((QStringList{values.value("Zone0"), values.value("Dev0"), values.value("Zone1"), values.value("Dev1")}),
          "values");
}

// The editors are widgets, so a full application object is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_ElementEditors)
#include "tst_elementeditors.moc"
