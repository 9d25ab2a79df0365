#pragma once

#include <QItemDelegate>

// Draws the tick cells of the group editor's controller list as check boxes
// and toggles them on a click, a double click, Space or Select.
class QDelegateCheckBox : public QItemDelegate
{
    Q_OBJECT

public:
    explicit QDelegateCheckBox(QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the box of a cell is drawn: near the right edge beside a text,
    // in the middle of an empty cell.
    static QRect checkRect(const QRect &cell, bool hasText);
    // A cell counts as ticked when its value reads as true.
    static bool isTicked(const QVariant &value);
};
