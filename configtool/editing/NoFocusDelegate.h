#pragma once

#include <QStyledItemDelegate>

// Paints cells without the focus frame (the formula list).
class NoFocusDelegate : public QStyledItemDelegate
{
public:
    NoFocusDelegate() = default;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
