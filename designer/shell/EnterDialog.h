#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class XmlLoadConfig;

// The designer's password login.  The password is kept only in its stored
// form (salted hash): attribute LoginPWD of ShareSetting/AppSettings in the
// application folder's SysSet.xml; without one, the default login password
// of the settings (Login/DefaultPassword, itself a stored form) or, when
// that is unset, the built-in default.  Accepted after the right password.
class EnterDialog : public QDialog
{
    Q_OBJECT
public:
    static const QString BuiltInPassword;

    explicit EnterDialog(QWidget *parent = nullptr);

    bool quitChosen() const { return m_bQuit; }
    // True when the typed text is the login password.
    bool isPassword(const QString &typed) const;
    // Stored form of the default login password.
    static QString defaultPassword();

    QLineEdit *EditPs;
    QLineEdit *EditNew;
    QPushButton *btnOK;
    QPushButton *btnModify;
    QPushButton *btnQuit;

private slots:
    void on_EditPs_textChanged(const QString &text);
    void on_btnOK_clicked();
    void on_btnModify_clicked();
    void on_btnQuit_clicked();
    void on_EditPs_editingFinished();
    void on_EnterDialog_accepted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool storePassword(const QString &storedForm);

    QString m_strPassword;
    bool m_bQuit = false;
    XmlLoadConfig *m_pConfig;
};
