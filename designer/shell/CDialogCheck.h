#pragma once

#include <QDialog>

class CDevice;
class QPushButton;
class QTableWidget;

// Lists placed devices that the project database no longer holds and lets
// the operator choose to delete them from the layout.
class CDialogCheck : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogCheck(QWidget *parent = nullptr);

    // One row: controller, one-code, code, type, loop, zone and description.
    void addDevice(const CDevice *device);
    bool deleteChosen() const { return m_bDelete; }

    QTableWidget *tableWidget;
    QPushButton *pushButton;
    QPushButton *pushButton_2;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    bool m_bDelete = false;
};
