// The formula canvas: moves and merges of elements, deleting and toggling,
// and the relation editor.
#include "tst_formulacanvas.h"

// The start is given as column, row but the expected selection as row, column, so the two points
// must not be compared directly. The last column counts the merge questions asked.
void tst_FormulaCanvas::inputMoves_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QPoint>("from"); // column, row
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("selected"); // row, column
    QTest::addColumn<int>("questions");

    // The first group has three inputs and the second one, so the relation stands in column 3. The
    // kinds all differ, which keeps the merge question out of the rows that test plain moves.
    const QString abc = QStringLiteral("1|1:1:000001:01::x2:1:000001:02::x3:1:000001:03::+4:1:000002:01::|13:7:3:1::");
    QTest::newRow("one cell right swaps") << abc << QPoint(0, 0) << QPointF(150, 40) << 0
        << "1|2:1:000001:02::x1:1:000001:01::x3:1:000001:03::+4:1:000002:01::|13:7:3:1::" << QPoint(0, 1) << 0;
    QTest::newRow("small move stays") << abc << QPoint(1, 0) << QPointF(180, 70) << 0 << abc << QPoint(0, 1) << 0;
    // x 330 lies in the relation column and means "append to this group"; x 420 in the next row
    // lies beyond it and leaves the formula alone.
    QTest::newRow("relation column sends to the end") << abc << QPoint(0, 0) << QPointF(330, 40) << 0
        << "1|2:1:000001:02::x3:1:000001:03::x1:1:000001:01::+4:1:000002:01::|13:7:3:1::" << QPoint(0, 3) << 0;
    QTest::newRow("past the relation column changes nothing") << abc << QPoint(0, 0) << QPointF(420, 40) << 0
        << abc << QPoint(0, 0) << 0;
    // Element 4 was alone in the second group. Once it is inserted at column 1 of the first, its
    // old group is empty and must vanish, so no + remains in the result.
    QTest::newRow("only element into another group") << abc << QPoint(0, 1) << QPointF(110, 30) << 0
        << "1|1:1:000001:01::x4:1:000002:01::x2:1:000001:02::x3:1:000001:03::|13:7:3:1::" << QPoint(0, 1) << 0;
    QTest::newRow("below the last group starts one") << abc << QPoint(2, 0) << QPointF(30, 230) << 0
        << "1|1:1:000001:01::x2:1:000001:02::+4:1:000002:01::+3:1:000001:03::|13:7:3:1::" << QPoint(2, 0) << 0;
    const QString devices = QStringLiteral("1|1:1:5:3::x2:1:5:1::x1:1:5:7::|13:7:3:1::");
    // Device 7 is dropped on device 3 of the same kind and zone, which raises the question.
    // Accepting gives the range 3 to 7; refusing, in the next row, falls back to an ordinary move
    // to the front.
    QTest::newRow("two devices merge") << devices << QPoint(2, 0) << QPointF(30, 30) << 0
        << "1|1:1:5:3::7x2:1:5:1::|13:7:3:1::" << QPoint(0, 0) << 1;
    QTest::newRow("merge refused reorders") << devices << QPoint(2, 0) << QPointF(30, 30) << 1
        << "1|1:1:5:7::x1:1:5:3::x2:1:5:1::|13:7:3:1::" << QPoint(0, 0) << 1;
    // Zone 2 is dropped on zone 8 and the merged element runs from 2 to 8. The group it came from
    // is emptied and disappears.
    QTest::newRow("zones merge across groups") << "1|1:1:8:::+1:1:2:::|13:7:3:1::" << QPoint(0, 1)
        << QPointF(30, 30) << 0 << "1|1:1:2::8:|13:7:3:1::" << QPoint(0, 0) << 1;
    // The pair cannot be merged, so the move reorders at once and no question is asked.
    QTest::newRow("device and zone do not merge") << "1|1:1:5:3::x1:1:6:::|13:7:3:1::" << QPoint(1, 0)
        << QPointF(30, 30) << 0 << "1|1:1:6:::x1:1:5:3::|13:7:3:1::" << QPoint(0, 0) << 0;
}

void tst_FormulaCanvas::inputMoves()
{
    QFETCH(QString, formula);
    showFormula(formula);
    QFETCH(int, answer);
    // Must be set before the move, because the question is asked and answered while
    // handleInItemMove() runs.
    m_answer = answer;
    QFETCH(QPoint, from);
    QFETCH(QPointF, to);
    // The handler is called directly with the position of the source cell, so the result is there
    // on return, without the queue a real drag goes through.
    m_canvas->handleInItemMove(QPointF(m_canvas->columnX(from.x()), m_canvas->rowY(from.y())), to);
    QFETCH(QString, after);
    QCOMPARE(describe(*m_formula), after);
    QFETCH(QPoint, selected);
    QCOMPARE(QPoint(m_canvas->m_nSelectedRow, m_canvas->m_nSelectedColumn), selected);
    QFETCH(int, questions);
    QCOMPARE(m_messages.size(), questions);
    if (!m_messages.isEmpty()) {
        QCOMPARE(m_messages.first().title, QStringLiteral("合并确认"));
        QCOMPARE(m_messages.first().text, QStringLiteral("是否合并为跨区/设备元素?"));
        QCOMPARE(m_messages.first().icon, CMessageSink::Warning);
    }
}

// Outputs form one column, so only the target row matters as long as the point stays on the output
// side. y 500 is far below the last output and means the end of the list.
void tst_FormulaCanvas::outputMoves_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("selectedRow");

    const QString three = QStringLiteral("1|1:1:1:1::|13:7:1:1::;14:7:1:2::;15:7:1:3::");
    QTest::newRow("down two rows") << three << 0 << QPointF(250, 240) << "1|1:1:1:1::|14:7:1:2::;15:7:1:3::;13:7:1:1::" << 2;
    QTest::newRow("below the last goes to the end") << three << 1 << QPointF(250, 500)
                                                    << "1|1:1:1:1::|13:7:1:1::;15:7:1:3::;14:7:1:2::" << 2;
    QTest::newRow("into the inputs changes nothing") << three << 1 << QPointF(30, 30) << three << 1;
    QTest::newRow("same row changes nothing") << three << 1 << QPointF(260, 150) << three << 1;
    // Dropping 7 on 3 merges them without this test setting an answer, so the row relies on
    // m_answer being 0, which accepts.
    QTest::newRow("devices of one zone merge") << "1|1:1:1:1::|13:7:5:3::;13:7:5:7::" << 1 << QPointF(250, 30)
                                               << "1|1:1:1:1::|13:7:5:3::7" << 0;
}

void tst_FormulaCanvas::outputMoves()
{
    QFETCH(QString, formula);
    showFormula(formula);
    // The relation takes the column right after the inputs and outputs the one after that: with
    // one input column, outputs are in column 2.
    const int output = static_cast<int>(m_canvas->m_dInputColumns) + 1;
    QFETCH(int, from);
    QFETCH(QPointF, to);
    m_canvas->handleOutItemMove(QPointF(m_canvas->columnX(output), m_canvas->rowY(from)), to);
    QFETCH(QString, after);
    QCOMPARE(describe(*m_formula), after);
    QFETCH(int, selectedRow);
    // A move that changes nothing must also leave the dragged output's own row selected.
    QCOMPARE(m_canvas->m_nSelectedRow, selectedRow);
}

// Two elements merge if kind and zone agree and both name a single device, or if both are whole
// zones. Anything that is already a range is refused.
void tst_FormulaCanvas::mergeRules_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("merged"); // empty: cannot merge

    QTest::newRow("devices 3 and 7") << "1:1:5:3::" << "1:1:5:7::" << "1:1:5:3::7";
    // The lower number becomes the start whichever element was dragged, so both orders of 3 and 7
    // give the same range.
    QTest::newRow("devices 7 and 3") << "1:1:5:7::" << "1:1:5:3::" << "1:1:5:3::7";
    QTest::newRow("zones 8 and 2") << "1:1:8:::" << "1:1:2:::" << "1:1:2::8:";
    // The numbers are equal but the texts differ, so this does not count as the same device. The
    // result carries the moved element's spelling, 05, at both ends.
    QTest::newRow("5 and 05 keep the moved text") << "1:1:5:5::" << "1:1:5:05::" << "1:1:5:05::05";
    QTest::newRow("device and whole zone") << "1:1:5:3::" << "1:1:6:::" << "";
    QTest::newRow("different kinds") << "1:1:5:3::" << "2:1:5:7::" << "";
    QTest::newRow("range already") << "1:1:5:3::7" << "1:1:5:9::" << "";
    QTest::newRow("same device") << "1:1:5:3::" << "1:1:5:3::" << "";
    QTest::newRow("devices of two zones") << "1:1:5:3::" << "1:1:6:3::" << "";
}

void tst_FormulaCanvas::mergeRules()
{
    QFETCH(QString, target);
    QFETCH(QString, moved);
    QFETCH(QString, merged);
    std::unique_ptr<CElement> targetElement(parseElement(target, false));
    std::unique_ptr<CElement> movedElement(parseElement(moved, false));
    QCOMPARE(canMergeElements(*targetElement, *movedElement), !merged.isEmpty());
    // mergeElements() is called only after canMergeElements() has agreed; the result is left in
    // the target element.
    if (!merged.isEmpty()) {
        mergeElements(*targetElement, *movedElement);
        QCOMPARE(describe(*targetElement), merged);
    }
}

void tst_FormulaCanvas::draggedBoxIsHandledAfterItsEvent()
{
    showFormula(QStringLiteral("1|1:1:000001:01::x2:1:000001:02::|13:7:3:1::"));
    // The move rebuilds the picture; the box it came from must outlive its
    // own mouse handling.
    dragBox(m_scene.get(), {48, 48}, {150, 50});
    // Nothing has changed yet: the release only queued the move. QTRY_COMPARE then runs the event
    // loop until the new order appears.
    QCOMPARE(describe(*m_formula), QStringLiteral("1|1:1:000001:01::x2:1:000001:02::|13:7:3:1::"));
    QTRY_COMPARE(describe(*m_formula), QStringLiteral("1|2:1:000001:02::x1:1:000001:01::|13:7:3:1::"));

    // A move from a picture that was rebuilt meanwhile is dropped.
    dragBox(m_scene.get(), {48, 48}, {150, 50});
    // Rebuilding between the release and the event loop makes the queued move stale. When
    // processEvents() delivers it, the formula must keep the order left by the first drag.
    m_canvas->rebuild();
    QCoreApplication::processEvents();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:000001:02::x1:1:000001:01::|13:7:3:1::"));
}

void tst_FormulaCanvas::doubleClickAsksForTheEditorOnlyWhileEditing()
{
    for (bool editable : {false, true}) {
        showFormula(QStringLiteral("1|1:1:000001:01::|13:7:3:1::"), editable);
        // A new spy on each pass starts counting at zero, so the viewing pass cannot affect the
        // editing pass.
        QSignalSpy edits(m_canvas.get(), &CElementContainer::elementEdit);
        // Qt reports a double click as press, release, double click, release; the same sequence is
        // sent so that the box sees what a real mouse would cause.
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {48, 48}, {48, 48});
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {48, 48}, {48, 48});
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseDoubleClick, {48, 48}, {48, 48});
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {48, 48}, {48, 48});
        QCoreApplication::processEvents();
        QCOMPARE(edits.count(), editable ? 1 : 0);
        if (editable) {
            QCOMPARE(edits.first().at(0).value<CElement *>(), m_formula->Inputs.first().first());
            // False marks an existing element, in contrast to the true sent after a drop.
            QCOMPARE(edits.first().at(1).toBool(), false);
        }
        // Viewing: boxes stay where they are.
        dragBox(m_scene.get(), {48, 48}, {150, 50});
        QCoreApplication::processEvents();
        QCOMPARE(m_formula->Inputs.first().size(), 1);
    }
}

void tst_FormulaCanvas::deleteAndToggleSelected()
{
    showFormula(QStringLiteral("1|1:1:1:1::x2:1:1:2::x3:1:1:3::+4:1:2:1::|13:7:3:1::;14:7:3:2::"));
    // Selects the element box at a cell and leaves other selected boxes alone, so several calls
    // build up a selection. Lines and blanks found at the same point are skipped.
    auto select = [this](int column, int row) {
        for (QGraphicsItem *item : m_scene->items(QPointF(m_canvas->columnX(column), m_canvas->rowY(row)))) {
            if (dynamic_cast<CElementGraphicsItem *>(item))
                item->setSelected(true);
        }
    };
    select(0, 0);
    select(2, 0);
    // Elements 1 and 3 go in one call. Removing the first shifts the rest left, so deletion must
    // not trust the old column numbers: 3 has to go and 2 has to stay.
    m_canvas->deleteSelected();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:1:2::+4:1:2:1::|13:7:3:1::;14:7:3:2::"));

    select(0, 1);
    // The second group holds only element 4, so marking it completes the group and the mark
    // spreads to the outputs.
    m_canvas->toggleSelectedInputs();
    QVERIFY(m_formula->Inputs[1][0]->Marked);
    // After the deletion the longest group has one input, which puts the relation in column 1 and
    // the outputs in column 2.
    QVERIFY(describeScene(*m_canvas).contains("out 2,1 14 L M"));

    // Without this the input toggled above could still be selected and would be deleted along with
    // the output.
    m_scene->clearSelection();
    select(2, 1);
    m_canvas->deleteSelected();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:1:2::+4:1:2:1::|13:7:3:1::"));
    // The last output was removed, so the selection moves up to the one that remains, at row 0,
    // column 2.
    QCOMPARE(QPoint(m_canvas->m_nSelectedRow, m_canvas->m_nSelectedColumn), QPoint(0, 2));
}

// Goes through the three rows of the relation editor one after another. Which rows appear depends
// on the controller type and on the formula; OK writes the visible settings back and Cancel writes
// nothing.
void tst_FormulaCanvas::relationEditorWritesItsFields()
{
    // Orvx series: nothing to edit on a formula that neither restores nor steps.
    CConfig::instance()->m_nControllerType = 240;
    showFormula(QStringLiteral("1|1:1:1:1::|13:7:3:1::"));
    m_canvas->handleRelationClick();
    // The editor has not been created at this point, so a null pointer is the proof that the click
    // was ignored.
    QVERIFY(!m_canvas->m_pSetRelation);

    showFormula(QStringLiteral("3|1:3:1:1::|13:7:3:1::"));
    m_canvas->handleRelationClick();
    QWidgetSetRelation *editor = m_canvas->m_pSetRelation;
    QVERIFY(editor);
    QCOMPARE(editor->parentWidget(), m_canvas.get());
    QCOMPARE(editor->pos(), QPoint(90, 20));
    QVERIFY(editor->isRowVisible(RelationRow::Restore));
    QVERIFY(!editor->isRowVisible(RelationRow::Level));
    QVERIFY(!editor->isRowVisible(RelationRow::Lifetime));
    // The bare editor is 101 high and each visible row adds 60, so 161 confirms that exactly one
    // row is shown.
    QCOMPARE(editor->height(), 161);
    editor->ui->checkBox_restore->setChecked(true);
    editor->ui->pButton_Ok->click();
    QVERIFY(m_formula->CanRestore);
    // OK must reach the relation item in the scene too, not just the formula.
    QVERIFY(m_canvas->m_pRelationItem->m_bRestore);
    QVERIFY(editor->isHidden());

    // KorSeries level: II gives 0, I gives 1; Cancel changes nothing.
    CConfig::instance()->m_nControllerType = 250;
    showFormula(QStringLiteral("1|1:1:1:1::|13:7:3:1::"));
    m_formula->Level = 2;
    // Level was set behind the canvas's back, so the picture has to be rebuilt before it can show
    // the new value.
    m_canvas->rebuild();
    QCOMPARE(m_canvas->m_pRelationItem->levelText(), QStringLiteral("II"));
    m_canvas->handleRelationClick();
    editor = m_canvas->m_pSetRelation;
    QVERIFY(editor->isRowVisible(RelationRow::Level));
    QVERIFY(!editor->isRowVisible(RelationRow::Restore));
    // Level 2 opens with the first choice unchecked. OK then stores 0, so simply confirming turns
    // a stored 2 into 0.
    QVERIFY(!editor->relationType());
    editor->ui->pButton_Ok->click();
    QCOMPARE(m_formula->Level, quint8(0));
    m_canvas->handleRelationClick();
    editor->ui->radioButton_l1->setChecked(true);
    editor->ui->pButton_Cancel->click();
    QCOMPARE(m_formula->Level, quint8(0));
    m_canvas->handleRelationClick();
    editor->ui->radioButton_l1->setChecked(true);
    editor->ui->pButton_Ok->click();
    QCOMPARE(m_formula->Level, quint8(1));
    QCOMPARE(m_canvas->m_pRelationItem->levelText(), QStringLiteral("I"));

    // Stepped: the count row writes Lifetime.
    showFormula(QStringLiteral("1|1:1:1:1::|13:7:1::9::2"));
    m_formula->Lifetime = 5;
    m_canvas->rebuild();
    QCOMPARE(m_canvas->m_pRelationItem->countText(), QStringLiteral("0/5"));
    m_canvas->handleRelationClick();
    editor = m_canvas->m_pSetRelation;
    QVERIFY(editor->isRowVisible(RelationRow::Lifetime));
    QCOMPARE(editor->ui->lineEdit_num->text(), QStringLiteral("5"));
    // One click raises the shown 5 to 6, but the formula receives it only with OK.
    editor->ui->pushButton_plus->click();
    editor->ui->pButton_Ok->click();
    QCOMPARE(m_formula->Lifetime, 6);
    QCOMPARE(m_canvas->m_pRelationItem->m_nCount, 6);
}

// Tests the editor on its own, without a canvas: how its height follows the rows and how the count
// field behaves at its limits.
void tst_FormulaCanvas::relationEditorRowsAndCount()
{
    QWidgetSetRelation editor(nullptr);
    QCOMPARE(editor.height(), 101);
    editor.setRowVisible(RelationRow::Lifetime, true);
    QCOMPARE(editor.height(), 161);
    editor.setRowVisible(RelationRow::Level, true);
    editor.setRowVisible(RelationRow::Restore, true);
    // Three rows: 101 + 3 * 60 = 281.
    QCOMPARE(editor.height(), 281);

    // A count of 0 is shown through the checked box. The disabled field displays 1, yet count()
    // still returns 0 because the box takes precedence.
    editor.setCount(0);
    QVERIFY(editor.ui->checkBox->isChecked());
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("1"));
    QVERIFY(!editor.ui->lineEdit_num->isEnabled() && !editor.ui->pushButton_plus->isEnabled());
    QCOMPARE(editor.count(), 0);

    editor.ui->checkBox->click();
    QVERIFY(editor.ui->lineEdit_num->isEnabled() && editor.ui->pushButton_minus->isEnabled());
    editor.ui->lineEdit_num->setText(QStringLiteral("0"));
    // With the box unchecked the field decides, and a 0 entered there is returned as it is.
    QCOMPARE(editor.count(), 0);
    editor.ui->lineEdit_num->setText(QStringLiteral("1"));
    // The minus button stops at 1, although 0 can be entered as text; the plus button below stops
    // at 999.
    editor.ui->pushButton_minus->click();
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("1"));
    editor.ui->lineEdit_num->setText(QStringLiteral("999"));
    editor.ui->pushButton_plus->click();
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("999"));
    // Plus on an empty field counts from 0, so it gives 1.
    editor.ui->lineEdit_num->clear();
    editor.ui->pushButton_plus->click();
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("1"));
    QCOMPARE(editor.count(), 1);
    // The field takes no more than three digits.
    const auto *validator = qobject_cast<const QIntValidator *>(editor.ui->lineEdit_num->validator());
    QVERIFY(validator);
    QCOMPARE(validator->bottom(), 0);
    QCOMPARE(validator->top(), 999);
    QSignalSpy ok(&editor, &QWidgetSetRelation::sendOk);
    editor.ui->pButton_Cancel->click();
    // Cancel must not emit sendOk, since the signal is what tells the receiver to take over the
    // values.
    QCOMPARE(ok.count(), 0);
    editor.ui->pButton_Ok->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().at(0).toBool(), true);
}
