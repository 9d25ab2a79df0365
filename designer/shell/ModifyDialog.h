#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// Changes the designer's login password.  Only the stored form of the new
// password (salted hash) is kept and written: "pwd|" and that form as the
// one line of UserInfo.cfg in the application folder.
class ModifyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ModifyDialog(QWidget *parent = nullptr);

    // A further place the opener keeps the new stored form in; the change
    // counts as made only when it, too, took it.
    void setStore(std::function<bool(const QString &storedForm)> store) { m_store = std::move(store); }
    // The stored form of the accepted password; empty before a change.
    QString password() const { return m_strPassword; }

    // A masked entry of a login password, kept out of input-method memory;
    // the login dialog uses it too.
    static QLineEdit *passwordEdit(const char *name, QWidget *parent);
    static QString userInfoPath(const QString &applicationFolder);
    static bool writeUserInfo(const QString &applicationFolder, const QString &storedForm);

    QLineEdit *EditPs;
    QLineEdit *EditNew;
    QPushButton *btnOK;
    QPushButton *btnQuit;

private slots:
    void on_btnOK_clicked();
    void on_btnQuit_clicked();

private:
    void tell(const QString &text);

    std::function<bool(const QString &)> m_store;
    QString m_strPassword;
};
