/*
 * Drives two panels of the formula editor, one that copies a selected formula with new zones and
 * one that searches formulas by device, and compares the outcome with formulas written as text.
 * The notations are parsed into objects and either handed straight to a panel or inserted through
 * the fixture's store, from which the editor then reads its list. The store therefore has to be
 * filled before openEditor() is called. The device rows written once in initTestCase() are shared
 * by the query tests, so changing them moves the expected zones and numbers. After a copy both the
 * editor's list and the database are checked, because the two must agree.
 */
#include "CConfig.h"
#include "CFormula.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "DialogClone.h"
#include "FormulaEditorFixture.h"
#include "FormulaNotation.h"
#include "QComboBoxEx.h"
#include "QWidgetCopyFormula.h"
#include "QWidgetFormula.h"
#include "QWidgetFormulaForm.h"
#include "QWidgetQueryFormula.h"
#include "ZoneTestProject.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QValidator>
#include <QtTest>

#include <memory>

using FormulaNotation::describe;
using FormulaNotation::parseFormula;

// Copying formulas from zone to zone and the query by device in the formula
// editor, offscreen on a project copied from the template.
class tst_FormulaCopyQuery : public QObject, public FormulaEditorFixture
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once, and init() and cleanup() around each test function and
    // again around each row of a _data() table, so no row sees the formulas of the row before it.
    void initTestCase();
    void init();
    void cleanup();

    void copiesAreRenumbered_data();
    void copiesAreRenumbered();
    void typedZones_data();
    void typedZones();
    void panelListsTheDeviceZones();
    void copiesAreStoredRenumbered();
    void copyLimitKeepsThePanelOpen();
    void failedCopyStoresNone();
    void cancelledCopyChangesNothing();
    void cloneDialogKeepsItsZones();

    void conditionText_data();
    void conditionText();
    void panelOffersTypesZonesAndNumbers();
    void queryShowsTheFoundFormulasAtTheirPositions_data();
    void queryShowsTheFoundFormulasAtTheirPositions();
    void queryWithoutAddressAsksForZoneAndNumber();
    void secondQueryReplacesTheFirstAndCancelKeepsTheList();

private:
    QList<int> addFormulas(const QStringList &notations);
    void selectRow(int row) { selectRows({row}); }
};

void tst_FormulaCopyQuery::initTestCase()
{
    openProject();
    // A failed check inside openProject() only returns from that helper, so the failure has to be
    // asked for here; otherwise the queries below would run without a project.
    if (QTest::currentTestFailed())
        return;
    // The query tests pick type 1 with findData(1), which would give -1 and clear the selection if
    // the catalogue lacked that type.
    QVERIFY(CConfig::instance()->m_mapDeviceType.contains(1));
    QVERIFY(ZoneTestProject::fillZones(200));
    // Smoke detectors (1) 5 and 7 in zone 101, 1 in zone 102; a device of type 23 in zone 103.
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from DeviceInfo")));
    // Number 7 is inserted before number 5 in zone 101 on purpose of the order checks: the panel
    // has to list 05 first. Type 1 spans two zones and type 23 has one, so a change of type shows
    // in the length of the zone list.
    QVERIFY(ZoneTestProject::run(QStringLiteral(
        "insert into DeviceInfo (id, ControllerID, LoopId, type, ZoneNo, ZoneLocalNo, DeviceType, Description) values "
        "(1, 1, 1, 0, '000101', 7, 1, 'stair'), (2, 1, 1, 0, '000101', 5, 1, 'hall'), "
        "(3, 1, 1, 0, '000102', 1, 1, 'lift'), (4, 1, 1, 0, '000103', 2, 23, 'kitchen')")));
}

void tst_FormulaCopyQuery::init()
{
    emptyStore();
}

void tst_FormulaCopyQuery::cleanup()
{
    closeEditor();
}

// Returns the new ids in the order of the notations, so that a test can name a stored formula by
// its place in the list, as in ids[1]. Titles count from t1 and start again with each call.
QList<int> tst_FormulaCopyQuery::addFormulas(const QStringList &notations)
{
    QList<int> ids;
    for (const QString &notation : notations) {
        // The parsed object belongs to this loop and is freed at the end of the pass; what remains
        // for the tests is the id returned by the insert.
        std::unique_ptr<CFormula> formula(parseFormula(notation));
        formula->Title = QStringLiteral("t%1").arg(ids.size() + 1);
        ids.append(m_store->insertFormula(*formula));
    }
    return ids;
}

// ---- copy --------------------------------------------------------------------------

void tst_FormulaCopyQuery::copiesAreRenumbered_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("copies");
    // Typed 201 becomes 000201 and rises by one per copy, giving 000202 and 000203. The third zone
    // is typed exactly as it stood in the source, so it counts as unchanged and stays 000103 in
    // the three copies.
    QTest::newRow("changed zones count up, an unchanged one stays")
        << "1|11:0:000101:::x11:0:000102:::|13:8:000103:::" << QStringList{"201", "202", "000103"} << 3
        << QStringList{"1|11:0:000201:::x11:0:000202:::|13:8:000103:::",
                       "1|11:0:000202:::x11:0:000203:::|13:8:000103:::",
                       "1|11:0:000203:::x11:0:000204:::|13:8:000103:::"};
    // The comparison is made on the six-digit text: typed "5" turns into 000005, which differs
    // from the source's "5", so the zone counts up to 000006 although its number was not altered.
    // 000009 equals its source text and stays.
    QTest::newRow("a zone not of six digits counts as changed")
        << "1|11:0:5:::|13:8:000009:::" << QStringList{"5", "000009"} << 2
        << QStringList{"1|11:0:000005:::|13:8:000009:::", "1|11:0:000006:::|13:8:000009:::"};
    // Zone 000101 stands in the input and in the output but takes one typed value, since the panel
    // has one row per distinct zone. After 999999 comes 000001, so the wrap skips zone 0.
    QTest::newRow("past 999999 the numbers start again at 1")
        << "1|11:0:000101:::|13:8:000101:::" << QStringList{"999999"} << 3
        << QStringList{"1|11:0:999999:::|13:8:999999:::", "1|11:0:000001:::|13:8:000001:::",
                       "1|11:0:000002:::|13:8:000002:::"};
    // The first six characters are kept: 1234567 gives 123456, not 234567.
    QTest::newRow("more than six digits are cut")
        << "1|11:0:000101:::|13:8:000102:::" << QStringList{"1234567", "000102"} << 1
        << QStringList{"1|11:0:123456:::|13:8:000102:::"};
    // 000104 is both the end of the input range and the zone of the output. Both places follow the
    // one typed value 401, while the device numbers 02, 03 and 05 are carried over.
    QTest::newRow("zone ranges and devices")
        << "1|11:0:000101:02:000104:|13:8:000104:03::05" << QStringList{"301", "401"} << 2
        << QStringList{"1|11:0:000301:02:000401:|13:8:000401:03::05",
                       "1|11:0:000302:02:000402:|13:8:000402:03::05"};
    // The items 900 and 904 add no row to the panel, hence the single typed zone, and their
    // numbers come out as they went in while the zones beside them count up.
    QTest::newRow("panel items are copied unchanged")
        << "100|900:40:1:2::x11:0:000101:::|904:6:0:0::;13:8:000101:::" << QStringList{"300"} << 2
        << QStringList{"100|900:40:1:2::x11:0:000300:::|904:6:0:0::;13:8:000300:::",
                       "100|900:40:1:2::x11:0:000301:::|904:6:0:0::;13:8:000301:::"};
    // Text that is no number starts the count at 000000, and the second copy goes on with 000001.
    // Zero is thus possible as a first value, though the wrap after 999999 leaves it out.
    QTest::newRow("a not-a-number zone becomes 0")
        << "1|11:0:000101:::|13:8:000101:::" << QStringList{"x"} << 2
        << QStringList{"1|11:0:000000:::|13:8:000000:::", "1|11:0:000001:::|13:8:000001:::"};
}

// Fills the panel the way a user would, presses OK and compares the copies in text form, which
// covers zones, device numbers and the order of the copies in one comparison.
void tst_FormulaCopyQuery::copiesAreRenumbered()
{
    QFETCH(QString, source);
    QFETCH(QStringList, typed);
    QFETCH(int, count);
    QFETCH(QStringList, copies);
    std::unique_ptr<CFormula> formula(parseFormula(source));
    formula->Title = QStringLiteral("source");
    QWidgetCopyFormula panel(nullptr, formula.get());
    // Checked before the loop because the loop uses cellWidget() without a null test; a missing
    // row would crash the run instead of failing it.
    QCOMPARE(panel.tableWidget_clone->rowCount(), typed.size());
    for (int row = 0; row < typed.size(); ++row)
        qobject_cast<QLineEdit *>(panel.tableWidget_clone->cellWidget(row, 1))->setText(typed.at(row));
    panel.spinBox_cloneNum->setValue(count);
    // The spy has to exist before the click, as it records only signals emitted after its
    // construction.
    QSignalSpy ok(&panel, &QWidgetCopyFormula::sendOk);
    panel.pButton_cloneOk->click();
    QCOMPARE(ok.size(), 1);
    QCOMPARE(ok.first().first().toBool(), true);
    // The caller owns the returned copies, which is why they are deleted below once their texts
    // have been taken.
    const QList<CFormula *> made = panel.cloneList();
    QStringList texts;
    for (CFormula *copy : made) {
        texts << describe(*copy);
        QCOMPARE(copy->Title, QStringLiteral("source"));
    }
    // Freed before the comparison, since a failing QCOMPARE returns from the function at once.
    qDeleteAll(made);
    QCOMPARE(texts, copies);
    // The source is not touched.
    QCOMPARE(describe(*formula), describe(*std::unique_ptr<CFormula>(parseFormula(source))));
    // The first call handed the copies over, so a second one must come back empty; otherwise it
    // would return pointers that have just been deleted.
    QVERIFY(panel.cloneList().isEmpty());
}

// The rules for one typed text, without a panel: short numbers are padded to six digits, longer
// ones cut to the first six, and text that is empty, negative or no number gives 000000.
void tst_FormulaCopyQuery::typedZones_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("zone");
    QTest::newRow("short") << "201" << "000201";
    QTest::newRow("six") << "000103" << "000103";
    QTest::newRow("seven") << "1234567" << "123456";
    QTest::newRow("letters") << "abc" << "000000";
    QTest::newRow("negative") << "-5" << "000000";
    QTest::newRow("empty") << "" << "000000";
}

void tst_FormulaCopyQuery::typedZones()
{
    QFETCH(QString, typed);
    // QTEST compares with the "zone" column of the current row, so that column needs no QFETCH.
    QTEST(QWidgetCopyFormula::newZoneText(typed), "zone");
}

void tst_FormulaCopyQuery::panelListsTheDeviceZones()
{
    // The zones are spread over two input groups, a range and an output, with the panel items 960
    // and 904 between them, and 000102 occurs twice.
    std::unique_ptr<CFormula> formula(
        parseFormula(QStringLiteral("1|11:0:000102:::x960:48:0:0::+11:0:000101::000102:|904:6:0:0::;13:8:000103:::")));
    QWidgetCopyFormula panel(nullptr, formula.get());
    // Zones are listed in the order of first appearance, not sorted: 102 comes before 101. The
    // second 000102 adds no row, and neither do the two panel items.
    QCOMPARE(panel.zones(), (QStringList{"000102", "000101", "000103"}));
    QCOMPARE(panel.tableWidget_clone->rowCount(), 3);
    QCOMPARE(panel.tableWidget_clone->item(1, 0)->text(), QStringLiteral("000101"));
    auto *edit = qobject_cast<QLineEdit *>(panel.tableWidget_clone->cellWidget(1, 1));
    QVERIFY(edit);
    // The field starts with the old zone, so a row the user leaves alone counts as unchanged and
    // keeps its zone in the copies.
    QCOMPARE(edit->text(), QStringLiteral("000101"));
    QCOMPARE(edit->font().family(), QStringLiteral("Arial"));
    QCOMPARE(panel.tableWidget_clone->horizontalHeaderItem(0)->text(), QStringLiteral("原区"));
    QCOMPARE(panel.tableWidget_clone->horizontalHeaderItem(1)->text(), QStringLiteral("新区"));
    QCOMPARE(panel.spinBox_cloneNum->minimum(), 1);
    QCOMPARE(panel.spinBox_cloneNum->maximum(), 10);
}

// Runs a copy through the whole editor, from the button to the database. The first formula is a
// bystander: row 1 is selected, so a copy taken from the wrong row would show in the zones.
void tst_FormulaCopyQuery::copiesAreStoredRenumbered()
{
    const QList<int> ids = addFormulas({"1|1:0:000001:01::|13:8:000009:::",
                                        "1|1:0:000101:::x1:0:000102:::|13:8:000103:::"});
    openEditor();
    selectRow(1);
    m_editor->form()->btn_copy->click();
    QWidgetCopyFormula *panel = m_editor->copyPanel();
    QVERIFY(panel);
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->pos(), QPoint(200, 60));
    // While the panel is open the list and the command row are locked, so the selection cannot
    // move away from the formula being copied.
    QVERIFY(!m_editor->formulaTable()->isEnabled());
    QVERIFY(!m_editor->form()->widget_oper->isEnabled());
    qobject_cast<QLineEdit *>(panel->tableWidget_clone->cellWidget(0, 1))->setText(QStringLiteral("201"));
    qobject_cast<QLineEdit *>(panel->tableWidget_clone->cellWidget(1, 1))->setText(QStringLiteral("202"));
    panel->spinBox_cloneNum->setValue(3);
    panel->pButton_cloneOk->click();

    QVERIFY(m_messages.isEmpty());
    QVERIFY(panel->isHidden());
    QVERIFY(m_editor->formulaTable()->isEnabled());
    QVERIFY(m_editor->form()->widget_oper->isEnabled());
    const QList<int> stored = storedIds();
    // Two formulas were there and three copies are added.
    QCOMPARE(stored.size(), 5);
    QCOMPARE(listedIds(), stored);
    QCOMPARE(m_editor->formulaTable()->rowCount(), 5);
    QCOMPARE(m_editor->form()->radioButton_Alarm->text(), QStringLiteral("火警\n5"));
    // The copies in the database, each with its own new Id.
    QStringList zones;
    // mid(2) steps over the two source formulas; the check on the ids makes sure that what remains
    // are new rows and not the old ones.
    for (int id : stored.mid(2)) {
        QVERIFY(!ids.contains(id));
        // Builds a text such as 000201,000202>000103 for one formula: its input zones by Sequence,
        // then its output zone.
        zones << ZoneTestProject::text(QStringLiteral("select group_concat(Zone0, ',') from (select Zone0 from "
                                                      "FormulaInItems_1 where FormulaId = %1 order by Sequence)")
                                           .arg(id))
                     + QLatin1Char('>')
                     + ZoneTestProject::text(
                         QStringLiteral("select Zone0 from FormulaOutItems_1 where FormulaId = %1").arg(id));
    }
    // Rows 0 and 1 were typed as 201 and 202 and rise with each copy. Row 2 was left alone, so the
    // output zone stays 000103.
    QCOMPARE(zones, (QStringList{"000201,000202>000103", "000202,000203>000103", "000203,000204>000103"}));
}

// The limit of 1000 applies to the stored formulas together with the requested copies, and a
// request that would pass it is refused as a whole.
void tst_FormulaCopyQuery::copyLimitKeepsThePanelOpen()
{
    addFormulas({"1|1:0:000101:::|13:8:000103:::"});
    // The recursive select yields 997 rows of type 6, which makes 998 with the formula above. The
    // selected formula is of type 1, so the limit has to count across the types.
    QVERIFY(ZoneTestProject::run(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 997) "
                       "insert into FormulaInfo_1 (ControllerId, Type, Level, Title) select 1, 6, 1, 'f' from n")));
    openEditor();
    selectRow(0);
    m_editor->on_btn_copy_clicked();
    QWidgetCopyFormula *panel = m_editor->copyPanel();
    qobject_cast<QLineEdit *>(panel->tableWidget_clone->cellWidget(0, 1))->setText(QStringLiteral("201"));
    // 998 and 3 make 1001, one too many.
    panel->spinBox_cloneNum->setValue(3);
    panel->pButton_cloneOk->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("公式数量不能超过1000"));
    QCOMPARE(m_messages.first().title, QStringLiteral("提示"));
    // Still 998: the two copies that would have fitted were not stored either.
    QCOMPARE(m_store->formulaCount(), 998);
    QVERIFY(!panel->isHidden());
    QVERIFY(!m_editor->formulaTable()->isEnabled());

    // 998 and 2 make exactly 1000, which is allowed. The same open panel takes the lower number
    // without being opened again.
    panel->spinBox_cloneNum->setValue(2);
    panel->pButton_cloneOk->click();
    // Still the one message from the refused attempt; the accepted copy adds none.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_store->formulaCount(), 1000);
    QCOMPARE(listedIds(), storedIds());
    QVERIFY(panel->isHidden());
}

// The copies are stored all or none: an insert that fails halfway must take back the ones before
// it.
void tst_FormulaCopyQuery::failedCopyStoresNone()
{
    addFormulas({"1|1:0:000101:::|13:8:000103:::"});
    openEditor();
    // The third copy is refused by the database.
    QVERIFY(ZoneTestProject::run(QStringLiteral(
        "create trigger refuse before insert on FormulaInfo_1 when (select count(*) from FormulaInfo_1) >= 3 "
        "begin select raise(abort, 'refused'); end")));
    selectRow(0);
    m_editor->on_btn_copy_clicked();
    // With one formula stored, the trigger sees a count of 1 and 2 for the first two copies and
    // lets them pass. At the third it sees 3 and aborts, so there are two inserted copies to undo.
    m_editor->copyPanel()->spinBox_cloneNum->setValue(4);
    m_editor->copyPanel()->pButton_cloneOk->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("联动公式复制失败!"));
    QCOMPARE(m_messages.first().title, QStringLiteral("错误"));
    QCOMPARE(storedIds().size(), 1);
    QCOMPARE(listedIds(), storedIds());
    QCOMPARE(m_editor->formulaTable()->rowCount(), 1);
    // The item rows must be undone as well as the formula rows; the one left is the input of the
    // source formula.
    QCOMPARE(ZoneTestProject::text(QStringLiteral("select count(*) from FormulaInItems_1")), QStringLiteral("1"));
    // Unlike at the limit, the panel closes after a database failure and the list is usable again.
    QVERIFY(m_editor->copyPanel()->isHidden());
    QVERIFY(m_editor->formulaTable()->isEnabled());
}

void tst_FormulaCopyQuery::cancelledCopyChangesNothing()
{
    addFormulas({"1|1:0:000101:::|13:8:000103:::"});
    openEditor();
    // Without a selection the command does nothing.
    m_editor->on_btn_copy_clicked();
    QVERIFY(!m_editor->copyPanel());
    selectRow(0);
    m_editor->on_btn_copy_clicked();
    // QPointer turns null when its widget is destroyed, which shows that a second copy command
    // deletes the first panel instead of hiding it or stacking another on top.
    QPointer<QWidgetCopyFormula> first = m_editor->copyPanel();
    m_editor->on_btn_copy_clicked();
    QVERIFY(!first);
    m_editor->copyPanel()->pButton_cloneCancel->click();
    QVERIFY(m_editor->copyPanel()->isHidden());
    QCOMPARE(storedIds().size(), 1);
    QCOMPARE(m_editor->formulas().size(), 1);
    QVERIFY(m_editor->formulaTable()->isEnabled());
}

// This dialog holds the new zones in plain table items, where the copy panel uses line edits. Both
// columns begin with the given zones, and an edit changes just its own row.
void tst_FormulaCopyQuery::cloneDialogKeepsItsZones()
{
    DialogClone dialog;
    dialog.setZones({QStringLiteral("000101"), QStringLiteral("000102")});
    QCOMPARE(dialog.newZones(), (QStringList{"000101", "000102"}));
    dialog.tableWidget->item(1, 1)->setText(QStringLiteral("000202"));
    QCOMPARE(dialog.newZones(), (QStringList{"000101", "000202"}));
    dialog.spinBox_cloneNum->setValue(12);
    // The spin box clamps 12 to its maximum, so the count read back is 10.
    QCOMPARE(dialog.cloneCount(), 10);
    QCOMPARE(dialog.tableWidget->horizontalHeaderItem(1)->text(), QStringLiteral("新区"));
}

// ---- query -------------------------------------------------------------------------

void tst_FormulaCopyQuery::conditionText_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<bool>("address");
    // The text is zone in six digits, number in two, then the device type: 000101, 05 and 001 for
    // the 250. The 240 writes the type with two digits, so its text ends in 01.
    QTest::newRow("250") << 250 << "101" << "5" << "00010105001" << true;
    QTest::newRow("240") << 240 << "101" << "5" << "0001010501" << true;
    // A missing part is left out of the text, not filled with zeros. Without a number 000101 and
    // 001 remain, and zone 0 counts as missing in the same way. Both cases are no full address.
    QTest::newRow("no number") << 250 << "101" << "" << "000101001" << false;
    QTest::newRow("zone 0") << 250 << "0" << "5" << "05001" << false;
}

void tst_FormulaCopyQuery::conditionText()
{
    QFETCH(int, controllerType);
    QFETCH(QString, zone);
    QFETCH(QString, number);
    // Set before the panel is built, because the panel's type entries are written with the digits
    // of the controller type.
    CConfig::instance()->m_nControllerType = controllerType;
    QWidgetQueryFormula panel;
    panel.comboBox_devType->setCurrentIndex(panel.comboBox_devType->findData(1));
    // The type has to be chosen first: a change of type refills the zone and number boxes and
    // would replace text typed earlier.
    panel.comboBox_zoneNum->setEditText(zone);
    panel.comboBox_devNum->setEditText(number);
    QTEST(panel.conditionText(), "condition");
    QTEST(panel.hasDeviceAddress(), "address");
}

// Follows the three boxes as they depend on each other: the type decides which zones are offered,
// and type and zone together decide the numbers.
void tst_FormulaCopyQuery::panelOffersTypesZonesAndNumbers()
{
    QWidgetQueryFormula panel;
    QComboBoxEx *types = panel.comboBox_devType;
    QCOMPARE(types->count(), CConfig::instance()->m_mapDeviceType.size());
    QCOMPARE(types->itemData(0).toInt(), CConfig::instance()->m_mapDeviceType.firstKey());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{3} ")).match(types->itemText(0)).hasMatch());
    // The first type is current and has filled zones and numbers.
    types->setCurrentIndex(types->findData(23));
    // Type 23 has one device, in zone 103.
    QCOMPARE(panel.comboBox_zoneNum->count(), 1);
    types->setCurrentIndex(types->findData(1));
    // Three devices of type 1 give two entries, as zone 101 is listed once for its two devices.
    QCOMPARE(panel.comboBox_zoneNum->count(), 2);
    QCOMPARE(panel.comboBox_zoneNum->itemText(0), QStringLiteral("000101"));
    QCOMPARE(panel.comboBox_zoneNum->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Zone 101"));
    QCOMPARE(panel.comboBox_devNum->count(), 2);
    // Sorted by number: 05 comes before 07 although 7 was inserted first, so index 1 below is the
    // device "stair".
    QCOMPARE(panel.comboBox_devNum->itemText(0), QStringLiteral("05"));
    QCOMPARE(panel.comboBox_devNum->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("stair"));
    panel.comboBox_zoneNum->setCurrentIndex(1);
    QCOMPARE(panel.comboBox_devNum->count(), 1);
    QCOMPARE(panel.comboBox_devNum->itemText(0), QStringLiteral("01"));
    // Typed values are limited to six and two digits.
    QString text = QStringLiteral("1234567");
    int position = 0;
    // validate() takes its arguments by reference, hence the two variables. Invalid, unlike
    // Intermediate, means the box does not accept the extra digit while typing.
    QCOMPARE(panel.comboBox_zoneNum->validator()->validate(text, position), QValidator::Invalid);
    text = QStringLiteral("123");
    QCOMPARE(panel.comboBox_devNum->validator()->validate(text, position), QValidator::Invalid);

    CConfig::instance()->m_nControllerType = 240;
    // A new panel is built after the switch to 240, and its type entries then begin with two
    // digits instead of three.
    QWidgetQueryFormula orvx;
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{2} ")).match(orvx.comboBox_devType->itemText(0)).hasMatch());
}

void tst_FormulaCopyQuery::queryShowsTheFoundFormulasAtTheirPositions_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::newRow("250") << 250;
    QTest::newRow("240") << 240;
}

void tst_FormulaCopyQuery::queryShowsTheFoundFormulasAtTheirPositions()
{
    QFETCH(int, controllerType);
    CConfig::instance()->m_nControllerType = controllerType;
    // The store is made again once the controller type of this row is set, and before formulas are
    // added or the editor takes it up.
    m_store = std::make_unique<CLinkageManager>();
    // The query is for device 05 of type 1 in zone 101. The second formula names it and the fourth
    // covers it through the whole zone in its second input group. The others miss by zone, or by
    // number as in the last one.
    const QList<int> ids = addFormulas({"1|1:0:000200:01::|13:8:000001:::", "1|1:0:000101:05::|13:8:000001:::",
                                        "1|1:0:000300:::|13:8:000001:::",
                                        "1|2:0:000001:::+1:0:000101:::|13:8:000001:::",
                                        "1|1:0:000101:07::|13:8:000001:::"});
    // A formula of another type covering the device is not searched.
    addFormulas({"6|1:0:000101:05::|13:8:000001:::"});
    openEditor();
    QCOMPARE(m_editor->formulas().size(), 5);
    m_editor->form()->btn_query->click();
    QWidgetQueryFormula *panel = m_editor->queryPanel();
    QVERIFY(panel);
    QCOMPARE(panel->pos(), QPoint(200, 60));
    QVERIFY(!m_editor->formulaTable()->isEnabled());
    panel->comboBox_devType->setCurrentIndex(panel->comboBox_devType->findData(1));
    // Choosing the type makes the first zone and the first number current, so OK can be pressed
    // without typing.
    QCOMPARE(panel->comboBox_zoneNum->currentText(), QStringLiteral("000101"));
    QCOMPARE(panel->comboBox_devNum->currentText(), QStringLiteral("05"));
    panel->pButton_ok->click();

    QVERIFY(panel->isHidden());
    QVERIFY(m_editor->formulaTable()->isEnabled());
    QCOMPARE(listedIds(), (QList<int>{ids[1], ids[3]}));
    QTableWidget *table = m_editor->formulaTable();
    QCOMPARE(table->rowCount(), 2);
    // The header keeps the position in the full list, 2 and 4, instead of numbering the results 1
    // and 2.
    QCOMPARE(table->verticalHeaderItem(0)->text(), QStringLiteral("2"));
    QCOMPARE(table->verticalHeaderItem(1)->text(), QStringLiteral("4"));
    // The mark goes on the item that matched: in the fourth formula the second group covers zone
    // 101, while the first group names another type and zone and stays unmarked.
    QVERIFY(m_editor->formulas().at(1)->Inputs[1][0]->Marked);
    QVERIFY(!m_editor->formulas().at(1)->Inputs[0][0]->Marked);
    if (controllerType == 240) {
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("火警\n已联动"));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("火警\n已联动"));
    }
    // Query results: only "全部" and "导出" of the list commands.
    QWidgetFormulaForm *ui = m_editor->form();
    QVERIFY(!ui->btn_all->isHidden());
    QVERIFY(!ui->btn_print->isHidden());
    QVERIFY(ui->btn_new->isHidden());
    QVERIFY(ui->btn_copy->isHidden());
    QVERIFY(ui->btn_dele->isHidden());

    ui->btn_all->click();
    waitForLoad();
    QCOMPARE(table->rowCount(), 5);
    // Without a header item the table falls back to its own row numbers, so the positions kept
    // from the query are gone.
    QCOMPARE(table->verticalHeaderItem(0), nullptr);
    QVERIFY(!ui->btn_new->isHidden());
    if (controllerType == 240)
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("火警"));
}

void tst_FormulaCopyQuery::queryWithoutAddressAsksForZoneAndNumber()
{
    addFormulas({"1|1:0:000101:05::|13:8:000001:::", "1|1:0:000101:::|13:8:000001:::"});
    openEditor();
    m_editor->on_btn_query_clicked();
    QWidgetQueryFormula *panel = m_editor->queryPanel();
    panel->comboBox_devType->setCurrentIndex(panel->comboBox_devType->findData(1));
    // Cleared after the type was chosen, since that choice fills in a number. Without a number the
    // condition is no full device address.
    panel->comboBox_devNum->setEditText(QString());
    const int listed = m_editor->formulaTable()->rowCount();
    panel->pButton_ok->click();
    // The engineer is told that a zone and a number are needed; the list and
    // the open panel stay as they were.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("请输入区号和编号"));
    QCOMPARE(m_editor->formulaTable()->rowCount(), listed);
    // Guards the comparison above, which two empty lists would also pass.
    QVERIFY(listed > 0);
    QVERIFY(!panel->isHidden());
}

void tst_FormulaCopyQuery::secondQueryReplacesTheFirstAndCancelKeepsTheList()
{
    addFormulas({"1|1:0:000200:01::|13:8:000001:::", "1|1:0:000101:05::|13:8:000001:::"});
    openEditor();
    m_editor->on_btn_query_clicked();
    QPointer<QWidgetQueryFormula> first = m_editor->queryPanel();
    m_editor->on_btn_query_clicked();
    QVERIFY(!first);
    m_editor->queryPanel()->pButton_cancel->click();
    QVERIFY(m_editor->queryPanel()->isHidden());
    QCOMPARE(m_editor->formulas().size(), 2);
    QCOMPARE(m_editor->formulaTable()->rowCount(), 2);
    // The button that leads back to the full list belongs to query results; after a cancel there
    // are none, so it stays hidden.
    QVERIFY(m_editor->form()->btn_all->isHidden());
    QVERIFY(m_editor->formulaTable()->isEnabled());
}

// The test class with its Q_OBJECT is declared in this source, so the moc output must be included
// here, after the declaration.
QTEST_MAIN(tst_FormulaCopyQuery)
#include "tst_formulacopyquery.moc"
