#include "DevtypeDelegate.h"

#include "CConfig.h"

#include <QComboBox>
#include <QFileInfo>

DevtypeDelegate::DevtypeDelegate(QObject *view, int undefinedEntry)
    : CTypeDelegate(view)
{
    if (undefinedEntry != 0)
        setFirstEntry(undefinedText());
    const QString fallback = symbolPath(QStringLiteral("00"));
    for (const DeviceTypeInfo &type : qAsConst(CConfig::instance()->m_mapDeviceType)) {
        if (type.id == 94 || type.id == 95)
            continue;
        const QString icon = symbolPath(type.picture);
        addEntry(entryText(type), QFileInfo(icon).isFile() ? icon : fallback);
    }
}

void DevtypeDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString shown = index.data(Qt::DisplayRole).toString();
    // A type the catalogue lacks stays what the cell holds until another is
    // chosen: the list offers it first instead of falling to its first entry.
    if (!selectEntry(combo, padLeft(shown, 3)) && !shown.isEmpty()) {
        combo->insertItem(0, shown);
        combo->setCurrentIndex(0);
    }
}

void DevtypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->currentIndex() < 0)
        return;
    QString text = combo->currentText();
    if (text != undefinedText())
        text = padLeft(text, 3);
    writeAndReport(editor, model, index, text, text);
}
