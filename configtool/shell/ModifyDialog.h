/*
 * Declares a dialog whose slots check two password fields and keep the accepted text in
 * m_strPassword for savePassword().
 */
#pragma once

#include <QDialog>

class QLineEdit;

// Changes the login password; accepted after a saved change.
class ModifyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModifyDialog(QWidget *parent = nullptr);

    // Only fills the member; nothing is stored until savePassword() is called.
    void setPassword(const QString &password) { m_strPassword = password; }
    QString password() const { return m_strPassword; }
    bool savePassword();

private slots:
    void on_btnOK_clicked();
    void on_btnQuit_clicked();

private:
    QLineEdit *m_pEdit;
    QLineEdit *m_pConfirm;
    QString m_strPassword;
};
