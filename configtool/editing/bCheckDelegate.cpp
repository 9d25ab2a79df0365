/*
 * Edits an on/off cell with a check box where the row's device type allows it and with a passive
 * label elsewhere. createEditor decides by isSwitchable, and the other two methods recognise the
 * label by the failing cast and leave it and the model alone.
 */
#include "bCheckDelegate.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QCheckBox>
#include <QLabel>

namespace {

const int kTypeColumn = 4;

} // namespace

bCheckDelegate::bCheckDelegate(QObject *view, int mode)
    : CEditDelegate(view, view)
    , m_nControllerType(CConfig::instance()->controllerType())
    , m_nMode(mode)
{
}

// Mode and controller type together choose the rule; a combination without one, such as mode 1 on
// type 250, is not switchable.
bool bCheckDelegate::isSwitchable(int typeCode) const
{
    if (m_nMode == 0 && m_nControllerType == 240)
        return CGlobal::instance()->pasDeviceTypes.contains(QString::number(typeCode));
    if (m_nMode == 0 && m_nControllerType == 250) {
        const auto &types = CConfig::instance()->m_mapDeviceType;
        const auto type = types.constFind(typeCode);
        return type != types.cend() && type->isPASProperty;
    }
    if (m_nMode == 1 && m_nControllerType == 240)
        return typeCode == 1 || typeCode == 9 || typeCode == 51 || typeCode == 52;
    return false;
}

QWidget *bCheckDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    // The type cell begins with a three-digit code: "052" and whatever follows it gives 52, while
    // text without a number gives 0.
    const int code = index.sibling(index.row(), kTypeColumn).data(Qt::DisplayRole).toString().left(3).toInt();
    QWidget *editor = nullptr;
    if (isSwitchable(code))
        editor = new QCheckBox(parent);
    else
        editor = new QLabel(parent);
    // createEditor is const, but installing the delegate as event filter needs a non-const object.
    editor->installEventFilter(const_cast<bCheckDelegate *>(this));
    return editor;
}

void bCheckDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(index.data(Qt::DisplayRole).toString() == onText());
}

void bCheckDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QCheckBox *>(editor);
    if (!box)
        return;
    const bool on = box->isChecked();
    writeAndReport(editor, model, index, on ? onText() : offText(),
                   on ? QStringLiteral("1") : QStringLiteral("0"));
}
