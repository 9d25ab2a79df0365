#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Name, background picture and colour and owner user of a zone or folder.
// Only collects and checks; the item applies the fields.
class CDialogZone : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogZone(QWidget *parent = nullptr);

    QLineEdit *lineEditZone;
    QLineEdit *lineEditBP;
    QPushButton *pushButton;
    QLineEdit *lineEditBC;
    QPushButton *pushButton_2;
    QLabel *lbUser;
    QComboBox *cmbUserName;
    QPushButton *pushButton_ok;
    QPushButton *pushButton_cancel;

private slots:
    void on_pushButton_ok_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
};
