#pragma once

#include <QItemDelegate>

// Paints its cells on the palette's dark colour.
class PaintRow : public QItemDelegate
{
    Q_OBJECT

public:
    using QItemDelegate::QItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
