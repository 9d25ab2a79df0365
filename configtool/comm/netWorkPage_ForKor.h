#pragma once

#include <QDialog>

namespace Ui {
class netWorkPage_ForKor;
}

// Explains how to give the PC an address in the controller's network.  The
// system's network window cannot be opened from here on this system; the
// button says so.
class netWorkPage_ForKor : public QDialog
{
    Q_OBJECT

public:
    explicit netWorkPage_ForKor(QWidget *parent = nullptr);
    ~netWorkPage_ForKor() override;

private slots:
    void on_toolButton_clicked();
    void on_toolButton_2_clicked();

private:
    Ui::netWorkPage_ForKor *ui;
};
