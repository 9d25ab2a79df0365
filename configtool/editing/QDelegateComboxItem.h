#pragma once

#include <QStyledItemDelegate>

// Two-line tiles: the item's text in the upper half, its tool-tip text in
// the lower half.
class QDelegateComboxItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QDelegateComboxItem(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
