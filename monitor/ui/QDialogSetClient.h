#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSettings;
class QTableWidget;

// The duty-user list of config.ini ("/Users/userall"): list, add, change a
// password, delete.  Passwords are never shown: the list holds them hashed,
// and the table masks them.
class QDialogSetClient : public QDialog
{
    Q_OBJECT

public:
    enum ActionMode { NoAction = 0, Adding = 1, Editing = 2 };

    QDialogSetClient(QSettings *settings, QWidget *parent = nullptr);

    void loadUsers();
    void setEditEnabled(bool enabled);
    int actionMode() const { return m_nActionMode; }
    QString storedValue() const { return m_strStored; }

    QLineEdit *leClientName = nullptr;
    QLineEdit *lePassWord = nullptr;
    QLineEdit *lePassWordConfirm = nullptr;
    QComboBox *combClientType = nullptr;
    QTableWidget *tableWidget = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnDelete = nullptr;
    QPushButton *m_btnOK = nullptr;
    QPushButton *m_btnClose = nullptr;

public slots:
    void on_m_btnAdd_clicked();
    void on_m_btnEdit_clicked();
    void on_m_btnDelete_clicked();
    void on_m_btnOK_clicked();
    void on_m_btnClose_clicked();
    void on_tableWidget_clicked(const QModelIndex &index);

private:
    void buildForm();
    // False (with the message) when the list could not be stored.
    bool store(const QString &value);
    // False when the operator must correct the fields first.
    bool saveAddition();
    bool saveEdit();
    void error(const QString &text, QLineEdit *focus);

    QSettings *m_pSettings = nullptr;
    QString m_strStored;
    int m_nActionMode = NoAction;
};
