#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The custom symbol size: at least 4 pixels, stored as the designer's icon
// width and height.
class CDialogCustomSize : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogCustomSize(QWidget *parent = nullptr);

    QLineEdit *lineEdit;
    QPushButton *pushButton;
    QPushButton *pushButton_2;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
};
