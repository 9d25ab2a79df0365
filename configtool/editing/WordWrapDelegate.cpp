/*
 * Paints a cell's text itself, without the base class, so no selection or focus marking is drawn.
 */
#include "WordWrapDelegate.h"

#include <QPainter>

void WordWrapDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->drawText(option.rect, Qt::AlignCenter | Qt::TextWordWrap, index.data(Qt::DisplayRole).toString());
}

QSize WordWrapDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(0, 1300);
}
