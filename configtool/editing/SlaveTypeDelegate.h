#pragma once

#include "CTypeDelegate.h"

// The type of a network node, from the slave-type catalogue; the catalogue's
// "undefined" entries are not offered.
class SlaveTypeDelegate : public CTypeDelegate
{
    Q_OBJECT

public:
    explicit SlaveTypeDelegate(QObject *view);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
