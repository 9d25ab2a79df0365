/*
 * Plays a user's drags, clicks, wheel turns and keys against the designer's canvas and checks that
 * the page's device table, the project's tables, the palette on offer and the undo stack still
 * agree. init() builds a shell, a small project and a palette for each run and shows the page of
 * zone Z; cleanup() takes them down again. Drops go in through dragAndDrop(), texts through
 * placeText(), and showPage() changes the page. Records are usually looked up again after an undo
 * or redo, since a step may put another record in place of the first.
 */
#include "SceneMouse.h"
#include "CCommandDelDevice.h"
#include "CCommandSetColor.h"
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CDragPayload.h"
#include "CFakeLayoutShell.h"
#include "CGlobal.h"
#include "CPlacementCommand.h"
#include "CProject.h"
#include "CUserChoices.h"
#include "CommandClicks.h"
#include "CZone.h"
#include "TextItem.h"
#include "Folder.h"

#include <QAction>
#include <QFont>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QGraphicsScene>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The caller owns the record. Its controller id comes in front of the number in a page's table, so
// 0101002 is found there as 10101002, while the project's m_hashAllDevices uses the bare number.
CDevice *paletteDevice(const QString &number)
{
    auto *device = new CDevice;
    device->m_nControllerId = 1;
    device->m_nControllerType = 240;
    device->m_nDeviceTypeId = 7;
    device->m_strDeviceNumber = number;
    // Differs from the 16 x 16 expected after a drop, so a size carried over from the palette
    // would show.
    device->m_nWidth = 40;
    device->m_nHeight = 40;
    return device;
}

// Sends a whole drag (enter, move, drop) to the canvas; true when the drop was taken.
bool dragAndDrop(CDeviceContainer &view, QMimeData *data, const QPoint &at)
{
    // Events only borrow the mime data. It is freed here on return, so callers can pass a fresh
    // object inline and must not use it afterwards.
    QScopedPointer<QMimeData> owned(data);
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &move);
    // Sent whatever the enter and move events were answered, so the drop handler has to refuse bad
    // data by itself.
    QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &drop);
    // Copy is offered as well, so acceptance alone is not enough: the drop must also have settled
    // on a move.
    return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
}

// Tests give places in scene coordinates while events carry viewport pixels. The result holds for
// the current scroll position and zoom only, so work it out after the page is shown.
QPoint viewPointOf(const CDeviceContainer &view, const QPointF &scenePoint)
{
    return view.mapFromScene(scenePoint);
}

// Counts device symbols and texts only, so anything else a page draws does not upset the size
// checks.
QList<QGraphicsItem *> symbolsOf(const QGraphicsScene *scene)
{
    QList<QGraphicsItem *> symbols;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == CDeviceGraphicItem::Type || item->type() == CDeviceTextItem::Type)
            symbols.append(item);
    }
    return symbols;
}

// Answers a text's colour, font and wording questions as a user would.
class CScriptedChoices : public CUserChoices
{
public:
    // Stands in as the current choices for as long as the object lives. The destructor resets to
    // null rather than to an earlier object, so two of them must not overlap.
    CScriptedChoices() { setCurrent(this); }
    ~CScriptedChoices() override { setCurrent(nullptr); }

    QColor chooseColor(const QColor &initial, bool *ok) override
    {
        // Kept so that a test can check the question started from the record's present colour.
        m_initialColor = initial;
        *ok = m_bConfirm;
        // The colour is returned even when cancelled. A caller that overlooks *ok would therefore
        // apply it, and the cancelled rows would fail.
        return m_color;
    }
    QFont chooseFont(const QFont &initial, bool *ok) override
    {
        Q_UNUSED(initial)
        *ok = m_bConfirm;
        return m_font;
    }
    QString enterText(const QString &initial, bool *ok) override
    {
        m_initialText = initial;
        *ok = m_bConfirm;
        return m_text;
    }

    // One answer for all three questions: true confirms, false cancels.
    bool m_bConfirm = true;
    QColor m_color;
    QColor m_initialColor;
    QFont m_font;
    QString m_text;
    QString m_initialText;
};

} // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so no run sees
// what another one placed.
class TestDesignerCanvas : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void paletteDropPlacesAtTheClampedPoint_data();
    void paletteDropPlacesAtTheClampedPoint();
    void placeUndoRedoUndoRestoresTablesAndPalette();
    void foreignOrStaleDropsAreIgnored_data();
    void foreignOrStaleDropsAreIgnored();
    void paletteDragIsRefusedOnTheProjectPage();
    void treeDropPlacesTheItemsOwnRecord();
    void treeDropPlacesTheDraggedZoneNotItsNamesake();
    void continuousPlacement();
    void wheelZoom_data();
    void wheelZoom();
    void zoomStopsAtItsLimits();
    void arrowKeysMoveTheSelectionWithoutUndo();
    void deleteKeyIsReported();
    void deleteUndoRedo();
    void textEditsUndoInOrder();
    void inPlaceEditIsOneStep();
    void doubleClickOpensTheTextForTyping();
    void inPlaceEditWithoutChangeIsNoStep();
    void contextMenuChoices_data();
    void contextMenuChoices();
    void textDialogResults_data();
    void textDialogResults();
    void textAndSymbolsMoveAsOneStep();

private:
    void showPage(CItemView *item);
    CDeviceTextItem *placeText(const QString &wording);

    CFakeLayoutShell *m_pShell = nullptr;
    CProject *m_pProject = nullptr;
    // The top-level zone, whose page is on the canvas when a test starts.
    CZone *m_pZone = nullptr;
    Folder *m_pFolder = nullptr;
    // The zone inside the folder. It is in the project's m_listZones but not among its top-level
    // m_listItems, which the tree drop tests depend on.
    CZone *m_pInner = nullptr;
    QTreeWidget *m_pTree = nullptr;
};

void TestDesignerCanvas::init()
{
    m_pShell = new CFakeLayoutShell;
    m_pShell->m_window.resize(600, 400);
    m_pShell->m_view.resize(600, 400);
    m_pShell->m_window.show();
    m_pProject = new CProject(3);
    m_pProject->m_strName = "Site";
    // Drops are clamped to this size: one aimed at 380, 260 is expected to land on 300, 200.
    m_pProject->m_nProjectWidth = 300;
    m_pProject->m_nProjectHeight = 200;
    // A process-wide list that outlasts the test, so cleanup() has to empty it again.
    CGlobal::instance()->m_listProjects = {m_pProject};
    m_pZone = new CZone("Z");
    m_pFolder = new Folder("F");
    m_pInner = new CZone("F1");
    m_pFolder->m_listItems.append(m_pInner);
    m_pFolder->m_nTreeIndex = 1;
    m_pProject->m_listItems = {m_pZone};
    m_pProject->m_listZones = {m_pZone, m_pInner};
    m_pProject->m_listFolders = {m_pFolder};
    m_pTree = new QTreeWidget;
    m_pProject->m_pTreeWidget = m_pTree;
    m_pProject->makeTreeItem();
    m_pProject->buildTree();
    for (const char *number : {"0101001", "0101002", "0101003"})
        m_pShell->m_palette.insert(number, paletteDevice(number));
    // Tests that need the project's or the folder's page call showPage() again themselves.
    showPage(m_pZone);
}

void TestDesignerCanvas::cleanup()
{
    // Emptied before the project goes, so the global list never points at a deleted project.
    CGlobal::instance()->m_listProjects.clear();
    m_pProject->deleteItems();
    delete m_pProject;
    // Goes after the project, which holds a pointer to it.
    delete m_pTree;
    // Deletes just the rows still in the palette. A row taken by continuous placement has left
    // this table and belongs to the zone, so it is not deleted twice. The shell holds the table
    // and therefore goes last.
    qDeleteAll(m_pShell->m_palette);
    delete m_pShell;
}

// Builds the page's scene and checks that the shell's view now shows that item. A failed QCOMPARE
// leaves only this helper: the test is marked as failed, but its caller runs on.
void TestDesignerCanvas::showPage(CItemView *item)
{
    item->buildScene(nullptr);
    QCOMPARE(m_pShell->m_view.currentItem(), item);
}

// The target is where the drop is aimed, in scene coordinates; the centre is what the record must
// hold afterwards. Both axes are pulled to the page's edge: -50, -20 becomes 0, 0.
void TestDesignerCanvas::paletteDropPlacesAtTheClampedPoint_data()
{
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPoint>("centre");
    QTest::newRow("inside") << QPointF(120, 80) << QPoint(120, 80);
    QTest::newRow("beyond right and bottom") << QPointF(380, 260) << QPoint(300, 200);
    QTest::newRow("beyond left and top") << QPointF(-50, -20) << QPoint(0, 0);
}

void TestDesignerCanvas::paletteDropPlacesAtTheClampedPoint()
{
    QFETCH(QPointF, target);
    QFETCH(QPoint, centre);
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101002"), viewPointOf(view, target)));

    CDevice *placed = m_pZone->m_hashDevices.value("10101002");
    QVERIFY(placed);
    // A copy is placed; the palette keeps its own record.
    QVERIFY(placed != m_pShell->m_palette.value("0101002"));
    QCOMPARE(QPoint(placed->m_nX, placed->m_nY), centre);
    // The symbol takes the designer's icon size, not the palette record's.
    QCOMPARE(QSize(placed->m_nWidth, placed->m_nHeight), QSize(16, 16));
    QCOMPARE(placed->m_pItemView, m_pZone);
    QCOMPARE(m_pProject->m_hashAllDevices.value("0101002"), placed);
    // init() registers no controller, so the entry must come from placing the device.
    QVERIFY(m_pProject->m_mapControllers.contains("1"));
    QVERIFY(!m_pShell->offered().contains("0101002"));
    QCOMPARE(placed->m_pGraphicsItem->scene(), view.scene());
    // The whole drag is a single undo step, and the shell has been told that undo, but not redo,
    // is possible.
    QCOMPARE(m_pZone->m_undoStack.count(), 1);
    QVERIFY(m_pShell->m_bCanUndo);
    QVERIFY(!m_pShell->m_bCanRedo);
    QVERIFY(CGlobal::instance()->m_bModified);
}

// Goes round twice because the redo may bring in a new record: the second undo must withdraw that
// one from both tables and offer the number in the palette again.
void TestDesignerCanvas::placeUndoRedoUndoRestoresTablesAndPalette()
{
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101001"), viewPointOf(view, QPointF(50, 60))));
    QCOMPARE(symbolsOf(view.scene()).size(), 1);

    m_pZone->m_undoStack.undo();
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QVERIFY(m_pProject->m_hashAllDevices.isEmpty());
    QVERIFY(m_pShell->offered().contains("0101001"));
    // Undo also has the shell show the page it changed.
    QCOMPARE(m_pShell->m_pShownItem, m_pZone);
    QVERIFY(symbolsOf(view.scene()).isEmpty());

    m_pZone->m_undoStack.redo();
    // Looked up afresh, since the record placed first need not have survived the undo.
    CDevice *again = m_pZone->m_hashDevices.value("10101001");
    QVERIFY(again);
    QCOMPARE(QPoint(again->m_nX, again->m_nY), QPoint(50, 60));
    QCOMPARE(m_pProject->m_hashAllDevices.value("0101001"), again);
    QVERIFY(!m_pShell->offered().contains("0101001"));
    // The page is shown again with the device selected.
    QCOMPARE(view.scene(), m_pZone->m_pScene);
    QCOMPARE(symbolsOf(view.scene()).size(), 1);
    QVERIFY(again->m_pGraphicsItem->isSelected());

    m_pZone->m_undoStack.undo();
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QVERIFY(m_pProject->m_hashAllDevices.isEmpty());
    QVERIFY(m_pShell->offered().contains("0101001"));
    QVERIFY(!m_pZone->m_undoStack.canUndo());
    QVERIFY(m_pZone->m_undoStack.canRedo());
}

// The kinds are keywords for the test's branches. Those starting with "foreign" share one branch,
// so a new row's wording decides how its data is made.
void TestDesignerCanvas::foreignOrStaleDropsAreIgnored_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain text") << "text";
    QTest::newRow("palette format from elsewhere") << "foreign palette";
    QTest::newRow("tree format from elsewhere") << "foreign tree";
    QTest::newRow("device not in the palette") << "unknown device";
    QTest::newRow("device already placed") << "placed device";
    QTest::newRow("zone that no longer exists") << "unknown zone";
}

void TestDesignerCanvas::foreignOrStaleDropsAreIgnored()
{
    QFETCH(QString, kind);
    CDeviceContainer &view = m_pShell->m_view;
    if (kind == "placed device") {
        // The first drop takes the device off the offer. Clearing the stack then lets the count of
        // 0 at the end speak for the second drop alone.
        QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101003"), QPoint(10, 10)));
        m_pZone->m_undoStack.clear();
    }
    // A copy of the table with its record pointers, so a record swapped for another under the same
    // key would show as well.
    const QHash<QString, CDevice *> before = m_pZone->m_hashDevices;
    auto *data = new QMimeData;
    if (kind == "text") {
        data->setText("0101001");
    } else if (kind.startsWith("foreign")) {
        // Well-formed, but without this run's mark: another program's drag.
        QByteArray bytes;
        // Writes a 16-byte id and then the content, a number for the palette format or a kind and
        // an item id for the tree format. A freshly created id cannot match the mark of this run.
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        if (kind == "foreign palette")
            stream << QUuid::createUuid().toRfc4122() << QStringLiteral("0101001");
        else
            stream << QUuid::createUuid().toRfc4122() << qint32(2) << m_pFolder->id();
        data->setData(kind == "foreign palette" ? CDragPayload::kPaletteFormat : CDragPayload::kTreeFormat, bytes);
    } else if (kind == "unknown device" || kind == "placed device") {
        delete data;
        data = CDragPayload::paletteData(kind == "unknown device" ? "0909999" : "0101003");
    } else {
        delete data;
        // The project's page does take top-level zones, so a refusal here is due to the zone being
        // gone and not to the page.
        showPage(m_pProject);
        // Dragged before it left the project.
        CZone gone("gone");
        // The zone is destroyed at the end of this block, before the drop is sent, so the data
        // then names something that no longer exists.
        data = CDragPayload::treeData(&gone);
    }
    QVERIFY(!dragAndDrop(view, data, QPoint(20, 20)));
    QCOMPARE(m_pZone->m_hashDevices, before);
    QCOMPARE(m_pZone->m_undoStack.count(), 0);
    QCOMPARE(m_pProject->m_undoStack.count(), 0);
}

// A refused enter event is checked on its own first, because dragAndDrop() reports on the drop
// only.
void TestDesignerCanvas::paletteDragIsRefusedOnTheProjectPage()
{
    showPage(m_pProject);
    QScopedPointer<QMimeData> data(CDragPayload::paletteData("0101001"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pShell->m_view.viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!dragAndDrop(m_pShell->m_view, CDragPayload::paletteData("0101001"), QPoint(10, 10)));
    QVERIFY(m_pProject->m_hashDevices.isEmpty());
}

void TestDesignerCanvas::treeDropPlacesTheItemsOwnRecord()
{
    showPage(m_pProject);
    CDeviceContainer &view = m_pShell->m_view;
    // A zone inside a folder is no top-level child of the project.
    QVERIFY(!dragAndDrop(view, CDragPayload::treeData(m_pInner), viewPointOf(view, QPointF(40, 40))));
    QVERIFY(m_pProject->m_hashDevices.isEmpty());

    // Unlike a palette drop, which places a copy, a tree drop puts the item's own m_pDevice into
    // the table, under the item's name.
    QVERIFY(dragAndDrop(view, CDragPayload::treeData(m_pFolder), viewPointOf(view, QPointF(40, 50))));
    QCOMPARE(m_pProject->m_hashDevices.value("F"), m_pFolder->m_pDevice);
    QCOMPARE(QPoint(m_pFolder->m_pDevice->m_nX, m_pFolder->m_pDevice->m_nY), QPoint(40, 50));
    QCOMPARE(m_pProject->m_undoStack.count(), 1);

    m_pProject->m_undoStack.undo();
    QVERIFY(m_pProject->m_hashDevices.isEmpty());
    // The place goes back to what the record held before the drop, 0, 0 for a folder never placed.
    QCOMPARE(QPoint(m_pFolder->m_pDevice->m_nX, m_pFolder->m_pDevice->m_nY), QPoint(0, 0));
    m_pProject->m_undoStack.redo();
    // The folder's own record again, so the folder writes the restored place.
    QCOMPARE(m_pProject->m_hashDevices.value("F"), m_pFolder->m_pDevice);
    QCOMPARE(QPoint(m_pFolder->m_pDevice->m_nX, m_pFolder->m_pDevice->m_nY), QPoint(40, 50));
    // Destroying the stack must leave the folder's record alone.
    m_pProject->m_undoStack.clear();
    QCOMPARE(m_pFolder->m_pDevice->m_nX, 40);
}

// With two zones of the same name, a drop that looked its zone up by name could move the wrong
// one. Comparing record pointers, and checking that the other zone keeps its place, tells them
// apart.
void TestDesignerCanvas::treeDropPlacesTheDraggedZoneNotItsNamesake()
{
    // The top-level zone takes the name of the folder's zone.
    m_pZone->setName("F1");
    showPage(m_pFolder);
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::treeData(m_pInner), viewPointOf(view, QPointF(60, 70))));
    QCOMPARE(m_pFolder->m_hashDevices.value("F1"), m_pInner->m_pDevice);
    QCOMPARE(QPoint(m_pInner->m_pDevice->m_nX, m_pInner->m_pDevice->m_nY), QPoint(60, 70));
    QCOMPARE(QPoint(m_pZone->m_pDevice->m_nX, m_pZone->m_pDevice->m_nY), QPoint(0, 0));

    // The top-level namesake belongs on the overview page, not the folder's.
    QVERIFY(!dragAndDrop(view, CDragPayload::treeData(m_pZone), viewPointOf(view, QPointF(90, 90))));
    showPage(m_pProject);
    QVERIFY(dragAndDrop(view, CDragPayload::treeData(m_pZone), viewPointOf(view, QPointF(90, 90))));
    QCOMPARE(m_pProject->m_hashDevices.value("F1"), m_pZone->m_pDevice);
    // Both pages now have a record under the key F1, and placing one has not moved the other.
    QCOMPARE(QPoint(m_pInner->m_pDevice->m_nX, m_pInner->m_pDevice->m_nY), QPoint(60, 70));
}

void TestDesignerCanvas::continuousPlacement()
{
    CDeviceContainer &view = m_pShell->m_view;
    // Counts every press on the canvas, whether or not it places something.
    QSignalSpy pressed(&view, &CDeviceContainer::myMousePressEvent);
    const QPoint at = viewPointOf(view, QPointF(70, 30));

    // Continuous placement is still off, so this click is reported but places nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QCOMPARE(pressed.count(), 1);

    m_pShell->m_bContinuous = true;
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The click names no device: the first number on offer is taken.
    CDevice *placed = m_pZone->m_hashDevices.value("10101001");
    QVERIFY(placed);
    QCOMPARE(QPoint(placed->m_nX, placed->m_nY), QPoint(70, 30));
    // The palette's row itself was taken: the zone owns that record now.
    QVERIFY(!m_pShell->m_palette.contains("0101001"));
    QCOMPARE(m_pZone->m_undoStack.count(), 1);
    // Left, right and left again: the two clicks that placed nothing are counted too.
    QCOMPARE(pressed.count(), 3);

    showPage(m_pProject);
    // Continuous placement is still on, yet the project's page takes no palette device, so two of
    // the three rows remain.
    QTest::mouseClick(m_pShell->m_view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(m_pProject->m_hashDevices.isEmpty());
    QCOMPARE(m_pShell->m_palette.size(), 2);

    // The record goes with the zone's table, the command keeps only a copy.
    m_pZone->m_undoStack.undo();
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
}

// A delta of 120 is one notch of a common wheel, and a notch scales by the square root of 2. Ctrl
// has to be held alone: Ctrl with Shift leaves the scale at 1.
void TestDesignerCanvas::wheelZoom_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("scale");
    QTest::newRow("ctrl forward") << int(Qt::ControlModifier) << 120 << 1.41421356;
    QTest::newRow("ctrl back") << int(Qt::ControlModifier) << -120 << 0.70710678;
    QTest::newRow("plain") << int(Qt::NoModifier) << 120 << 1.0;
    QTest::newRow("shift") << int(Qt::ShiftModifier) << 120 << 1.0;
    QTest::newRow("alt") << int(Qt::AltModifier) << 120 << 1.0;
    QTest::newRow("ctrl shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << 120 << 1.0;
}

void TestDesignerCanvas::wheelZoom()
{
    QFETCH(int, modifiers);
    QFETCH(int, delta);
    QFETCH(double, scale);
    CDeviceContainer &view = m_pShell->m_view;
    // Smaller than the page, so that a wheel could scroll it.
    view.resize(150, 100);
    // Lets pending layout work run before the scroll bar's range is read.
    QCoreApplication::processEvents();
    QVERIFY(view.verticalScrollBar()->maximum() > 0);
    // Half way down, so that a scroll in either direction would be noticed.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const int scrolled = view.verticalScrollBar()->value();
    // The pixel delta stays null, so only the angle delta can drive the zoom.
    QWheelEvent wheel(QPointF(50, 50), view.viewport()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QVERIFY(qAbs(view.transform().m11() - scale) < 1e-6);
    // Rows that do not zoom must not scroll the page either.
    if (scale == 1.0)
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
}

void TestDesignerCanvas::zoomStopsAtItsLimits()
{
    CDeviceContainer &view = m_pShell->m_view;
    // From 1, 13 steps give about 90.5 and a 14th would give 128, so 40 steps run well into the
    // limit of 100. The two checks pin the scale to within one step below it.
    for (int notch = 0; notch < 40; ++notch)
        view.scaleView(std::sqrt(2.0));
    QVERIFY(view.transform().m11() <= 100);
    QVERIFY(view.transform().m11() * std::sqrt(2.0) > 100);
    // From about 90.5 it takes 20 steps down to about 0.088, and one more would give 0.0625, below
    // the limit of 0.07. The other 60 steps must change nothing.
    for (int notch = 0; notch < 80; ++notch)
        view.scaleView(1 / std::sqrt(2.0));
    QVERIFY(view.transform().m11() >= 0.07);
    QVERIFY(view.transform().m11() / std::sqrt(2.0) < 0.07);
}

void TestDesignerCanvas::arrowKeysMoveTheSelectionWithoutUndo()
{
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101001"), viewPointOf(view, QPointF(50, 50))));
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101002"), viewPointOf(view, QPointF(90, 70))));
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101003"), viewPointOf(view, QPointF(150, 150))));
    CDevice *first = m_pZone->m_hashDevices.value("10101001");
    CDevice *second = m_pZone->m_hashDevices.value("10101002");
    CDevice *third = m_pZone->m_hashDevices.value("10101003");
    first->m_pGraphicsItem->setSelected(true);
    second->m_pGraphicsItem->setSelected(true);
    // The three drops are already on the stack, so the count is compared with this value and not
    // with 0.
    const int steps = m_pZone->m_undoStack.count();

    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Up);
    // Each key moves by one unit: one right and two left, two down and one up come to -1, +1, so
    // 50, 50 becomes 49, 51. The device that was not selected stays put.
    QCOMPARE(QPoint(first->m_nX, first->m_nY), QPoint(49, 51));
    QCOMPARE(QPoint(second->m_nX, second->m_nY), QPoint(89, 71));
    QCOMPARE(QPoint(third->m_nX, third->m_nY), QPoint(150, 150));
    QCOMPARE(m_pZone->m_undoStack.count(), steps);
}

// Checks the signal only; taking a record away is covered by deleteUndoRedo().
void TestDesignerCanvas::deleteKeyIsReported()
{
    QSignalSpy deleted(&m_pShell->m_view, &CDeviceContainer::myDeleteDeive);
    QTest::keyClick(&m_pShell->m_view, Qt::Key_Delete);
    QCOMPARE(deleted.count(), 1);
}

void TestDesignerCanvas::deleteUndoRedo()
{
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101001"), viewPointOf(view, QPointF(60, 40))));
    CDevice *placed = m_pZone->m_hashDevices.value("10101001");
    // What the main window's delete action does for each selected record.
    new CCommandDelDevice(placed);
    // The command is made while the record is still in the zone, and it puts itself on the stack:
    // the count of 2 below is the drop and this deletion.
    CPlacementCommand::takeAway(m_pZone, placed);
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QCOMPARE(m_pZone->m_undoStack.count(), 2);

    m_pZone->m_undoStack.undo();
    // The pointer from before the deletion is not used again; the restored device is looked up by
    // its key.
    CDevice *back = m_pZone->m_hashDevices.value("10101001");
    QVERIFY(back);
    QCOMPARE(QPoint(back->m_nX, back->m_nY), QPoint(60, 40));
    QVERIFY(back->m_pGraphicsItem->isSelected());
    m_pZone->m_undoStack.redo();
    QVERIFY(m_pZone->m_hashDevices.isEmpty());
    QVERIFY(symbolsOf(m_pShell->m_view.scene()).isEmpty());
    // Both commands undone and redone again, then dropped with the stack.
    m_pZone->m_undoStack.undo();
    m_pZone->m_undoStack.undo();
    // Redoes the placement only, which leaves the deletion undone on the stack. Clearing then
    // destroys one applied and one undone command, and neither may take the zone's device with it.
    m_pZone->m_undoStack.redo();
    QVERIFY(m_pZone->m_hashDevices.contains("10101001"));
    m_pZone->m_undoStack.clear();
    QVERIFY(m_pZone->m_hashDevices.contains("10101001"));
}

void TestDesignerCanvas::textEditsUndoInOrder()
{
    auto *text = new CDevice;
    text->m_nControllerType = kTextControllerType;
    text->m_strDeviceNumber = "000001";
    text->m_strMark = "Exit";
    text->m_nTextColor = 0xffffff;
    text->m_strFont = QFont("Sans", 9).toString();
    text->m_nX = 30;
    text->m_nY = 30;
    m_pZone->addDevice(text);
    // The record was added without a command. Showing the page again gives it the graphics item
    // that is read next.
    showPage(m_pZone);
    auto *item = static_cast<CDeviceTextItem *>(text->m_pGraphicsItem);
    QCOMPARE(item->type(), int(CDeviceTextItem::Type));
    const QString bigFont = QFont("Sans", 20).toString();

    // Each command takes the old and new colour, font and wording, with at most one pair
    // differing. It puts itself on the stack, and the test then sets the record's field itself.
    new CCommandSetColor(text, 0xffffff, 0xff0000, text->m_strFont, text->m_strFont, "Exit", "Exit", false);
    text->m_nTextColor = 0xff0000;
    new CCommandSetColor(text, 0xff0000, 0xff0000, text->m_strFont, bigFont, "Exit", "Exit", false);
    text->m_strFont = bigFont;
    // The last argument is true just here, where the wording changes. The test never writes to the
    // item, so the new text it shows has to come from the command.
    new CCommandSetColor(text, 0xff0000, 0xff0000, bigFont, bigFont, "Exit", "Way out", true);
    text->m_strMark = "Way out";
    QCOMPARE(item->toPlainText(), QStringLiteral("Way out"));
    QCOMPARE(m_pZone->m_undoStack.count(), 3);

    // Steps come back last first: wording, font, colour. Checks on a neighbouring value make sure
    // that an undo goes no further than its own step.
    m_pZone->m_undoStack.undo();
    QCOMPARE(item->toPlainText(), QStringLiteral("Exit"));
    QCOMPARE(text->m_strFont, bigFont);
    m_pZone->m_undoStack.undo();
    QCOMPARE(item->font().pointSize(), 9);
    QCOMPARE(text->m_nTextColor, 0xff0000);
    m_pZone->m_undoStack.undo();
    QCOMPARE(text->m_nTextColor, 0xffffff);
    // The record keeps a colour as 0xRRGGBB, so 0xff0000 has to appear as QColor(255, 0, 0).
    QCOMPARE(item->defaultTextColor(), QColor(255, 255, 255));

    m_pZone->m_undoStack.redo();
    QCOMPARE(item->defaultTextColor(), QColor(255, 0, 0));
    QCOMPARE(item->font().pointSize(), 9);
    m_pZone->m_undoStack.redo();
    QCOMPARE(item->font().pointSize(), 20);
    QCOMPARE(item->toPlainText(), QStringLiteral("Exit"));
    m_pZone->m_undoStack.redo();
    QCOMPARE(text->m_strMark, QStringLiteral("Way out"));
    QCOMPARE(item->toPlainText(), QStringLiteral("Way out"));
}

// Adds a green text at 100, 100 straight to the zone, so the undo stack stays as it was. The page
// is shown anew, so fetch other devices' graphics items after this call. The returned item belongs
// to the scene.
CDeviceTextItem *TestDesignerCanvas::placeText(const QString &wording)
{
    auto *text = new CDevice;
    text->m_nControllerType = kTextControllerType;
    text->m_strDeviceNumber = "000007";
    text->m_strMark = wording;
    text->m_nTextColor = 0x00ff00;
    text->m_strFont = QFont("Sans", 9).toString();
    text->m_nX = 100;
    text->m_nY = 100;
    m_pZone->addDevice(text);
    showPage(m_pZone);
    // Focus reaches items only in an active scene, as in a window the user works in.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_pZone->m_pScene, &activate);
    return static_cast<CDeviceTextItem *>(text->m_pGraphicsItem);
}

void TestDesignerCanvas::inPlaceEditIsOneStep()
{
    CDeviceTextItem *item = placeText("Exit");
    CDevice *record = item->m_pDevice;
    const QPointF inside = item->mapToScene(item->boundingRect().center());
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMouseDoubleClick, inside, inside);
    QCOMPARE(item->textInteractionFlags(), Qt::TextEditorInteraction);
    // Focus is given by hand, as the double-click went straight to the scene and not through a
    // view.
    item->setFocus();
    QTextCursor cursor = item->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(" A");
    // Losing the focus ends the edit and writes the text to the record, as one step however much
    // was typed.
    item->clearFocus();

    QCOMPARE(record->m_strMark, QStringLiteral("Exit A"));
    QCOMPARE(m_pZone->m_undoStack.count(), 1);
    QCOMPARE(item->textInteractionFlags(), Qt::NoTextInteraction);
    m_pZone->m_undoStack.undo();
    QCOMPARE(record->m_strMark, QStringLiteral("Exit"));
    QCOMPARE(item->toPlainText(), QStringLiteral("Exit"));
    m_pZone->m_undoStack.redo();
    QCOMPARE(item->toPlainText(), QStringLiteral("Exit A"));
}

// A person double-clicks the text on the page and types at once; a click
// beside it ends the typing.
void TestDesignerCanvas::doubleClickOpensTheTextForTyping()
{
    CDeviceTextItem *item = placeText("Exit");
    CDevice *record = item->m_pDevice;
    CDeviceContainer &view = m_pShell->m_view;
    const QPoint at = view.mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The double-click lands in the middle of the word; End moves the cursor so that the typing is
    // appended.
    QTest::keyClick(view.viewport(), Qt::Key_End);
    QTest::keyClicks(view.viewport(), " A");
    // Far enough from the text's corner to miss it, so the click takes the focus away and ends the
    // edit. Unlike inPlaceEditIsOneStep(), this test sets no focus itself.
    const QPoint beside = view.mapFromScene(item->sceneBoundingRect().bottomRight() + QPointF(60, 60));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, beside);

    QCOMPARE(record->m_strMark, QStringLiteral("Exit A"));
    QCOMPARE(m_pZone->m_undoStack.count(), 1);
}

void TestDesignerCanvas::inPlaceEditWithoutChangeIsNoStep()
{
    CDeviceTextItem *item = placeText("Exit");
    const QPointF inside = item->mapToScene(item->boundingRect().center());
    // A plain click and leaving, then a double-click and leaving without typing.
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMousePress, inside, inside);
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMouseRelease, inside, inside);
    // Gaining and losing the focus without a change of wording must add no step, whether or not a
    // double-click opened the text first.
    item->setFocus();
    item->clearFocus();
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMouseDoubleClick, inside, inside);
    item->setFocus();
    item->clearFocus();
    QCOMPARE(m_pZone->m_undoStack.count(), 0);
}

void TestDesignerCanvas::contextMenuChoices_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("colour") << "colour" << true;
    // Confirming the colour the text already has still counts as a step.
    QTest::newRow("same colour again") << "same colour" << true;
    QTest::newRow("colour cancelled") << "colour" << false;
    QTest::newRow("font") << "font" << true;
    QTest::newRow("font cancelled") << "font" << false;
    QTest::newRow("wording") << "wording" << true;
    QTest::newRow("wording cancelled") << "wording" << false;
}

void TestDesignerCanvas::contextMenuChoices()
{
    QFETCH(QString, action);
    QFETCH(bool, confirm);
    CScriptedChoices choices;
    choices.m_bConfirm = confirm;
    // Green is the colour placeText() gives, so this is the unchanged choice.
    choices.m_color = action == "same colour" ? QColor(0, 255, 0) : QColor(255, 0, 0);
    choices.m_font = QFont("Sans", 24);
    choices.m_text = "Way out";
    CDeviceTextItem *item = placeText("Exit");
    CDevice *record = item->m_pDevice;
    const QString oldFont = record->m_strFont;
    // The ending matches both colour rows. The menu entry is found by its visible wording, so
    // these strings must follow the menu's.
    const QString entry = action.endsWith("colour") ? "设置颜色" : action == "font" ? "设置字体" : "输入中文";
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(CommandClicks::chooseFromContextMenu(view.viewport(), view.mapFromScene(item->sceneBoundingRect().center()),
                                                 entry));

    QCOMPARE(m_pZone->m_undoStack.count(), confirm ? 1 : 0);
    if (!confirm) {
        QCOMPARE(record->m_nTextColor, 0x00ff00);
        QCOMPARE(record->m_strFont, oldFont);
        QCOMPARE(record->m_strMark, QStringLiteral("Exit"));
        return;
    }
    // The "same colour" row enters none of these branches: for it, the step count above and the
    // undo below are the whole check.
    if (action == "colour") {
        QCOMPARE(choices.m_initialColor, QColor(0, 255, 0));
        QCOMPARE(record->m_nTextColor, 0xff0000);
        QCOMPARE(item->defaultTextColor(), QColor(255, 0, 0));
    } else if (action == "font") {
        QCOMPARE(item->font().pointSize(), 24);
        QCOMPARE(record->m_strFont, choices.m_font.toString());
    } else if (action == "wording") {
        QCOMPARE(choices.m_initialText, QStringLiteral("Exit"));
        QCOMPARE(item->toPlainText(), QStringLiteral("Way out"));
        QCOMPARE(record->m_strMark, QStringLiteral("Way out"));
    }
    // Whichever property was changed, one undo must bring all three back to what placeText() set.
    m_pZone->m_undoStack.undo();
    QCOMPARE(record->m_nTextColor, 0x00ff00);
    QCOMPARE(record->m_strFont, oldFont);
    QCOMPARE(item->toPlainText(), QStringLiteral("Exit"));
}

// The results run opposite to QDialog's usual codes: OK ends with 0, while Cancel and closing the
// window end with 1.
void TestDesignerCanvas::textDialogResults_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK") << "OK" << 0 << "Way out";
    QTest::newRow("Cancel") << "Cancel" << 1 << "";
    QTest::newRow("closed") << "close" << 1 << "";
}

void TestDesignerCanvas::textDialogResults()
{
    QFETCH(QString, ending);
    QFETCH(int, result);
    QFETCH(QString, text);
    TextItem dialog;
    dialog.setText("Exit");
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("输入中文"));
    QCOMPARE(dialog.m_pLineEdit->maxLength(), 80);
    // open() returns at once, where exec() would wait, so the test can go on to type and click.
    dialog.open();
    dialog.m_pLineEdit->setText("Way out");
    if (ending == "OK")
        QTest::mouseClick(dialog.m_pOK, Qt::LeftButton);
    else if (ending == "Cancel")
        QTest::mouseClick(dialog.m_pCancel, Qt::LeftButton);
    else
        dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), result);
    // After Cancel or closing the text is empty: neither the preset "Exit" nor the typed "Way out"
    // may be handed on.
    QCOMPARE(dialog.text(), text);
}

void TestDesignerCanvas::textAndSymbolsMoveAsOneStep()
{
    CDeviceContainer &view = m_pShell->m_view;
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101001"), viewPointOf(view, QPointF(40, 40))));
    QVERIFY(dragAndDrop(view, CDragPayload::paletteData("0101002"), viewPointOf(view, QPointF(60, 140))));
    // Forgets the two drops, so the single step counted later is the move.
    m_pZone->m_undoStack.clear();
    CDeviceTextItem *item = placeText("Exit");
    // Looked up after placeText() because that shows the page again, and the symbols to select
    // must be those of the scene now shown.
    CDevice *first = m_pZone->m_hashDevices.value("10101001");
    CDevice *second = m_pZone->m_hashDevices.value("10101002");
    first->m_pGraphicsItem->setSelected(true);
    second->m_pGraphicsItem->setSelected(true);
    item->setSelected(true);

    const QPointF from = item->mapToScene(item->boundingRect().center());
    const QPointF to = from + QPointF(20, 10);
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMousePress, from, from);
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMouseMove, to, from);
    sendSceneMouse(item->scene(), QEvent::GraphicsSceneMouseRelease, to, from);
    // Pressing on one selected item drags the whole selection by 20, 10: the text goes from 100,
    // 100 to 120, 110, and the symbols from 40, 40 to 60, 50 and from 60, 140 to 80, 150.
    QCOMPARE(QPoint(item->m_pDevice->m_nX, item->m_pDevice->m_nY), QPoint(120, 110));
    QCOMPARE(QPoint(first->m_nX, first->m_nY), QPoint(60, 50));
    QCOMPARE(QPoint(second->m_nX, second->m_nY), QPoint(80, 150));
    QCOMPARE(m_pZone->m_undoStack.count(), 1);

    // One undo puts back all three records, the text as well as the symbols.
    m_pZone->m_undoStack.undo();
    QCOMPARE(QPoint(item->m_pDevice->m_nX, item->m_pDevice->m_nY), QPoint(100, 100));
    QCOMPARE(QPoint(first->m_nX, first->m_nY), QPoint(40, 40));
    QCOMPARE(QPoint(second->m_nX, second->m_nY), QPoint(60, 140));
}

// Creates the QApplication the widgets need. The moc file is included after it because the class
// with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestDesignerCanvas)
#include "tst_designer_canvas.moc"
