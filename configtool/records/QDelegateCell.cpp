/*
 * Overrides paint() without calling the base class, so selection, focus and the model's font,
 * colour and alignment roles have no effect.
 */
#include "QDelegateCell.h"

#include <QPainter>

QDelegateCell::QDelegateCell(QObject *parent)
    : QItemDelegate(parent)
{
}

void QDelegateCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    painter->drawText(option.rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                      index.data(Qt::DisplayRole).toString());
}
