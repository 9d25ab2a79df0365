/*
 * Drives the editing tools of the main window on a project that CWindowFixture opens: aligning,
 * sizing, zooming, dragging, labelling, deleting, the tree commands, printing and the help viewer.
 * Canvas places devices on the first zone, shows and selects them, and reads their geometry back
 * from the graphics items. Tests then call the slots directly or through the menus and compare
 * geometry, device records, undo steps, the modified flag and the messages caught by the fixture.
 * Modal dialogs are answered by a timer that is set before the call that opens them.
 */
#include "CAlignment.h"
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CGlobal.h"
#include "CProject.h"
#include "CProjectWidget.h"
#include "CWindowFixture.h"
#include "CZone.h"
#include "DesignerJourney.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

namespace {

// A square test symbol. x and y give its position, which the alignment results show to be its
// centre, not its upper left corner.
struct Symbol
{
    QString number;
    int x;
    int y;
    int size;
};

class Canvas
{
public:
    // Opens the project and takes its first tree node, zone A, as the place for the symbols.
    explicit Canvas(CWindowFixture &fixture)
        : window(fixture.open()), project(CGlobal::instance()->m_listProjects.first())
    {
        zoneNode = window->projectTree()->topLevelItem(0)->child(0);
        zone = static_cast<CZone *>(CItemView::fromTreeItem(zoneNode));
    }

    // Places the symbols on zone A, shows it and selects them all.
    void place(const QList<Symbol> &symbols)
    {
        // The records are complete before the zone is shown. Controller id 1 is fixed here, and
        // item() relies on it when it builds its key.
        for (const Symbol &symbol : symbols) {
            auto *device = new CDevice;
            device->m_nControllerId = 1;
            device->m_strDeviceNumber = symbol.number;
            device->m_nX = symbol.x;
            device->m_nY = symbol.y;
            device->m_nWidth = symbol.size;
            device->m_nHeight = symbol.size;
            device->m_pItemView = zone;
            zone->m_hashDevices.insert(device->deviceKey(), device);
            project->registerDevice(device);
        }
        // Showing the zone has to come before the selection, which needs the graphics items of the
        // devices.
        window->treeClicked(zoneNode, 0);
        for (const Symbol &symbol : symbols)
            item(symbol.number)->setSelected(true);
        // Placing and showing do not count as edits, so a later check of the flag sees only the
        // tool under test.
        CGlobal::instance()->m_bModified = false;
    }

    // Looks the device up afresh on each call, so it still works after an undo has brought a
    // device back. Gives null for an unknown number.
    QGraphicsItem *item(const QString &number) const
    {
        CDevice *device = zone->m_hashDevices.value("1" + number);
        return device ? device->m_pGraphicsItem : nullptr;
    }

    // Combines the item's position with the size of its bounding rectangle. As the position is the
    // centre, the result is a pair of values to compare and not the area covered on the canvas.
    // The symbol must exist, since item() is not checked for null here.
    QRectF geometry(const QString &number) const
    {
        const QGraphicsItem *shown = item(number);
        return QRectF(shown->pos(), shown->boundingRect().size());
    }

    // Calls the window's mouse handler directly with a point in viewport coordinates, so the view
    // does not have to be visible or have the focus.
    void press(Qt::MouseButton button, const QPoint &at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, window->canvas()->viewport()->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        window->zoneViewMousePress(&event);
    }

    // Members are initialised in the order of declaration. window has to stay ahead of project,
    // because opening the window is what puts the project into the global list.
    MainWindow *window;
    CProject *project;
    QTreeWidgetItem *zoneNode = nullptr;
    CZone *zone = nullptr;
};

} // namespace

// Lets QtTest carry lists of Symbol in a data column. It needs the complete type and has to stand
// outside the namespace above.
Q_DECLARE_METATYPE(QList<Symbol>)

class TestDesignerTools : public QObject
{
    Q_OBJECT
private slots:
    void toolsNeedACurrentItem_data();
    void toolsNeedACurrentItem();
    void alignment_data();
    void alignment();
    void alignmentUndoRestores();
    void equalSizesLeaveTextsAlone();
    void itemXGreaterPutsNegativeFirst();
    void symbolSizes_data();
    void symbolSizes();
    void cancelledCustomSizeReappliesTheStoredSize();
    void zoomStaysWithinItsRange();
    void dragModeFreezesDevicesNotBackground();
    void textLabelsGetConsecutiveNumbers();
    void deleteDevicesCanBeUndone();
    void deleteWhileTypingInALabelDeletesNothing();
    void canvasMenuOnBackgroundOnly();
    void treeMessagesWithoutTheirItem_data();
    void treeMessagesWithoutTheirItem();
    void rightClickThenDeleteRemovesThatZone();
    void projectNodeCannotBeDeleted();
    void batchAddZones();
    void ctrlQAndCtrlWMoveThroughTheTree();
    void printingRendersTheCanvasIntoAPage();
    void printingWithoutPrinterSaysSo();
    void aboutShowsTheIndexPageInTheViewer();
    void aboutWithoutViewerSaysSo();
};

// One slot from each group of tools; the row name doubles as the slot name.
void TestDesignerTools::toolsNeedACurrentItem_data()
{
    QTest::addColumn<QString>("slot");
    for (const char *slot : {"actionSlotProjectUndo", "actionSlotRealSize", "actionSlotZoneZoomIn", "actionSlotZoneDrag",
                             "actionSlotZoneText", "actionSlotDeviceDelete", "actionSlotEditAlignLeft",
                             "actionSlotISLarge"})
        QTest::newRow(slot) << slot;
}

// With a project open but no tree item chosen, each tool must ask for a zone and do nothing else.
void TestDesignerTools::toolsNeedACurrentItem()
{
    QFETCH(QString, slot);
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    // The mode buttons are switched on first, as a click would do, so that the checks below can
    // see them being released.
    for (const char *mode : {"actionZoneZIN", "actionZoneDrag", "actionZoneText"})
        window->action(mode)->setChecked(true);
    fixture.m_messages.clear();
    // invokeMethod() returns false for a name that is not an invokable method, so a renamed slot
    // fails here.
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData()));
    QCOMPARE(fixture.m_messages, QStringList{"请选择要操作的分区"});
    // A refused mode must not stay pressed, or the button would show a mode that is not active.
    if (slot == QLatin1String("actionSlotZoneZoomIn") || slot == QLatin1String("actionSlotZoneDrag"))
        QVERIFY(!window->action("actionZoneZIN")->isChecked() && !window->action("actionZoneDrag")->isChecked());
    if (slot == QLatin1String("actionSlotZoneText"))
        QVERIFY(!window->action("actionZoneText")->isChecked());
}

// Expected values hold centres and sizes. A symbol of size 16 at x 10 spans 2 to 18, so one of
// size 32 with the same left edge has its centre at 2 + 16 = 18.
void TestDesignerTools::alignment_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<Symbol>>("symbols");
    QTest::addColumn<QList<QRectF>>("expected");
    QTest::addColumn<bool>("undoable");
    const QList<Symbol> three = {{"d1", 10, 100, 16}, {"d2", 50, 140, 32}, {"d3", 30, 120, 16}};
    // Left: the symbol at 10 stays, the others take its left edge (2).
    QTest::newRow("left") << 0 << three
                          << QList<QRectF>{{10, 100, 16, 16}, {18, 140, 32, 32}, {10, 120, 16, 16}} << true;
    // The top edge of d1 is 100 - 8 = 92, so d2 with half its size of 16 comes to y 108.
    QTest::newRow("top") << 1 << three
                         << QList<QRectF>{{10, 100, 16, 16}, {50, 108, 32, 32}, {30, 100, 16, 16}} << true;
    // Bottom edge of the lowest (140 + 16).
    QTest::newRow("bottom") << 2 << three
                            << QList<QRectF>{{10, 148, 16, 16}, {50, 140, 32, 32}, {30, 148, 16, 16}} << true;
    // Right edge of the rightmost (50 + 16).
    QTest::newRow("right") << 3 << three
                           << QList<QRectF>{{58, 100, 16, 16}, {50, 140, 32, 32}, {58, 120, 16, 16}} << true;
    // The middle modes compare centres, so sizes play no part: each symbol takes x 10 here, and y
    // 100 in the next row.
    QTest::newRow("middle vertical") << 4 << three
                                     << QList<QRectF>{{10, 100, 16, 16}, {10, 140, 32, 32}, {10, 120, 16, 16}} << true;
    QTest::newRow("middle horizontal") << 5 << three
                                       << QList<QRectF>{{10, 100, 16, 16}, {50, 100, 32, 32}, {30, 100, 16, 16}}
                                       << true;
    // Only the width changes: d2 goes from 32 to 16 and keeps its height of 32.
    QTest::newRow("equal width") << 6 << three
                                 << QList<QRectF>{{10, 100, 16, 16}, {50, 140, 16, 32}, {30, 120, 16, 16}} << true;
    QTest::newRow("equal size") << 8 << QList<Symbol>{{"d1", 10, 100, 8}, {"d2", 50, 140, 32}}
                                << QList<QRectF>{{10, 100, 8, 8}, {50, 140, 8, 8}} << true;
    // Two symbols aligned by an edge: one moves, one record, no undo step.
    QTest::newRow("left of two") << 0 << QList<Symbol>{{"d1", 10, 100, 16}, {"d2", 50, 140, 16}}
                                 << QList<QRectF>{{10, 100, 16, 16}, {10, 140, 16, 16}} << false;
    // Unlike aligning two symbols by an edge, giving them an equal width does record an undo step.
    QTest::newRow("equal width of two") << 6 << QList<Symbol>{{"d1", 10, 100, 16}, {"d2", 50, 140, 32}}
                                        << QList<QRectF>{{10, 100, 16, 16}, {50, 140, 16, 32}} << true;
    // With nothing to align to, the symbol stays, no step is recorded and the project is not
    // marked as modified.
    QTest::newRow("a single symbol") << 0 << QList<Symbol>{{"d1", 40, 100, 16}}
                                     << QList<QRectF>{{40, 100, 16, 16}} << false;
}

void TestDesignerTools::alignment()
{
    QFETCH(int, mode);
    QFETCH(QList<Symbol>, symbols);
    QFETCH(QList<QRectF>, expected);
    QFETCH(bool, undoable);
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place(symbols);
    // Drops the messages from opening the project, so the later check covers only the alignment.
    fixture.m_messages.clear();
    canvas.window->alignItems(mode);
    for (int index = 0; index < symbols.size(); ++index)
        QCOMPARE(canvas.geometry(symbols.at(index).number), expected.at(index));
    // A whole alignment is a single step, however many symbols it moves.
    QCOMPARE(canvas.zone->m_undoStack.count(), undoable ? 1 : 0);
    QCOMPARE(canvas.window->action("actionUndo")->isEnabled(), undoable);
    // A moved symbol marks the project modified even without an undo step:
    // its new place must reach the layout file.
    bool changed = false;
    // Derives the expected flag from the data: it is set as soon as one symbol ends up with
    // another place or size than it started with.
    for (int index = 0; index < symbols.size(); ++index) {
        const Symbol &symbol = symbols.at(index);
        changed = changed || expected.at(index) != QRectF(symbol.x, symbol.y, symbol.size, symbol.size);
    }
    QCOMPARE(CGlobal::instance()->m_bModified, changed);
    QVERIFY(fixture.m_messages.isEmpty());
    // The records follow their symbols, so the layout writer sees the change.
    CDevice *device = canvas.zone->m_hashDevices.value("1" + symbols.last().number);
    // Compares the width of the last symbol, which the equal width and equal size rows change.
    QCOMPARE(device->m_nWidth, int(expected.last().width()));
}

// d2 moves from 50 to 18 when aligned to the left, back to 50 with undo, and to 18 again with
// redo. d3 shows that the one undo step covers the other symbol too.
void TestDesignerTools::alignmentUndoRestores()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}, {"d2", 50, 140, 32}, {"d3", 30, 120, 16}});
    canvas.window->alignItems(0);
    canvas.window->actionSlotProjectUndo();
    QCOMPARE(canvas.geometry("d2"), QRectF(50, 140, 32, 32));
    QCOMPARE(canvas.geometry("d3"), QRectF(30, 120, 16, 16));
    QVERIFY(canvas.window->action("actionRedo")->isEnabled());
    canvas.window->actionSlotProjectRedo();
    QCOMPARE(canvas.geometry("d2"), QRectF(18, 140, 32, 32));
}

// Equal size is meant for device symbols; a text label in the selection must keep its own size.
void TestDesignerTools::equalSizesLeaveTextsAlone()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}, {"d2", 50, 140, 32}});
    canvas.window->action("actionZoneText")->setChecked(true);
    canvas.press(Qt::LeftButton, QPoint(200, 200));
    // The label is found by its number, the last text number padded to six digits. The project
    // table uses this number without the controller id.
    CDevice *label = canvas.project->m_hashAllDevices.value(QStringLiteral("%1").arg(CGlobal::instance()->m_nLastTextNo, 6, 10, QLatin1Char('0')));
    QVERIFY(label && label->m_pGraphicsItem);
    const QSizeF labelSize = label->m_pGraphicsItem->boundingRect().size();
    // Selects the symbols and the label explicitly, so the test does not depend on what placing
    // the label did to the selection.
    for (const char *number : {"d1", "d2"})
        canvas.item(number)->setSelected(true);
    label->m_pGraphicsItem->setSelected(true);
    canvas.window->alignItems(8);
    QCOMPARE(label->m_pGraphicsItem->boundingRect().size(), labelSize);
}

// The order is not a plain descending one: x -5.7 comes first, then 40, then 3.9. Code that takes
// the first item of the sorted list as the rightmost one would be wrong for negative positions.
void TestDesignerTools::itemXGreaterPutsNegativeFirst()
{
    QGraphicsRectItem negative, small, large;
    negative.setPos(-5.7, 0);
    small.setPos(3.9, 0);
    large.setPos(40, 0);
    QList<QGraphicsItem *> items = {&small, &negative, &large};
    std::stable_sort(items.begin(), items.end(), CAlignment::itemXGreater);
    QCOMPARE(items, (QList<QGraphicsItem *>{&negative, &large, &small}));
}

// The symbols start at 20, so 8, 16 and 32 are all real changes. Resizing one symbol records no
// undo step; resizing two records one.
void TestDesignerTools::symbolSizes_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("undoable");
    QTest::newRow("large, one symbol") << "actionSlotISLarge" << 1 << 32 << false;
    QTest::newRow("large, two symbols") << "actionSlotISLarge" << 2 << 32 << true;
    QTest::newRow("small, two symbols") << "actionSlotISSmall" << 2 << 8 << true;
    QTest::newRow("middle, one symbol") << "actionSlotISMiddle" << 1 << 16 << false;
}

void TestDesignerTools::symbolSizes()
{
    QFETCH(QString, slot);
    QFETCH(int, selected);
    QFETCH(int, size);
    QFETCH(bool, undoable);
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 20}, {"d2", 50, 140, 20}});
    // place() selects both symbols, so the case with one selected has to take d2 out again.
    if (selected == 1)
        canvas.item("d2")->setSelected(false);
    QVERIFY(QMetaObject::invokeMethod(canvas.window, slot.toLatin1().constData()));
    QCOMPARE(canvas.geometry("d1").size(), QSizeF(size, size));
    QCOMPARE(canvas.geometry("d2").size(), selected == 2 ? QSizeF(size, size) : QSizeF(20, 20));
    // The chosen size is also stored globally as the current icon size, not only applied to the
    // selection.
    QCOMPARE(CGlobal::instance()->m_nIconWidth, size);
    QVERIFY(CGlobal::instance()->m_bModified);
    QCOMPARE(canvas.zone->m_undoStack.count(), undoable ? 1 : 0);
    // The stored size lives in the shared CGlobal instance, so it is put back to 16 for the tests
    // that follow.
    CGlobal::instance()->m_nIconWidth = CGlobal::instance()->m_nIconHeight = 16;
}

// Cancelling the size dialog is not without effect: the selected symbols still go from 20 to the
// stored size of 24.
void TestDesignerTools::cancelledCustomSizeReappliesTheStoredSize()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 20}, {"d2", 50, 140, 20}});
    CGlobal::instance()->m_nIconWidth = CGlobal::instance()->m_nIconHeight = 24;
    QTimer::singleShot(0, [] {
        // Runs in the event loop of the modal dialog and closes it, which lets
        // actionSlotISCustom() return.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    canvas.window->actionSlotISCustom();
    QCOMPARE(canvas.geometry("d1").size(), QSizeF(24, 24));
    QCOMPARE(canvas.geometry("d2").size(), QSizeF(24, 24));
    CGlobal::instance()->m_nIconWidth = CGlobal::instance()->m_nIconHeight = 16;
}

// Clicks far more often than needed in both directions to show that the scale stops inside its
// limits of 0.07 and 100.
void TestDesignerTools::zoomStaysWithinItsRange()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({});
    // m11 is the horizontal factor of the view's transformation, which is 1 at real size.
    const auto scale = [&canvas] { return canvas.window->canvas()->transform().m11(); };
    canvas.window->action("actionZoneZIN")->setChecked(true);
    canvas.window->actionSlotZoneZoomIn();
    for (int click = 0; click < 60; ++click)
        canvas.press(Qt::LeftButton, QPoint(10, 10));
    // The lower bound means that one more step of 1.2 would pass the limit. From 1, 25 such steps
    // give about 95.4 and a 26th would give about 114.5, so 60 clicks are ample.
    QVERIFY(scale() <= 100 && scale() > 100 / 1.2);
    canvas.window->action("actionZoneZOUT")->setChecked(true);
    canvas.window->actionSlotZoneZoomOut();
    // The two zoom modes exclude each other: starting to zoom out releases the zoom-in button.
    QVERIFY(!canvas.window->action("actionZoneZIN")->isChecked());
    for (int click = 0; click < 120; ++click)
        canvas.press(Qt::LeftButton, QPoint(10, 10));
    // The same at the lower end: the scale stops between 0.07 and 0.084, from where another step
    // would fall below the limit.
    QVERIFY(scale() >= 0.07 && scale() < 0.07 * 1.2);
    canvas.window->actionSlotRealSize();
    QCOMPARE(scale(), 1.0);
    // Going back to real size also ends the zoom mode.
    QVERIFY(!canvas.window->action("actionZoneZOUT")->isChecked());
    canvas.window->actionSlotZoneZoom25();
    // The 25 in the slot name gives a scale of 2.5, not 25 percent.
    QCOMPARE(scale(), 2.5);
}

// Drag mode turns the view into a scrolling hand, so the devices must not react to the mouse
// meanwhile.
void TestDesignerTools::dragModeFreezesDevicesNotBackground()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}});
    // An item counts as movable only if it can be both moved and selected, as both flags are taken
    // away together in drag mode.
    const auto movable = [](const QGraphicsItem *item) {
        return (item->flags() & QGraphicsItem::ItemIsMovable) && (item->flags() & QGraphicsItem::ItemIsSelectable);
    };
    // Items with a negative z value lie behind the devices and form the background.
    QList<QGraphicsItem *> background;
    for (QGraphicsItem *item : canvas.window->currentScene()->items()) {
        if (item->zValue() < 0)
            background << item;
    }
    QVERIFY(!background.isEmpty());
    QAction *drag = canvas.window->action("actionZoneDrag");
    drag->setChecked(true);
    // setChecked() does not emit triggered(), so the slot is called by hand; it acts on the new
    // state of the button.
    canvas.window->actionSlotZoneDrag();
    QVERIFY(!movable(canvas.item("d1")));
    QCOMPARE(canvas.window->canvas()->dragMode(), QGraphicsView::ScrollHandDrag);
    drag->setChecked(false);
    canvas.window->actionSlotZoneDrag();
    QVERIFY(movable(canvas.item("d1")));
    // Leaving drag mode gives the flags back to the devices only. If it did so for every item, the
    // user could drag the background away.
    for (const QGraphicsItem *item : background)
        QVERIFY(!(item->flags() & QGraphicsItem::ItemIsMovable));
}

// Places two labels from a counter reset to 0 and expects the numbers 000001 and 000002.
void TestDesignerTools::textLabelsGetConsecutiveNumbers()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({});
    CGlobal::instance()->m_nLastTextNo = 0;
    QAction *text = canvas.window->action("actionZoneText");
    for (const QPoint at : {QPoint(30, 40), QPoint(60, 80)}) {
        // The text mode ends after each label, so the button has to be pressed again for the
        // second one.
        text->setChecked(true);
        canvas.press(Qt::LeftButton, at);
        QVERIFY(!text->isChecked());
    }
    // Zone keys put the controller id in front, and texts use 99: label 000001 is found under
    // "99000001". The project table below uses "000002" alone.
    CDevice *first = canvas.zone->m_hashDevices.value("99000001");
    CDevice *second = canvas.zone->m_hashDevices.value("99000002");
    QVERIFY(first && second);
    QCOMPARE(first->m_strMark, QStringLiteral("Text:000001"));
    QCOMPARE(first->m_nControllerType, 999);
    QCOMPARE(canvas.project->m_hashAllDevices.value("000002"), second);
    QCOMPARE(second->m_pGraphicsItem->scene(), canvas.window->currentScene());
    QVERIFY(second->m_pGraphicsItem->flags() & QGraphicsItem::ItemIsFocusable);
    QCOMPARE(canvas.zone->m_undoStack.count(), 2);
    QVERIFY(CGlobal::instance()->m_bModified);
    // Each label is a step of its own, so one undo removes only the second.
    canvas.window->actionSlotProjectUndo();
    QVERIFY(!canvas.zone->m_hashDevices.contains("99000002"));
}

// Deletes the selected d1 and leaves d2, then brings d1 back with its old place and size.
void TestDesignerTools::deleteDevicesCanBeUndone()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}, {"d2", 50, 140, 16}});
    canvas.item("d2")->setSelected(false);
    canvas.window->actionSlotDeviceDelete();
    QVERIFY(!canvas.zone->m_hashDevices.contains("1d1"));
    // The device has to leave the zone and the project table alike, or a search would still find
    // it.
    QVERIFY(!canvas.project->m_hashAllDevices.contains("d1"));
    QVERIFY(canvas.zone->m_hashDevices.contains("1d2"));
    QVERIFY(canvas.window->action("actionUndo")->isEnabled());
    canvas.window->actionSlotProjectUndo();
    QVERIFY(canvas.zone->m_hashDevices.contains("1d1"));
    QCOMPARE(canvas.geometry("d1"), QRectF(10, 100, 16, 16));
}

// While a label is being edited, the delete command belongs to the text and must not remove the
// label or a symbol.
void TestDesignerTools::deleteWhileTypingInALabelDeletesNothing()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}});
    canvas.window->action("actionZoneText")->setChecked(true);
    canvas.press(Qt::LeftButton, QPoint(200, 200));
    CDevice *label = canvas.zone->m_hashDevices.value(QStringLiteral("99%1").arg(CGlobal::instance()->m_nLastTextNo, 6, 10, QLatin1Char('0')));
    QVERIFY(label);
    canvas.window->show();
    // A graphics item reports the focus only in an active scene, so the window is shown and
    // activated and the view focused before the label is.
    QApplication::setActiveWindow(canvas.window);
    QVERIFY(QTest::qWaitForWindowActive(canvas.window));
    canvas.window->canvas()->setFocus();
    // The cast relies on the device being a text label, whose graphics item is a CDeviceTextItem.
    auto *text = static_cast<CDeviceTextItem *>(label->m_pGraphicsItem);
    text->setSelected(true);
    // The label takes keyboard input only with the editor flags set, so they come before
    // setFocus().
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    text->setFocus();
    QVERIFY(text->hasFocus());
    canvas.window->actionSlotDeviceDelete();
    QVERIFY(canvas.zone->m_hashDevices.contains("1d1"));
    QVERIFY(canvas.zone->m_hashDevices.values().contains(label));
}

// A right click on an empty spot of a zone opens the menu, whose second entry follows the state of
// the device info display.
void TestDesignerTools::canvasMenuOnBackgroundOnly()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({});
    QMenu *menu = canvas.window->canvasMenu();
    canvas.press(Qt::RightButton, QPoint(300, 300));
    QVERIFY(menu->isVisible());
    QStringList texts;
    for (QAction *entry : menu->actions())
        texts << entry->text();
    QCOMPARE(texts, (QStringList{"鼠标单击连续布点模式", "显示设备信息", "缩放"}));
    // The menu stays open after the click, so it is hidden before the next one; otherwise the
    // visibility check at the end would prove nothing.
    menu->hide();
    canvas.window->actionSlotShowTip();
    canvas.press(Qt::RightButton, QPoint(300, 300));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("隐藏设备信息"));
    menu->hide();
    // A second call switches the display off again, which restores the global setting for later
    // tests.
    canvas.window->actionSlotShowTip();
    QVERIFY(!CGlobal::instance()->m_bShowDeviceInfo);
    // On the project page no menu is offered.
    canvas.window->treeClicked(canvas.window->projectTree()->topLevelItem(0), 0);
    canvas.press(Qt::RightButton, QPoint(300, 300));
    QVERIFY(!menu->isVisible());
}

// The first four commands need a fitting tree item and are run with the project open but nothing
// chosen. The last three need a project and are run after it was closed.
void TestDesignerTools::treeMessagesWithoutTheirItem_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("projectOpen");
    QTest::addColumn<QString>("message");
    QTest::newRow("edit zone") << "editZone" << true << "请选择要编辑的分区";
    QTest::newRow("edit folder") << "editFolder" << true << "请选择要编辑的文件夹";
    QTest::newRow("edit project") << "editProject" << true << "请选择要编辑的工程";
    QTest::newRow("delete") << "deleteTreeItem" << true << "请选择要删除的分区或目录";
    QTest::newRow("add zone") << "addZone" << false << "请创建工程";
    QTest::newRow("add folder") << "actionSlotNewFolder" << false << "请创建工程";
    QTest::newRow("batch add") << "batchAddZone" << false << "请创建工程";
}

void TestDesignerTools::treeMessagesWithoutTheirItem()
{
    QFETCH(QString, slot);
    QFETCH(bool, projectOpen);
    QFETCH(QString, message);
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    if (!projectOpen)
        window->actionSlotProjectClose();
    // Clears what opening and closing reported, so exactly one message from the slot is left to
    // compare.
    fixture.m_messages.clear();
    QVERIFY(QMetaObject::invokeMethod(window, slot.toLatin1().constData()));
    QCOMPARE(fixture.m_messages, QStringList{message});
}

// A right click makes a node the target of tree commands without showing its zone; the delete
// command must then act on that node.
void TestDesignerTools::rightClickThenDeleteRemovesThatZone()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}});
    QTreeWidgetItem *folderNode = canvas.window->projectTree()->topLevelItem(0)->child(1);
    QTreeWidgetItem *zoneC = folderNode->child(0);
    // Kept to show that the canvas still displays zone A after zone C has been right-clicked.
    QGraphicsScene *shown = canvas.window->canvas()->scene();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    canvas.window->rightClicked(zoneC, &event);
    QCOMPARE(canvas.window->currentTreeItem(), zoneC);
    QCOMPARE(canvas.window->canvas()->scene(), shown);
    // The right click opened a context menu, which is hidden before the command is called
    // directly.
    for (QMenu *menu : canvas.window->findChildren<QMenu *>())
        menu->hide();
    fixture.m_messages.clear();
    canvas.window->deleteTreeItem();
    QCOMPARE(fixture.m_messages, QStringList{"确认删除吗?"});
    QCOMPARE(folderNode->childCount(), 0);
    // After the deletion the parent node becomes the current one, so the window does not keep a
    // pointer to the deleted node.
    QCOMPARE(canvas.window->currentTreeItem(), folderNode);
    QCOMPARE(canvas.project->m_listZones.size(), 1);
    QVERIFY(CGlobal::instance()->m_bModified);

    // Deleting zone A hands its device back (it leaves the project's table).
    canvas.window->treeClicked(canvas.zoneNode, 0);
    // One answer of 1 is queued and refuses the first request, so d1 is still there. The second
    // call finds no queued answer left and goes through.
    fixture.m_answers = {1};
    canvas.window->deleteTreeItem();
    QVERIFY(canvas.project->m_hashAllDevices.contains("d1"));
    canvas.window->deleteTreeItem();
    QVERIFY(!canvas.project->m_hashAllDevices.contains("d1"));
}

// Goes through a tree click and the menu command rather than the slot, so the project node really
// is the chosen item when the command is refused.
void TestDesignerTools::projectNodeCannotBeDeleted()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.openShown();
    DesignerJourney::clickNode(window->projectTree(), window->projectTree()->topLevelItem(0));
    fixture.m_messages.clear();
    QVERIFY(DesignerJourney::runCommand(window, "删除分区"));
    QCOMPARE(fixture.m_messages, QStringList{"请选择要删除的分区或目录"});
    QCOMPARE(window->projectTree()->topLevelItemCount(), 1);
}

// Turns several picture files into zones at once, then tries a name that is taken and one with a
// forbidden character.
void TestDesignerTools::batchAddZones()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    const QString pictures = fixture.applicationDir() + "/pictures";
    // Each file contains its own name, which later shows that the right picture was copied into
    // the project folder.
    for (const char *name : {"Lobby.png", "Hall.jpeg", "C.png", "Bad#.png"})
        QVERIFY(CTestFiles::write(pictures + '/' + name, name));
    // The fixture hands these paths over in place of a file choice by the user.
    fixture.m_files = QStringList{pictures + "/Lobby.png", pictures + "/Hall.jpeg"};
    fixture.m_messages.clear();
    window->batchAddZone();
    QVERIFY(fixture.m_messages.isEmpty());
    QTreeWidgetItem *projectNode = window->projectTree()->topLevelItem(0);
    // The zone name is the file name less its last four characters: "Lobby.png" gives "Lobby", but
    // "Hall.jpeg" gives "Hall." with the dot.
    QCOMPARE(projectNode->child(projectNode->childCount() - 1)->text(0), QStringLiteral("Hall."));
    QCOMPARE(window->currentTreeItem()->text(0), QStringLiteral("Hall."));
    QCOMPARE(CTestFiles::read(fixture.projectDir() + "/Lobby.png"), QByteArray("Lobby.png"));
    QVERIFY(CGlobal::instance()->m_bModified);

    // An existing name stops the batch; earlier pictures of it stay zones.
    const int before = projectNode->childCount();
    // Lobby is already a zone from the first batch, so the batch stops at its first file and C.png
    // is not reached.
    fixture.m_files = QStringList{pictures + "/Lobby.png", pictures + "/C.png"};
    window->batchAddZone();
    QCOMPARE(fixture.m_messages, QStringList{"此分区名已经存在"});
    QCOMPARE(projectNode->childCount(), before);
    fixture.m_messages.clear();
    fixture.m_files = QStringList{pictures + "/Bad#.png"};
    window->batchAddZone();
    QCOMPARE(fixture.m_messages, QStringList{"文件名不能包含:@#$%^&*|\"?<>"});
    QCOMPARE(projectNode->childCount(), before);
    // The name is checked before the copy, so a refused picture leaves nothing in the project
    // folder.
    QVERIFY(!QFileInfo::exists(fixture.projectDir() + "/Bad#.png"));
}

// Ctrl+Q goes one node down and Ctrl+W one node up, and both stop at the ends of the tree.
void TestDesignerTools::ctrlQAndCtrlWMoveThroughTheTree()
{
    CWindowFixture fixture;
    MainWindow *window = fixture.open();
    CProjectWidget *tree = window->projectTree();
    QTreeWidgetItem *projectNode = tree->topLevelItem(0);
    // The tree is sent a key release, not a press. sendEvent() delivers it at once, so the result
    // can be checked on the next line.
    const auto key = [tree](int code) {
        QKeyEvent event(QEvent::KeyRelease, code, Qt::ControlModifier);
        QCoreApplication::sendEvent(tree, &event);
    };
    // The folder is opened so that zone C inside it is part of the walk.
    projectNode->child(1)->setExpanded(true);
    tree->setCurrentItem(projectNode);
    key(Qt::Key_W);
    // The project node is the top of the tree, so there is nothing to move to and the window still
    // has no current item.
    QVERIFY(!window->currentTreeItem());
    key(Qt::Key_Q);
    QCOMPARE(window->currentTreeItem(), projectNode->child(0));
    QCOMPARE(window->canvas()->m_pCurrentTreeItem, projectNode->child(0));
    QCOMPARE(window->canvas()->scene(), window->currentScene());
    key(Qt::Key_Q);
    key(Qt::Key_Q);
    QCOMPARE(window->currentTreeItem()->text(0), QStringLiteral("C"));
    // Zone C is the last node; a further step down leaves it current.
    key(Qt::Key_Q);
    QCOMPARE(window->currentTreeItem()->text(0), QStringLiteral("C"));
    key(Qt::Key_W);
    QCOMPARE(window->currentTreeItem()->text(0), QStringLiteral("F"));
}

// Runs the print command from the menu with a PDF file set as the target and inspects the file it
// leaves.
void TestDesignerTools::printingRendersTheCanvasIntoAPage()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({{"d1", 10, 100, 16}});
    fixture.m_pdfFile = fixture.applicationDir() + "/zone.pdf";
    fixture.m_messages.clear();
    canvas.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.window));
    QVERIFY(DesignerJourney::runCommand(canvas.window, "打印分区"));
    QVERIFY(fixture.m_messages.isEmpty());
    const QByteArray pdf = CTestFiles::read(fixture.m_pdfFile);
    QVERIFY(pdf.startsWith("%PDF"));
    // The length check rules out a file that has the PDF header and hardly anything else.
    QVERIFY(pdf.size() > 1000);
}

void TestDesignerTools::printingWithoutPrinterSaysSo()
{
    CWindowFixture fixture;
    Canvas canvas(fixture);
    canvas.place({});
    fixture.m_messages.clear();
    // No PDF target is set here, so the command finds no printer and has to say so instead of
    // failing silently.
    canvas.window->actionSlotZonePrint();
    QCOMPARE(fixture.m_messages, QStringList{"本机中没有打印机相关配置，请添加打印机后再试!"});
    // Without a current tree item the print asks for one first.
    canvas.window->actionSlotProjectClose();
    fixture.m_messages.clear();
    canvas.window->actionSlotZonePrint();
    QCOMPARE(fixture.m_messages, QStringList{"请选择要操作的分区"});
}

// Replaces the help viewer with a shell script in the application folder that records how it was
// started and what it was sent.
void TestDesignerTools::aboutShowsTheIndexPageInTheViewer()
{
    CWindowFixture fixture;
    const QString viewer = fixture.applicationDir() + "/assistant";
    // The script appends its arguments to "starts", then becomes cat and copies its input to
    // "received". Since cat runs until its input is closed, the viewer is still running at the
    // second call.
    QVERIFY(CTestFiles::write(viewer, "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/starts\"\n"
                                      "exec cat >> \"$(dirname \"$0\")/received\"\n"));
    // Without the execute right the script could not be started as a program.
    QVERIFY(QFile::setPermissions(viewer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    MainWindow *window = fixture.openShown();
    // The form keeps the action off the operator's reach; what remains to
    // check is its wiring to the viewer, and that a second call reuses the
    // running viewer.
    QVERIFY(!DesignerJourney::runCommand(window, "关于"));
    window->action("actionAbout")->trigger();
    window->actionSlotAbout();
    const QString app = fixture.applicationDir();
    // The viewer is a separate process that writes in its own time, so the comparison is repeated
    // until both commands have arrived or the time is up.
    QTRY_COMPARE(CTestFiles::read(app + "/received"),
                 QByteArray("SetSource qthelp://Zyn.ZynTavoMap.help/doc/index.html\n").repeated(2));
    // A second start would have appended a second line, so a single line proves that the running
    // viewer was used again.
    QCOMPARE(CTestFiles::read(app + "/starts"),
             "-collectionFile " + (app + "/help/ZynTavoMaphelp.qhc").toUtf8() + " -enableRemoteControl\n");
    QVERIFY(fixture.m_messages.isEmpty());
}

void TestDesignerTools::aboutWithoutViewerSaysSo()
{
    CWindowFixture fixture;
    // Neither the application folder nor the search path holds a viewer.
    QTemporaryDir emptyPath;
    // The search path belongs to the whole process, so it is saved here and put back before the
    // check, which may return early.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyPath.path().toUtf8());
    MainWindow *window = fixture.open();
    window->actionSlotAbout();
    qputenv("PATH", path);
    QCOMPARE(fixture.m_messages, QStringList{"无法打开 Qt Assistant (assistant)"});
}

QTEST_MAIN(TestDesignerTools)
#include "tst_designer_tools.moc"
