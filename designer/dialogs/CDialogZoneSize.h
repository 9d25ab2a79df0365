#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Width and height of the zones, two to five digits without a leading zero.
class CDialogZoneSize : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogZoneSize(QWidget *parent = nullptr);

    QLineEdit *lineEditWidth;
    QLineEdit *lineEditHeight;
    QPushButton *pushButton;
    QPushButton *pushButton_2;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
};
