/*
 * Declares the login dialog, whose slots are connected by their names, so a slot and its widget's
 * object name must change together.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QToolButton;

// Password login over UserInfo.cfg: finishes rejected after the right
// password and accepted after quitting.
class EnterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EnterDialog(QWidget *parent = nullptr);

    void loadPassword();
    QString password() const { return m_strPassword; }

private slots:
    void on_btnOK_clicked();
    void on_btnModify_clicked();
    void on_btnQuit_clicked();
    void on_EditPs_textChanged(const QString &text);
    void on_EnterDialog_accepted();
    void on_EditPs_editingFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *m_pEdit;
    QToolButton *m_pModify;
    QString m_strPassword;
    // Set once the operator is leaving; it silences the wrong-password message and keeps
    // closeEvent from accepting twice.
    bool m_bQuit = false;
};
