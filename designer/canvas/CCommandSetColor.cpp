/*
 * Keeps two full sets of colour, font and wording for one text and applies a set as a whole. The
 * constructor pushes the command onto the stack of the record's view, which then owns it, so
 * create it with new and don't delete it. Undo and later redos update the record first, then its
 * canvas item if there is one.
 */
#include "CCommandSetColor.h"

#include "CDevice.h"
#include "CDeviceTextItem.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CLayoutShell.h"

#include <QFont>

namespace {

CDeviceTextItem *textItemOf(const CDevice *record)
{
    // A missing record, a missing item and an item of another type all give null, so callers need
    // one test only.
    QGraphicsItem *item = record ? record->m_pGraphicsItem : nullptr;
    return item && item->type() == CDeviceTextItem::Type ? static_cast<CDeviceTextItem *>(item) : nullptr;
}

} // namespace

CCommandSetColor::CCommandSetColor(CDevice *record, int oldColor, int newColor, const QString &oldFont,
                                   const QString &newFont, const QString &oldText, const QString &newText,
                                   bool applyText)
    : m_nOldColor(oldColor), m_nNewColor(newColor), m_strOldFont(oldFont), m_strNewFont(newFont),
      m_pItemView(record->m_pItemView), m_strOldText(oldText), m_strNewText(newText)
{
    if (m_pItemView)
        m_strKey = m_pItemView->tableKey(record);
    if (applyText) {
        if (CDeviceTextItem *item = textItemOf(record))
            item->setPlainText(newText);
    }
    if (!m_pItemView)
        return;
    // Push only once the members are set, because it calls redo at once. It also discards undone
    // commands, so the shell is told both states again.
    m_pItemView->m_undoStack.push(this);
    if (CLayoutShell *shell = CLayoutShell::current())
        shell->setUndoActions(m_pItemView->m_undoStack.canUndo(), m_pItemView->m_undoStack.canRedo());
}

void CCommandSetColor::undo()
{
    apply(m_nOldColor, m_strOldFont, m_strOldText);
}

void CCommandSetColor::redo()
{
    if (m_bFirstRedo) {
        m_bFirstRedo = false;
        return;
    }
    apply(m_nNewColor, m_strNewFont, m_strNewText);
}

void CCommandSetColor::apply(int color, const QString &font, const QString &text)
{
    // The view pointer turns null by itself when the view is deleted.
    CDevice *record = m_pItemView ? m_pItemView->m_hashDevices.value(m_strKey) : nullptr;
    if (!record)
        return;
    record->m_nTextColor = color;
    record->m_strFont = font;
    record->m_strMark = text;
    if (CDeviceTextItem *item = textItemOf(record)) {
        // Red is the high byte: 0xFF8000 gives 255, 128, 0 and full opacity.
        item->setDefaultTextColor(QColor((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, 255));
        QFont shown;
        shown.fromString(font);
        item->setFont(shown);
        item->setPlainText(text);
    }
    CGlobal::instance()->m_bModified = true;
}
