#pragma once

#include "ClientRecords.h"

#include <QDialog>

namespace Ui {
class QDialogSetClient;
}

// Adds or changes one client account.
class QDialogSetClient : public QDialog
{
    Q_OBJECT

public:
    explicit QDialogSetClient(QWidget *parent = nullptr);
    ~QDialogSetClient() override;

    void setAccount(ClientAccount *account);

    // Why the entry cannot become an account; empty when it can.
    static QString entryError(const QString &name, const QString &password, const QString &confirmation);

    QString m_userName;
    QString m_password;
    QString m_userType;

private slots:
    void on_btnOK_clicked();
    void on_btnCancle_clicked();

private:
    Ui::QDialogSetClient *ui;
    ClientAccount *m_account = nullptr;
};
