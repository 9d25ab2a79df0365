#pragma once

#include <QTreeWidget>

class CDevice;
class QMimeData;

// The palette list of the devices still to place.  Each entry owns its
// device record; a drag carries the entry's device number, and an entry the
// canvas took (the drag ended with a move) leaves the list with its record.
class CDeviceList : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { Code, TypeName, Type, OneCode, Controller, Loop, Zone, Description, ColumnCount };

    explicit CDeviceList(QWidget *parent = nullptr);

    // Adds an entry for a record the list then owns; the icon is the device
    // symbol.  The caller may adjust the texts of the entry it gets back.
    QTreeWidgetItem *addDevice(CDevice *record, const QIcon &symbol);
    // The record of the entry of a device number, or null; the list keeps it.
    CDevice *record(const QString &deviceNumber) const;
    // Takes the current entry (else the first) out of the list; the caller
    // owns the record.  Null when the list is empty.
    CDevice *takeCurrentRecord();

    // The drag of the current entry, or null.
    QMimeData *currentDragData() const;
    // After a drag of an entry: a move took the device, so the entry goes.
    void dragEnded(QTreeWidgetItem *entry, Qt::DropAction action);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QTreeWidgetItem *entryOf(const QString &deviceNumber) const;
};
