// The formula canvas: the element palette and what dropping its entries places.
#include "tst_formulacanvas.h"

// Sends an entry through mimeDataFor() and back through entryFromMimeData(), then spoils the data
// in one respect at a time. Each spoiled variant must give null, not a wrong entry.
void tst_FormulaCanvas::paletteDataNamesLiveEntriesOnly()
{
    QTreeWidgetItem *input = entry(true, 13);
    std::unique_ptr<QMimeData> data(CElementTreeWidget::mimeDataFor(input));
    // The format name is spelled out here, while the other checks go through mimeType(); changing
    // the name therefore fails in this place only.
    QCOMPARE(data->formats(), QStringList{"image/x-korseries"});
    QCOMPARE(CElementTreeWidget::entryFromMimeData(data.get()), input);

    // Another copy of the program, an unknown id, garbage and a gone entry.
    QByteArray bytes = data->data(CElementTreeWidget::mimeType());
    QMimeData foreign;
    // Flipping bits in byte 0 changes just the first 32-bit field. The id in the second field
    // still names a live entry, so the refusal must come from the first field.
    bytes[0] = static_cast<char>(bytes[0] ^ 0x5A);
    foreign.setData(CElementTreeWidget::mimeType(), bytes);
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&foreign));
    QMimeData unknown;
    QByteArray unknownBytes = data->data(CElementTreeWidget::mimeType());
    // QDataStream writes big-endian, so byte 7 is the lowest byte of the second field. The first
    // field stays valid and only the id is unknown.
    unknownBytes[7] = static_cast<char>(unknownBytes[7] + 100);
    unknown.setData(CElementTreeWidget::mimeType(), unknownBytes);
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&unknown));
    QMimeData garbage;
    // One byte cannot fill even the first field, so this covers data that ends too early.
    garbage.setData(CElementTreeWidget::mimeType(), QByteArray("\x01", 1));
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&garbage));
    // Deleting the item also takes it out of the tree. The drag data is unchanged and still well
    // formed, so the lookup must notice that its entry has gone instead of returning a dangling
    // pointer.
    delete input;
    QVERIFY(!CElementTreeWidget::entryFromMimeData(data.get()));
    QVERIFY(!CElementTreeWidget::mimeDataFor(nullptr));
}

// The palette accepts a drag of its own format when it enters, but ignores the drop itself. Both
// halves matter: accepting the drop could let the tree widget insert or move entries.
void tst_FormulaCanvas::paletteRefusesDrops()
{
    QTreeWidgetItem *output = entry(false, 13);
    std::unique_ptr<QMimeData> data(CElementTreeWidget::mimeDataFor(output));
    m_palette->resize(150, 200);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Item views take their drag events through the viewport, so the events go there and not to
    // the palette widget.
    QCoreApplication::sendEvent(m_palette->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QMimeData text;
    // The text matches the entry's kind, yet the drag must be refused because it lacks the
    // palette's format.
    text.setText(QStringLiteral("13"));
    QDragEnterEvent other(QPoint(10, 10), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_palette->viewport(), &other);
    QVERIFY(!other.isAccepted());
    QDropEvent dropped(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_palette->viewport(), &dropped);
    QVERIFY(!dropped.isAccepted());
    // The ignored move neither added a second entry nor removed the existing one.
    QCOMPARE(m_palette->topLevelItemCount(), 1);
}

// A formula reads head|inputs|outputs. Inputs of one group are joined by x, groups by + and
// outputs by a semicolon. An element starts with kind, type, zone and device, followed by the end
// zone and end device of a range. The selected column holds row, then column; -1,-1 stands for a
// refused drop.
void tst_FormulaCanvas::dropsPlaceElements_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("entry"); // 1 input, 2 output, 0 list head, -1 not ours
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("selected");

    // One group of two inputs fills columns 0 and 1, the relation takes column 2 and outputs start
    // in column 3. That is why the appended output further down expects row 1, column 3.
    const QString two = QStringLiteral("1|1:1:000005:03::x1:1:000005:05::|13:7:000005:02::");
    QTest::newRow("first input starts a group") << "1||" << 1 << 2 << QPointF(10, 10) << "1|2:1: :::|"
                                                << QPoint(0, 0);
    QTest::newRow("first element cannot be an output") << "1||" << 2 << 13 << QPointF(10, 10) << "1||"
                                                       << QPoint(-1, -1);
    QTest::newRow("front of the first group") << two << 1 << 2 << QPointF(100, 110)
                                              << "1|2:1::::x1:1:000005:03::x1:1:000005:05::|13:7:000005:02::"
                                              << QPoint(0, 0);
    // This row and "input right of the relation" bracket the limit for inputs: at x 230 the
    // element is still appended to the group, at x 260 it is refused.
    QTest::newRow("past the group's end appends") << two << 1 << 2 << QPointF(230, 30)
                                                  << "1|1:1:000005:03::x1:1:000005:05::x2:1::::|13:7:000005:02::"
                                                  << QPoint(0, 2);
    QTest::newRow("below the last group starts one") << two << 1 << 2 << QPointF(30, 250)
                                                     << "1|1:1:000005:03::x1:1:000005:05::+2:1::::|13:7:000005:02::"
                                                     << QPoint(1, 0);
    QTest::newRow("input right of the relation") << two << 1 << 2 << QPointF(260, 40) << two << QPoint(-1, -1);
    QTest::newRow("output left of the relation") << two << 2 << 13 << QPointF(100, 40) << two << QPoint(-1, -1);
    QTest::newRow("output appended anywhere right") << two << 2 << 14 << QPointF(400, 10)
                                                    << "1|1:1:000005:03::x1:1:000005:05::|13:7:000005:02::;14:9::::"
                                                    << QPoint(1, 3);
    // An indicator button (902) can only be the first input, and once it is there no other input
    // may join it; this row and the next cover both directions.
    QTest::newRow("indicator button only first") << two << 1 << 902 << QPointF(10, 10) << two << QPoint(-1, -1);
    QTest::newRow("nothing beside an indicator button")
        << "1|902:51:999999:01::|" << 1 << 2 << QPointF(10, 10) << "1|902:51:999999:01::|" << QPoint(-1, -1);
    QTest::newRow("list head names no kind") << two << 0 << 2 << QPointF(400, 10) << two << QPoint(-1, -1);
    // The r after the head digit disappears once a panel input (950) is added, so a drop can
    // change the formula's settings as well as its elements.
    QTest::newRow("panel input clears auto-restore") << "1r|1:1:000005:03::|" << 1 << 950 << QPointF(30, 30)
                                                    << "1|950:1::::x1:1:000005:03::|" << QPoint(0, 0);
    QTest::newRow("foreign drag") << two << -1 << 13 << QPointF(400, 10) << two << QPoint(-1, -1);
}

void tst_FormulaCanvas::dropsPlaceElements()
{
    QFETCH(QString, formula);
    QFETCH(int, entry);
    QFETCH(int, kind);
    showFormula(formula);
    QMimeData *data = nullptr;
    if (entry < 0) {
        data = foreignData();
    } else {
        // QFETCH declared a local variable named entry, which hides the method; without this-> the
        // call would not compile.
        QTreeWidgetItem *item = this->entry(entry == 1, kind);
        // An entry is turned into a list head by clearing the kind kept in its user role. This
        // must happen before the drag data is made from it.
        if (entry == 0)
            item->setData(0, Qt::UserRole, 0);
        data = CElementTreeWidget::mimeDataFor(item);
    }
    // The spy has to exist before the drop, or an edit request sent during it would be missed.
    QSignalSpy edits(m_canvas.get(), &CElementContainer::elementEdit);
    QFETCH(QPointF, point);
    drop(point, data);
    QFETCH(QString, after);
    QCOMPARE(describe(*m_formula), after);
    QFETCH(QPoint, selected);
    // An accepted drop leaves exactly the new box selected. A refused one is recognised by an
    // unchanged formula and must not ask for the editor either.
    if (selected.x() >= 0) {
        QCOMPARE(QPoint(m_canvas->m_nSelectedRow, m_canvas->m_nSelectedColumn), selected);
        QCOMPARE(m_scene->selectedItems().size(), 1);
    } else {
        QCOMPARE(edits.count(), 0);
    }
    // Drops refused because of their place or kind are refused silently; only the limits on the
    // number of elements produce a message.
    QVERIFY(m_messages.isEmpty());
}

// The element count in a row name is what the formula holds before the drop: the listed inputs
// plus one output. With 16 inputs there are 17 elements and an 18th is refused; with 15 the drop
// makes 17 and passes. A stepped formula stops at 10, so 9 inputs plus the output leave no room.
void tst_FormulaCanvas::dropLimits_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("stepped");
    QTest::addColumn<QString>("message");

    QTest::newRow("17 elements") << 16 << false << "输入输出元素不能超过17个";
    QTest::newRow("16 elements") << 15 << false << "";
    QTest::newRow("10 elements with a step") << 9 << true << "带步长公式输入输出元素不能超过10个!";
    QTest::newRow("10 elements without a step") << 9 << false << "";
}

void tst_FormulaCanvas::dropLimits()
{
    QFETCH(int, inputs);
    QFETCH(QString, message);
    QStringList elements;
    // Device numbers are padded to two digits, so the seventh input becomes 1:1:000006:07:: and no
    // two inputs are the same.
    for (int i = 1; i <= inputs; ++i)
        elements << QStringLiteral("1:1:000006:%1::").arg(i, 2, 10, QLatin1Char('0'));
    QFETCH(bool, stepped);
    // Both outputs span zones 1 to 9; only the trailing 2, the step, differs. It alone brings the
    // lower limit into force.
    const QString output = stepped ? "13:7:000001::000009::2" : "13:7:000001::000009::";
    const QString formula = "1|" + elements.join('x') + "|" + output;
    showFormula(formula);
    // A foreign drag is ignored before any limit is looked at.
    drop(QPointF(30, 30), foreignData());
    QVERIFY(m_messages.isEmpty());
    drop(QPointF(30, 30), CElementTreeWidget::mimeDataFor(entry(true, 1)));
    if (message.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(m_formula->Inputs.first().size(), inputs + 1);
        return;
    }
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages.first().text, message);
    QCOMPARE(m_messages.first().title, QStringLiteral("提示"));
    QCOMPARE(m_messages.first().icon, CMessageSink::Critical);
    // The expected text comes from parsing the same notation again and describing it, so a
    // difference in spelling between the input text and describe() cannot fail the check. The
    // refused drop must leave no trace.
    QCOMPARE(describe(*m_formula), describe(*std::unique_ptr<CFormula>(parseFormula(formula))));
}

// Covers how zone, device and type of a new element are filled in. The editor column is true for
// outputs and for inputs that end up without a device; an input with a complete address is placed
// without asking.
void tst_FormulaCanvas::dropDefaultsFromTheProject_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("editor");

    // Zone 5 holds smoke detectors (23) 3, 5 and 7 and modules (74) 2 and 4.
    QTest::newRow("next device after the highest used")
        << "1|23:1:000005:03::|74:7:000005:02::" << true << 23 << "23:1:000005:05::" << false;
    QTest::newRow("highest used again when none is greater")
        << "1|23:1:000005:07::x23:1:000005:03::|" << true << 23 << "23:1:000005:07::" << false;
    // The range 3 to 7 is skipped when looking for used devices, which leaves none, so the choice
    // starts at the first detector, 3.
    QTest::newRow("ranges do not count as used")
        << "1|23:1:000005:03::07|" << true << 23 << "23:1:000005:03::" << false;
    // The input uses module 4, but for an output only the output with module 2 counts, so 4 is
    // proposed.
    QTest::newRow("outputs count only outputs")
        << "1|74:1:000005:04::|74:7:000005:02::" << false << 74 << "74:7:000005:04::" << true;
    QTest::newRow("output that cannot start is isolated")
        << "1|23:1:000005:03::|" << false << 23 << "23:9:000005:03::" << true;
    QTest::newRow("type absent from the zone")
        << "1|23:1:000005:03::|" << true << 24 << "24:1::::" << true;
    // With no element to take a zone from, the zone becomes a single space, unlike the empty zone
    // of the row above.
    QTest::newRow("no default zone asks with a space")
        << "1||" << true << 23 << "23:1: :::" << true;
    // With head 100 the type depends on the kind dropped: 74 gets 3, 250 gets 7 and 235 gets 1.
    QTest::newRow("mixed formula takes the event type")
        << "100|23:1:000005:03::|" << true << 74 << "74:3:000005:02::" << false;
    QTest::newRow("mixed formula: no event type is a fault")
        << "100|23:1:000005:03::|" << true << 250 << "250:7::::" << true;
    QTest::newRow("mixed formula: supervise becomes alarm")
        << "100|23:1:000005:03::|" << true << 235 << "235:1::::" << true;
}

void tst_FormulaCanvas::dropDefaultsFromTheProject()
{
    QFETCH(bool, input);
    QFETCH(QString, formula);
    showFormula(formula);
    QSignalSpy edits(m_canvas.get(), &CElementContainer::elementEdit);
    QFETCH(int, kind);
    // The input aims at the first cell. The output aims far to the right, so it lands beyond the
    // relation however many input columns there are.
    drop(input ? QPointF(30, 30) : QPointF(1000, 30), CElementTreeWidget::mimeDataFor(entry(input, kind)));
    // Guards the first() and last() calls below, which must not be used on an empty list.
    QVERIFY(input ? !m_formula->Inputs.isEmpty() : !m_formula->Outputs.isEmpty());
    // An input dropped on the first cell goes to the front of the first group, while an output is
    // appended last; this is how the new element is found again.
    CElement *dropped = input ? m_formula->Inputs.first().first() : m_formula->Outputs.last();
    QFETCH(QString, element);
    QCOMPARE(describe(*dropped), element);
    QFETCH(bool, editor);
    QCOMPARE(edits.count(), editor ? 1 : 0);
    if (!edits.isEmpty()) {
        QCOMPARE(edits.first().at(0).value<CElement *>(), dropped);
        // The second argument is true for a freshly dropped element; a double click on an existing
        // one sends false.
        QCOMPARE(edits.first().at(1).toBool(), true);
    }
}

// The expected text gives the kind, its type code and the fixed address filled in for it. Kind 999
// has no defaults of its own and keeps type 0 and empty fields.
void tst_FormulaCanvas::specialDropDefaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("element");

    QTest::newRow("zcp button") << 900 << "900:40:0:0::";
    QTest::newRow("zcp led") << 901 << "901:2:0:0:::0:3";
    QTest::newRow("indicator button") << 902 << "902:51:999999:01::";
    QTest::newRow("input point") << 903 << "903:6:900001:00::";
    QTest::newRow("nac1") << 904 << "904:7:900301:00::";
    QTest::newRow("nac2") << 905 << "905:7:900301:01::";
    QTest::newRow("fire relay") << 906 << "906:7:900301:00::";
    QTest::newRow("reset") << 950 << "950:11:0:0::";
    QTest::newRow("self-check") << 951 << "951:12:0:0::";
    QTest::newRow("timer") << 960 << "960:48:0:0::";
    QTest::newRow("other special kind") << 999 << "999:0::::";
}

void tst_FormulaCanvas::specialDropDefaults()
{
    // Both settings live in singletons and are made before showFormula(), so the formula is
    // already shown under them.
    CConfig::instance()->m_nControllerType = 240;
    CGlobal::instance()->setSelectedControllerId(3);
    showFormula(QStringLiteral("3|1:3:000005:03::|"));
    QFETCH(int, kind);
    QFETCH(QString, element);
    CElement dropped;
    dropped.DevType = kind;
    // Called directly on an element that belongs to no formula, which tests the defaults without
    // any rule about where a drop may land.
    m_canvas->applyDropDefaults(&dropped);
    QCOMPARE(describe(dropped), element);
}
