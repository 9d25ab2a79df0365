// The formula canvas: fixture, the laid-out scene and the element boxes.
#include "tst_formulacanvas.h"

void tst_FormulaCanvas::initTestCase()
{
    // Lets signals that carry element pointers be recorded by QSignalSpy or delivered through
    // queued connections.
    qRegisterMetaType<CElement *>();
    QVERIFY(m_project.open());
    // The KorSeries catalogue of the shipped settings.
    CConfig::instance()->m_nControllerType = 250;
    // Needs the folder of the opened project, so it follows open(), and the controller type set
    // above decides which catalogue is wanted.
    CConfig::instance()->reload(m_project.folder());
    // value() returns a default entry for an unknown key, so this stops the run early if the
    // catalogue did not load.
    QVERIFY(CConfig::instance()->m_mapDeviceType.value(74).canStart);
    // Devices of zone 5: smoke detectors (23) 3, 5 and 7, modules (74) 2 and 4.
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from DeviceInfo")));
    // The sixth device lies in zone 6, so a lookup for zone 5 that ignored the zone would return
    // one too many.
    QVERIFY(ZoneTestProject::run(QStringLiteral(
        "insert into DeviceInfo (id, ControllerID, LoopId, type, ZoneNo, ZoneLocalNo, DeviceType, Description) values "
        "(1, 1, 1, 0, '000005', 3, 23, 'a'), (2, 1, 1, 0, '000005', 5, 23, 'b'), (3, 1, 1, 0, '000005', 7, 23, 'c'), "
        "(4, 1, 1, 0, '000005', 2, 74, 'd'), (5, 1, 1, 0, '000005', 4, 74, 'e'), (6, 1, 1, 0, '000006', 1, 23, 'f')")));
    // Messages are recorded and answered with m_answer; a test sets that member before the action
    // that asks. The handler stays installed for the whole run.
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message);
        return m_answer;
    });
}

// Several tests switch the controller type to 240, so the type, the selected controller and the
// message answer are put back before each data row.
void tst_FormulaCanvas::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CGlobal::instance()->setSelectedControllerId(1);
    m_messages.clear();
    m_answer = 0;
    m_palette = std::make_unique<CElementTreeWidget>();
}

// The canvas goes first because it holds plain pointers to the scene and the formula, which the
// fixture owns.
void tst_FormulaCanvas::cleanup()
{
    m_canvas.reset();
    m_scene.reset();
    m_formula.reset();
    m_palette.reset();
}

// Builds a new scene, canvas and formula from the notation. Bars separate the level, the inputs
// and the outputs; x joins inputs of one group, + starts the next group and ; separates outputs.
// The canvas merely borrows the formula, so m_formula has to outlive its use there. rebuild()
// comes last because it lays out whatever formula and edit state are set.
void tst_FormulaCanvas::showFormula(const QString &notation, bool editable)
{
    m_scene = std::make_unique<CElementScene>(nullptr);
    m_canvas = std::make_unique<CElementContainer>();
    m_canvas->resize(400, 300);
    m_canvas->setScene(m_scene.get());
    m_formula.reset(parseFormula(notation));
    m_canvas->m_pFormula = m_formula.get();
    m_canvas->setEditable(editable);
    m_canvas->rebuild();
}

// Makes a palette entry of the kind a drag would carry: column 0 holds 1 for an input or 2 for an
// output, column 1 the element kind. The palette owns the item through its parent.
QTreeWidgetItem *tst_FormulaCanvas::entry(bool input, int kind)
{
    auto *item = new QTreeWidgetItem(m_palette.get());
    item->setData(0, Qt::UserRole, input ? 1 : 2);
    item->setData(1, Qt::UserRole, kind);
    return item;
}

void tst_FormulaCanvas::drop(const QPointF &scenePoint, QMimeData *data)
{
    // As the drag machinery does: the drop goes to the widget that took the
    // drag when it entered.
    std::unique_ptr<QMimeData> owned(data);
    // A graphics view receives drag events on its viewport and in viewport coordinates, so the
    // scene point is converted and both events go there.
    const QPoint at = m_canvas->mapFromScene(scenePoint);
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_canvas->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_canvas->viewport(), &event);
}

void tst_FormulaCanvas::formulaIsLaidOutInCells_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("scene");

    // An output alone gives an empty scene: without inputs there is no column to connect it to.
    QTest::newRow("outputs without inputs draw nothing") << "1||13:7:000001:01::" << QStringList();
    // Cells are named column,row. The three joined inputs fill columns 0 to 2 of row 0 and the
    // second group starts row 1, where two blanks pad it to the same width. The relation takes
    // column 3 and the output column 4. The descriptions are listed in alphabetical order.
    QTest::newRow("three and one, one output")
        << "1|1:1:000001:01::x2:1:000001:02::x3:1:000001:03::+4:1:000002:01::|13:7:000003:01::"
        << QStringList{"blank 1,1", "blank 2,1", "in 0,0 1 L R", "in 0,1 4 L R", "in 1,0 2 L R", "in 2,0 3 L R",
                       "line 3,1 UL", "out 4,0 13 L", "relation 3,0 down"};
    // Three outputs need one row more than the two groups, so the relation column is extended by
    // fillers in rows 1 and 2.
    QTest::newRow("two groups, three outputs")
        << "1|1:1:000001:01::+2:1:000001:02::|13:7:000003:01::;13:7:000003:02::;14:7:000003:03::"
        << QStringList{"in 0,0 1 L R", "in 0,1 2 L R", "line 1,1 UL UR LR", "line 1,2 UR", "out 2,0 13 L",
                       "out 2,1 13 L", "out 2,2 14 L", "relation 1,0 down outdown"};
    // The doubled + leaves an empty group between the inputs; it takes no row, so the second input
    // sits in 0,1 and not in 0,2.
    QTest::newRow("empty group disappears")
        << "1|1:1:000001:01::++2:1:000001:02::|13:7:000003:01::"
        << QStringList{"in 0,0 1 L R", "in 0,1 2 L R", "line 1,1 UL", "out 2,0 13 L", "relation 1,0 down"};
}

void tst_FormulaCanvas::formulaIsLaidOutInCells()
{
    QFETCH(QString, formula);
    showFormula(formula, false);
    QFETCH(QStringList, scene);
    QCOMPARE(describeScene(*m_canvas), scene);
}

void tst_FormulaCanvas::sceneRectangleFollowsTheGrid_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QRectF>("rect");

    const QString threeByTwo = QStringLiteral("1|1:1:1:1::x1:1:1:2::x1:1:1:3::+1:1:2:1::|13:7:3:1::");
    // The height stays at the canvas height less 20, 300 - 20 = 280, because two rows of 96 with a
    // margin of 20 on both sides need just 232. The width grows, since five columns don't fit in
    // 380.
    QTest::newRow("small canvas grows to the grid") << QSize(400, 300) << threeByTwo << QRectF(-20, -20, 558, 280);
    QTest::newRow("large canvas keeps its size") << QSize(1000, 800) << threeByTwo << QRectF(-20, -20, 980, 780);
    // Four outputs make four rows: 4 * 96 + 40 = 424, more than the 280 the canvas offers, while
    // the width remains 400 - 20 = 380.
    QTest::newRow("many outputs grow the height")
        << QSize(400, 300) << "1|1:1:1:1::|13:7:3:1::;13:7:3:2::;13:7:3:3::;13:7:3:4::"
        << QRectF(-20, -20, 380, 424);
}

// Sets the canvas up by hand because showFormula fixes its size at 400 by 300, and the size is
// what varies here.
void tst_FormulaCanvas::sceneRectangleFollowsTheGrid()
{
    QFETCH(QSize, size);
    QFETCH(QString, formula);
    m_scene = std::make_unique<CElementScene>(nullptr);
    m_canvas = std::make_unique<CElementContainer>();
    m_canvas->resize(size);
    m_canvas->setScene(m_scene.get());
    m_formula.reset(parseFormula(formula));
    m_canvas->m_pFormula = m_formula.get();
    m_canvas->rebuild();
    QFETCH(QRectF, rect);
    QCOMPARE(m_scene->sceneRect(), rect);
}

void tst_FormulaCanvas::completeGroupLightsThePathUp()
{
    showFormula(QStringLiteral("1|1:1:1:1::+2:1:1:2::+3:1:1:3::|13:7:3:1::"), false);
    // Inputs is indexed by group, then by element. The second group has one element, so marking it
    // completes the group. Setting the field draws nothing by itself; the rebuild below carries it
    // into the scene.
    m_formula->Inputs[1][0]->Marked = true;
    m_canvas->rebuild();
    // The highlight runs from row 1 up to the relation and on to the output. The filler in 1,2
    // below it stays plain, because the third input is not marked.
    QCOMPARE(describeScene(*m_canvas),
             (QStringList{"in 0,0 1 L R", "in 0,1 2 L R M", "in 0,2 3 L R", "line 1,1 UL* LL", "line 1,2 UL",
                          "out 2,0 13 L M", "relation 1,0 down G lowG"}));
}

void tst_FormulaCanvas::paintedSceneShowsTheConnections()
{
    showFormula(QStringLiteral("1|1:1:1:1::x2:1:1:2::+4:1:2:1::|13:7:3:1::;13:7:3:2::"), false);
    m_formula->Inputs[1][0]->Marked = true;
    m_canvas->rebuild();
    const QRectF area = m_scene->sceneRect();
    // The image has the size of the scene rectangle, so render() maps one scene unit to one pixel
    // and the sampled points need no scaling.
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    painter.end();
    // The scene starts at -20,-20, so the offset is taken off before reading: scene point 144,144
    // is pixel 164,164.
    auto at = [&image, &area](double x, double y) { return QColor(image.pixel(QPointF(x - area.left(), y - area.top()).toPoint())); };
    // The filler of the complete second row is green, the relation column's
    // left edge below the arrow too, its right edge joins the outputs.
    QCOMPARE(at(144, 144), QColor(Qt::green));
    QCOMPARE(at(192, 120), QColor(Qt::green));
    QCOMPARE(at(288, 120), QColor(Qt::green));
    // The arrow's outline is black and its inside green.
    QCOMPARE(at(236, 44), QColor(Qt::green));
    QCOMPARE(at(224, 49), QColor(Qt::black));
}

void tst_FormulaCanvas::relationItemShowsTheFormulaSettings()
{
    // For type 240 the restore mark depends on the level: the same r is ignored at level 1 and
    // honoured at level 3. For type 250 it is ignored at level 1 as well.
    CConfig::instance()->m_nControllerType = 240;
    showFormula(QStringLiteral("1r|1:1:1:1::|13:7:3:1::"), false);
    QVERIFY(!m_canvas->m_pRelationItem->m_bRestore);
    QVERIFY(m_canvas->m_pRelationItem->levelText().isEmpty());
    showFormula(QStringLiteral("3r|1:3:1:1::|13:7:3:1::"), false);
    QVERIFY(m_canvas->m_pRelationItem->m_bRestore);
    // The count shows only for stepped formulas.
    m_formula->Lifetime = 4;
    m_canvas->rebuild();
    QVERIFY(m_canvas->m_pRelationItem->countText().isEmpty());
    CConfig::instance()->m_nControllerType = 250;
    // The last field of the output is a step, from zone 1 to 9 by 2, which makes the formula a
    // stepped one. The count then reads used/total, here 1/4.
    showFormula(QStringLiteral("1r|1:1:1:1::|13:7:1::9::2"), false);
    QVERIFY(!m_canvas->m_pRelationItem->m_bRestore);
    m_formula->Lifetime = 4;
    m_formula->LifetimeUsed = 1;
    m_canvas->rebuild();
    QCOMPARE(m_canvas->m_pRelationItem->countText(), QStringLiteral("1/4"));
    // Viewing: a click on the relation item opens nothing.
    QVERIFY(!m_canvas->isEditable());
    // The formula has one input column, so the relation is column 1 of row 0, with its centre at
    // 96 + 48 = 144 and 48.
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {144, 48}, {144, 48});
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {144, 48}, {144, 48});
    QVERIFY(!m_canvas->m_pSetRelation);
    m_canvas->setEditable(true);
    m_canvas->rebuild();
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {144, 48}, {144, 48});
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {144, 48}, {144, 48});
    QVERIFY(m_canvas->m_pSetRelation);
    // isHidden() looks at the widget's own state. isVisible() would also depend on its parents,
    // and the canvas is not shown in this test.
    QVERIFY(!m_canvas->m_pSetRelation->isHidden());
}

void tst_FormulaCanvas::editingTakesTheDefaultZone_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("zone");

    // The same kind 950 counts as a source for type 250, giving zone 7, but is passed over for
    // type 240, which goes on to the first device, here 23 in zone 000005.
    QTest::newRow("KorSeries: first element whatever its kind") << 250 << "1|950:1:7:0::x23:1:000005:03::|" << "7";
    QTest::newRow("Orvx: first device element") << 240 << "1|950:1:7:0::+901:2:0:0::x23:1:000005:03::|" << "000005";
    QTest::newRow("Orvx: no device element") << 240 << "1|950:1:7:0::|" << "";
    QTest::newRow("no inputs") << 250 << "1||" << "";
}

void tst_FormulaCanvas::editingTakesTheDefaultZone()
{
    QFETCH(int, controllerType);
    QFETCH(QString, formula);
    QFETCH(QString, zone);
    CConfig::instance()->m_nControllerType = controllerType;
    showFormula(formula, false);
    // A value that no row expects, so the rows with an empty result prove that switching to
    // editing overwrites the old zone.
    m_canvas->m_strDefaultZone = QStringLiteral("stale");
    m_canvas->setEditable(true);
    QCOMPARE(m_canvas->m_strDefaultZone, zone);
}

void tst_FormulaCanvas::boxCaptions_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("stateCaption");
    QTest::addColumn<QStringList>("captions");

    // address, step, input state, output state, special top band, name, delay icon
    QTest::newRow("output of all zones") << 250 << "74:9::::" << true << false
                                         << QStringList{"全部", "", "", "隔离", "", "输入输出模块", "-"};
    QTest::newRow("input without address") << 250 << "23:1::::" << false << false
                                           << QStringList{"Z: D:*", "", "", "", "", "点型光电感烟探测器", "-"};
    // The field after the range is the step: zones 3 to 5 by 2 put both ends in the address and
    // "=2" in the step caption.
    QTest::newRow("stepped zones") << 250 << "23:1:3::5::2" << false << false
                                   << QStringList{"Z:3\nZ:5", "=2", "", "", "", "点型光电感烟探测器", "-"};
    // The end of the range gives a device but no zone, so the caption repeats the start's zone
    // 000005. In the next row the devices are left out and appear as stars.
    QTest::newRow("device range") << 250 << "23:1:000005:03::07" << false << false
                                  << QStringList{"Z:000005 D:03\nZ:000005 D:07", "", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("zone range without devices") << 250 << "23:1:000002::000008:" << false << false
                                                << QStringList{"Z:000002 D:*\nZ:000008 D:*", "", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("delayed start shows the delay") << 250 << "74:7:000005:02:::0:30" << true << false
                                                   << QStringList{"Z:000005 D:02", "", "", "启动", "", "输入输出模块", "delay"};
    // Same delay and state as the row before; the device type alone suppresses the icon.
    QTest::newRow("gas device hides the delay") << 250 << "190:7:000005:02:::0:30" << true << false
                                                << QStringList{"Z:000005 D:02", "", "", "启动", "", "气体灭火启动模块", "-"};
    QTest::newRow("alarm of an alarm type") << 250 << "23:1:000005:02::" << false << true
                                            << QStringList{"Z:000005 D:02", "", "Alarm", "", "", "点型光电感烟探测器", "-"};
    // State 1 is worded by device type: Alarm for 23, Supervise for 161.
    QTest::newRow("alarm code of another type") << 250 << "161:1:000005:02::" << false << true
                                                << QStringList{"Z:000005 D:02", "", "Supervise", "", "", "水流指示器", "-"};
    // The fault code depends on the controller type: 7 for type 250, 3 for type 240 in the next
    // row, with the same caption.
    QTest::newRow("fault of the KorSeries") << 250 << "23:7:000005:02::" << false << true
                                            << QStringList{"Z:000005 D:02", "", "Trouble", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("fault of the Orvx series") << 240 << "23:3:000005:02::" << false << true
                                              << QStringList{"Z:000005 D:02", "", "Trouble", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("disabled alarm") << 250 << "23:55:000005:02::" << false << true
                                    << QStringList{"Z:000005 D:02", "", "DisableAlarm", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("caption only in mixed formulas") << 250 << "23:1:000005:02::" << false << false
                                                    << QStringList{"Z:000005 D:02", "", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("fire device 1") << 250 << "800:1:000005:::" << false << false
                                   << QStringList{"Z:000005 D:*", "", "", "", "", "火警设备1", "-"};
    QTest::newRow("KorSeries draws special kinds as devices") << 250 << "900:40:0:0::" << false << false
                                                             << QStringList{"Z:0 D:0", "", "", "", "", "未定义", "-"};
    QTest::newRow("indicator button") << 240 << "902:51:999999:01::" << false << false
                                      << QStringList{"", "", "", "", "User Defined 01", "Indicator Button", "-"};
    // This led is an input and still shows an output state, taken from its last field: 1 reads as
    // flashing here, 3 as steady in the next row.
    QTest::newRow("zcp led as input") << 240 << "901:1:0:0:::0:1" << false << false
                                       << QStringList{"", "", "", "闪烁", "ZCP #0 No.0", "ZCP Led", "-"};
    QTest::newRow("zcp led") << 240 << "901:2:0:0:::0:3" << true << false
                             << QStringList{"", "", "", "常亮", "ZCP #0 No.0", "ZCP Led", "-"};
    // The zone and device fields serve as the two halves of the time, padded to two digits. Text
    // that is not a number counts as 0, as the next row shows.
    QTest::newRow("timer") << 240 << "960:48:1:5::" << false << false
                           << QStringList{"", "", "", "", "01:05", "Timer", "-"};
    QTest::newRow("timer with text fields") << 240 << "960:48:x:y::" << false << false
                                            << QStringList{"", "", "", "", "00:00", "Timer", "-"};
    QTest::newRow("nac always shows the delay") << 240 << "904:7:900101:00:::0:10" << true << false
                                                << QStringList{"", "", "", "启动", "", "NAC1", "delay"};
}

void tst_FormulaCanvas::boxCaptions()
{
    QFETCH(int, controllerType);
    QFETCH(QString, element);
    QFETCH(bool, output);
    CConfig::instance()->m_nControllerType = controllerType;
    std::unique_ptr<CElement> e(parseElement(element, output));
    CElementGraphicsItem box;
    box.m_pElement = e.get();
    QFETCH(bool, stateCaption);
    box.m_bStateCaption = stateCaption;
    // The address and the special top band exclude each other: usesDeviceLayout() decides which is
    // asked for, and the other is entered as empty.
    const QStringList shown{box.usesDeviceLayout() ? box.addressCaption() : QString(),
                            box.stepCaption(),
                            box.inputStateCaption(),
                            box.outputStateCaption(),
                            box.usesDeviceLayout() ? QString() : box.specialTopCaption(),
                            box.nameCaption(),
                            box.showsDelayImage() ? "delay" : "-"};
    QFETCH(QStringList, captions);
    QCOMPARE(shown, captions);
    // Every layout paints, and a box leaves the lower left corner of its cell alone.
    QImage image(140, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The box is drawn around its own origin from -48, so shifting by 48 puts the cell's upper
    // left corner at pixel 0,0. The image is 140 wide because an output box extends to 128.
    painter.translate(48, 48);
    QStyleOptionGraphicsItem option;
    box.paint(&painter, &option, nullptr);
    painter.end();
    QCOMPARE(QColor(image.pixel(1, 95)), QColor(Qt::white));
}

void tst_FormulaCanvas::boxBoundsAndPainting()
{
    std::unique_ptr<CElement> input(parseElement(QStringLiteral("1:55:000005:02::"), false));
    std::unique_ptr<CElement> output(parseElement(QStringLiteral("13:6:000005:02::"), true));
    CElementGraphicsItem box;
    box.m_pElement = input.get();
    QCOMPARE(box.boundingRect(), QRectF(-48, -48, 96, 96));
    box.m_pElement = output.get();
    // An output is 32 wider than an input, all of it on the right: it reaches from -48 to 80.
    QCOMPARE(box.boundingRect(), QRectF(-48, -48, 128, 96));

    // A selected output draws its blue frame along the wider rectangle and
    // the red stop bar below the icon.
    QImage image(200, 140, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(60, 60);
    QStyleOptionGraphicsItem option;
    option.state |= QStyle::State_Selected;
    box.paint(&painter, &option, nullptr);
    painter.end();
    // The frame's right edge is at 80. A pen line on that edge may land in the pixel to either
    // side, so both are accepted.
    QVERIFY(image.pixelColor(60 + 79, 60) == QColor(Qt::blue) || image.pixelColor(60 + 80, 60) == QColor(Qt::blue));
    // Beyond the edge at 80 nothing may be painted, selected or not.
    QCOMPARE(image.pixelColor(60 + 90, 60), QColor(Qt::white));
    // Pure red is already at full brightness, so lighter(150) reduces its saturation and yields a
    // paler red; comparing with plain red would fail.
    QCOMPARE(image.pixel(60 - 30, 60 + 38), QColor(255, 0, 0).lighter(150).rgb());
}

void tst_FormulaCanvas::boxDragEmitsOneMoveAndClickNone()
{
    CElementScene scene;
    std::unique_ptr<CElement> element(parseElement(QStringLiteral("1:1:000005:02::"), false));
    auto *box = new CElementGraphicsItem;
    box->m_pElement = element.get();
    box->m_bLineLeft = box->m_bLineRight = true;
    box->setMovable(true);
    box->setPos(48, 48);
    // The scene takes ownership of the box, so it is not deleted here. The element stays with its
    // unique_ptr.
    scene.addItem(box);
    QSignalSpy moves(box, &CElementGraphicsItem::itemMove);

    // Pressing and releasing at one point is a click: the box must report no move and keep its
    // connecting lines.
    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50});
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, {50, 50}, {50, 50});
    QCOMPARE(moves.count(), 0);
    QVERIFY(box->m_bLineLeft && box->m_bLineRight);

    dragBox(&scene, {50, 50}, {150, 60});
    // The signal carries the old and the new position. Dragging from 50,50 to 150,60 shifts the
    // box by 100,10, so its centre goes from 48,48 to 148,58, regardless of where in the box it
    // was grabbed.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.at(0).at(0).toPointF(), QPointF(48, 48));
    QCOMPARE(moves.at(0).at(1).toPointF(), QPointF(148, 58));
    // A box dragged out of its place no longer joins its neighbours, so both line flags are
    // cleared.
    QVERIFY(!box->m_bLineLeft && !box->m_bLineRight);
}

// Supplies main() with the QApplication that the canvas, palette and painting need. The class is
// declared in the header, so no moc file is included here.
QTEST_MAIN(tst_FormulaCanvas)
