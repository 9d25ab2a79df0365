#pragma once

#include "CEditDelegate.h"

// A property chosen from the options of the row's device type (column 4).
class PropertyDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    explicit PropertyDelegate(QObject *view);

    // The options of a device-type code; "00-未定义" when it has none.
    QStringList optionsOf(int typeCode) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
