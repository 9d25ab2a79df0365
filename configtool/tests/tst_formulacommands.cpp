/*
 * Drives the formula editor through its buttons and slots, then compares what the editor lists,
 * what its table shows and what the project database holds. One project serves the whole run; each
 * test starts on an emptied store and ends with the editor closed. A test usually writes formulas
 * to the store first, opens the editor so that it loads them, swaps parsed elements into the
 * formula under edit, and then saves, cancels or goes back. The messages raised on the way are
 * collected in m_messages, where their number and text are checked.
 */
#include "CConfig.h"
#include "CElementContainer.h"
#include "CFormula.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CElementGraphicsItem.h"
#include "QWidgetDefineElement.h"
#include "QWidgetSetTimer.h"
#include "FormulaEditorFixture.h"
#include "FormulaNotation.h"
#include "QWidgetFormula.h"
#include "QWidgetFormulaForm.h"
#include "ZoneTestProject.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using FormulaNotation::describe;
using FormulaNotation::parseFormula;

// New, modify, save, cancel, back and delete of the formula editor, the step
// rules and the formula limit, on a project copied from the template.
class tst_FormulaCommands : public QObject, public FormulaEditorFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: the first once before all tests, the other two around
    // each test and, for a test with data, around each data row.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data only fills the table; the test of the same name then runs once per
    // row. Renaming one of the two without the other breaks the pair.
    void checkSteps_data();
    void checkSteps();
    void newFormulaIsStoredOnSave();
    void modifyAndCancel();
    void cancelRightAfterNewShowsTheList();
    void incompleteNewFormulaIsDropped();
    void cancelRestoresAStoredFormulaWithoutInputs();
    void backLeavesAnUnstorableEditAsStored();
    void stepRuleViolationStoresNothing_data();
    void stepRuleViolationStoresNothing();
    void formulaLimitHolds_data();
    void formulaLimitHolds();
    void deleteRemovesTheSelectedRows();
    void deleteAnsweredNoKeepsEverything();
    void storeFailureKeepsTheListEqualToTheDatabase_data();
    void storeFailureKeepsTheListEqualToTheDatabase();
    void newFromExampleSpreadsTheZoneRange();
    void elementEditorsByKind_data();
    void elementEditorsByKind();
    void elementWithoutEditorKeepsTheWindowUsable();
    void editorOfTheElementKindOpens_data();
    void editorOfTheElementKindOpens();
    void cancelledEditorOfADroppedDeviceRemovesIt();
    void saveNoticeWhileEditingWaitsForTheEdit();
    void canvasStaysDrawnWhileAnElementEditorIsOpen();
    void separatorsAreRefusedWhereTyped_data();
    void separatorsAreRefusedWhereTyped();

private:
    // The helpers stay outside the private slots section, because Qt Test would run a slot without
    // parameters as a test.
    void addFormulas(int count, const QString &notation);
    // Needs a formula to be open, since at() does not accept an index outside the list. Fetch it
    // again after Save, Cancel or a reload instead of keeping the pointer, as the editor may have
    // put another object at that place.
    CFormula *current() const { return m_editor->formulas().at(m_editor->currentIndex()); }
    // toInt() turns text that is not a number into 0, so an expected count of 0 is a weaker check
    // than any other count.
    static int count(const QString &statement) { return ZoneTestProject::text(statement).toInt(); }
};

void tst_FormulaCommands::initTestCase()
{
    // The project is opened once and shared, so whatever a test changes in it outside the emptied
    // store is still there for the next test.
    openProject();
}

void tst_FormulaCommands::init()
{
    // Runs before every data row too, so no row sees the formulas of the row before it.
    emptyStore();
}

void tst_FormulaCommands::cleanup()
{
    closeEditor();
}

// Writes straight to the store, so an editor that is already open does not list the new formulas
// until it loads again. Most tests therefore call this before openEditor().
void tst_FormulaCommands::addFormulas(int count, const QString &notation)
{
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CFormula> formula(parseFormula(notation));
        // Numbering restarts with each call: addFormulas(3, ...) gives t1, t2 and t3, and a second
        // call begins at t1 again. Tests that look for a title rely on this.
        formula->Title = QStringLiteral("t%1").arg(i + 1);
        // A failing check here leaves only this helper; the calling test is marked as failed but
        // runs on with fewer formulas than it asked for.
        QVERIFY(m_store->insertFormula(*formula) > 0);
    }
}

// ---- step rules ------------------------------------------------------------------

void tst_FormulaCommands::checkSteps_data()
{
    // The notation is type|inputs|outputs. Within the inputs, x joins elements of one group and +
    // begins the next group; outputs are separated by a semicolon.
    QTest::addColumn<QString>("formula");
    // 0 means that the rules hold, 1 that stepped elements cover different zone ranges, 2 that
    // steps differ inside one group, and 3 that an output step is below an input step.
    QTest::addColumn<int>("result");
    // kind:state:zone0:dev0:zone1:dev1:step
    QTest::newRow("no step") << "1|11:0:000001:::|13:8:000002:::" << 0;
    // Both inputs have step 2 and end at zone 9, but one starts at 1 and the other at 2, which is
    // enough for result 1.
    QTest::newRow("start zones 1 and 2")
        << "1|11:0:000001::000009::2x12:0:000002::000009::2|13:8:000001:::" << 1;
    // The starts 0 and 5 differ as well, yet this formula passes: a start zone of 0 on the first
    // stepped element does not bind the ones after it.
    QTest::newRow("start zone read as 0 first")
        << "1|11:0:000000::000009::2x12:0:000005::000009::2|13:8:000001:::" << 0;
    // The two elements are in different groups, so the range rule reaches across groups, unlike
    // the rule on equal steps.
    QTest::newRow("end zones differ") << "1|11:0:000001::000009::2+12:0:000001::000008::2|" << 1;
    QTest::newRow("one group steps 2 and 3")
        << "1|11:0:000001::000009::2x12:0:000001::000009::3|13:8:000001:::" << 2;
    // Same elements as in the row above with + in place of x. Steps 2 and 3 are now in separate
    // groups and are not compared with each other.
    QTest::newRow("two groups steps 2 and 3")
        << "1|11:0:000001::000009::2+12:0:000001::000009::3|13:8:000001:::" << 0;
    // The output step 3 is above the first input step 2 but below the second one, 4. It has to
    // reach the largest input step, not just one of them.
    QTest::newRow("output step below input step")
        << "1|11:0:000001::000009::2+12:0:000001::000009::4|13:8:000001::000009::3" << 3;
    // An output without a step is left out of the comparison, otherwise it would count as a step
    // below 4.
    QTest::newRow("output without step not compared")
        << "1|11:0:000001::000009::4|13:8:000001:::" << 0;
    // The range rule covers outputs too: the input runs from zone 1 to 9 and the output from 2 to
    // 9.
    QTest::newRow("output on another range") << "1|11:0:000001::000009::2|13:8:000002::000009::2" << 1;
    // Marks the boundary of the output rule: a step equal to the input step is still allowed.
    QTest::newRow("output step equal") << "1|11:0:000001::000009::2|13:8:000001::000009::2" << 0;
}

void tst_FormulaCommands::checkSteps()
{
    QFETCH(QString, formula);
    std::unique_ptr<CFormula> parsed(parseFormula(formula));
    QTEST(QWidgetFormula::checkSteps(parsed.get()), "result");
}

// ---- new, modify, save, cancel ---------------------------------------------------

void tst_FormulaCommands::newFormulaIsStoredOnSave()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    QWidgetFormulaForm *ui = m_editor->form();
    // One formula is stored already, so the new one is appended at index 1. Page 1 of the stacked
    // widget shows a single formula, page 0 the list.
    m_editor->on_btn_new_clicked();
    QCOMPARE(ui->stackedWidget->currentIndex(), 1);
    QCOMPARE(m_editor->currentIndex(), 1);
    QVERIFY(!ui->btn_save->isHidden());
    QVERIFY(m_editor->canvas()->isEditable());
    // An Id of -1 marks a formula that has no row in the database yet.
    QCOMPARE(current()->Id, -1);
    QCOMPARE(int(current()->Type), 1);

    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|11:0:000002:03::x12:0:000002:::|13:8:000004:::")));
    // Swapping moves the element pointers, so the edited formula and the parsed one never hold the
    // same element. Plain assignment would leave both lists pointing at the same objects when
    // content goes out of scope.
    current()->Inputs.swap(content->Inputs);
    current()->Outputs.swap(content->Outputs);
    // The outer blanks must be gone after saving, and the quotes must survive the way into the SQL
    // statement and back.
    ui->lineEdit_title->setText(QStringLiteral("  Stair 'A'  "));
    ui->lineEdit_desc->setText(QStringLiteral(" second floor "));
    ui->btn_save->click();

    QVERIFY(m_messages.isEmpty());
    QVERIFY(ui->btn_save->isHidden());
    QVERIFY(!m_editor->canvas()->isEditable());
    QCOMPARE(m_editor->formulaTable()->rowCount(), 2);
    QCOMPARE(storedIds(), listedIds());
    QCOMPARE(ZoneTestProject::text(QStringLiteral("select Title || '|' || Description from FormulaInfo_1 where Id = %1")
                                       .arg(current()->Id)),
             QStringLiteral("Stair 'A'|second floor"));
    // Reads the formula back through the store, so the check covers the written elements and not
    // just the object the editor still holds in memory.
    std::unique_ptr<CFormula> stored(m_store->loadFormula(current()->Id));
    QCOMPARE(describe(*stored), QStringLiteral("1|11:0:000002:03::x12:0:000002:::|13:8:000004:::"));
    QCOMPARE(ui->radioButton_Alarm->text(), QStringLiteral("火警\n2"));
}

void tst_FormulaCommands::modifyAndCancel()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    QWidgetFormulaForm *ui = m_editor->form();
    // Opens row 1 rather than row 0, so that a mix-up of the current index with the first row
    // would show.
    m_editor->handleCellDoubleClick(1, 0);
    const int id = current()->Id;

    // Viewing a formula does not make it editable; Modify has to come first, and again after each
    // Save, because saving ends the edit.
    ui->btn_modify->click();
    current()->Inputs[0][0]->Zone0 = QStringLiteral("000007");
    ui->lineEdit_title->setText(QStringLiteral("changed"));
    ui->btn_save->click();
    std::unique_ptr<CFormula> stored(m_store->loadFormula(id));
    QCOMPARE(stored->Inputs[0][0]->Zone0, QStringLiteral("000007"));
    QCOMPARE(stored->Title, QStringLiteral("changed"));
    QCOMPARE(static_cast<QLabel *>(m_editor->formulaTable()->cellWidget(1, 1))->text(), QStringLiteral("changed"));

    // Cancel gives back the formula as it was before Modify, at its place.
    ui->btn_modify->click();
    // Zone 7 was saved above, so Cancel has to bring back 7: neither the 9 set here nor the 1 the
    // formula was first stored with.
    current()->Inputs[0][0]->Zone0 = QStringLiteral("000009");
    current()->Outputs.clear();
    ui->lineEdit_title->setText(QStringLiteral("dropped"));
    ui->btn_cancel->click();
    QCOMPARE(m_editor->currentIndex(), 1);
    QCOMPARE(current()->Id, id);
    QCOMPARE(describe(*current()), QStringLiteral("1|11:0:000007:01::|13:8:000001:::"));
    // The canvas keeps its own pointer to the formula. If Cancel put another object into the list
    // without telling the canvas, the canvas would go on using the discarded one.
    QCOMPARE(m_editor->canvas()->m_pFormula, current());
    QCOMPARE(ui->lineEdit_title->text(), QStringLiteral("changed"));
    QCOMPARE(ui->stackedWidget->currentIndex(), 1);
    QVERIFY(ui->btn_save->isHidden());
    // The database is read again to show that Cancel wrote nothing: zone 7 and the output are
    // still there.
    stored.reset(m_store->loadFormula(id));
    QCOMPARE(describe(*stored), QStringLiteral("1|11:0:000007:01::|13:8:000001:::"));

    // Back from viewing: the list.
    ui->btnBack->click();
    QCOMPARE(ui->stackedWidget->currentIndex(), 0);
    QVERIFY(!m_editor->canvas()->m_pFormula);
    QVERIFY(ui->widget_save->isHidden());
}

void tst_FormulaCommands::cancelRightAfterNewShowsTheList()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    // Nothing is entered before Cancel, so there is no earlier state to return to. The formula
    // must leave the list, and the page must change to the list, since there is nothing left to
    // show.
    m_editor->on_btn_new_clicked();
    m_editor->form()->btn_cancel->click();
    QCOMPARE(m_editor->formulas().size(), 1);
    QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 0);
    QVERIFY(!m_editor->canvas()->m_pFormula);
    QCOMPARE(storedIds(), listedIds());
}

void tst_FormulaCommands::incompleteNewFormulaIsDropped()
{
    openEditor();
    m_editor->on_btn_new_clicked();
    // Has an input but no output, which makes the formula incomplete. Save then discards it
    // silently instead of refusing with a message as it does for a broken step rule.
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|11:0:000002:03::|")));
    current()->Inputs.swap(content->Inputs);
    m_editor->form()->btn_save->click();
    // Nothing stored, no message; the canvas keeps nothing of the dropped formula.
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_editor->formulas().isEmpty());
    QVERIFY(!m_editor->canvas()->m_pFormula);
    QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_1")), 0);
}

void tst_FormulaCommands::cancelRestoresAStoredFormulaWithoutInputs()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    // A formula received from a controller may come without inputs.
    std::unique_ptr<CFormula> outputsOnly(parseFormula(QStringLiteral("1|11:0:000001:01::|13:8:000002:::")));
    // takeFirst() removes the only input group from the formula and qDeleteAll() frees its
    // elements, which nothing else holds any more. Inputs is empty afterwards, with no empty group
    // left in it.
    qDeleteAll(outputsOnly->Inputs.takeFirst());
    QVERIFY(m_store->insertFormula(*outputsOnly) > 0);
    // The formula without inputs now lies between two complete ones, so losing a neighbour or
    // restoring at the wrong place changes the list of ids.
    addFormulas(1, QStringLiteral("1|11:0:000001:03::|13:8:000003:::"));
    openEditor();
    const QList<int> ids = listedIds();
    m_editor->handleCellDoubleClick(1, 0);
    m_editor->form()->btn_modify->click();
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|11:0:000009:01::|")));
    // After the swap the formula has an input it never had in the store; Cancel has to make Inputs
    // empty again and must not take the formula for an incomplete new one.
    current()->Inputs.swap(content->Inputs);
    m_editor->form()->btn_cancel->click();
    // The formula is back as stored, at its place; no other formula went.
    QCOMPARE(listedIds(), ids);
    QCOMPARE(m_editor->currentIndex(), 1);
    QVERIFY(current()->Inputs.isEmpty());
    QCOMPARE(m_editor->formulaTable()->rowCount(), 3);
    QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 1);
}

void tst_FormulaCommands::backLeavesAnUnstorableEditAsStored()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    m_editor->handleCellDoubleClick(0, 0);
    m_editor->form()->btn_modify->click();
    // The list holds plain pointers and clear() does not free what they point to, so the elements
    // are deleted first.
    qDeleteAll(current()->Outputs);
    current()->Outputs.clear();
    // Without outputs the edit cannot be stored. Back neither asks nor refuses here; it drops the
    // edit and shows the list with the stored content.
    m_editor->form()->btnBack->click();
    QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 0);
    QVERIFY(m_messages.isEmpty());
    std::unique_ptr<CFormula> stored(m_store->loadFormula(m_editor->formulas().first()->Id));
    QCOMPARE(describe(*m_editor->formulas().first()), describe(*stored));
    QCOMPARE(m_editor->formulas().first()->Outputs.size(), 1);
}

void tst_FormulaCommands::stepRuleViolationStoresNothing_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("viaBack");
    // Each formula breaks exactly one rule: start zones 1 and 2, steps 2 and 3 in one group, and
    // output step 3 below input step 4. The expected message therefore does not depend on the
    // order in which the rules are checked.
    const QString zones = QStringLiteral("1|11:0:000001::000009::2x12:0:000002::000009::2|13:8:000001:::");
    const QString group = QStringLiteral("1|11:0:000001::000009::2x12:0:000001::000009::3|13:8:000001:::");
    const QString output = QStringLiteral("1|11:0:000001::000009::4|13:8:000001::000009::3");
    QTest::newRow("zones, save") << zones << "带步长元素区范围必须一致!" << false;
    QTest::newRow("group, save") << group << "与关系元素步长必须一致!" << false;
    QTest::newRow("output, save") << output << "输出元素步长不能小于输入元素步长!" << false;
    // Back saves a pending edit as well, so it has to stop at the same rules with the same
    // messages.
    QTest::newRow("zones, back") << zones << "带步长元素区范围必须一致!" << true;
    QTest::newRow("output, back") << output << "输出元素步长不能小于输入元素步长!" << true;
}

void tst_FormulaCommands::stepRuleViolationStoresNothing()
{
    QFETCH(QString, formula);
    QFETCH(QString, message);
    QFETCH(bool, viaBack);
    openEditor();
    QWidgetFormulaForm *ui = m_editor->form();
    m_editor->on_btn_new_clicked();
    std::unique_ptr<CFormula> content(parseFormula(formula));
    current()->Inputs.swap(content->Inputs);
    current()->Outputs.swap(content->Outputs);
    (viaBack ? ui->btnBack : ui->btn_save)->click();

    // Exactly one message: the failed check must not be followed by a second message about the
    // saving itself.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().icon, CMessageSink::Critical);
    QCOMPARE(m_messages.first().title, QStringLiteral("错误"));
    QCOMPARE(m_messages.first().text, message);
    QCOMPARE(m_messages.first().buttons.size(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInfo_1")), 0);
    // The input items are counted too, since a formula refused halfway could leave items behind
    // without a formula row.
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1")), 0);
    // Still editing the same unsaved formula.
    QCOMPARE(ui->stackedWidget->currentIndex(), 1);
    QVERIFY(!ui->btn_save->isHidden());
    QCOMPARE(current()->Id, -1);
    // The unsaved formula is already in formulas(), but it gets no table row before it is stored.
    QCOMPARE(m_editor->formulaTable()->rowCount(), 0);
}

void tst_FormulaCommands::formulaLimitHolds_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("refused");
    // With 999 stored the new formula is number 1000 and is allowed; with 1000 stored it would be
    // number 1001 and is refused.
    QTest::newRow("999") << 999 << false;
    QTest::newRow("1000") << 1000 << true;
}

void tst_FormulaCommands::formulaLimitHolds()
{
    QFETCH(int, stored);
    QFETCH(bool, refused);
    // Formulas of another type count as well.
    QVERIFY(ZoneTestProject::run(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "insert into FormulaInfo_1 (ControllerId, Type, Level, Title) select 1, 6, 1, 'f' from n")
            .arg(stored)));
    openEditor();
    m_editor->on_btn_new_clicked();
    if (refused) {
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().title, QStringLiteral("提示"));
        QCOMPARE(m_messages.first().text, QStringLiteral("公式数量不能超过1000"));
        QCOMPARE(m_messages.first().icon, CMessageSink::Critical);
        QVERIFY(m_editor->formulas().isEmpty());
        QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 0);
    } else {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_editor->formulas().size(), 1);
        QCOMPARE(m_editor->form()->stackedWidget->currentIndex(), 1);
    }
}

// ---- delete ----------------------------------------------------------------------

void tst_FormulaCommands::deleteRemovesTheSelectedRows()
{
    addFormulas(6, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    const QList<int> before = listedIds();
    // The rows are given out of order on purpose. Removing row 2 first would move the later rows
    // up by one, so the deletion must not apply the old row numbers one after the other.
    selectRows({2, 5, 3});
    m_editor->form()->btn_dele->click();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("确定删除?"));
    QCOMPARE(m_messages.first().title, QStringLiteral("提示"));
    // Of t1 to t6, rows 2, 3 and 5 go, which leaves t1, t2 and t5; t5 moves from row 4 to row 2.
    QCOMPARE(listedIds(), (QList<int>{before[0], before[1], before[4]}));
    QCOMPARE(storedIds(), listedIds());
    QCOMPARE(m_editor->formulaTable()->rowCount(), 3);
    QCOMPARE(static_cast<QLabel *>(m_editor->formulaTable()->cellWidget(2, 1))->text(), QStringLiteral("t5"));
    // Each formula has one input, so three formulas left means three input items. More would mean
    // that items of deleted formulas stayed behind.
    QCOMPARE(count(QStringLiteral("select count(*) from FormulaInItems_1")), 3);
    QCOMPARE(m_editor->form()->radioButton_Alarm->text(), QStringLiteral("火警\n3"));
}

void tst_FormulaCommands::deleteAnsweredNoKeepsEverything()
{
    addFormulas(2, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    selectRows({0});
    // Must be set before the command runs, because the question is answered during the call and
    // not afterwards.
    m_answer = 1;
    m_editor->on_btn_dele_clicked();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_editor->formulas().size(), 2);
    QCOMPARE(storedIds().size(), 2);
}

// ---- store failures --------------------------------------------------------------

void tst_FormulaCommands::storeFailureKeepsTheListEqualToTheDatabase_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("message");
    // Refusing the input items makes the saving fail while the formula is being written, so a
    // half-written formula would show up in the checks.
    QTest::newRow("new") << "new" << "before insert on FormulaInItems_1" << "联动公式保存失败!";
    QTest::newRow("modify") << "modify" << "before insert on FormulaInItems_1" << "联动公式保存失败!";
    // Only t2, the middle one of three, is refused. The other two can still be deleted, which
    // tests a deletion that succeeds in part.
    QTest::newRow("delete") << "delete" << "before delete on FormulaInfo_1 when old.Title = 't2'"
                            << "联动公式删除失败!";
}

void tst_FormulaCommands::storeFailureKeepsTheListEqualToTheDatabase()
{
    QFETCH(QString, command);
    QFETCH(QString, trigger);
    QFETCH(QString, message);
    addFormulas(3, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    QWidgetFormulaForm *ui = m_editor->form();
    // Comes after addFormulas(), whose own inserts the trigger would refuse as well.
    QVERIFY(ZoneTestProject::run(
        QStringLiteral("create trigger refuse %1 begin select raise(abort, 'refused'); end").arg(trigger)));
    // Joins formula id, zone and device number of all input items into one text, so that a lost,
    // added or changed item shows in a single comparison.
    const QString itemsBefore = ZoneTestProject::text(
        QStringLiteral("select group_concat(FormulaId || Zone0 || DevNum0) from FormulaInItems_1"));

    if (command == QLatin1String("delete")) {
        selectRows({0, 1, 2});
        m_editor->on_btn_dele_clicked();
    } else {
        if (command == QLatin1String("new")) {
            m_editor->on_btn_new_clicked();
            std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|11:0:000002:03::|13:8:000004:::")));
            current()->Inputs.swap(content->Inputs);
            current()->Outputs.swap(content->Outputs);
        } else {
            m_editor->handleCellDoubleClick(0, 0);
            ui->btn_modify->click();
            // Changes device 01 to 09. If the refused save had replaced the stored items, 09 or a
            // gap would appear in the text compared below.
            current()->Inputs[0][0]->DevNum0 = QStringLiteral("09");
        }
        ui->btn_save->click();
        // The editing goes on; Back stops there too, Cancel ends it.
        QVERIFY(!ui->btn_save->isHidden());
        // Back tries to save again and meets the same trigger, so the page stays at 1 and a second
        // message is raised.
        ui->btnBack->click();
        QCOMPARE(ui->stackedWidget->currentIndex(), 1);
        ui->btn_cancel->click();
        // Cancel of a new formula goes back to the list by itself.
        if (ui->stackedWidget->currentIndex() == 1)
            ui->btnBack->click();
        QCOMPARE(ui->stackedWidget->currentIndex(), 0);
    }
    QVERIFY(m_messages.size() >= 1);
    // The last message is the one to check, since the deletion asks for confirmation before it can
    // fail.
    QCOMPARE(m_messages.last().text, message);
    QCOMPARE(m_messages.last().title, QStringLiteral("错误"));
    QCOMPARE(listedIds(), storedIds());
    QCOMPARE(m_editor->formulaTable()->rowCount(), storedIds().size());
    // Equal ids are not enough: after a failed change the listed formula could still carry the
    // unsaved elements, so the content is compared row by row.
    for (int row = 0; row < m_editor->formulas().size(); ++row) {
        std::unique_ptr<CFormula> stored(m_store->loadFormula(m_editor->formulas().at(row)->Id));
        QCOMPARE(describe(*m_editor->formulas().at(row)), describe(*stored));
    }
    const QString itemsAfter = ZoneTestProject::text(
        QStringLiteral("select group_concat(FormulaId || Zone0 || DevNum0) from FormulaInItems_1"));
    if (command == QLatin1String("delete")) {
        // Rows 0 and 2 went; the formula the store kept is still listed.
        QCOMPARE(storedIds().size(), 1);
        QCOMPARE(static_cast<QLabel *>(m_editor->formulaTable()->cellWidget(0, 1))->text(), QStringLiteral("t2"));
    } else {
        QCOMPARE(itemsAfter, itemsBefore);
        // One message from Save and one from Back. Cancel adds none.
        QCOMPARE(m_messages.size(), 2);
    }
}

// ---- new from an example ---------------------------------------------------------

void tst_FormulaCommands::newFromExampleSpreadsTheZoneRange()
{
    // The zones come before the editor is used, because the range that the example is spread over
    // is taken from the project's zones, here 1 to 40.
    QVERIFY(ZoneTestProject::fillZones(40));
    std::unique_ptr<CFormula> example(
        parseFormula(QStringLiteral("1|11:0:000001::000003::2x12:0:000001:04::|13:8:000001::000003::2;13:8:000005:::")));
    example->Title = QStringLiteral("stepped example");
    const int exampleId = m_store->insertExampleFormula(*example);
    QVERIFY(exampleId > 0);
    openEditor();
    m_editor->form()->radioButton_Example->click();
    // Switching to the examples loads them in the background, so the list must not be searched
    // before the load has ended.
    waitForLoad();
    QVERIFY(!m_editor->form()->btn_newExample->isHidden());
    // The row is looked up by id, since the position of the new example among the others is not
    // known.
    int row = -1;
    for (int i = 0; i < m_editor->formulas().size(); ++i) {
        if (m_editor->formulas().at(i)->Id == exampleId)
            row = i;
    }
    QVERIFY(row >= 0);
    selectRows({row});
    m_editor->form()->btn_newExample->click();

    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, QStringLiteral("由示例新建完成，已保存到真实联动公式中"));
    QCOMPARE(m_messages.first().icon, CMessageSink::Warning);
    const QList<int> ids = storedIds();
    QCOMPARE(ids.size(), 1);
    std::unique_ptr<CFormula> stored(m_store->loadFormula(ids.first()));
    const QString range = m_project.project()->zoneNumberRange().join(QLatin1Char('-'));
    QCOMPARE(range, QStringLiteral("000001-000040"));
    // Only the stepped elements change: the range 1 to 3 becomes 1 to 40 with step 2 kept. The
    // input at zone 1 and the output at zone 5 have no step and are copied as they are.
    QCOMPARE(describe(*stored), QStringLiteral("1|11:0:000001::000040::2:0x12:0:000001:04::|13:8:000001::000040::2:0;"
                                               "13:8:000005:::"));
    QCOMPARE(stored->Title, QStringLiteral("stepped example"));
    // The window stays on the example set; the sample itself is unchanged.
    QCOMPARE(int(m_editor->currentType()), int(ExampleFormulas));
    // The stepped input still ends at zone 3 and the other input has an empty end zone, which
    // accounts for the comma at the end.
    QCOMPARE(ZoneTestProject::text(QStringLiteral("select group_concat(Zone1) from FormulaInItems_Example "
                                                  "where FormulaId = %1").arg(exampleId)),
             QStringLiteral("000003,"));
    // The test removes its example itself; a formula object with just the id filled in is enough
    // for that.
    CFormula byId;
    byId.Id = exampleId;
    QVERIFY(m_store->deleteExample(byId));
}

// ---- element editing -------------------------------------------------------------

void tst_FormulaCommands::elementEditorsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<int>("editor");
    QTest::newRow("device 250") << 23 << 250 << int(QWidgetFormula::DefineElement);
    QTest::newRow("device 240") << 23 << 240 << int(QWidgetFormula::DefineElement);
    // The same kind can open different editors: a timer uses the general element editor on type
    // 250 and an editor of its own on type 240.
    QTest::newRow("timer 250") << 960 << 250 << int(QWidgetFormula::DefineElement);
    QTest::newRow("timer 240") << 960 << 240 << int(QWidgetFormula::SetTimer);
    QTest::newRow("key 240") << 900 << 240 << int(QWidgetFormula::DefineKeyLed);
    QTest::newRow("led 240") << 901 << 240 << int(QWidgetFormula::DefineKeyLed);
    QTest::newRow("indicator 240") << 902 << 240 << int(QWidgetFormula::SetButtonNo);
    QTest::newRow("nac2 240") << 905 << 240 << int(QWidgetFormula::DefineNAC);
    QTest::newRow("relay 240") << 906 << 240 << int(QWidgetFormula::DefineNAC);
    QTest::newRow("input point 240") << 903 << 240 << int(QWidgetFormula::NoEditor);
    QTest::newRow("reset 250") << 950 << 250 << int(QWidgetFormula::NoEditor);
    QTest::newRow("self check 240") << 951 << 240 << int(QWidgetFormula::NoEditor);
    // Kind 907 has no editor on type 240, while type 250 falls back to the general element editor
    // for it.
    QTest::newRow("other 240") << 907 << 240 << int(QWidgetFormula::NoEditor);
    QTest::newRow("other 250") << 907 << 250 << int(QWidgetFormula::DefineElement);
}

void tst_FormulaCommands::elementEditorsByKind()
{
    QFETCH(int, kind);
    QFETCH(int, controllerType);
    QTEST(int(QWidgetFormula::elementEditorFor(kind, controllerType)), "editor");
}

void tst_FormulaCommands::elementWithoutEditorKeepsTheWindowUsable()
{
    // Set before the editor opens, because the choice of element editor depends on the controller
    // type as well as on the kind.
    CConfig::instance()->m_nControllerType = 240;
    openEditor();
    m_editor->on_btn_new_clicked();
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("100|950:11:0:0::|904:6:000001:::")));
    current()->Inputs.swap(content->Inputs);
    current()->Outputs.swap(content->Outputs);
    // With no editor to open, the window must not be locked: no panel would be there whose closing
    // could unlock it again.
    m_editor->handleElementEdit(current()->Inputs[0][0], false);
    QVERIFY(!m_editor->editedElement());
    QVERIFY(m_editor->form()->btnBack->isEnabled());
    QVERIFY(m_editor->form()->widget_save->isEnabled());
}

void tst_FormulaCommands::editorOfTheElementKindOpens_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("editor");
    QTest::newRow("timer 250") << 250 << "QWidgetDefineElement";
    QTest::newRow("timer 240") << 240 << "QWidgetSetTimer";
}

void tst_FormulaCommands::editorOfTheElementKindOpens()
{
    QFETCH(int, controllerType);
    QFETCH(QString, editor);
    CConfig::instance()->m_nControllerType = controllerType;
    openEditor();
    m_editor->on_btn_new_clicked();
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("100|960:48:08:30::|904:6:000001:::")));
    current()->Inputs.swap(content->Inputs);
    current()->Outputs.swap(content->Outputs);
    // The element is owned by the formula now. The pointer stays usable through the test because
    // cancelling the edit of an existing element does not remove it.
    CElement *timer = current()->Inputs[0][0];
    m_editor->handleElementEdit(timer, false);
    QCOMPARE(m_editor->editedElement(), timer);
    QWidget *panel = nullptr;
    for (QWidget *child : m_editor->findChildren<QWidget *>()) {
        // Looking up the class by name lets one loop serve both editors, which have no common type
        // in this test beyond QWidget.
        if (child->metaObject()->className() == editor)
            panel = child;
    }
    QVERIFY(panel);
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->x(), controllerType == 250 ? 150 : 200);
    // While the panel is open, Back, the save buttons and the page behind it are locked, so the
    // formula cannot be closed or replaced under the element being edited.
    QVERIFY(!m_editor->form()->btnBack->isEnabled());
    QVERIFY(!m_editor->form()->widget_save->isEnabled());
    QVERIFY(!m_editor->form()->stackedWidget->isEnabled());
    // Cancelling the edit of an element already there keeps it.
    QVERIFY(QMetaObject::invokeMethod(panel, "on_pButton_cancel_clicked"));
    QCOMPARE(current()->Inputs[0].size(), 1);
    QVERIFY(m_editor->form()->btnBack->isEnabled());
    QVERIFY(m_editor->form()->stackedWidget->isEnabled());
    // The editor is kept for the next edit.
    m_editor->handleElementEdit(timer, false);
    // Counts the panels after a second edit. Creating a new one each time would make it 2.
    int panels = 0;
    for (QWidget *child : m_editor->findChildren<QWidget *>())
        panels += child->metaObject()->className() == editor ? 1 : 0;
    QCOMPARE(panels, 1);
    m_editor->handleElementEditOk(false);
}

void tst_FormulaCommands::cancelledEditorOfADroppedDeviceRemovesIt()
{
    openEditor();
    m_editor->on_btn_new_clicked();
    // The blank in the zone field stands for a device that was just dropped and has no zone yet.
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|23:1: :::|74:4:000005:::")));
    current()->Inputs.swap(content->Inputs);
    current()->Outputs.swap(content->Outputs);
    CElementContainer *canvas = m_editor->canvas();
    // The elements were swapped in behind the canvas, so it has no boxes for them until it is
    // rebuilt, and the selection below would find nothing.
    canvas->rebuild();
    // The scene holds other items besides element boxes; the cast gives null for those, and they
    // are skipped.
    const auto select = [canvas](const CElement *element) {
        for (QGraphicsItem *item : canvas->scene()->items()) {
            auto *box = dynamic_cast<CElementGraphicsItem *>(item);
            if (box && box->m_pElement == element)
                box->setSelected(true);
        }
    };
    CElement *dropped = current()->Inputs[0][0];
    select(dropped);
    // The second argument marks the element as newly dropped. This is what makes Cancel remove it,
    // whereas an element that was there before is kept.
    m_editor->handleElementEdit(dropped, true);
    auto *editor = m_editor->findChild<QWidgetDefineElement *>();
    QVERIFY(editor);
    QCOMPARE(editor->element(), dropped);
    editor->on_pButton_cancel_clicked();
    // Either form is accepted, no group at all or an empty one. The dropped pointer is not used
    // again after this point.
    QVERIFY(current()->Inputs.isEmpty() || current()->Inputs[0].isEmpty());
    QVERIFY(m_editor->form()->btnBack->isEnabled());

    // Confirmed: the canvas takes the element's zone as its default zone.
    std::unique_ptr<CFormula> again(parseFormula(QStringLiteral("1|23:1: :::|")));
    current()->Inputs.swap(again->Inputs);
    canvas->rebuild();
    // Emptied first, so that the check below can pass only if confirming the edit sets the zone.
    canvas->m_strDefaultZone.clear();
    CElement *confirmed = current()->Inputs[0][0];
    m_editor->handleElementEdit(confirmed, true);
    // Stands in for typing the zone into the panel; confirming then hands zone 5 on to the canvas.
    confirmed->Zone0 = QStringLiteral("000005");
    m_editor->handleElementEditOk(true);
    QCOMPARE(canvas->m_strDefaultZone, QStringLiteral("000005"));
    QCOMPARE(current()->Inputs[0].size(), 1);
}

void tst_FormulaCommands::saveNoticeWhileEditingWaitsForTheEdit()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    // Viewing only: no element editor opens, since its change would never be stored.
    m_editor->handleCellDoubleClick(0, 0);
    m_editor->handleElementEdit(current()->Inputs[0][0], false);
    QVERIFY(!m_editor->editedElement());
    m_editor->form()->btnBack->click();

    m_editor->on_btn_new_clicked();
    CFormula *edited = current();
    std::unique_ptr<CFormula> content(parseFormula(QStringLiteral("1|11:0:000002:03::|13:8:000004:::")));
    edited->Inputs.swap(content->Inputs);
    edited->Outputs.swap(content->Outputs);
    // Formulas received from the controller are saved meanwhile.
    addFormulas(1, QStringLiteral("1|11:0:000005:01::|13:8:000005:::"));
    // A reload at this moment would replace the list and with it the formula being edited. The
    // editor must only remember that a reload is due.
    m_editor->receiveSaveOk(true);
    QVERIFY(!m_editor->isLoading());
    // These two are the formula loaded at the start and the unsaved one; the one received
    // meanwhile is still missing from the list.
    QCOMPARE(m_editor->formulas().size(), 2);
    QCOMPARE(current(), edited);
    QCOMPARE(m_editor->canvas()->m_pFormula, edited);
    QCOMPARE(m_editor->form()->radioButton_Alarm->text(), QStringLiteral("火警\n2"));

    m_editor->form()->btn_save->click();
    // Ending the edit lets the postponed reload run. It finishes later, so the size is polled
    // until all three formulas are listed: the first, the received one and the one just saved.
    QTRY_COMPARE(m_editor->formulas().size(), 3);
    waitForLoad();
    QCOMPARE(listedIds(), storedIds());
    QCOMPARE(m_editor->formulaTable()->rowCount(), 3);
}

void tst_FormulaCommands::canvasStaysDrawnWhileAnElementEditorIsOpen()
{
    addFormulas(1, QStringLiteral("1|11:0:000001:01::x12:0:000002:03::+12:0:000003:::|13:8:000001:::;13:8:000002:::"));
    openEditor();
    m_editor->show();
    // The window has to be on screen first, because the layout gives the widgets their final
    // positions only then, and isVisible() is false for children of a hidden window.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor));
    m_editor->handleCellDoubleClick(0, 0);
    m_editor->form()->btn_modify->click();
    CElementContainer *canvas = m_editor->canvas();
    // The drawing of the formula, as the window shows it.
    const QRect drawn = canvas->mapFromScene(canvas->scene()->itemsBoundingRect()).boundingRect();
    // Moves the rectangle from viewport to window coordinates, so that it can be compared with the
    // panel's geometry.
    const QRect drawing(canvas->viewport()->mapTo(m_editor, drawn.topLeft()), drawn.size());
    // The first input and the last output lie at opposite ends of the formula, so a panel placed
    // to suit only one side would cover the drawing for the other.
    for (CElement *element : {current()->Inputs[0][0], current()->Outputs[1]}) {
        for (QGraphicsItem *item : canvas->scene()->items()) {
            auto *box = dynamic_cast<CElementGraphicsItem *>(item);
            // Sets the flag on every item, true for one and false for the rest, so the edit button
            // finds exactly one element selected in each round.
            item->setSelected(box && box->m_pElement == element);
        }
        QTest::mouseClick(m_editor->form()->btn_editItem, Qt::LeftButton);
        auto *panel = m_editor->findChild<QWidgetDefineElement *>();
        QVERIFY(panel && panel->isVisible());
        QVERIFY2(!panel->geometry().intersects(drawing),
                 qPrintable(QStringLiteral("editor %1,%2 %3x%4 over the drawing %5,%6 %7x%8")
                                .arg(panel->x()).arg(panel->y()).arg(panel->width()).arg(panel->height())
                                .arg(drawing.x()).arg(drawing.y()).arg(drawing.width()).arg(drawing.height())));
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("pButton_cancel")), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
    }
}

void tst_FormulaCommands::separatorsAreRefusedWhereTyped_data()
{
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("field");
    // Of the three keys a, = and b only the middle one is refused, so ab stays in the field and a
    // single message is raised.
    QTest::newRow("title, =") << true << "a=b" << "ab" << "名称";
    QTest::newRow("title, @") << true << "x@y" << "xy" << "名称";
    QTest::newRow("description, &") << false << "a&b" << "ab" << "注释";
    QTest::newRow("description, $") << false << "5$" << "5" << "注释";
}

void tst_FormulaCommands::separatorsAreRefusedWhereTyped()
{
    QFETCH(bool, title);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, field);
    addFormulas(1, QStringLiteral("1|11:0:000001:01::|13:8:000001:::"));
    openEditor();
    QWidgetFormulaForm *ui = m_editor->form();
    m_editor->handleCellDoubleClick(0, 0);
    const int id = current()->Id;
    ui->btn_modify->click();
    QLineEdit *edit = title ? ui->lineEdit_title : ui->lineEdit_desc;
    edit->clear();
    // Sends the text key by key, as a user would, so the refusal of a single character is tested.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), kept);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().text.startsWith(field + QStringLiteral("不能包含")), qPrintable(m_messages.first().text));
    // Saving works after a refused key, because the character never got into the field.
    ui->btn_save->click();
    std::unique_ptr<CFormula> stored(m_store->loadFormula(id));
    QCOMPARE(title ? stored->Title : stored->Description, kept);

    // A text that reaches the field otherwise is refused on saving.
    m_messages.clear();
    ui->btn_modify->click();
    // setText() bypasses the check made on each key, so the separator does get into the field and
    // Save has to catch it.
    edit->setText(typed);
    ui->btn_save->click();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().text.startsWith(field));
    QVERIFY(!ui->btn_save->isHidden());
    stored.reset(m_store->loadFormula(id));
    // The stored text is still the one from the first save, and the edit stays open for
    // correction.
    QCOMPARE(title ? stored->Title : stored->Description, kept);
}

// Supplies main() with an application object for the widgets. Because the class with Q_OBJECT is
// declared in a source file and not in a header, the generated moc code has to be included after
// it, or linking fails.
QTEST_MAIN(tst_FormulaCommands)
#include "tst_formulacommands.moc"
