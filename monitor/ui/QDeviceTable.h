#pragma once

#include <QTableView>

// The table of the device list dialog: whole rows, one at a time, read only.
class QDeviceTable : public QTableView
{
public:
    explicit QDeviceTable(QWidget *parent = nullptr);
};
