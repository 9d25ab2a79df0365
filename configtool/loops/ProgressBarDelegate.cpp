/*
 * Draws cells either as a percentage bar or as the base delegate would. paint() asks drawsBar()
 * about each cell, which needs both the cell's column and the type text in the same row. The
 * controller type is read from CConfig once, at construction, so a delegate keeps the type it was
 * made under.
 */
#include "ProgressBarDelegate.h"

#include "CConfig.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionProgressBar>

ProgressBarDelegate::ProgressBarDelegate(QObject *parent)
    : QItemDelegate(parent),
      m_nControllerType(CConfig::instance()->controllerType())
{
}

ProgressBarDelegate::~ProgressBarDelegate() = default;

bool ProgressBarDelegate::drawsBar(int controllerType, const QModelIndex &index)
{
    if (index.column() != dirtinessColumn)
        return false;
    // A type text starting with "003" gives 3. A text whose first three characters are no number
    // gives 0, which no case below accepts, so the cell stays plain.
    const int code = index.sibling(index.row(), typeColumn).data(Qt::DisplayRole).toString().left(3).toInt();
    switch (controllerType) {
    case 240: return code == 1 || code == 3;
    case 250: return code == 23 || code == 50;
    default: return false;
    }
}

void ProgressBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    if (!drawsBar(m_nControllerType, index)) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    const int value = index.data(Qt::DisplayRole).toInt();
    QStyleOptionProgressBar bar;
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = value;
    bar.text = tr("%1%").arg(value);
    bar.textAlignment = Qt::AlignRight;
    bar.textVisible = true;
    // The inset of 4 on each side leaves the selection colour visible as a frame round the bar.
    bar.rect = option.rect.adjusted(4, 4, -4, -4);
    bar.palette = option.palette;
    bar.state = option.state;

    // The view paints its other cells with the same painter, so the brush set below must not
    // outlive this cell.
    painter->save();
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group =
            (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        painter->setBrush(option.palette.brush(group, QPalette::HighlightedText));
    }
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter);
    painter->restore();
}

QWidget *ProgressBarDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *editor = new QLineEdit(parent);
    editor->setEnabled(false);
    editor->setText(tr(""));
    // The base delegate closes editors from its event filter; the cast is needed because
    // createEditor() is const.
    editor->installEventFilter(const_cast<ProgressBarDelegate *>(this));
    return editor;
}

void ProgressBarDelegate::setEditorData(QWidget *, const QModelIndex &) const
{
}

void ProgressBarDelegate::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const
{
}
