#pragma once

#include "CEditDelegate.h"

// An on/off switch of a device row: mode 0 the PAS column, mode 1 the
// day/night column.  Rows whose device type has no such setting get a
// read-only label.  Shows "   开"/"   关", reports "1"/"0".
class bCheckDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    bCheckDelegate(QObject *view, int mode);

    // Whether a row of this device-type code can change the switch.
    bool isSwitchable(int typeCode) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QString onText() const { return tr("   开"); }
    QString offText() const { return tr("   关"); }

    int m_nControllerType;
    int m_nMode;
};
