/*
 * Offers the slave types of the catalogue in a combo box and writes the chosen text back to the
 * model. The entries are built once, in the constructor, so a catalogue changed later needs a new
 * delegate.
 */
#include "SlaveTypeDelegate.h"

#include "CConfig.h"

#include <QComboBox>

SlaveTypeDelegate::SlaveTypeDelegate(QObject *view)
    : CTypeDelegate(view)
{
    for (const DeviceTypeInfo &type : qAsConst(CConfig::instance()->m_mapSlaveType)) {
        if (type.name == tr("未定义") || type.name.toLower() == tr("undefine"))
            continue;
        addEntry(entryText(type), symbolPath(type.picture));
    }
}

void SlaveTypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    bool numeric = false;
    const int position = text.left(3).toInt(&numeric);
    // The leading number serves as a list position: "005" selects index 5 if the list is that
    // long. selectEntry runs afterwards with the whole text.
    if (numeric && position >= 0 && position < combo->count())
        combo->setCurrentIndex(position);
    selectEntry(combo, text);
}

void SlaveTypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentText().isEmpty())
        return;
    const QString text = combo->currentText();
    writeAndReport(editor, model, index, text, text);
}
