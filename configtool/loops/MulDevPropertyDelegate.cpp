/*
 * Offers the options that fit a row's device type and spreads the choice over the selected cells
 * of the column. The option lists live in CGlobal and are shared, so createEditor clears and
 * reloads its list and then fills the combo from a copy. setModelData writes the cells, has
 * pairOfRow combine the choice with each row's partner cell, and emits getEmit once per run of
 * rows.
 */
#include "MulDevPropertyDelegate.h"

#include "CGlobal.h"

#include <QComboBox>

MulDevPropertyDelegate::MulDevPropertyDelegate(QObject *view, const Member &member)
    : ComboPropertyDelegate(view),
      m_member(member)
{
}

QStringList *MulDevPropertyDelegate::optionList() const
{
    CGlobal *global = CGlobal::instance();
    return m_member.lineCheck ? &global->m_listPanelOption2 : &global->m_listPanelOption1;
}

QWidget *MulDevPropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                              const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    connect(combo, &QComboBox::textActivated, this, &MulDevPropertyDelegate::commitAndCloseEditor);
    // Only the code before the dash is needed: a cell "012-name" gives "012".
    const QString typeCode = index.sibling(index.row(), typeColumn).data(Qt::DisplayRole).toString().left(3);
    QStringList *list = optionList();
    list->clear();
    CGlobal::instance()->loadPropertyOptions(1, typeCode);
    const QStringList options = *list;
    // Without options the combo still gets one blank entry, so it is never empty.
    if (options.isEmpty())
        combo->addItem(QString());
    else
        combo->addItems(options);
    combo->installEventFilter(const_cast<MulDevPropertyDelegate *>(this));
    return combo;
}

QString MulDevPropertyDelegate::pairOfRow(const QAbstractItemModel *model, int row,
                                          const QString &typeCode, int chosen) const
{
    CGlobal *global = CGlobal::instance();
    const QString partner = model->index(row, m_member.partnerColumn).data(Qt::DisplayRole).toString();
    // The partner cell shows text, so it is turned back into its option index before the two are
    // combined.
    const int other = global->propertyOptionIndex(1, m_member.group, typeCode, partner);
    // The output property always comes first, the line check second.
    if (m_member.lineCheck)
        global->mulDevPropertyCode(1, typeCode, other, chosen, 0);
    else
        global->mulDevPropertyCode(1, typeCode, chosen, other, 0);
    // mulDevPropertyCode leaves its results in CGlobal members shared by its callers, so they are
    // read at once; codes 3 and 1 give "3&1".
    return QStringLiteral("%1&%2").arg(global->m_nPanelCode1).arg(global->m_nPanelCode2);
}

void MulDevPropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                          const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString choice = combo->currentText();
    const int chosen = combo->currentIndex();
    const QString typeCode = model->index(index.row(), typeColumn).data(Qt::DisplayRole).toString().left(3);
    const QModelIndexList selected = selectedCells(index);

    QList<int> rows;
    for (const QModelIndex &cell : qAsConst(selected)) {
        if (cell.column() != index.column())
            continue;
        model->setData(model->index(cell.row(), cell.column()), choice, Qt::EditRole);
        rows << cell.row();
    }
    // Each row keeps its own partner value: a row whose partner differs from
    // the edited row's is a run of its own, so the manager never stores the
    // edited row's partner over what that row shows.
    QMap<int, QString> pairs;
    // The map sorts by row, whatever order the cells were selected in: rows 7, 3 and 4 with equal
    // pairs give one run of two from row 3 and another at row 7.
    for (int row : qAsConst(rows))
        pairs.insert(row, pairOfRow(model, row, typeCode, chosen));

    auto *self = const_cast<MulDevPropertyDelegate *>(this);
    const QList<RowRun> runs = CRowRuns::fromRows(pairs);
    // No selected cell lies in the edited column, so the edited row's own pair goes out with a
    // count of 0.
    if (runs.isEmpty()) {
        emit self->getEmit(pairOfRow(model, index.row(), typeCode, chosen), selected.first().row(), 0,
                           index.column());
        return;
    }
    for (const RowRun &run : runs)
        emit self->getEmit(run.text, run.firstRow, run.count, index.column());
}

void MulDevPropertyDelegate::commitAndCloseEditor(QString)
{
    commitAndReport();
}
