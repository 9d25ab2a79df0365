/*
 * Paints a cell in layers, background first and then either text or a check box, and answers input
 * by writing to the model directly instead of opening an editor. Painting and toggling both judge
 * the display value through isTicked, so a toggle inverts what is drawn. The new value goes to the
 * edit role, which QStandardItem keeps as one value with the display role.
 */
#include "QDelegateCheckBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

QDelegateCheckBox::QDelegateCheckBox(QObject *parent)
    : QItemDelegate(parent)
{
}

QRect QDelegateCheckBox::checkRect(const QRect &cell, bool hasText)
{
    // right() is left + width - 1, hence the + 1. An empty cell from 0 to 39 puts the box at 0 +
    // 40 / 2 - 5 = 15; beside a text, a right edge of 100 gives 81.
    const int x = hasText ? cell.right() - 19 : cell.left() + (cell.right() - cell.left() + 1) / 2 - 5;
    return QRect(QPoint(x, cell.top()), QPoint(cell.right(), cell.bottom()));
}

bool QDelegateCheckBox::isTicked(const QVariant &value)
{
    // For a string, QVariant reads empty, "0" and "false" as false and other texts as true.
    return value.toBool();
}

void QDelegateCheckBox::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (option.showDecorationSelected && (option.state & QStyle::State_Selected)) {
        QPalette::ColorGroup group = QPalette::Inactive;
        if (!(option.state & QStyle::State_Enabled))
            group = QPalette::Disabled;
        else if (option.state & QStyle::State_Active)
            group = QPalette::Active;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    } else {
        // The model's own background shows only while the selection highlight isn't drawn.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QColor>() && background.value<QColor>().isValid())
            painter->fillRect(option.rect, background.value<QColor>());
    }
    const QVariant value = index.data(Qt::DisplayRole);
    const QString text = value.toString();
    // "TEST" must be the whole text, while "PAS" may stand anywhere in it.
    if (text == QLatin1String("TEST") || text.contains(QLatin1String("PAS"))) {
        painter->drawText(option.rect, Qt::AlignVCenter, text);
        return;
    }
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (isTicked(value) ? QStyle::State_On : QStyle::State_Off);
    box.rect = checkRect(option.rect, !text.isEmpty());
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
}

bool QDelegateCheckBox::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                                    const QModelIndex &index)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning false leaves other keys, such as the arrows, to the view.
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    // The event counts as handled only if the model accepts the new value.
    return model->setData(index, !isTicked(index.data(Qt::DisplayRole)), Qt::EditRole);
}
