#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The operator password prompt.
class QDialogGetPassWord : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogGetPassWord(QWidget *parent = nullptr);

    void setCaption(const QString &caption);

    QString m_password;

private slots:
    void on_pbOK_clicked();
    void on_pbCancel_clicked();

private:
    QLabel *lbCaption;
    QLineEdit *lePassWord;
    QPushButton *pbCancel;
    QPushButton *pbOK;
};
