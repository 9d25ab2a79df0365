#pragma once

#include <QItemDelegate>

// Draws a record cell's text centred and word-wrapped, nothing else.
class QDelegateCell : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QDelegateCell(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
