/*
 * Fills a combo box with the device types of the catalogue, each with its symbol, once when the
 * delegate is built. Cell text is brought to three characters with padLeft, both when an entry is
 * looked up and when it is written back.
 */
#include "DevtypeDelegate.h"

#include "CConfig.h"

#include <QComboBox>
#include <QFileInfo>

DevtypeDelegate::DevtypeDelegate(QObject *view, int undefinedEntry)
    : CTypeDelegate(view)
{
    if (undefinedEntry != 0)
        setFirstEntry(undefinedText());
    // Picture "00" stands in for a type whose own symbol file does not exist, so each entry is
    // added with an icon path.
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
    // A cell whose type the list lacks opens with nothing chosen: left
    // without a choice it keeps its type, never the list's first entry.
    if (!selectEntry(combo, padLeft(index.data(Qt::DisplayRole).toString(), 3)))
        combo->setCurrentIndex(-1);
}

void DevtypeDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    // Index -1 is what setEditorData leaves for a type missing from the list; returning here is
    // what keeps the cell's text.
    if (!combo || combo->currentIndex() < 0)
        return;
    QString text = combo->currentText();
    // The undefined entry is a word, not a code, and is stored without padding.
    if (text != undefinedText())
        text = padLeft(text, 3);
    writeAndReport(editor, model, index, text, text);
}
