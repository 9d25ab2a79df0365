#pragma once

#include "CEditDelegate.h"

// The zone-number column: one to six digits, stored left-padded with "0" to
// six characters.
class LineEditDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    explicit LineEditDelegate(QObject *view);

    static const int kDigits = 6;
    // The stored text of an entry; empty when the entry is not 0 to 6 digits.
    static QString storedText(const QString &entry);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
