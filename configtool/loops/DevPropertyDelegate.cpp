#include "DevPropertyDelegate.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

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
    return lists[m_member.optionList];
}

QString DevPropertyDelegate::typeCode(const QAbstractItemModel *model, int row)
{
    return model->index(row, typeColumn).data(Qt::DisplayRole).toString().left(3);
}

QWidget *DevPropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    QStringList *list = optionList();
    list->clear();
    CGlobal::instance()->loadPropertyOptions(0, typeCode(index.model(), index.row()));
    const QStringList options = *list;

    QWidget *editor = nullptr;
    if (options.isEmpty()) {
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
    if (!choice.isEmpty() && partner.data(Qt::DisplayRole).toString().isEmpty())
        model->setData(partner, QCoreApplication::translate("DevPropertyDelegate", m_member.partnerDefault),
                       Qt::EditRole);
    else if (choice.isEmpty())
        model->setData(partner, QString(), Qt::EditRole);
}

void DevPropertyDelegate::applyExtraRule(QAbstractItemModel *, int, int, const QString &) const
{
}

void DevPropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString choice = combo->currentText();
    const QModelIndexList cells = selectedCells(index);
    const QString editedType = typeCode(model, index.row());
    int count = 0;
    for (const QModelIndex &cell : cells) {
        if (cell.column() != index.column())
            continue;
        ++count;
        const QString type = typeCode(model, cell.row());
        const int typeNumber = type.toInt();
        const QString key = m_nControllerType == 240 ? QString::number(typeNumber) : type;
        if (!m_listPropertyTypes.contains(key)) {
            model->setData(model->index(cell.row(), cell.column()), QString(), Qt::EditRole);
            continue;
        }
        if (type == editedType)
            model->setData(model->index(cell.row(), cell.column()), choice, Qt::EditRole);
        applyPartnerRule(model, cell.row(), typeNumber, choice);
    }
    applyPartnerRule(model, index.row(), editedType.toInt(), choice);
    applyExtraRule(model, index.row(), editedType.toInt(), choice);
    emit const_cast<DevPropertyDelegate *>(this)->getEmit(QString(), cells.first().row(), count,
                                                          index.column());
}

void DevPropertyDelegate::commitAndCloseEditor(QString)
{
    commitSendingCombo();
    emitUpdate(m_strPendingText, m_nPendingRow, m_nPendingCount, m_nPendingColumn);
}
