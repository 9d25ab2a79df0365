/*
 * Clears the focus flag in a copy of the option, then leaves the painting to the standard
 * delegate.
 */
#include "NoFocusDelegate.h"

void NoFocusDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}
