#include "CBlankGraphicsItem.h"
#include "CElementContainer.h"
#include "CElementGraphicsItem.h"
#include "CElementMerge.h"
#include "CElementScene.h"
#include "CElementTreeWidget.h"
#include "CLineGraphicsItem.h"
#include "CMessageSink.h"
#include "CRelationGraphicsItem.h"
#include "FormulaNotation.h"
#include "QWidgetSetRelation.h"
#include "ZoneTestProject.h"

#include <QCheckBox>
#include <QDataStream>
#include <QGraphicsSceneMouseEvent>
#include <QIntValidator>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace FormulaNotation;

Q_DECLARE_METATYPE(CElement *)

namespace {

// One line per scene item: kind of item and its cell, then what it shows.
QStringList describeScene(const CElementContainer &canvas)
{
    QStringList lines;
    for (QGraphicsItem *item : canvas.scene()->items()) {
        const QString cell = QStringLiteral("%1,%2").arg(canvas.columnAt(item->x())).arg(canvas.rowAt(item->y()));
        if (auto *box = dynamic_cast<CElementGraphicsItem *>(item)) {
            lines << QStringLiteral("%1 %2 %3%4%5%6").arg(box->m_pElement->IsOutput ? "out" : "in", cell)
                         .arg(box->m_pElement->DevType)
                         .arg(box->m_bLineLeft ? " L" : "", box->m_bLineRight ? " R" : "", box->m_bMarked ? " M" : "");
        } else if (auto *blank = dynamic_cast<CBlankGraphicsItem *>(item)) {
            lines << QStringLiteral("blank %1%2").arg(cell, blank->m_bActive ? " G" : "");
        } else if (auto *line = dynamic_cast<CLineGraphicsItem *>(item)) {
            QString segments;
            segments += line->m_bUpperLeft ? (line->m_bUpperLeftActive ? " UL*" : " UL") : "";
            segments += line->m_bLowerLeft ? (line->m_bLowerLeftActive ? " LL*" : " LL") : "";
            segments += line->m_bUpperRight ? (line->m_bUpperRightActive ? " UR*" : " UR") : "";
            segments += line->m_bLowerRight ? (line->m_bLowerRightActive ? " LR*" : " LR") : "";
            lines << QStringLiteral("line %1%2").arg(cell, segments);
        } else if (auto *relation = dynamic_cast<CRelationGraphicsItem *>(item)) {
            lines << QStringLiteral("relation %1%2%3%4%5").arg(cell, relation->m_bInputsBelow ? " down" : "",
                                                              relation->m_bOutputsBelow ? " outdown" : "",
                                                              relation->m_bAnyGroupComplete ? " G" : "",
                                                              relation->m_bLowerGroupComplete ? " lowG" : "");
        }
    }
    lines.sort();
    return lines;
}

// Drag data of the right format from some other program.
QMimeData *foreignData()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << quint32(1) << qint32(1);
    auto *data = new QMimeData;
    data->setData(CElementTreeWidget::mimeType(), bytes);
    return data;
}

// The scene mouse events a view would send for a press, a drag and a release.
void sendSceneMouse(QGraphicsScene *scene, QEvent::Type type, const QPointF &at, const QPointF &pressedAt,
                    Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setLastScenePos(at);
    event.setButtonDownScenePos(Qt::LeftButton, pressedAt);
    event.setButtonDownScreenPos(Qt::LeftButton, pressedAt.toPoint());
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(buttons);
    QCoreApplication::sendEvent(scene, &event);
}

void dragBox(QGraphicsScene *scene, const QPointF &from, const QPointF &to)
{
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, from, from, Qt::LeftButton);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, (from + to) / 2, from, Qt::LeftButton);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, to, from, Qt::LeftButton);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, to, from, Qt::NoButton);
}

} // namespace

// The graphic formula editor offscreen: a project copied from the shipped
// template supplies the device lookups of dropped elements.
class tst_FormulaCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formulaIsLaidOutInCells_data();
    void formulaIsLaidOutInCells();
    void sceneRectangleFollowsTheGrid_data();
    void sceneRectangleFollowsTheGrid();
    void completeGroupLightsThePathUp();
    void paintedSceneShowsTheConnections();
    void relationItemShowsTheFormulaSettings();
    void editingTakesTheDefaultZone_data();
    void editingTakesTheDefaultZone();

    void boxCaptions_data();
    void boxCaptions();
    void boxBoundsAndPainting();
    void boxDragEmitsOneMoveAndClickNone();

    void paletteDataNamesLiveEntriesOnly();
    void paletteRefusesDrops();

    void dropsPlaceElements_data();
    void dropsPlaceElements();
    void dropLimits_data();
    void dropLimits();
    void dropDefaultsFromTheProject_data();
    void dropDefaultsFromTheProject();
    void specialDropDefaults_data();
    void specialDropDefaults();

    void inputMoves_data();
    void inputMoves();
    void outputMoves_data();
    void outputMoves();
    void mergeRules_data();
    void mergeRules();
    void draggedBoxIsHandledAfterItsEvent();
    void doubleClickAsksForTheEditorOnlyWhileEditing();

    void deleteAndToggleSelected();
    void relationEditorWritesItsFields();
    void relationEditorRowsAndCount();

private:
    void showFormula(const QString &notation, bool editable = true);
    void drop(const QPointF &scenePoint, QMimeData *data);
    QTreeWidgetItem *entry(bool input, int kind);

    ZoneTestProject m_project;
    std::unique_ptr<CElementScene> m_scene;
    std::unique_ptr<CElementContainer> m_canvas;
    std::unique_ptr<CFormula> m_formula;
    std::unique_ptr<CElementTreeWidget> m_palette;
    QList<CMessageSink::Message> m_messages;
    int m_answer = 0;
};

void tst_FormulaCanvas::initTestCase()
{
    qRegisterMetaType<CElement *>();
    QVERIFY(m_project.open());
    // The KorSeries catalogue of the shipped settings.
    CConfig::instance()->m_nControllerType = 250;
    CConfig::instance()->reload(m_project.folder());
    QVERIFY(CConfig::instance()->m_mapDeviceType.value(74).canStart);
    // Devices of zone 5: smoke detectors (23) 3, 5 and 7, modules (74) 2 and 4.
    QVERIFY(ZoneTestProject::run(QStringLiteral("delete from DeviceInfo")));
    QVERIFY(ZoneTestProject::run(QStringLiteral(
        "insert into DeviceInfo (id, ControllerID, LoopId, type, ZoneNo, ZoneLocalNo, DeviceType, Description) values "
        "(1, 1, 1, 0, '000005', 3, 23, 'a'), (2, 1, 1, 0, '000005', 5, 23, 'b'), (3, 1, 1, 0, '000005', 7, 23, 'c'), "
        "(4, 1, 1, 0, '000005', 2, 74, 'd'), (5, 1, 1, 0, '000005', 4, 74, 'e'), (6, 1, 1, 0, '000006', 1, 23, 'f')")));
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message);
        return m_answer;
    });
}

void tst_FormulaCanvas::init()
{
    CConfig::instance()->m_nControllerType = 250;
    CGlobal::instance()->setSelectedControllerId(1);
    m_messages.clear();
    m_answer = 0;
    m_palette = std::make_unique<CElementTreeWidget>();
}

void tst_FormulaCanvas::cleanup()
{
    m_canvas.reset();
    m_scene.reset();
    m_formula.reset();
    m_palette.reset();
}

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

    QTest::newRow("outputs without inputs draw nothing") << "1||13:7:000001:01::" << QStringList();
    QTest::newRow("three and one, one output")
        << "1|1:1:000001:01::x2:1:000001:02::x3:1:000001:03::+4:1:000002:01::|13:7:000003:01::"
        << QStringList{"blank 1,1", "blank 2,1", "in 0,0 1 L R", "in 0,1 4 L R", "in 1,0 2 L R", "in 2,0 3 L R",
                       "line 3,1 UL", "out 4,0 13 L", "relation 3,0 down"};
    QTest::newRow("two groups, three outputs")
        << "1|1:1:000001:01::+2:1:000001:02::|13:7:000003:01::;13:7:000003:02::;14:7:000003:03::"
        << QStringList{"in 0,0 1 L R", "in 0,1 2 L R", "line 1,1 UL UR LR", "line 1,2 UR", "out 2,0 13 L",
                       "out 2,1 13 L", "out 2,2 14 L", "relation 1,0 down outdown"};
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
    QTest::newRow("small canvas grows to the grid") << QSize(400, 300) << threeByTwo << QRectF(-20, -20, 558, 280);
    QTest::newRow("large canvas keeps its size") << QSize(1000, 800) << threeByTwo << QRectF(-20, -20, 980, 780);
    QTest::newRow("many outputs grow the height")
        << QSize(400, 300) << "1|1:1:1:1::|13:7:3:1::;13:7:3:2::;13:7:3:3::;13:7:3:4::"
        << QRectF(-20, -20, 380, 424);
}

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
    m_formula->Inputs[1][0]->Marked = true;
    m_canvas->rebuild();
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
    QImage image(area.size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    m_scene->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
    painter.end();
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
    showFormula(QStringLiteral("1r|1:1:1:1::|13:7:1::9::2"), false);
    QVERIFY(!m_canvas->m_pRelationItem->m_bRestore);
    m_formula->Lifetime = 4;
    m_formula->LifetimeUsed = 1;
    m_canvas->rebuild();
    QCOMPARE(m_canvas->m_pRelationItem->countText(), QStringLiteral("1/4"));
    // Viewing: a click on the relation item opens nothing.
    QVERIFY(!m_canvas->isEditable());
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {144, 48}, {144, 48}, Qt::LeftButton);
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {144, 48}, {144, 48}, Qt::NoButton);
    QVERIFY(!m_canvas->m_pSetRelation);
    m_canvas->setEditable(true);
    m_canvas->rebuild();
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {144, 48}, {144, 48}, Qt::LeftButton);
    sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {144, 48}, {144, 48}, Qt::NoButton);
    QVERIFY(m_canvas->m_pSetRelation);
    QVERIFY(!m_canvas->m_pSetRelation->isHidden());
}

void tst_FormulaCanvas::editingTakesTheDefaultZone_data()
{
    QTest::addColumn<int>("controllerType");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("zone");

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
    QTest::newRow("stepped zones") << 250 << "23:1:3::5::2" << false << false
                                   << QStringList{"Z:3\nZ:5", "=2", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("device range") << 250 << "23:1:000005:03::07" << false << false
                                  << QStringList{"Z:000005 D:03\nZ:000005 D:07", "", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("zone range without devices") << 250 << "23:1:000002::000008:" << false << false
                                                << QStringList{"Z:000002 D:*\nZ:000008 D:*", "", "", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("delayed start shows the delay") << 250 << "74:7:000005:02:::0:30" << true << false
                                                   << QStringList{"Z:000005 D:02", "", "", "启动", "", "输入输出模块", "delay"};
    QTest::newRow("gas device hides the delay") << 250 << "190:7:000005:02:::0:30" << true << false
                                                << QStringList{"Z:000005 D:02", "", "", "启动", "", "气体灭火启动模块", "-"};
    QTest::newRow("alarm of an alarm type") << 250 << "23:1:000005:02::" << false << true
                                            << QStringList{"Z:000005 D:02", "", "Alarm", "", "", "点型光电感烟探测器", "-"};
    QTest::newRow("alarm code of another type") << 250 << "161:1:000005:02::" << false << true
                                                << QStringList{"Z:000005 D:02", "", "Supervise", "", "", "水流指示器", "-"};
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
    QTest::newRow("zcp led as input") << 240 << "901:1:0:0:::0:1" << false << false
                                       << QStringList{"", "", "", "闪烁", "ZCP #0 No.0", "ZCP Led", "-"};
    QTest::newRow("zcp led") << 240 << "901:2:0:0:::0:3" << true << false
                             << QStringList{"", "", "", "常亮", "ZCP #0 No.0", "ZCP Led", "-"};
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
    QVERIFY(image.pixelColor(60 + 79, 60) == QColor(Qt::blue) || image.pixelColor(60 + 80, 60) == QColor(Qt::blue));
    QCOMPARE(image.pixelColor(60 + 90, 60), QColor(Qt::white));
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
    scene.addItem(box);
    QSignalSpy moves(box, &CElementGraphicsItem::itemMove);

    sendSceneMouse(&scene, QEvent::GraphicsSceneMousePress, {50, 50}, {50, 50}, Qt::LeftButton);
    sendSceneMouse(&scene, QEvent::GraphicsSceneMouseRelease, {50, 50}, {50, 50}, Qt::NoButton);
    QCOMPARE(moves.count(), 0);
    QVERIFY(box->m_bLineLeft && box->m_bLineRight);

    dragBox(&scene, {50, 50}, {150, 60});
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.at(0).at(0).toPointF(), QPointF(48, 48));
    QCOMPARE(moves.at(0).at(1).toPointF(), QPointF(148, 58));
    QVERIFY(!box->m_bLineLeft && !box->m_bLineRight);
}

void tst_FormulaCanvas::paletteDataNamesLiveEntriesOnly()
{
    QTreeWidgetItem *input = entry(true, 13);
    std::unique_ptr<QMimeData> data(CElementTreeWidget::mimeDataFor(input));
    QCOMPARE(data->formats(), QStringList{"image/x-korseries"});
    QCOMPARE(CElementTreeWidget::entryFromMimeData(data.get()), input);

    // Another copy of the program, an unknown id, garbage and a gone entry.
    QByteArray bytes = data->data(CElementTreeWidget::mimeType());
    QMimeData foreign;
    bytes[0] = static_cast<char>(bytes[0] ^ 0x5A);
    foreign.setData(CElementTreeWidget::mimeType(), bytes);
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&foreign));
    QMimeData unknown;
    QByteArray unknownBytes = data->data(CElementTreeWidget::mimeType());
    unknownBytes[7] = static_cast<char>(unknownBytes[7] + 100);
    unknown.setData(CElementTreeWidget::mimeType(), unknownBytes);
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&unknown));
    QMimeData garbage;
    garbage.setData(CElementTreeWidget::mimeType(), QByteArray("\x01", 1));
    QVERIFY(!CElementTreeWidget::entryFromMimeData(&garbage));
    delete input;
    QVERIFY(!CElementTreeWidget::entryFromMimeData(data.get()));
    QVERIFY(!CElementTreeWidget::mimeDataFor(nullptr));
}

void tst_FormulaCanvas::paletteRefusesDrops()
{
    QTreeWidgetItem *output = entry(false, 13);
    std::unique_ptr<QMimeData> data(CElementTreeWidget::mimeDataFor(output));
    m_palette->resize(150, 200);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_palette->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("13"));
    QDragEnterEvent other(QPoint(10, 10), Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_palette->viewport(), &other);
    QVERIFY(!other.isAccepted());
    QDropEvent dropped(QPoint(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_palette->viewport(), &dropped);
    QVERIFY(!dropped.isAccepted());
    QCOMPARE(m_palette->topLevelItemCount(), 1);
}

void tst_FormulaCanvas::dropsPlaceElements_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("entry"); // 1 input, 2 output, 0 list head, -1 not ours
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("selected");

    const QString two = QStringLiteral("1|1:1:000005:03::x1:1:000005:05::|13:7:000005:02::");
    QTest::newRow("first input starts a group") << "1||" << 1 << 2 << QPointF(10, 10) << "1|2:1: :::|"
                                                << QPoint(0, 0);
    QTest::newRow("first element cannot be an output") << "1||" << 2 << 13 << QPointF(10, 10) << "1||"
                                                       << QPoint(-1, -1);
    QTest::newRow("front of the first group") << two << 1 << 2 << QPointF(100, 110)
                                              << "1|2:1::::x1:1:000005:03::x1:1:000005:05::|13:7:000005:02::"
                                              << QPoint(0, 0);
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
    QTest::newRow("indicator button only first") << two << 1 << 902 << QPointF(10, 10) << two << QPoint(-1, -1);
    QTest::newRow("nothing beside an indicator button")
        << "1|902:51:999999:01::|" << 1 << 2 << QPointF(10, 10) << "1|902:51:999999:01::|" << QPoint(-1, -1);
    QTest::newRow("list head names no kind") << two << 0 << 2 << QPointF(400, 10) << two << QPoint(-1, -1);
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
        QTreeWidgetItem *item = this->entry(entry == 1, kind);
        if (entry == 0)
            item->setData(0, Qt::UserRole, 0);
        data = CElementTreeWidget::mimeDataFor(item);
    }
    QSignalSpy edits(m_canvas.get(), &CElementContainer::elementEdit);
    QFETCH(QPointF, point);
    drop(point, data);
    QFETCH(QString, after);
    QCOMPARE(describe(*m_formula), after);
    QFETCH(QPoint, selected);
    if (selected.x() >= 0) {
        QCOMPARE(QPoint(m_canvas->m_nSelectedRow, m_canvas->m_nSelectedColumn), selected);
        QCOMPARE(m_scene->selectedItems().size(), 1);
    } else {
        QCOMPARE(edits.count(), 0);
    }
    QVERIFY(m_messages.isEmpty());
}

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
    for (int i = 1; i <= inputs; ++i)
        elements << QStringLiteral("1:1:000006:%1::").arg(i, 2, 10, QLatin1Char('0'));
    QFETCH(bool, stepped);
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
    QCOMPARE(describe(*m_formula), describe(*std::unique_ptr<CFormula>(parseFormula(formula))));
}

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
    QTest::newRow("ranges do not count as used")
        << "1|23:1:000005:03::07|" << true << 23 << "23:1:000005:03::" << false;
    QTest::newRow("outputs count only outputs")
        << "1|74:1:000005:04::|74:7:000005:02::" << false << 74 << "74:7:000005:04::" << true;
    QTest::newRow("output that cannot start is isolated")
        << "1|23:1:000005:03::|" << false << 23 << "23:9:000005:03::" << true;
    QTest::newRow("type absent from the zone")
        << "1|23:1:000005:03::|" << true << 24 << "24:1::::" << true;
    QTest::newRow("no default zone asks with a space")
        << "1||" << true << 23 << "23:1: :::" << true;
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
    drop(input ? QPointF(30, 30) : QPointF(1000, 30), CElementTreeWidget::mimeDataFor(entry(input, kind)));
    QVERIFY(input ? !m_formula->Inputs.isEmpty() : !m_formula->Outputs.isEmpty());
    CElement *dropped = input ? m_formula->Inputs.first().first() : m_formula->Outputs.last();
    QFETCH(QString, element);
    QCOMPARE(describe(*dropped), element);
    QFETCH(bool, editor);
    QCOMPARE(edits.count(), editor ? 1 : 0);
    if (!edits.isEmpty()) {
        QCOMPARE(edits.first().at(0).value<CElement *>(), dropped);
        QCOMPARE(edits.first().at(1).toBool(), true);
    }
}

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
    CConfig::instance()->m_nControllerType = 240;
    CGlobal::instance()->setSelectedControllerId(3);
    showFormula(QStringLiteral("3|1:3:000005:03::|"));
    QFETCH(int, kind);
    QFETCH(QString, element);
    CElement dropped;
    dropped.DevType = kind;
    m_canvas->applyDropDefaults(&dropped);
    QCOMPARE(describe(dropped), element);
}

void tst_FormulaCanvas::inputMoves_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QPoint>("from"); // column, row
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("selected"); // row, column
    QTest::addColumn<int>("questions");

    const QString abc = QStringLiteral("1|1:1:000001:01::x2:1:000001:02::x3:1:000001:03::+4:1:000002:01::|13:7:3:1::");
    QTest::newRow("one cell right swaps") << abc << QPoint(0, 0) << QPointF(150, 40) << 0
        << "1|2:1:000001:02::x1:1:000001:01::x3:1:000001:03::+4:1:000002:01::|13:7:3:1::" << QPoint(0, 1) << 0;
    QTest::newRow("small move stays") << abc << QPoint(1, 0) << QPointF(180, 70) << 0 << abc << QPoint(0, 1) << 0;
    QTest::newRow("relation column sends to the end") << abc << QPoint(0, 0) << QPointF(330, 40) << 0
        << "1|2:1:000001:02::x3:1:000001:03::x1:1:000001:01::+4:1:000002:01::|13:7:3:1::" << QPoint(0, 3) << 0;
    QTest::newRow("past the relation column changes nothing") << abc << QPoint(0, 0) << QPointF(420, 40) << 0
        << abc << QPoint(0, 0) << 0;
    QTest::newRow("only element into another group") << abc << QPoint(0, 1) << QPointF(110, 30) << 0
        << "1|1:1:000001:01::x4:1:000002:01::x2:1:000001:02::x3:1:000001:03::|13:7:3:1::" << QPoint(0, 1) << 0;
    QTest::newRow("below the last group starts one") << abc << QPoint(2, 0) << QPointF(30, 230) << 0
        << "1|1:1:000001:01::x2:1:000001:02::+4:1:000002:01::+3:1:000001:03::|13:7:3:1::" << QPoint(2, 0) << 0;
    const QString devices = QStringLiteral("1|1:1:5:3::x2:1:5:1::x1:1:5:7::|13:7:3:1::");
    QTest::newRow("two devices merge") << devices << QPoint(2, 0) << QPointF(30, 30) << 0
        << "1|1:1:5:3::7x2:1:5:1::|13:7:3:1::" << QPoint(0, 0) << 1;
    QTest::newRow("merge refused reorders") << devices << QPoint(2, 0) << QPointF(30, 30) << 1
        << "1|1:1:5:7::x1:1:5:3::x2:1:5:1::|13:7:3:1::" << QPoint(0, 0) << 1;
    QTest::newRow("zones merge across groups") << "1|1:1:8:::+1:1:2:::|13:7:3:1::" << QPoint(0, 1)
        << QPointF(30, 30) << 0 << "1|1:1:2::8:|13:7:3:1::" << QPoint(0, 0) << 1;
    QTest::newRow("device and zone do not merge") << "1|1:1:5:3::x1:1:6:::|13:7:3:1::" << QPoint(1, 0)
        << QPointF(30, 30) << 0 << "1|1:1:6:::x1:1:5:3::|13:7:3:1::" << QPoint(0, 0) << 0;
}

void tst_FormulaCanvas::inputMoves()
{
    QFETCH(QString, formula);
    showFormula(formula);
    QFETCH(int, answer);
    m_answer = answer;
    QFETCH(QPoint, from);
    QFETCH(QPointF, to);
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
    QTest::newRow("devices of one zone merge") << "1|1:1:1:1::|13:7:5:3::;13:7:5:7::" << 1 << QPointF(250, 30)
                                               << "1|1:1:1:1::|13:7:5:3::7" << 0;
}

void tst_FormulaCanvas::outputMoves()
{
    QFETCH(QString, formula);
    showFormula(formula);
    const int output = static_cast<int>(m_canvas->m_dInputColumns) + 1;
    QFETCH(int, from);
    QFETCH(QPointF, to);
    m_canvas->handleOutItemMove(QPointF(m_canvas->columnX(output), m_canvas->rowY(from)), to);
    QFETCH(QString, after);
    QCOMPARE(describe(*m_formula), after);
    QFETCH(int, selectedRow);
    QCOMPARE(m_canvas->m_nSelectedRow, selectedRow);
}

void tst_FormulaCanvas::mergeRules_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("merged"); // empty: cannot merge

    QTest::newRow("devices 3 and 7") << "1:1:5:3::" << "1:1:5:7::" << "1:1:5:3::7";
    QTest::newRow("devices 7 and 3") << "1:1:5:7::" << "1:1:5:3::" << "1:1:5:3::7";
    QTest::newRow("zones 8 and 2") << "1:1:8:::" << "1:1:2:::" << "1:1:2::8:";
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
    QCOMPARE(describe(*m_formula), QStringLiteral("1|1:1:000001:01::x2:1:000001:02::|13:7:3:1::"));
    QTRY_COMPARE(describe(*m_formula), QStringLiteral("1|2:1:000001:02::x1:1:000001:01::|13:7:3:1::"));

    // A move from a picture that was rebuilt meanwhile is dropped.
    dragBox(m_scene.get(), {48, 48}, {150, 50});
    m_canvas->rebuild();
    QCoreApplication::processEvents();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:000001:02::x1:1:000001:01::|13:7:3:1::"));
}

void tst_FormulaCanvas::doubleClickAsksForTheEditorOnlyWhileEditing()
{
    for (bool editable : {false, true}) {
        showFormula(QStringLiteral("1|1:1:000001:01::|13:7:3:1::"), editable);
        QSignalSpy edits(m_canvas.get(), &CElementContainer::elementEdit);
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMousePress, {48, 48}, {48, 48}, Qt::LeftButton);
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {48, 48}, {48, 48}, Qt::NoButton);
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseDoubleClick, {48, 48}, {48, 48}, Qt::LeftButton);
        sendSceneMouse(m_scene.get(), QEvent::GraphicsSceneMouseRelease, {48, 48}, {48, 48}, Qt::NoButton);
        QCoreApplication::processEvents();
        QCOMPARE(edits.count(), editable ? 1 : 0);
        if (editable) {
            QCOMPARE(edits.first().at(0).value<CElement *>(), m_formula->Inputs.first().first());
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
    auto select = [this](int column, int row) {
        for (QGraphicsItem *item : m_scene->items(QPointF(m_canvas->columnX(column), m_canvas->rowY(row)))) {
            if (dynamic_cast<CElementGraphicsItem *>(item))
                item->setSelected(true);
        }
    };
    select(0, 0);
    select(2, 0);
    m_canvas->deleteSelected();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:1:2::+4:1:2:1::|13:7:3:1::;14:7:3:2::"));

    select(0, 1);
    m_canvas->toggleSelectedInputs();
    QVERIFY(m_formula->Inputs[1][0]->Marked);
    QVERIFY(describeScene(*m_canvas).contains("out 2,1 14 L M"));

    m_scene->clearSelection();
    select(2, 1);
    m_canvas->deleteSelected();
    QCOMPARE(describe(*m_formula), QStringLiteral("1|2:1:1:2::+4:1:2:1::|13:7:3:1::"));
    QCOMPARE(QPoint(m_canvas->m_nSelectedRow, m_canvas->m_nSelectedColumn), QPoint(0, 2));
}

void tst_FormulaCanvas::relationEditorWritesItsFields()
{
    // Orvx series: nothing to edit on a formula that neither restores nor steps.
    CConfig::instance()->m_nControllerType = 240;
    showFormula(QStringLiteral("1|1:1:1:1::|13:7:3:1::"));
    m_canvas->handleRelationClick();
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
    QCOMPARE(editor->height(), 161);
    editor->ui->checkBox_restore->setChecked(true);
    editor->ui->pButton_Ok->click();
    QVERIFY(m_formula->CanRestore);
    QVERIFY(m_canvas->m_pRelationItem->m_bRestore);
    QVERIFY(editor->isHidden());

    // KorSeries level: II gives 0, I gives 1; Cancel changes nothing.
    CConfig::instance()->m_nControllerType = 250;
    showFormula(QStringLiteral("1|1:1:1:1::|13:7:3:1::"));
    m_formula->Level = 2;
    m_canvas->rebuild();
    QCOMPARE(m_canvas->m_pRelationItem->levelText(), QStringLiteral("II"));
    m_canvas->handleRelationClick();
    editor = m_canvas->m_pSetRelation;
    QVERIFY(editor->isRowVisible(RelationRow::Level));
    QVERIFY(!editor->isRowVisible(RelationRow::Restore));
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
    editor->ui->pushButton_plus->click();
    editor->ui->pButton_Ok->click();
    QCOMPARE(m_formula->Lifetime, 6);
    QCOMPARE(m_canvas->m_pRelationItem->m_nCount, 6);
}

void tst_FormulaCanvas::relationEditorRowsAndCount()
{
    QWidgetSetRelation editor(nullptr);
    QCOMPARE(editor.height(), 101);
    editor.setRowVisible(RelationRow::Lifetime, true);
    QCOMPARE(editor.height(), 161);
    editor.setRowVisible(RelationRow::Level, true);
    editor.setRowVisible(RelationRow::Restore, true);
    QCOMPARE(editor.height(), 281);

    editor.setCount(0);
    QVERIFY(editor.ui->checkBox->isChecked());
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("1"));
    QVERIFY(!editor.ui->lineEdit_num->isEnabled() && !editor.ui->pushButton_plus->isEnabled());
    QCOMPARE(editor.count(), 0);

    editor.ui->checkBox->click();
    QVERIFY(editor.ui->lineEdit_num->isEnabled() && editor.ui->pushButton_minus->isEnabled());
    editor.ui->lineEdit_num->setText(QStringLiteral("0"));
    QCOMPARE(editor.count(), 0);
    editor.ui->lineEdit_num->setText(QStringLiteral("1"));
    editor.ui->pushButton_minus->click();
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("1"));
    editor.ui->lineEdit_num->setText(QStringLiteral("999"));
    editor.ui->pushButton_plus->click();
    QCOMPARE(editor.ui->lineEdit_num->text(), QStringLiteral("999"));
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
    QCOMPARE(ok.count(), 0);
    editor.ui->pButton_Ok->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().at(0).toBool(), true);
}

QTEST_MAIN(tst_FormulaCanvas)
#include "tst_formulacanvas.moc"
