/*
 * Declares the table model that QDeviceList fills with its search results and QDeviceTable shows;
 * rows are inserted blank, then written by column.
 */
#pragma once

#include "DeviceListStru.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the device search: number, code, type, description, zone and
// controller of each device found.
class QDeviceListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The order fixes the column positions, and QDeviceList lists its cell values and widths in
    // the same order. ColumnCount is no column but their number, so it must stay last.
    enum Column { RowNumber, DeviceCode, DeviceType, Description, Zone, Controller, ColumnCount };

    explicit QDeviceListModel(QObject *parent = nullptr);
    explicit QDeviceListModel(const QList<DeviceListStru> &rows, QObject *parent = nullptr);
    ~QDeviceListModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QList<DeviceListStru> rows() const;

private:
    bool holds(const QModelIndex &index) const;

    // Owned by the model: a record taken out of this list must be deleted, as removeRows does.
    QList<DeviceListStru *> m_listRows;
};
