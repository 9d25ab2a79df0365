/*
 * Keeps each named colour in its item's decoration role, which serves both as the swatch drawn and
 * as the value that color() and setColor() exchange.
 */
#include "ColorListEditor.h"

ColorListEditor::ColorListEditor(QWidget *parent)
    : QComboBox(parent)
{
    populateList();
}

QColor ColorListEditor::color() const
{
    return itemData(currentIndex(), Qt::DecorationRole).value<QColor>();
}

void ColorListEditor::setColor(const QColor &color)
{
    // Names sharing a colour, such as aqua and cyan, resolve to the first one listed.
    setCurrentIndex(findData(color, Qt::DecorationRole));
}

void ColorListEditor::populateList()
{
    const QStringList names = QColor::colorNames();
    for (int i = 0; i < names.size(); ++i) {
        insertItem(i, names.at(i));
        setItemData(i, QColor(names.at(i)), Qt::DecorationRole);
    }
}
