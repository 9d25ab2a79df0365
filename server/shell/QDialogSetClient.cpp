/*
 * Takes the name, password and type of a client account, new or existing. setAccount fills the
 * form from an account; OK runs the entry through entryError and copies it to the public fields
 * only when no error comes back. The account passed in is not changed here: the caller applies the
 * fields after acceptance.
 */
#include "QDialogSetClient.h"

#include "CAccountFileWriter.h"
#include "CMessageSink.h"
#include "CServerContext.h"
#include "ui_QDialogSetClient.h"

QDialogSetClient::QDialogSetClient(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QDialogSetClient)
{
    ui->setupUi(this);
    ui->combClientType->addItem(QStringLiteral("Local"), 1);
    ui->combClientType->addItem(QStringLiteral("Remote"), 2);
    ui->combClientType->addItem(QStringLiteral("API"), 3);
    // Accounts made in mode 2 are all local ones.
    if (CServerContext::instance().mode == 2) {
        // The hidden box keeps its first item, so a new account still comes back as "Local".
        ui->combClientType->hide();
        ui->label_2->hide();
    }
}

QDialogSetClient::~QDialogSetClient()
{
    delete ui;
}

void QDialogSetClient::setAccount(ClientAccount *account)
{
    m_account = account;
    if (!account)
        return;
    ui->leClientName->setText(account->m_strUserName);
    // The main window finds the account to change by this name, so it must stay as it is.
    ui->leClientName->setEnabled(false);
    ui->lePassWord->setText(account->m_strPassword);
    ui->lePassWordConfirm->setText(account->m_strPassword);
    const int type = ui->combClientType->findText(account->m_strUserType);
    if (type >= 0)
        ui->combClientType->setCurrentIndex(type);
}

QString QDialogSetClient::entryError(const QString &name, const QString &password, const QString &confirmation)
{
    if (password != confirmation)
        return tr("两次输入密码不一致，请重新检查输入!");
    // Trimmed for this check only: a name of blanks is refused, any other is handed back as typed.
    if (name.trimmed().isEmpty())
        return tr("请输入用户名!");
    // The account file separates its fields by "|" and its lines by line breaks.
    if (!CAccountFileWriter::fieldError(name).isEmpty() || !CAccountFileWriter::fieldError(password).isEmpty())
        return tr("用户名和密码不能包含\"|\"或换行!");
    return QString();
}

void QDialogSetClient::on_btnOK_clicked()
{
    const QString error = entryError(ui->leClientName->text(), ui->lePassWord->text(), ui->lePassWordConfirm->text());
    if (!error.isEmpty()) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("错误"), error, {tr("确定")}, 0});
        ui->lePassWord->setFocus();
        return;
    }
    m_userName = ui->leClientName->text();
    m_password = ui->lePassWord->text();
    m_userType = ui->combClientType->currentText();
    accept();
}

void QDialogSetClient::on_btnCancle_clicked()
{
    reject();
}
