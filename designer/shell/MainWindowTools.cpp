// The main window's canvas tools: undo, zoom, drag, text labels, delete,
// alignment, symbol size, the canvas menu and printing.
#include "MainWindow.h"

#include "CAlignment.h"
#include "CCommandAddDevice.h"
#include "CCommandDelDevice.h"
#include "CCommandMoveDevice.h"
#include "CDevice.h"
#include "CDeviceContainer.h"
#include "CDeviceGraphicItem.h"
#include "CDeviceTextItem.h"
#include "CDialogCustomSize.h"
#include "CGlobal.h"
#include "CHelpViewer.h"
#include "CItemView.h"
#include "CUserChoices.h"

#include <QAction>
#include <QGraphicsView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QTreeWidgetItem>

// ---- canvas tools ----

void MainWindow::uncheckTools(QAction *except)
{
    // The text tool is not in this list, so callers that must drop it uncheck actionZoneText
    // themselves. Passing a null action clears all three tools named here.
    for (const char *name : {"actionZoneDrag", "actionZoneZIN", "actionZoneZOUT"}) {
        QAction *tool = action(QLatin1String(name));
        if (tool != except)
            tool->setChecked(false);
    }
}

// Guard shared by the canvas tools. It tells the user what is missing and returns false, so a
// caller just returns. Two cases are told apart: no tree node is current, or the current node has
// no item behind it. After true, currentItem() can be used without a null check.
bool MainWindow::requireCurrentItem()
{
    if (!m_pCurrentTreeItem) {
        inform(tr("请选择要操作的分区"));
        return false;
    }
    if (!currentItem()) {
        inform(tr("请选择要操作的树形节点！"));
        return false;
    }
    return true;
}

// The undo stack belongs to the current item, so undo reaches back through that item's changes and
// not through those of another zone. The two actions are refreshed even when nothing could be
// undone, which brings a stale button state back in line.
void MainWindow::actionSlotProjectUndo()
{
    if (!requireCurrentItem())
        return;
    CItemView *item = currentItem();
    if (item->m_undoStack.canUndo())
        item->m_undoStack.undo();
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
}

void MainWindow::actionSlotProjectRedo()
{
    if (!requireCurrentItem())
        return;
    CItemView *item = currentItem();
    if (item->m_undoStack.canRedo())
        item->m_undoStack.redo();
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
}

void MainWindow::setZoom(double factor)
{
    // The factor is absolute. Without the reset, choosing 1.5 and then 2.0 would multiply to 3.0
    // instead of giving 2.0.
    m_pView->resetTransform();
    m_pView->scale(factor, factor);
}

void MainWindow::zoomStep(double factor)
{
    m_pView->scaleView(factor);
}

void MainWindow::actionSlotRealSize()
{
    if (!requireCurrentItem())
        return;
    uncheckTools(nullptr);
    // The drag mode goes first because QGraphicsView drops the viewport cursor when it leaves
    // ScrollHandDrag. The arrow set afterwards therefore stays.
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    m_pView->viewport()->setCursor(Qt::ArrowCursor);
    m_pView->resetTransform();
}

void MainWindow::actionSlotZoneZoom1() { setZoom(1.0); }
void MainWindow::actionSlotZoneZoom15() { setZoom(1.5); }
void MainWindow::actionSlotZoneZoom2() { setZoom(2.0); }
void MainWindow::actionSlotZoneZoom25() { setZoom(2.5); }
void MainWindow::actionSlotZoneZoom3() { setZoom(3.0); }

void MainWindow::actionSlotShowTip()
{
    CGlobal *global = CGlobal::instance();
    // The flag is shared through CGlobal. showCanvasMenu reads it to choose between the show and
    // hide wording of the menu entry.
    global->m_bShowDeviceInfo = !global->m_bShowDeviceInfo;
}

void MainWindow::setToolItemsMovable(bool movable)
{
    if (!m_pCurrentScene)
        return;
    // By default a movable or selectable item accepts a mouse press, and the view would then not
    // start its hand scrolling. Taking these flags away lets a press on a symbol pan the canvas.
    // Turning movement back on gives all three flags to each item above the background, whether or
    // not it had them before.
    const QGraphicsItem::GraphicsItemFlags tools =
        QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemSendsGeometryChanges;
    const QList<QGraphicsItem *> items = m_pCurrentScene->items();
    for (QGraphicsItem *item : items) {
        // The background picture and colour never move.
        if (item->zValue() == -1 || item->zValue() == -2)
            continue;
        item->setFlags(movable ? item->flags() | tools : item->flags() & ~tools);
    }
}

// Works from the state the action already has when the slot runs: checked means panning with the
// items locked, unchecked means rubber band selection with the items movable again. Without a
// current item the tools are unchecked, so no button stays pressed for a mode that was not
// entered.
void MainWindow::actionSlotZoneDrag()
{
    QAction *drag = action(QStringLiteral("actionZoneDrag"));
    if (!requireCurrentItem()) {
        uncheckTools(nullptr);
        return;
    }
    // Set before the drag mode, since ScrollHandDrag puts its own open hand on the viewport. In
    // the other order the arrow would replace the hand.
    m_pView->viewport()->setCursor(Qt::ArrowCursor);
    if (drag->isChecked()) {
        uncheckTools(drag);
        m_pView->setDragMode(QGraphicsView::ScrollHandDrag);
        setToolItemsMovable(false);
    } else {
        m_pView->setDragMode(QGraphicsView::RubberBandDrag);
        setToolItemsMovable(true);
    }
}

void MainWindow::actionSlotZoneZoomIn()
{
    takeZoomTool(action(QStringLiteral("actionZoneZIN")), m_pView->m_pixZoomIn);
}

void MainWindow::actionSlotZoneZoomOut()
{
    takeZoomTool(action(QStringLiteral("actionZoneZOUT")), m_pView->m_pixZoomOut);
}

// A zoom tool checked is the only tool checked, its magnifier the cursor;
// unchecked, the plain cursor is back.
void MainWindow::takeZoomTool(QAction *zoom, const QPixmap &cursor)
{
    if (!requireCurrentItem()) {
        uncheckTools(nullptr);
        return;
    }
    // Must come before the cursor is set: leaving ScrollHandDrag clears the viewport cursor and
    // would take the magnifier with it.
    m_pView->setDragMode(QGraphicsView::RubberBandDrag);
    if (zoom->isChecked()) {
        uncheckTools(zoom);
        m_pView->viewport()->setCursor(QCursor(cursor));
    } else {
        m_pView->viewport()->setCursor(Qt::ArrowCursor);
    }
}

// On success this does nothing and leaves the action checked. The label itself is made by
// zoneViewMousePress at the next press on the canvas, which looks at that checked state.
void MainWindow::actionSlotZoneText()
{
    if (requireCurrentItem())
        return;
    uncheckTools(nullptr);
    action(QStringLiteral("actionZoneText"))->setChecked(false);
}

CDevice *MainWindow::newTextDevice()
{
    CGlobal *global = CGlobal::instance();
    auto *device = new CDevice;
    device->m_nControllerType = kTextControllerType;
    device->m_nControllerId = 99;
    device->m_nOneCode = 99;
    // The counter is raised before use and padded to six digits: a last number of 41 gives
    // "000042", and the mark below becomes "Text:000042". Six is a minimum width, so 1000000 is
    // written with all seven digits.
    device->m_strDeviceNumber = QStringLiteral("%1").arg(++global->m_nLastTextNo, 6, 10, QLatin1Char('0'));
    device->m_nLoopNumber = 99;
    device->m_nZoneNo = 99;
    device->m_nDeviceTypeId = 99;
    device->m_nDevProp = 99;
    device->m_strMark = QStringLiteral("Text:") + device->m_strDeviceNumber;
    device->m_nLoopId = 99;
    device->m_nPanelNo = 99;
    device->m_nKeyNo = 99;
    device->m_nImageId = 0;
    return device;
}

// Puts a new label at a point in scene coordinates, not view coordinates. The record and its
// graphic item are made as a pair: the item is bound to the record before it enters the scene, and
// the record gets its project before the zone takes it.
void MainWindow::insertTextLabel(const QPointF &at)
{
    CItemView *zone = currentItem();
    if (!zone || !m_pCurrentScene)
        return;
    CDevice *device = newTextDevice();
    auto *label = new CDeviceTextItem(false);
    label->bindRecord(device);
    label->setFlags(label->flags() | QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
                    | QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemAcceptsInputMethod);
    label->setPos(at);
    m_pCurrentScene->addItem(label);
    device->m_pProject = zone->m_pProject;
    zone->addDevice(device);
    CGlobal::instance()->m_bModified = true;
    // One press of the tool places one label. Left checked, the next press on the canvas would
    // insert another.
    action(QStringLiteral("actionZoneText"))->setChecked(false);
    new CCommandAddDevice(device);
    setUndoActions(zone->m_undoStack.canUndo(), zone->m_undoStack.canRedo());
}

// Works in two passes. The first collects the devices behind the selection, the second removes
// them. Since nothing is removed during the first pass, the early return for a label being edited
// leaves the whole selection untouched.
void MainWindow::actionSlotDeviceDelete()
{
    if (!requireCurrentItem() || !m_pCurrentScene)
        return;
    const QList<QGraphicsItem *> selected = m_pCurrentScene->selectedItems();
    QList<CDevice *> devices;
    for (QGraphicsItem *item : selected) {
        // Delete pressed while a label is being typed into belongs to the label.
        if (item->type() == CDeviceTextItem::Type && item->hasFocus()
            && (static_cast<CDeviceTextItem *>(item)->textInteractionFlags() & Qt::TextEditorInteraction))
            return;
        CDevice *device = CAlignment::deviceOf(item);
        // Several selected items can lead to the same device. It is listed once, so it gets one
        // delete command and is taken away once.
        if (device && !devices.contains(device))
            devices.append(device);
    }
    for (CDevice *device : qAsConst(devices)) {
        // The owner comes from the device, not from the tree selection, and its undo stack is the
        // one shown afterwards. A device without an owner is skipped.
        CItemView *owner = device->m_pItemView;
        if (!owner)
            continue;
        // Built while the device is still with its owner; takeAway follows.
        new CCommandDelDevice(device);
        setUndoActions(owner->m_undoStack.canUndo(), owner->m_undoStack.canRedo());
        CPlacementCommand::takeAway(owner, device);
    }
    SelectDevices(-1, -1, -1, -1);
}

bool MainWindow::recordGeometry(const QList<ItemMoveRecord> &before, const QList<ItemMoveRecord> &after)
{
    // A change of one item is applied without an undo step.
    CItemView *item = currentItem();
    // The count decides: one changed item gives false and no undo step, while three changed items
    // become one command that undoes them together. The result tells alignItems whether a step was
    // recorded.
    if (after.size() < 2 || !item)
        return false;
    item->m_undoStack.push(new CCommandMoveDevice(before, after));
    setUndoActions(item->m_undoStack.canUndo(), item->m_undoStack.canRedo());
    return true;
}

void MainWindow::alignItems(int mode)
{
    if (!requireCurrentItem() || !m_pCurrentScene)
        return;
    // The change holds the geometry before and after, which is what recordGeometry needs for undo.
    // Here the modified flag depends on its result, whereas SetItemSize raises the flag for a
    // single resized item too.
    const CAlignment::Change change = CAlignment::align(mode, m_pCurrentScene->selectedItems(), currentItem());
    if (recordGeometry(change.before, change.after))
        CGlobal::instance()->m_bModified = true;
}

void MainWindow::actionSlotEditAlignLeft() { alignItems(CAlignment::AlignLeft); }
void MainWindow::actionSlotEditAlignTop() { alignItems(CAlignment::AlignTop); }
void MainWindow::actionSlotEditAlignBottom() { alignItems(CAlignment::AlignBottom); }
void MainWindow::actionSlotEditAlignRight() { alignItems(CAlignment::AlignRight); }
void MainWindow::actionSlotEditMiddleV() { alignItems(CAlignment::MiddleVertical); }
void MainWindow::actionSlotEditMiddleH() { alignItems(CAlignment::MiddleHorizontal); }
void MainWindow::actionSlotEditEQW() { alignItems(CAlignment::EqualWidth); }
void MainWindow::actionSlotEditEQH() { alignItems(CAlignment::EqualHeight); }
void MainWindow::actionSlotEditEQWH() { alignItems(CAlignment::EqualSize); }

// Resizes the selected items and returns silently when there is no scene or no selection. It does
// not ask for a current item itself; both slots that lead here have done so.
void MainWindow::SetItemSize(int width, int height)
{
    if (!m_pCurrentScene)
        return;
    const QList<QGraphicsItem *> selected = m_pCurrentScene->selectedItems();
    if (selected.isEmpty())
        return;
    const CAlignment::Change change = CAlignment::resize(selected, width, height, currentItem());
    recordGeometry(change.before, change.after);
    CGlobal::instance()->m_bModified = true;
}

void MainWindow::applySymbolSize(int width, int height)
{
    if (!requireCurrentItem())
        return;
    CGlobal *global = CGlobal::instance();
    // The size is stored before the selection is touched, so it is kept even when nothing is
    // selected and SetItemSize returns early.
    global->m_nIconWidth = width;
    global->m_nIconHeight = height;
    SetItemSize(width, height);
}

void MainWindow::actionSlotISSmall() { applySymbolSize(8, 8); }
void MainWindow::actionSlotISMiddle() { applySymbolSize(16, 16); }
void MainWindow::actionSlotISLarge() { applySymbolSize(32, 32); }

void MainWindow::actionSlotISCustom()
{
    if (!requireCurrentItem())
        return;
    CDialogCustomSize dialog(this);
    dialog.exec();
    CGlobal *global = CGlobal::instance();
    // The dialog hands over no value directly. Whatever size CGlobal holds once exec returns is
    // applied to the selection.
    SetItemSize(global->m_nIconWidth, global->m_nIconHeight);
}

void MainWindow::showCanvasMenu(const QPoint &globalPos)
{
    // The wording is chosen at each opening because the flag may have changed since the last one.
    // popup returns at once and does not wait for a choice.
    m_pActionShowTip->setText(CGlobal::instance()->m_bShowDeviceInfo ? tr("隐藏设备信息") : tr("显示设备信息"));
    m_pCanvasMenu->popup(globalPos);
}

QMenu *MainWindow::canvasMenu() const
{
    return m_pCanvasMenu;
}

void MainWindow::zoneViewMousePress(QMouseEvent *event)
{
    QTreeWidgetItem *node = m_pCurrentTreeItem;
    // The canvas tools answer just for a zone node whose column 2 user data is 0; deleteTreeItem
    // tests the same value.
    if (!node || CItemView::kindOfTreeItem(node) != CItemView::ZoneKind || node->data(2, Qt::UserRole).toInt() != 0)
        return;
    if (event->button() == Qt::RightButton) {
        const QGraphicsItem *under = m_pView->itemAt(event->pos());
        // The menu opens over empty canvas, over items with a negative z value such as the
        // background, and over device symbols. Other items at zero or above get no menu from here.
        if (!under || under->zValue() < 0 || under->type() == CDeviceGraphicItem::Type)
            showCanvasMenu(event->globalPos());
    }
    // Mapped before centerOn scrolls the view. Afterwards the same pixel would stand for another
    // scene point, and the label would land away from the press.
    const QPointF at = m_pView->mapToScene(event->pos());
    if (action(QStringLiteral("actionZoneZIN"))->isChecked()) {
        m_pView->centerOn(at);
        // 1.2 and 0.8333333 multiply to almost exactly 1, so a step in followed by a step out
        // comes back to about the same scale.
        zoomStep(static_cast<double>(1.2f));
    } else if (action(QStringLiteral("actionZoneZOUT"))->isChecked()) {
        m_pView->centerOn(at);
        zoomStep(static_cast<double>(0.8333333f));
    }
    if (action(QStringLiteral("actionZoneText"))->isChecked())
        insertTextLabel(at);
}

// ---- printing ----

void MainWindow::printCanvas(QPrinter *printer)
{
    // A null target is the whole printable area of the page.
    QPainter painter(printer);
    // The source is the viewport rectangle, so the page shows what is visible at the current zoom
    // and scroll position, not the whole scene.
    m_pView->render(&painter, QRectF(), m_pView->viewport()->rect(), Qt::KeepAspectRatio);
}

void MainWindow::actionSlotAbout()
{
    m_pHelp->showDocumentation(QStringLiteral("index.html"));
}

void MainWindow::actionSlotZonePrint()
{
    if (!requireCurrentItem())
        return;
    QPrinter printer(QPrinter::ScreenResolution);
    if (!printer.isValid() || !CUserChoices::current()->printerConfigured()) {
        inform(tr("本机中没有打印机相关配置，请添加打印机后再试!"));
        return;
    }
    // A false result from the page setup ends the slot without printing.
    if (CUserChoices::current()->setUpPage(&printer, this))
        printCanvas(&printer);
}
