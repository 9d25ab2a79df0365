/*
 * Keeps a text on the canvas and its device record in step while the user edits, restyles or moves
 * it. A double-click opens the text and saves the old wording; losing the focus closes it, stores
 * the new wording and records the change if they differ. The menu slots update the record and end
 * in the same recordChange. Moves take a separate path: the press saves the state of the selection
 * and the release pushes the command.
 */
#include "CDeviceTextItem.h"

#include "CCanvasPosition.h"
#include "CCommandMoveDevice.h"
#include "CCommandSetColor.h"
#include "CDevice.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"
#include "CUserChoices.h"

#include <QAction>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QTextCursor>

namespace {

void refreshUndoActions(const CItemView *owner)
{
    CLayoutShell *shell = CLayoutShell::current();
    if (shell && owner)
        shell->setUndoActions(owner->m_undoStack.canUndo(), owner->m_undoStack.canRedo());
}

// Packs the colour as 0xRRGGBB and drops alpha: 255, 128, 0 gives 16711680 + 32768 + 0 = 16744448.
// bindRecord unpacks it with shifts.
int rgbOf(const QColor &color)
{
    return color.red() * 65536 + color.green() * 256 + color.blue();
}

} // namespace

CDeviceTextItem::CDeviceTextItem(bool editable)
    : m_pActionFont(new QAction(tr("设置字体"), this)), m_pActionText(new QAction(tr("输入中文"), this)),
      m_pActionColor(new QAction(tr("设置颜色"), this))
{
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges | ItemSendsScenePositionChanges);
    if (editable)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    connect(m_pActionFont, &QAction::triggered, this, &CDeviceTextItem::actionSlotFont);
    connect(m_pActionColor, &QAction::triggered, this, &CDeviceTextItem::actionSlotColor);
    connect(m_pActionText, &QAction::triggered, this, &CDeviceTextItem::actionSlotText);
    setDefaultTextColor(Qt::white);
}

// Needs a non-null device and links item and record in both directions. The old wording starts
// equal to the stored one, so losing the focus without an edit records nothing. An empty font
// string leaves the default font.
void CDeviceTextItem::bindRecord(CDevice *device)
{
    m_pDevice = device;
    device->m_pGraphicsItem = this;
    setPos(device->m_nX, device->m_nY);
    setPlainText(device->m_strMark);
    m_strOldText = device->m_strMark;
    const int color = device->m_nTextColor;
    setDefaultTextColor(QColor((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, 255));
    QFont font;
    if (!device->m_strFont.isEmpty())
        font.fromString(device->m_strFont);
    setFont(font);
}

QVariant CDeviceTextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (!scene())
        return QGraphicsTextItem::itemChange(change, value);
    // Deselecting closes the in-place editor, so that a later drag moves the text again instead of
    // selecting characters.
    if (change == ItemSelectedChange && !value.toBool()) {
        setTextInteractionFlags(Qt::NoTextInteraction);
        clearTextSelection();
    } else if (change == ItemPositionChange) {
        return CCanvasPosition::follow(scene(), value.toPointF(), m_pDevice);
    }
    return QGraphicsTextItem::itemChange(change, value);
}

void CDeviceTextItem::clearTextSelection()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    // textCursor returns a copy, so the cleared cursor has to be set back to take effect.
    setTextCursor(cursor);
}

// Reads the new values from the record, so callers must update it first and pass in what it held
// before; a value that did not change is passed as it stands. Only the text dialog sets applyText:
// there the record has the new wording but the slot has not put it into the item, whereas after an
// in-place edit the item already shows it.
void CDeviceTextItem::recordChange(int oldColor, const QString &oldFont, const QString &oldText, bool applyText)
{
    new CCommandSetColor(m_pDevice, oldColor, m_pDevice->m_nTextColor, oldFont, m_pDevice->m_strFont, oldText,
                         m_pDevice->m_strMark, applyText);
    refreshUndoActions(m_pDevice->m_pItemView);
    CGlobal::instance()->m_bModified = true;
}

void CDeviceTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Editing must be enabled before setFocus, since a text item without interaction does not
    // accept focus.
    if (textInteractionFlags() == Qt::NoTextInteraction)
        setTextInteractionFlags(Qt::TextEditorInteraction);
    m_strOldText = toPlainText();
    // The press before the double-click found the text closed and gave it no
    // focus: without it the keys typed next would go nowhere.
    setFocus(Qt::MouseFocusReason);
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void CDeviceTextItem::focusOutEvent(QFocusEvent *event)
{
    if (!m_pDevice)
        return;
    setTextInteractionFlags(Qt::NoTextInteraction);
    m_pDevice->m_strMark = toPlainText();
    if (m_strOldText != m_pDevice->m_strMark) {
        // Copied because m_strOldText is overwritten before the change is recorded.
        const QString oldText = m_strOldText;
        // The next edit starts from what is shown now.
        m_strOldText = m_pDevice->m_strMark;
        recordChange(m_pDevice->m_nTextColor, m_pDevice->m_strFont, oldText, false);
    }
    clearTextSelection();
    QGraphicsTextItem::focusOutEvent(event);
}

void CDeviceTextItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    // The actions belong to the item, so they outlive this local menu.
    menu.addAction(m_pActionText);
    menu.addAction(m_pActionFont);
    menu.addAction(m_pActionColor);
    menu.exec(event->screenPos());
}

void CDeviceTextItem::actionSlotText()
{
    if (!m_pDevice)
        return;
    bool ok = false;
    const QString entered = CUserChoices::current()->enterText(m_pDevice->m_strMark, &ok);
    if (!ok)
        return;
    const QString oldText = m_pDevice->m_strMark;
    m_pDevice->m_strMark = entered;
    // The next in-place edit is then compared with the dialog's wording, not with an older one.
    m_strOldText = entered;
    recordChange(m_pDevice->m_nTextColor, m_pDevice->m_strFont, oldText, true);
}

void CDeviceTextItem::actionSlotColor()
{
    if (!m_pDevice)
        return;
    bool ok = false;
    const QColor color = CUserChoices::current()->chooseColor(defaultTextColor(), &ok);
    if (!ok || !color.isValid())
        return;
    const int oldColor = m_pDevice->m_nTextColor;
    setDefaultTextColor(color);
    m_pDevice->m_nTextColor = rgbOf(color);
    recordChange(oldColor, m_pDevice->m_strFont, m_pDevice->m_strMark, false);
}

void CDeviceTextItem::actionSlotFont()
{
    if (!m_pDevice)
        return;
    bool ok = false;
    const QFont chosen = CUserChoices::current()->chooseFont(font(), &ok);
    if (!ok)
        return;
    const QString oldFont = m_pDevice->m_strFont;
    setFont(chosen);
    // Stored in the form that bindRecord reads back with fromString.
    m_pDevice->m_strFont = chosen.toString();
    recordChange(m_pDevice->m_nTextColor, oldFont, m_pDevice->m_strMark, false);
}

void CDeviceTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isSelected() && scene())
        scene()->clearSelection();
    m_pressScreenPos = event->screenPos();
    // Selected first, so that ofSelection includes this text in the state before the move.
    setSelected(true);
    m_listMoveRecords = ItemMoveRecord::ofSelection(this, m_pDevice ? m_pDevice->m_pItemView : nullptr);
    m_bMoving = true;
    QGraphicsTextItem::mousePressEvent(event);
}

void CDeviceTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_bMoving) {
        const QPointF moved = event->screenPos() - m_pressScreenPos;
        const bool stayed = static_cast<int>(moved.x()) == 0 && static_cast<int>(moved.y()) == 0;
        CItemView *owner = m_pDevice ? m_pDevice->m_pItemView : nullptr;
        // A release during an in-place edit selects text, it moves nothing.
        if (!stayed && owner && textInteractionFlags() == Qt::NoTextInteraction) {
            owner->m_undoStack.push(
                new CCommandMoveDevice(m_listMoveRecords, ItemMoveRecord::ofSelection(this, owner)));
            refreshUndoActions(owner);
            CGlobal::instance()->m_bModified = true;
        }
        m_bMoving = false;
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}
