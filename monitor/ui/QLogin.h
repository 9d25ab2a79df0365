#pragma once

#include <QDialog>
#include <QTimer>

#include <functional>

class QLineEdit;
class QPushButton;

// What a login dialog handed back.  A dialog that accepted itself because
// nobody answered in time says so: such an answer proves nobody's rights.
struct LoginAnswer
{
    bool accepted = false;
    bool timedOut = false;
    QString userName;
    QString password;
    QString serverAddress;
};

// Shows a login dialog and returns its answer; tests put their own in place.
using LoginPrompt = std::function<LoginAnswer(int mode, const QString &serverAddress, const QString &userName,
                                              const QString &password, QWidget *parent)>;

// The login dialog in its four modes: 1 system-user login, 2 system-user
// switch, 3 duty-user switch, 4 rights confirmation.  Left alone it accepts
// itself with the values it was opened with, saying it timed out, except a
// start-up login opened without an account or changed by the operator, which
// waits for 确定; Escape closes it as 取消 does.
class QLogin : public QDialog
{
    Q_OBJECT

public:
    QLogin(const QString &serverAddress, const QString &userName, const QString &password, int mode,
           QWidget *parent = nullptr);

    QString userName() const { return m_strUserName; }
    QString password() const { return m_strPassword; }
    QString serverAddress() const { return m_strServerAddress; }
    int resultCode() const { return m_nResultCode; }
    bool timedOut() const { return m_bTimedOut; }
    int timeoutMs() const { return m_timeout.interval(); }
    // The dialog's own time has run out (whether or not it closed).
    bool timeoutPassed() const { return m_bTimeoutPassed; }
    // How long dialogs opened from now on wait for the operator; 0 restores
    // the built-in times (tests shorten them).
    static void setTimeoutMs(int timeoutMs);

    // The dialog run modally, as the client shows it.
    static LoginAnswer ask(int mode, const QString &serverAddress, const QString &userName, const QString &password,
                           QWidget *parent);

    QLineEdit *m_edit_serverIP = nullptr;
    QLineEdit *m_edit_username = nullptr;
    QLineEdit *m_edit_password = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnOff = nullptr;
    QPushButton *m_btnCancle = nullptr;

public slots:
    void on_m_btnOK_pressed();
    void on_m_btnCancle_pressed();
    void on_m_btnOff_pressed();
    void on_SingleTimeOut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The field the mode asks for first has the focus when the dialog shows,
    // so the first keystroke is not lost on a button.
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void applyMode(int mode, const QString &userName, const QString &password);
    // The start-up login shows the account it was opened with, unchanged.
    bool offersItsAccountUntouched() const;

    QString m_strUserName;
    QString m_strPassword;
    QString m_strServerAddress;
    int m_nResultCode = 0;
    int m_nMode = 1;
    bool m_bTimedOut = false;
    bool m_bTimeoutPassed = false;
    QTimer m_timeout;
    QLineEdit *m_pFirstField = nullptr;
};
