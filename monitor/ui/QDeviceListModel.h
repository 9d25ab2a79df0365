/*
 * Declares an editable table model that holds its own list of device records. Rows given to the
 * constructor or changed through the model stay in that list, and rows() hands back its current
 * content.
 */
#pragma once

#include "ClientRecords.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the device list dialog, one DeviceListStru a row: row number,
// code, type, description, zone and controller.
class QDeviceListModel : public QAbstractTableModel
{
public:
    // Bounds the checks of cells and headers, so a new column needs a header text and a
    // textField() case as well.
    static constexpr int ColumnCount = 6;

    explicit QDeviceListModel(QObject *parent = nullptr);
    QDeviceListModel(const QList<DeviceListStru> &rows, QObject *parent = nullptr);

    // Returned by value: changing the result does not alter the model.
    QList<DeviceListStru> rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // True only for an index inside the present rows and columns, which data() and setData()
    // require before touching the list.
    bool isRow(const QModelIndex &index) const;

    QList<DeviceListStru> m_rows;
};
