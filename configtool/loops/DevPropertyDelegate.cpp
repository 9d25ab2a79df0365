/*
 * Writes one picked option into the table and works out which rows really changed. createEditor
 * loads the options for the row's type code; a pick goes through commitAndReport to setModelData.
 * There the property texts are recorded first, then the choice and the partner and extra rules are
 * applied, and the texts are compared again. Rows that differ are grouped into runs and handed to
 * getArg by getEmit, for the base class to report.
 */
#include "DevPropertyDelegate.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMap>

DevPropertyDelegate::DevPropertyDelegate(QObject *view, const Member &member)
    : ComboPropertyDelegate(view),
      m_member(member),
      m_listPropertyTypes(CGlobal::instance()->propertyOptionList()),
      m_nControllerType(CConfig::instance()->controllerType())
{
}

QStringList *DevPropertyDelegate::optionList() const
{
    CGlobal *global = CGlobal::instance();
    QStringList *const lists[3] = {&global->m_listOptionA, &global->m_listOptionB,
                                   &global->m_listOptionC};
    // The member's optionList indexes this array unchecked, so it must be 0, 1 or 2.
    return lists[m_member.optionList];
}

QString DevPropertyDelegate::typeCode(const QAbstractItemModel *model, int row)
{
    // "051-name" gives "051"; an empty cell gives an empty code, which counts as type 0 in toInt.
    return model->index(row, typeColumn).data(Qt::DisplayRole).toString().left(3);
}

QWidget *DevPropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    QStringList *list = optionList();
    // The list belongs to CGlobal and is shared, so it is emptied before loading and copied right
    // after; the combo then does not depend on later loads.
    list->clear();
    CGlobal::instance()->loadPropertyOptions(0, typeCode(index.model(), index.row()));
    const QStringList options = *list;

    QWidget *editor = nullptr;
    if (options.isEmpty()) {
        // A type without options gets a label, which setModelData ignores because it is not a
        // combo.
        editor = new QLabel(parent);
    } else {
        auto *combo = new QComboBox(parent);
        combo->addItems(options);
        connect(combo, &QComboBox::textActivated, this, &DevPropertyDelegate::commitAndCloseEditor);
        editor = combo;
    }
    editor->installEventFilter(const_cast<DevPropertyDelegate *>(this));
    return editor;
}

void DevPropertyDelegate::applyPartnerRule(QAbstractItemModel *model, int row, int typeNumber,
                                           const QString &choice) const
{
    if (m_nControllerType != 240 || !m_member.partnerTypes.contains(typeNumber))
        return;
    const QModelIndex partner = model->index(row, m_member.partnerColumn);
    // Only an empty partner cell receives the default, so a value set earlier survives. An empty
    // choice empties the partner too.
    if (!choice.isEmpty() && partner.data(Qt::DisplayRole).toString().isEmpty())
        model->setData(partner, QCoreApplication::translate("DevPropertyDelegate", m_member.partnerDefault),
                       Qt::EditRole);
    else if (choice.isEmpty())
        model->setData(partner, QString(), Qt::EditRole);
}

void DevPropertyDelegate::applyExtraRule(QAbstractItemModel *, int, int, const QString &) const
{
}

QString DevPropertyDelegate::propertyTexts(const QAbstractItemModel *model, int row)
{
    QStringList texts;
    // Columns 5 to 7 are joined, so a change the rules make in a neighbouring column also marks
    // the row as changed.
    for (int column = typeColumn + 1; column <= typeColumn + 3; ++column)
        texts << model->index(row, column).data(Qt::DisplayRole).toString();
    return texts.join(QLatin1Char('\n'));
}

// The manager stores a report as "count rows from the first row" and reads
// each row's words from its cells against the first row's type: the rows
// whose cells changed go out in runs without gaps and of one type each.
void DevPropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString choice = combo->currentText();
    QModelIndexList cells;
    for (const QModelIndex &cell : selectedCells(index)) {
        if (cell.column() == index.column())
            cells << cell;
    }
    // Must be taken before any write. The edited row is included even if it is not selected,
    // because the rules below can change it; keying by row merges duplicates.
    QMap<int, QString> before;
    before.insert(index.row(), propertyTexts(model, index.row()));
    for (const QModelIndex &cell : qAsConst(cells))
        before.insert(cell.row(), propertyTexts(model, cell.row()));

    const QString editedType = typeCode(model, index.row());
    for (const QModelIndex &cell : qAsConst(cells)) {
        const QString type = typeCode(model, cell.row());
        const int typeNumber = type.toInt();
        // For controller type 240 the key loses its leading zeros, "051" becoming "51"; otherwise
        // the three characters are looked up as they stand.
        const QString key = m_nControllerType == 240 ? QString::number(typeNumber) : type;
        // A type missing from the property list can hold no option: its cell is emptied and the
        // partner rule skipped.
        if (!m_listPropertyTypes.contains(key)) {
            model->setData(model->index(cell.row(), cell.column()), QString(), Qt::EditRole);
            continue;
        }
        if (type == editedType)
            model->setData(model->index(cell.row(), cell.column()), choice, Qt::EditRole);
        applyPartnerRule(model, cell.row(), typeNumber, choice);
    }
    // Covers an edited row outside the selection. For a row already handled above the repeat
    // changes nothing, since a filled partner stays filled and an emptied one stays empty.
    applyPartnerRule(model, index.row(), editedType.toInt(), choice);
    applyExtraRule(model, index.row(), editedType.toInt(), choice);

    QMap<int, QString> changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // Rows whose texts came out the same are left out, so picking the value already present
        // reports nothing.
        if (propertyTexts(model, it.key()) != it.value())
            changed.insert(it.key(), typeCode(model, it.key()));
    }
    auto *self = const_cast<DevPropertyDelegate *>(this);
    // Changed rows 3, 4 and 6 of one type go out as (3, 2) and (6, 1). Each emit appends one run
    // through getArg before the next is sent.
    for (const RowRun &run : CRowRuns::fromRows(changed))
        emit self->getEmit(QString(), run.firstRow, run.count, index.column());
}

void DevPropertyDelegate::commitAndCloseEditor(QString)
{
    // A direct call from this slot keeps sender() pointing at the combo, which commitSendingCombo
    // relies on.
    commitAndReport();
}
