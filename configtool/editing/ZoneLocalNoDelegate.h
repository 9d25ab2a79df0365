#pragma once

#include "CEditDelegate.h"

#include <QSet>
#include <QStringList>

// The number of a device inside its zone (and the device-number range of a
// KorSeries hand key): 01 to 99 for the Orvx series, three digits up to
// below the devices per loop of the selected controller's model otherwise.
// In a definition table (zone in column 2, the number in column 3) a number
// is one device's within its zone: the editor proposes the row's own number
// when no other device of the zone has it, else the first free one, and a
// number taken by another device is refused with the reason.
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
    // The numbers other devices of the row's zone have: the rows the table
    // shows as they show them, the project's other rows as stored.  Empty
    // for a row without a zone, or outside a definition table.
    QSet<int> takenInZone(const QModelIndex &index, QString *zone) const;
    // The first number of the list that is not taken; 0 when none is free.
    int firstFree(const QSet<int> &taken) const;
    // Digits typed on the list choose the number they make, as typed in a
    // row ("1" is 01, "1" then "2" is 12), never the first entry that
    // merely starts with them ("1" is not 10).
    void selectTypedNumber(QComboBox *combo, const QString &digit) const;

    int m_nAllEntry;
    int m_nControllerType;
    QStringList m_listNumbers;
};
