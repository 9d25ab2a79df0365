#pragma once

#include <QItemDelegate>

// Draws only the cell's text, centred and wrapped at word boundaries, in
// cells of a fixed tall height.
class WordWrapDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    WordWrapDelegate() = default;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
