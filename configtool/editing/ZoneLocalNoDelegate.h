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

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static int devicesPerLoop();
    // Digits typed on the list choose the number they make, as typed in a
    // row ("1" is 01, "1" then "2" is 12), never the first entry that
    // merely starts with them ("1" is not 10).
    void selectTypedNumber(QComboBox *combo, const QString &digit) const;

    int m_nAllEntry;
    int m_nControllerType;
    QStringList m_listNumbers;
};
