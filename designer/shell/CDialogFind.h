/*
 * Declares the device code prompt; its widgets are public, so a caller can read lineEdit after
 * acceptance.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks for an eleven-digit device code.
class CDialogFind : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogFind(QWidget *parent = nullptr);

    QLineEdit *lineEdit;
    QPushButton *pushButtonOk;
    QPushButton *pushButtonCancel;

private slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
};
