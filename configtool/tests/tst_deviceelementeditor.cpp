/*
 * Exercises the editor for one device element of a formula: which rows, states, zones and devices
 * it offers, which input OK refuses, and what it writes back. The zones and devices are set up
 * once for all tests, and the expected lists are derived from them. A test makes an editor for a
 * controller type, loads an element parsed from its text form, works the widgets and compares the
 * element's text afterwards. An editor has to be made before an element is loaded, and both are
 * dropped after each test. The controller type and the device catalogue are global settings, which
 * the last step puts back.
 */
#include "CElement.h"
#include "FormulaNotation.h"
#include "QComboBoxEx.h"
#include "QWidgetDefineElement.h"
#include "WidgetTexts.h"
#include "ZoneTestProject.h"

#include <QCheckBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace FormulaNotation;

namespace {

// "text=code" for every state item.
QString states(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << QStringLiteral("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt());
    return texts.join(QLatin1Char(','));
}

// Test device type: reports supervise and can be started.
constexpr int SuperviseType = 99;

} // namespace

// The device element editor offscreen on a project copied from the shipped
// template: what it shows for an element, what OK refuses and what it writes.
class tst_DeviceElementEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void rowsAndStates_data();
    void rowsAndStates();
    void addressLists_data();
    void addressLists();
    void rangeButtonsMoveAllZones();
    void unknownDeviceTypeIsEditable();

    void okWritesOrRefuses_data();
    void okWritesOrRefuses();
    void normalisedAddressTable_data();
    void normalisedAddressTable();
    void emptyStartZoneWritesNothing();
    void cancelWritesNothing();
    void contextIsClearedPerElement();

    void validatorsRefuseOutOfRange_data();
    void validatorsRefuseOutOfRange();
    void typedOutOfRangeTextIsRefused();
    void dragMovesTheEditor();

private:
    QWidgetDefineElement *makeEditor(int controllerType);
    void load(const QString &element, bool output, int type);

    ZoneTestProject m_project;
    std::unique_ptr<QWidgetDefineElement> m_editor;
    // Owned here and lent to the editor as a plain pointer, so cleanup drops the editor first.
    std::unique_ptr<CElement> m_element;
};

// Prepares the data the expected lists are built on. The project must be open before the settings
// are reloaded from its folder.
void tst_DeviceElementEditor::initTestCase()
{
    QVERIFY(m_project.open());
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->reload(m_project.folder());
    // The read-only delay case relies on 190 being a gas type, so a changed catalogue fails here
    // and not in the middle of a table.
    QVERIFY(CConfig::instance()->isGasDeviceType(190));
    // Event type 2 together with canStart yields the states 监管, 故障 and 启动 in the mixed input case.
    DeviceTypeInfo supervise(SuperviseType, QStringLiteral("supervised"), QString(), true);
    supervise.eventType = 2;
    supervise.canStart = true;
    CConfig::instance()->m_mapDeviceType.insert(SuperviseType, supervise);
    // Zones 1..9; smoke detectors (23) in zones 4, 5, 7 and 9, modules (74)
    // in 3, 5 and 6, beam detectors (61) only in zone 8.
    QVERIFY(ZoneTestProject::fillZones(9));
    // The template's own devices would add zones and numbers to the lists, so they go first.
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from DeviceInfo")));
    // Zone 5 holds both types under different numbers: 03, 05 and 07 for type 23, but 02 for type
    // 74. A list that ignored the device type would show all four. Zones 1 and 2 stay empty, so
    // they must be absent from the lists.
    QVERIFY(ZoneTestProject::run(QStringLiteral(
        "insert into DeviceInfo (ControllerID, LoopId, type, ZoneNo, ZoneLocalNo, DeviceType, Description) values "
        "(1, 1, 0, '000005', 3, 23, 'a'), (1, 1, 0, '000005', 5, 23, 'b'), (1, 1, 0, '000005', 7, 23, 'c'), "
        "(1, 1, 0, '000005', 2, 74, 'd'), (1, 1, 0, '000003', 1, 74, 'e'), (1, 1, 0, '000006', 1, 74, 'f'), "
        "(1, 1, 0, '000004', 2, 23, 'g'), (1, 1, 0, '000007', 3, 23, 'h'), (1, 1, 0, '000007', 12, 23, 'i'), "
        "(1, 1, 0, '000009', 1, 23, 'j'), (1, 1, 0, '000008', 1, 61, 'k')")));
}

// The settings object is shared by the whole process, so the added type is taken out again and the
// controller type goes back to 250.
void tst_DeviceElementEditor::cleanupTestCase()
{
    CConfig::instance()->m_mapDeviceType.remove(SuperviseType);
    CConfig::instance()->m_nControllerType = 250;
}

void tst_DeviceElementEditor::cleanup()
{
    m_editor.reset();
    m_element.reset();
}

// Sets the controller type before the editor is constructed, so one editor sees one type for its
// whole life. The member keeps ownership of the returned pointer.
QWidgetDefineElement *tst_DeviceElementEditor::makeEditor(int controllerType)
{
    CConfig::instance()->m_nControllerType = controllerType;
    m_editor = std::make_unique<QWidgetDefineElement>();
    return m_editor.get();
}

// Replaces the current element and shows the editor, since the visibility checks need a shown
// window. The previous element is deleted before the editor receives the new one, so setElement
// must not read the old pointer.
void tst_DeviceElementEditor::load(const QString &element, bool output, int type)
{
    m_element.reset(parseElement(element, output));
    m_editor->setElement(m_element.get(), quint8(type));
    m_editor->show();
}

// The element texts are fields split by colons: device type, state, start zone, start device, end
// zone, end device, step and delay, with n at the end for neighbour start. So 190:7:000005::::0:30
// is type 190 in state 7 for zone 5, with step 0 and delay 30.
void tst_DeviceElementEditor::rowsAndStates_data()
{
    QTest::addColumn<int>("controller");
    // The formula type: 1 is an alarm formula, 6 an action, 7 a fault and 100 a mixed formula.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("output");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("states");
    QTest::addColumn<bool>("alarmChecked");
    QTest::addColumn<QString>("delay"); // hidden, or its text with "ro" when read-only

    QTest::newRow("alarm output, one address, KorSeries")
        << 250 << 1 << "74:7:000005:02::" << true << QStringList{"neighbor", "state"} << "启动=7,停动=6" << false
        << "0";
    QTest::newRow("Orvx alarm input of an alarm type in state 55")
        << 240 << 1 << "23:55:000005:03::" << false << QStringList{"alarmState"} << "" << true << "hidden";
    QTest::newRow("Orvx alarm input in state 1") << 240 << 1 << "23:1:000005:03::" << false
                                                 << QStringList{"alarmState"} << "" << false << "hidden";
    // The box is checked because the state is 55, even though its row is hidden for this family.
    QTest::newRow("KorSeries alarm input in state 55: no such row")
        << 250 << 1 << "23:55:000005:03::" << false << QStringList{} << "" << true << "hidden";
    QTest::newRow("mixed input of a supervised, startable type")
        << 250 << 100 << "99:1:000005:::" << false << QStringList{"state"} << "监管=1,故障=7,启动=4" << false
        << "hidden";
    QTest::newRow("mixed input of an alarm type, Orvx")
        << 240 << 100 << "23:1:000005:::" << false << QStringList{"state"} << "火警=1,DisableAlarm=55,故障=3"
        << false << "hidden";
    // Type 23 cannot be started, so start and stop are left out of the list, and the delay with
    // them.
    QTest::newRow("mixed output of a type that cannot start")
        << 250 << 100 << "23:9:000005:::" << true << QStringList{"neighbor", "state"} << "隔离=9,释放=8" << false
        << "hidden";
    QTest::newRow("Orvx action output of a startable type")
        << 240 << 6 << "74:7:000005:::" << true << QStringList{"state"} << "启动=7,停动=6,隔离=9,释放=8" << false
        << "0";
    // Gas types keep the delay of their element, 30 here, but the field cannot be edited.
    QTest::newRow("gas output in start: fixed delay")
        << 250 << 1 << "190:7:000005::::0:30" << true << QStringList{"neighbor", "state"} << "启动=7,停动=6" << false
        << "30 ro";
    // The element holds a delay of 30, yet the field is hidden: a delay goes with start, state 7,
    // and not with stop, state 6.
    QTest::newRow("output in stop: no delay") << 250 << 1 << "74:6:000005::::0:30" << true
                                              << QStringList{"neighbor", "state"} << "启动=7,停动=6" << false
                                              << "hidden";
    QTest::newRow("range of zones with a step, KorSeries")
        << 250 << 1 << "23:1:000004::000009::10" << false << QStringList{"zone1", "step"} << "" << false << "hidden";
    // The same element as in the case before. On Orvx, an alarm formula shows the alarm state row
    // in place of the step row, although the element has a step of 10.
    QTest::newRow("range of zones, Orvx alarm formula: no step row")
        << 240 << 1 << "23:1:000004::000009::10" << false << QStringList{"zone1", "alarmState"} << "" << false
        << "hidden";
    QTest::newRow("range of zones, Orvx mixed formula")
        << 240 << 100 << "23:1:000004::000009::10" << false << QStringList{"zone1", "step", "state"}
        << "火警=1,DisableAlarm=55,故障=3" << false << "hidden";
}

// Compares the visible optional rows, in their fixed order, with the table, then the size of the
// editor, the states and the delay field.
void tst_DeviceElementEditor::rowsAndStates()
{
    QFETCH(int, controller);
    QFETCH(int, type);
    QFETCH(QString, element);
    QFETCH(bool, output);
    makeEditor(controller);
    load(element, output, type);
    const QWidgetDefineElementForm &f = *m_editor->ui;

    QStringList rows;
    const QList<QPair<QWidget *, QString>> optional{{f.widget_zone1, "zone1"},
                                                     {f.widget_alarmState, "alarmState"},
                                                     {f.widget_step, "step"},
                                                     {f.widget_neighbor, "neighbor"},
                                                     {f.widget_state, "state"}};
    // isVisible is true just for a widget whose parents are shown as well, so this list is empty
    // unless load has shown the editor.
    for (const auto &row : optional) {
        if (row.first->isVisible())
            rows << row.second;
    }
    QTEST(rows, "rows");
    // The editor grows by 65 pixels for each optional row from a base of 176, so two rows give
    // 306. The inner layout starts from 146 and gives 276. A new optional row has to be added to
    // the list above, or these sums no longer hold.
    QCOMPARE(m_editor->height(), 65 * rows.size() + 176);
    QCOMPARE(f.frame_set->height(), 65 * rows.size() + 176);
    QCOMPARE(f.verticalLayoutWidget_2->height(), 65 * rows.size() + 146);
    QTEST(states(f.comboBox_state), "states");
    QTEST(f.checkBox_alarmStatus->isChecked(), "alarmChecked");
    QString delay = QStringLiteral("hidden");
    if (f.lineEdit_delay->isVisible())
        delay = f.lineEdit_delay->text() + (f.lineEdit_delay->isReadOnly() ? " ro" : "");
    QTEST(delay, "delay");
    QCOMPARE(f.label_delay->isVisible(), f.lineEdit_delay->isVisible());
    QCOMPARE(f.labSetTitle->text(), output ? QStringLiteral("输出选择") : QStringLiteral("输入选择"));
    // Range entry is on exactly for elements with an end address.
    QCOMPARE(f.pButton_delRange->isVisible(), m_element->isAddressed());
    QCOMPARE(f.pButton_addRange->isVisible(), !m_element->isAddressed());
    QCOMPARE(f.label_from->isVisible(), m_element->isAddressed());
}

// The zone list holds the zones that have a device of the element's type, and the device list
// holds the numbers of that type in the chosen zone. Type 23 therefore gives zones 4, 5, 7 and 9.
void tst_DeviceElementEditor::addressLists_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("output");
    QTest::addColumn<QStringList>("zones0");
    QTest::addColumn<QStringList>("devices0");
    QTest::addColumn<QString>("current");  // start zone and device texts
    QTest::addColumn<QStringList>("devices1");

    // An element without an end zone starts its end fields at the first real zone. For type 23
    // that is zone 4, whose one device is 02, hence the short second list.
    QTest::newRow("output, one device: all zones first")
        << "23:7:000005:05::" << true << QStringList{"全部", "000004", "000005", "000007", "000009"}
        << QStringList{"全部", "03", "05", "07"} << "000005 05" << QStringList{"全部", "02"};
    // An input offers 任1 for the whole zone and has no entry for all zones; an output offers 全部 in
    // both lists.
    QTest::newRow("input, whole zone") << "23:1:000007:::" << false
                                       << QStringList{"000004", "000005", "000007", "000009"}
                                       << QStringList{"任1", "03", "12"} << "000007 任1" << QStringList{"任1", "02"};
    QTest::newRow("output on all zones") << "23:7::::" << true
                                         << QStringList{"全部", "000004", "000005", "000007", "000009"}
                                         << QStringList{"全部"} << "全部 全部" << QStringList{"全部", "02"};
    // No end zone is given because the range stays in zone 7, so the end list shows the devices of
    // zone 7 and not those of the first zone.
    QTest::newRow("range inside a zone") << "23:1:000007:03::12" << false
                                         << QStringList{"000004", "000005", "000007", "000009"}
                                         << QStringList{"任1", "03", "12"} << "000007 03"
                                         << QStringList{"任1", "03", "12"};
    // Zone 12 and device 44 are not in the project. They are added to the lists all the same, so
    // opening the element does not change its address.
    QTest::newRow("zone and device no longer in the project")
        << "23:1:000012:44::" << false << QStringList{"000004", "000005", "000007", "000009", "000012"}
        << QStringList{"任1", "44"} << "000012 44" << QStringList{"任1", "02"};
    // Any device makes a zone eligible here, which gives zones 3 to 9. The element has no start
    // zone, so the first one, 000003, is selected. The empty last column skips the check of the
    // end list.
    QTest::newRow("device type 30 chooses zones only")
        << "30:1:::::" << false
        << QStringList{"000003", "000004", "000005", "000006", "000007", "000008", "000009"} << QStringList{"任1"}
        << "000003 任1" << QStringList{};
    QTest::newRow("fire device 1: every zone with devices")
        << "800:1:000005:::" << false
        << QStringList{"000003", "000004", "000005", "000006", "000007", "000008", "000009"} << QStringList{"任1"}
        << "000005 任1" << QStringList{"任1"};
    // Zone 8 is left out because its one device is of type 61. Device 09 does not exist in zone 5
    // but stays in the list, as the element uses it.
    QTest::newRow("fire device 2: zones with devices other than 61")
        << "801:1:000005:09::" << false
        << QStringList{"000003", "000004", "000005", "000006", "000007", "000009"} << QStringList{"任1", "09"}
        << "000005 09" << QStringList{"任1"};
}

void tst_DeviceElementEditor::addressLists()
{
    QFETCH(QString, element);
    QFETCH(bool, output);
    makeEditor(250);
    load(element, output, 1);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    QTEST(itemTexts(f.comboBox_zone0), "zones0");
    QTEST(itemTexts(f.comboBox_dev0), "devices0");
    QTEST(f.comboBox_zone0->currentText() + " " + f.comboBox_dev0->currentText(), "current");
    QFETCH(QStringList, devices1);
    if (!devices1.isEmpty())
        QCOMPARE(itemTexts(f.comboBox_dev1), devices1);
    // The descriptions go with the items for the two-line popup.
    const int zone5 = f.comboBox_zone0->findText(QStringLiteral("000005"));
    if (zone5 >= 0 && m_element->DevType == 23)
        QCOMPARE(f.comboBox_zone0->itemData(zone5, Qt::ToolTipRole).toString(), QStringLiteral("Zone 5"));
    const bool devices = m_element->DevType != 30;
    // Device type 30 chooses whole zones, so its device fields disappear.
    QCOMPARE(f.comboBox_dev0->isVisible(), devices);
    // isHidden asks for the label's own state; isVisible would also be false when just the range
    // part around it is hidden.
    QCOMPARE(!f.label_dev1->isHidden(), devices);
}

// A range needs two real zones, so the entry 全部 has to leave the zone list when range entry is
// switched on and comes back when it is switched off.
void tst_DeviceElementEditor::rangeButtonsMoveAllZones()
{
    makeEditor(250);
    load(QStringLiteral("23:1:000005:::"), false, 1);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    QCOMPARE(f.comboBox_zone0->findText(QStringLiteral("全部")), -1);
    f.pButton_addRange->click();
    QVERIFY(m_editor->isRange());
    QVERIFY(f.widget_step->isVisible());
    f.pButton_delRange->click();
    QVERIFY(!m_editor->isRange());
    // Leaving range entry puts 全部 at the top, even for this input, whose list did not have it on
    // loading.
    QCOMPARE(f.comboBox_zone0->itemText(0), QStringLiteral("全部"));
    // The bare base height: switching back has also removed the end zone and step rows.
    QCOMPARE(m_editor->height(), 176);

    // An output on all zones: range entry takes "全部" away again.
    load(QStringLiteral("23:7::::"), true, 1);
    QCOMPARE(f.comboBox_zone0->currentText(), QStringLiteral("全部"));
    f.pButton_addRange->click();
    QCOMPARE(f.comboBox_zone0->findText(QStringLiteral("全部")), -1);
    // The selected entry has gone, so the first real zone takes over, and the device list follows
    // with the one type 23 device of zone 4.
    QCOMPARE(f.comboBox_zone0->currentText(), QStringLiteral("000004"));
    QCOMPARE(itemTexts(f.comboBox_dev0), (QStringList{"全部", "02"}));
}

void tst_DeviceElementEditor::unknownDeviceTypeIsEditable()
{
    // A type neither in the catalogue nor a pseudo type: no event type, no
    // start, but the element can still be edited and written.
    makeEditor(250);
    // An unknown type offers no state for an input, but an output can still be isolated or
    // released.
    load(QStringLiteral("555:1:000005:::"), false, 100);
    QCOMPARE(states(m_editor->ui->comboBox_state), QString());
    load(QStringLiteral("555:9:000005:::"), true, 100);
    QCOMPARE(states(m_editor->ui->comboBox_state), QStringLiteral("隔离=9,释放=8"));
    QSignalSpy ok(m_editor.get(), &QWidgetDefineElement::sendOk);
    // Index 1 is 释放, code 8, so OK turns state 9 into 8.
    m_editor->ui->comboBox_state->setCurrentIndex(1);
    m_editor->ui->pButton_ok->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(describe(*m_element), QStringLiteral("555:8:000005:::"));
}

// Each row gives the element before, the texts put into the form, and the element expected after
// OK. An empty message means that OK is accepted. For refusals the written column repeats the
// original element.
void tst_DeviceElementEditor::okWritesOrRefuses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("address"); // zone0, dev0, zone1, dev1 as typed or chosen
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("neighbor");
    // The step of the formula's input element, handed over by setContext; 0 leaves the context
    // unset.
    QTest::addColumn<int>("contextStep");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written"); // the element after OK; refused: unchanged
    QTest::addColumn<QString>("stepAfter");
    QTest::addColumn<bool>("neighborAfter");

    const QString in = QStringLiteral("23:1:000005:03::");
    const QString out = QStringLiteral("74:7:000005:02::");
    // The forms of the address texts.
    QTest::newRow("one device") << 1 << in << false << false << QStringList{"000007", "12", "", ""} << "0" << false
                                << 0 << "" << "23:1:000007:12::" << "0" << false;
    // A typed 7 is stored as 000007. The whole zone entry is stored as an empty device field.
    QTest::newRow("whole zone (任1)") << 1 << in << false << false << QStringList{"7", "任1", "", ""} << "0" << false
                                      << 0 << "" << "23:1:000007:::" << "0" << false;
    QTest::newRow("whole zone (全部)") << 1 << out << true << false << QStringList{"000005", "全部", "", ""} << "0"
                                       << false << 0 << "" << "74:7:000005:::" << "0" << false;
    QTest::newRow("all zones") << 1 << out << true << false << QStringList{"全部", "全部", "", ""} << "0" << false << 0
                               << "" << "74:7::::" << "0" << false;
    // Typed as 12 to 3, stored as 03 to 12. Both ends lie in zone 7, so the end zone stays empty,
    // and that is what marks a range inside one zone.
    QTest::newRow("range inside a zone, ends swapped")
        << 1 << in << false << true << QStringList{"7", "12", "7", "3"} << "0" << false << 0 << ""
        << "23:1:000007:03::12" << "0" << false;
    QTest::newRow("range of zones, ends swapped")
        << 1 << in << false << true << QStringList{"9", "任1", "4", "任1"} << "0" << false << 0 << ""
        << "23:1:000004::000009:" << "0" << false;
    // The end zone repeats the start zone. Without it the element would read as a single whole
    // zone instead of a range.
    QTest::newRow("任1 to 99 in one zone is the whole zone")
        << 1 << in << false << true << QStringList{"000005", "任1", "000005", "99"} << "0" << false << 0 << ""
        << "23:1:000005::000005:" << "0" << false;
    QTest::newRow("01 to 99 over zones is whole zones")
        << 1 << in << false << true << QStringList{"3", "01", "6", "99"} << "0" << false << 0 << ""
        << "23:1:000003::000006:" << "0" << false;
    QTest::newRow("output step with 01..99 is accepted")
        << 1 << out << true << true << QStringList{"3", "01", "6", "99"} << "1" << false << 0 << ""
        << "74:7:000003::000006::1:0" << "1" << false;
    QTest::newRow("output step following a stepped input")
        << 1 << out << true << true << QStringList{"3", "全部", "6", "全部"} << "1" << false << 2 << ""
        << "74:7:000003::000006::1:0" << "1" << false;
    // Refusals.
    QTest::newRow("device range across zones") << 1 << in << false << true << QStringList{"4", "02", "9", "05"} << "0"
                                               << false << 0 << "不允许非整区范围" << in << "0" << false;
    QTest::newRow("whole zone to a device") << 1 << in << false << true << QStringList{"4", "任1", "4", "05"} << "0"
                                            << false << 0 << "不允许非整区范围" << in << "0" << false;
    // A step counts zones, so it has no meaning within one. Besides refusing, the editor sets the
    // step field back to 0.
    QTest::newRow("step inside a zone") << 1 << in << false << true << QStringList{"4", "02", "4", "05"} << "10"
                                        << false << 0 << "区内范围不允许设置步长" << in << "0" << false;
    // An output can follow the input from zone to zone just when the input itself moves in steps.
    // The same choice passes above, where the context carries a step of 2.
    QTest::newRow("output step without a stepped input")
        << 1 << out << true << true << QStringList{"3", "全部", "6", "全部"} << "1" << false << 0
        << "输入元素无步长,输出元素不可配" << out << "0" << false;
    // Neighbour start needs one particular zone as its centre. All zones have no neighbour and a
    // single device is no zone, so both are refused and the box is cleared.
    QTest::newRow("neighbour of all zones") << 1 << out << true << false << QStringList{"全部", "全部", "", ""} << "0"
                                            << true << 0 << "全部分区或单点设备不可设置邻区启动" << out << "0"
                                            << false;
    QTest::newRow("neighbour of one device") << 1 << out << true << false << QStringList{"5", "02", "", ""} << "0"
                                             << true << 0 << "全部分区或单点设备不可设置邻区启动" << out << "0"
                                             << false;
    QTest::newRow("neighbour of a whole zone") << 1 << out << true << false << QStringList{"5", "全部", "", ""} << "0"
                                               << true << 0 << "" << "74:7:000005::::0:0:n" << "0" << true;
    // State 4 is start; with it, a step of 10 over zones is refused, while the next row shows the
    // same range accepted with step 0.
    QTest::newRow("start input with a step over zones")
        << 100 << "74:4:000003:::" << false << true << QStringList{"3", "任1", "6", "任1"} << "10" << false << 0
        << "输入元素为启动时,不可设置步长" << "74:4:000003:::" << "0" << false;
    QTest::newRow("start input without a step") << 100 << "74:4:000003:::" << false << true
                                                << QStringList{"3", "任1", "6", "任1"} << "0" << false << 0 << ""
                                                << "74:4:000003::000006:" << "0" << false;
    // What OK writes besides the address.
    QTest::newRow("alarm input in supervise becomes alarm")
        << 1 << "23:2:000005:03::" << false << false << QStringList{"5", "03", "", ""} << "0" << false << 0 << ""
        << "23:1:000005:03::" << "0" << false;
    QTest::newRow("fault formula input keeps its state")
        << 7 << "23:7:000005:03::" << false << false << QStringList{"5", "03", "", ""} << "0" << false << 0 << ""
        << "23:7:000005:03::" << "0" << false;
    // Type 23 cannot be started, so there is no state to choose: the state is written as 0, and
    // the delay of 25 is dropped with it.
    QTest::newRow("output with an empty state list")
        << 1 << "23:7:000005:03:::0:25" << true << false << QStringList{"5", "03", "", ""} << "0" << false << 0 << ""
        << "23:0:000005:03::" << "0" << false;
}

// Fills the form as a user would, presses OK and checks the message, the element, the fields and
// the signal together.
void tst_DeviceElementEditor::okWritesOrRefuses()
{
    QFETCH(int, type);
    QFETCH(QString, element);
    QFETCH(bool, output);
    QFETCH(bool, range);
    QFETCH(QStringList, address);
    makeEditor(250);
    load(element, output, type);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    // The buttons switch range entry on and off, so one is clicked just when the loaded element is
    // not yet in the wanted mode.
    if (range != m_editor->isRange())
        (range ? f.pButton_addRange : f.pButton_delRange)->click();
    // The zone comes before the device because the device list follows the zone, so a device set
    // first could be lost. Text set from code is not checked by the validators.
    f.comboBox_zone0->setEditText(address.at(0));
    f.comboBox_dev0->setEditText(address.at(1));
    if (range) {
        f.comboBox_zone1->setEditText(address.at(2));
        f.comboBox_dev1->setEditText(address.at(3));
    }
    QFETCH(QString, step);
    f.comboBox_step->setEditText(step);
    QFETCH(bool, neighbor);
    f.checkBox_neighbor->setChecked(neighbor);
    QFETCH(int, contextStep);
    // Has to come after load, because setting an element clears the context.
    if (contextStep)
        m_editor->setContext(3, 6, contextStep);

    QSignalSpy ok(m_editor.get(), &QWidgetDefineElement::sendOk);
    f.pButton_ok->click();
    QFETCH(QString, message);
    QCOMPARE(f.label_err->text(), message);
    QTEST(describe(*m_element), "written");
    QTEST(f.comboBox_step->currentText(), "stepAfter");
    QTEST(f.checkBox_neighbor->isChecked(), "neighborAfter");
    // Acceptance sends sendOk with true and hides the editor. A refusal sends nothing and leaves
    // the editor open, so the user can correct the entry.
    if (message.isEmpty()) {
        QCOMPARE(ok.count(), 1);
        QCOMPARE(ok.first().first().toBool(), true);
        QVERIFY(m_editor->isHidden());
    } else {
        QCOMPARE(ok.count(), 0);
        QVERIFY(m_editor->isVisible());
    }
}

// Checks the address rules on their own, without a form. The choice is start zone, start device,
// end zone and end device; zones come out padded to six digits and devices to two.
void tst_DeviceElementEditor::normalisedAddressTable_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<QStringList>("choice");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("one device") << false << QStringList{"12", "7", "", ""} << QStringList{"000012", "07", "", ""};
    QTest::newRow("whole zone") << false << QStringList{"12", "任1", "", ""} << QStringList{"000012", "", "", ""};
    QTest::newRow("all zones") << false << QStringList{"全部", "全部", "", ""} << QStringList{"", "", "", ""};
    // The end fields may still hold old text when range entry is off, so 9 and 4 must not reach
    // the address.
    QTest::newRow("single entry ignores the end") << false << QStringList{"3", "", "9", "4"}
                                                  << QStringList{"000003", "", "", ""};
    // Devices 9 to 4 are put in order, and the end zone is left empty because it equals the start
    // zone.
    QTest::newRow("range in a zone") << true << QStringList{"12", "9", "12", "4"}
                                     << QStringList{"000012", "04", "", "09"};
    QTest::newRow("range of zones") << true << QStringList{"15", "", "3", ""} << QStringList{"000003", "", "000015", ""};
    // Whole zone up to device 99 covers the full zone, so both device fields are emptied and the
    // end zone is kept to mark the range.
    QTest::newRow("全部 to 99") << true << QStringList{"3", "全部", "3", "99"} << QStringList{"000003", "", "000003", ""};
    QTest::newRow("01 to 99") << true << QStringList{"3", "01", "8", "99"} << QStringList{"000003", "", "000008", ""};
    QTest::newRow("zero counts as not given") << true << QStringList{"0", "0", "000000", "00"}
                                              << QStringList{"", "", "", ""};
}

void tst_DeviceElementEditor::normalisedAddressTable()
{
    QFETCH(bool, range);
    QFETCH(QStringList, choice);
    DeviceElementChoices c;
    c.range = range;
    c.zone0 = choice.at(0);
    c.dev0 = choice.at(1);
    c.zone1 = choice.at(2);
    c.dev1 = choice.at(3);
    // A key that is absent from the map reads as an empty text, so the table does not distinguish
    // the two.
    const QMap<QString, QString> address = QWidgetDefineElement::normalisedAddress(c);
    QTEST((QStringList{address.value("Zone0"), address.value("Dev0"), address.value("Zone1"), address.value("Dev1")}),
          "fields");
}

void tst_DeviceElementEditor::emptyStartZoneWritesNothing()
{
    // A dropped element without a default zone opens with no zone chosen.
    makeEditor(250);
    // The start zone is a single blank. An empty field would mean all zones, so the blank has to
    // survive as a zone not yet chosen.
    load(QStringLiteral("23:1: :::"), false, 1);
    QCOMPARE(m_editor->ui->comboBox_zone0->currentText(), QString());
    QSignalSpy ok(m_editor.get(), &QWidgetDefineElement::sendOk);
    m_editor->ui->pButton_ok->click();
    // OK does nothing here: no signal, no message and an unchanged element, with the editor still
    // open.
    QCOMPARE(ok.count(), 0);
    QCOMPARE(m_editor->ui->label_err->text(), QString());
    QCOMPARE(describe(*m_element), QStringLiteral("23:1: :::"));
    QVERIFY(m_editor->isVisible());

    // A range whose end zone was cleared would become an end without a start.
    load(QStringLiteral("23:1:000004::000009:"), false, 1);
    m_editor->ui->comboBox_zone1->setEditText(QString());
    m_editor->ui->pButton_ok->click();
    QCOMPARE(ok.count(), 0);
    QCOMPARE(describe(*m_element), QStringLiteral("23:1:000004::000009:"));
    // A typed 0 counts as no zone, just like the cleared field before it.
    m_editor->ui->comboBox_zone1->setEditText(QStringLiteral("0"));
    m_editor->ui->pButton_ok->click();
    QCOMPARE(ok.count(), 0);
    // The refused attempts leave the editor usable: with a real end zone the same editor accepts,
    // and the spy sees its first signal.
    m_editor->ui->comboBox_zone1->setEditText(QStringLiteral("8"));
    m_editor->ui->pButton_ok->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(describe(*m_element), QStringLiteral("23:1:000004::000008:"));
}

// The element may be changed by an accepted OK alone. The test alters the address, state, step and
// neighbour box before it cancels.
void tst_DeviceElementEditor::cancelWritesNothing()
{
    makeEditor(250);
    load(QStringLiteral("74:7:000005:02:::0:30"), true, 100);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    f.pButton_addRange->click();
    f.comboBox_zone0->setEditText(QStringLiteral("3"));
    f.comboBox_zone1->setEditText(QStringLiteral("6"));
    f.comboBox_state->setCurrentIndex(f.comboBox_state->findData(9));
    f.checkBox_neighbor->setChecked(true);
    f.comboBox_step->setEditText(QStringLiteral("10"));
    QSignalSpy ok(m_editor.get(), &QWidgetDefineElement::sendOk);
    f.pButton_cancel->click();
    // Cancel sends the same signal as OK, with false. Receivers have to look at the argument
    // before they take the element as changed.
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().first().toBool(), false);
    QVERIFY(m_editor->isHidden());
    QCOMPARE(describe(*m_element), QStringLiteral("74:7:000005:02:::0:30"));

    // A refused OK followed by cancel leaves the element as it was, too.
    load(QStringLiteral("23:1:000005:03::"), false, 1);
    f.pButton_addRange->click();
    // The range now runs from device 03 in zone 5 to device 05 in zone 9, which is neither inside
    // one zone nor made of whole zones.
    f.comboBox_dev1->setEditText(QStringLiteral("05"));
    f.comboBox_zone1->setEditText(QStringLiteral("9"));
    f.pButton_ok->click();
    QCOMPARE(f.label_err->text(), QStringLiteral("不允许非整区范围"));
    f.pButton_cancel->click();
    QCOMPARE(describe(*m_element), QStringLiteral("23:1:000005:03::"));
    // The next element starts without the old message.
    load(QStringLiteral("23:1:000005:03::"), false, 1);
    QCOMPARE(f.label_err->text(), QString());
}

// The context describes one formula's input. If it stayed after the next element was loaded, an
// output step could be accepted on the strength of another formula.
void tst_DeviceElementEditor::contextIsClearedPerElement()
{
    makeEditor(250);
    load(QStringLiteral("74:7:000003::000006:"), true, 1);
    m_editor->setContext(3, 6, 2);
    QCOMPARE(m_editor->contextStep(), 2);
    load(QStringLiteral("74:7:000003::000006:"), true, 1);
    QCOMPARE(m_editor->contextStep(), 0);
}

// The accepted limits are 0 to 899999 for zones, up to 99 for devices, up to 10000 for the step
// and up to 600 for the delay.
void tst_DeviceElementEditor::validatorsRefuseOutOfRange_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");

    QTest::newRow("zone 899999") << "zone0" << "899999" << true;
    QTest::newRow("zone 0") << "zone1" << "0" << true;
    QTest::newRow("zone 900000") << "zone0" << "900000" << false;
    QTest::newRow("negative zone") << "zone1" << "-1" << false;
    // A group separator would be read back as no number: all zones.
    QTest::newRow("zone with a group separator") << "zone0" << "12,345" << false;
    QTest::newRow("zone with letters") << "zone0" << "12a" << false;
    QTest::newRow("device 99") << "dev0" << "99" << true;
    QTest::newRow("device 100") << "dev1" << "100" << false;
    QTest::newRow("device letter") << "dev0" << "x" << false;
    QTest::newRow("step 10000") << "step" << "10000" << true;
    QTest::newRow("step 10001") << "step" << "10001" << false;
    QTest::newRow("step 1,000") << "step" << "1,000" << false;
    QTest::newRow("delay 600") << "delay" << "600" << true;
    QTest::newRow("delay 601") << "delay" << "601" << false;
    QTest::newRow("negative delay") << "delay" << "-5" << false;
}

// No element is loaded, so the validators must already be in place once the editor is constructed.
void tst_DeviceElementEditor::validatorsRefuseOutOfRange()
{
    makeEditor(250);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    const QHash<QString, const QValidator *> validators{{"zone0", f.comboBox_zone0->validator()},
                                                        {"zone1", f.comboBox_zone1->validator()},
                                                        {"dev0", f.comboBox_dev0->validator()},
                                                        {"dev1", f.comboBox_dev1->validator()},
                                                        {"step", f.comboBox_step->validator()},
                                                        {"delay", f.lineEdit_delay->validator()}};
    QFETCH(QString, widget);
    QFETCH(QString, text);
    const QValidator *validator = validators.value(widget);
    // An unknown name in the table gives a null pointer from the lookup; this stops the test
    // before it is used.
    QVERIFY(validator);
    // validate may change both the text and the cursor position, so it gets copies.
    int position = text.size();
    QString input = text;
    const QValidator::State state = validator->validate(input, position);
    QFETCH(bool, acceptable);
    // A refused text must be Invalid, not Intermediate, because a line edit lets the user keep
    // typing an Intermediate one.
    if (acceptable)
        QCOMPARE(state, QValidator::Acceptable);
    else
        QCOMPARE(state, QValidator::Invalid);
}

// Types key by key, so that the validators act on each character as they do for a user.
void tst_DeviceElementEditor::typedOutOfRangeTextIsRefused()
{
    makeEditor(250);
    load(QStringLiteral("74:7:000005:02::"), true, 1);
    const QWidgetDefineElementForm &f = *m_editor->ui;
    f.comboBox_zone0->lineEdit()->clear();
    QTest::keyClicks(f.comboBox_zone0->lineEdit(), QStringLiteral("9000001"));
    // The first five digits pass. A sixth would make 900000 or 900001, both above 899999, so those
    // keys have no effect.
    QCOMPARE(f.comboBox_zone0->currentText(), QStringLiteral("90000"));
    f.lineEdit_delay->clear();
    QTest::keyClicks(f.lineEdit_delay, QStringLiteral("6190"));
    // After 61, neither 619 nor 610 is within 600, so both last keys are dropped.
    QCOMPARE(f.lineEdit_delay->text(), QStringLiteral("61"));
}

// Moves the editor by pressing on it and pulling, using mouse events that are built by hand and
// sent straight to the widget.
void tst_DeviceElementEditor::dragMovesTheEditor()
{
    makeEditor(250);
    load(QStringLiteral("23:1:000005:03::"), false, 1);
    m_editor->move(100, 100);
    const QPoint start = m_editor->pos();
    // Holds the local and the global position, which must agree: the press is 5 pixels right of
    // and below the editor's corner in both.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(start + QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.get(), &press);
    QVERIFY(m_editor->isDragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), QPointF(start + QPoint(45, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.get(), &move);
    // The pointer went from (5, 5) to (45, 25), so the editor moves by the difference, 40 and 20.
    QCOMPARE(m_editor->pos(), start + QPoint(40, 20));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(45, 25), QPointF(start + QPoint(45, 25)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor.get(), &release);
    QVERIFY(!m_editor->isDragging());
    // Once the button is released, a further move event must leave the editor where it is.
    QCoreApplication::sendEvent(m_editor.get(), &move);
    QCOMPARE(m_editor->pos(), start + QPoint(40, 20));
}

QTEST_MAIN(tst_DeviceElementEditor)
#include "tst_deviceelementeditor.moc"
