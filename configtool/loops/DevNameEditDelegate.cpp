/*
 * Lets a name be edited only behind two gates. createEditor unlocks the line edit when the
 * controller type is 240 and the id in column 0 is on the list; setModelData then writes only from
 * an enabled edit whose text passes isAllowedName. Type and list are read once in the constructor,
 * so a later change of controller type needs a new delegate.
 */
#include "DevNameEditDelegate.h"

#include "CConfig.h"
#include "CMessageSink.h"

#include <QLineEdit>
#include <QTableView>

// The id list is computed from m_nControllerType, so that member must stay declared before
// m_listEditableIds in the class.
DevNameEditDelegate::DevNameEditDelegate(QTableView *view)
    : QItemDelegate(view),
      m_nControllerType(CConfig::instance()->controllerType()),
      m_listEditableIds(editableIds(m_nControllerType))
{
}

QString DevNameEditDelegate::forbiddenCharacters()
{
    return QStringLiteral("`~!@$%^&*()|{}:;\"',?/");
}

QString DevNameEditDelegate::nameWarning()
{
    return tr("不能包括") + forbiddenCharacters();
}

bool DevNameEditDelegate::isAllowedName(const QString &name)
{
    // A single forbidden character refuses the whole name: "A:1" fails on the colon. An empty name
    // passes.
    for (const QChar c : forbiddenCharacters()) {
        if (name.contains(c))
            return false;
    }
    return true;
}

QStringList DevNameEditDelegate::editableIds(int controllerType)
{
    if (controllerType != 240)
        return {};
    QStringList ids;
    // Ids are kept as plain decimal text and compared as strings, so column 0 has to show "5", not
    // "005", to match.
    for (int id : {0, 5, 6, 7, 8, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 29, 33, 34,
                   35, 36, 37, 38, 40, 45, 46, 47, 48, 49, 50, 54, 55, 56, 57, 58, 62, 63, 64})
        ids << QString::number(id);
    return ids;
}

QWidget *DevNameEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    auto *edit = new QLineEdit(parent);
    // The editor starts locked and is opened only for a listed id, so an unknown or empty id stays
    // read-only.
    edit->setReadOnly(true);
    edit->setEnabled(false);
    const QString id = index.sibling(index.row(), 0).data(Qt::DisplayRole).toString();
    if (m_nControllerType == 240 && m_listEditableIds.contains(id)) {
        edit->setReadOnly(false);
        edit->setEnabled(true);
    }
    // QLineEdit also cuts text set by code, so a stored name of more than 14 characters appears
    // shortened in the editor.
    edit->setMaxLength(maxNameLength);
    edit->installEventFilter(const_cast<DevNameEditDelegate *>(this));
    return edit;
}

void DevNameEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(index.data(Qt::DisplayRole).toString());
}

void DevNameEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index) const
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    // A disabled editor offers no change; writing its text back is pointless.
    if (!edit || !edit->isEnabled())
        return;
    const QString name = edit->text();
    // A refused name is reported and dropped; the model keeps the old one.
    if (!isAllowedName(name)) {
        CMessageSink::information(nullptr, tr("警告"), nameWarning(), QStringLiteral("OK"));
        return;
    }
    model->setData(index, name, Qt::EditRole);
}

void DevNameEditDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                               const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void DevNameEditDelegate::commitAndCloseEditor(QString)
{
}
