#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Name, background picture and colour, zone size and display-by-user of a
// project.  Only collects and checks; the project applies the fields.
class CDialogProject : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogProject(QWidget *parent = nullptr);

    QLineEdit *lineEditProject;
    QLineEdit *lineEditBackPic;
    QPushButton *pushButtonBK;
    QLineEdit *lineEditBC;
    QPushButton *pushButtonBK_2;
    QLineEdit *lineEditZoneSize;
    QPushButton *pushButtonZn;
    QCheckBox *chkUser;
    QPushButton *pushButton;
    QPushButton *pushButton_2;

    // Runs the zone-size dialog; tests call it with a dialog of their own.
    void editZoneSize();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButtonBK_clicked();
    void on_pushButtonBK_2_clicked();
    void on_pushButtonZn_clicked();
};
