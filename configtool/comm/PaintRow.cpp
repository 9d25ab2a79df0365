/*
 * Fills the cell before the standard painting runs, since a later fill would cover the text.
 */
#include "PaintRow.h"

#include <QPainter>

void PaintRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->fillRect(option.rect, option.palette.brush(QPalette::Dark));
    QItemDelegate::paint(painter, option, index);
}
