#pragma once

#include <QTableView>

// The result list of the device search: whole rows, one at a time, read only.
class QDeviceTable : public QTableView
{
    Q_OBJECT
public:
    explicit QDeviceTable(QWidget *parent = nullptr);
    ~QDeviceTable() override;
};
