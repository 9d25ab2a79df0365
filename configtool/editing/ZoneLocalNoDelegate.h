#pragma once

#include "CEditDelegate.h"

#include <QStringList>

// The number of a device inside its zone (and the device-number range of a
// KorSeries hand key): 01 to 99 for the Orvx series, three digits up to
// below the devices per loop of the selected controller's model otherwise.
class ZoneLocalNoDelegate : public CEditDelegate
{
    Q_OBJECT

public:
    ZoneLocalNoDelegate(QObject *view, int allEntry);

    QStringList entries() const { return m_listNumbers; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    static int devicesPerLoop();

    int m_nAllEntry;
    int m_nControllerType;
    QStringList m_listNumbers;
};
