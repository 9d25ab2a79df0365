#pragma once

#include <QComboBox>
#include <QStringList>

// The texts of a combo box's items, in order.
inline QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
