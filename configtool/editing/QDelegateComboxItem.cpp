/*
 * Paints a tile of two text lines over the style's own item background. paint first lets the style
 * draw an item stripped of text and icon, then writes the display text and the tool-tip text
 * itself.
 */
#include "QDelegateComboxItem.h"

#include <QApplication>
#include <QPainter>

QDelegateComboxItem::QDelegateComboxItem(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void QDelegateComboxItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem panel(option);
    initStyleOption(&panel, index);
    // Cleared after initStyleOption, which fills them from the index; otherwise the style would
    // draw the text a second time under the two lines.
    panel.text.clear();
    panel.icon = QIcon();
    const QStyle *style = panel.widget ? panel.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, panel.widget);

    painter->save();
    const int half = option.rect.height() / 2;
    const QRect upper(option.rect.left(), option.rect.top(), option.rect.width(), half);
    // The lower half takes the odd pixel: a height of 45 gives 22 above and 23 below.
    const QRect lower(option.rect.left(), option.rect.top() + half, option.rect.width(), option.rect.height() - half);
    painter->drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, index.data(Qt::DisplayRole).toString());
    painter->setFont(QFont(QStringLiteral("Arial"), 9));
    painter->drawText(lower.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWrapAnywhere,
                      index.data(Qt::ToolTipRole).toString());
    painter->restore();
}
