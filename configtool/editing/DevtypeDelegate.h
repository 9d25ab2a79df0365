#pragma once

#include "CTypeDelegate.h"

// The device type of a loop device or of a KorSeries hand key, from the
// device-type catalogue; 094 and 095 are group codes and never offered.
class DevtypeDelegate : public CTypeDelegate
{
    Q_OBJECT

public:
    DevtypeDelegate(QObject *view, int undefinedEntry);

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QString undefinedText() const { return tr("未定义"); }
};
