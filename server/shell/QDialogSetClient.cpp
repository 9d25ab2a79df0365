#include "QDialogSetClient.h"

#include "CAccountFileWriter.h"
#include "CMessageSink.h"
#include "CServerContext.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit *namedEdit(const QString &name, int maxLength, bool password, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

QDialogSetClient::QDialogSetClient(QWidget *parent)
    : QDialog(parent)
{
    resize(383, 162);
    setWindowTitle(tr("用户设置"));
    auto *layout = new QGridLayout(this);
    leClientName = namedEdit(QStringLiteral("leClientName"), 30, false, this);
    lePassWord = namedEdit(QStringLiteral("lePassWord"), 50, true, this);
    lePassWordConfirm = namedEdit(QStringLiteral("lePassWordConfirm"), 50, true, this);
    combClientType = new QComboBox(this);
    combClientType->setObjectName(QStringLiteral("combClientType"));
    combClientType->addItem(QStringLiteral("Local"), 1);
    combClientType->addItem(QStringLiteral("Remote"), 2);
    combClientType->addItem(QStringLiteral("API"), 3);
    label_2 = namedLabel(QStringLiteral("label_2"), tr("用户类型"), this);
    layout->addWidget(namedLabel(QStringLiteral("label"), tr("用户名"), this), 0, 0);
    layout->addWidget(leClientName, 0, 1);
    layout->addWidget(label_2, 0, 2);
    layout->addWidget(combClientType, 0, 3);
    layout->addWidget(namedLabel(QStringLiteral("label_4"), tr("密码"), this), 1, 0);
    layout->addWidget(lePassWord, 1, 1);
    layout->addWidget(namedLabel(QStringLiteral("label_3"), tr("确认密码"), this), 1, 2);
    layout->addWidget(lePassWordConfirm, 1, 3);
    auto *btnOK = new QPushButton(tr("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *btnCancle = new QPushButton(tr("取消"), this);
    btnCancle->setObjectName(QStringLiteral("btnCancle"));
    layout->addWidget(btnOK, 2, 1);
    layout->addWidget(btnCancle, 2, 3);
    // Accounts made in mode 2 are all local ones.
    if (CServerContext::instance().mode == 2) {
        combClientType->hide();
        label_2->hide();
    }
    QMetaObject::connectSlotsByName(this);
}

void QDialogSetClient::setAccount(ClientAccount *account)
{
    m_account = account;
    if (!account)
        return;
    leClientName->setText(account->m_strUserName);
    leClientName->setEnabled(false);
    lePassWord->setText(account->m_strPassword);
    lePassWordConfirm->setText(account->m_strPassword);
    const int type = combClientType->findText(account->m_strUserType);
    if (type >= 0)
        combClientType->setCurrentIndex(type);
}

QString QDialogSetClient::entryError(const QString &name, const QString &password, const QString &confirmation)
{
    if (password != confirmation)
        return tr("两次输入密码不一致，请重新检查输入!");
    if (name.trimmed().isEmpty())
        return tr("请输入用户名!");
    // The account file separates its fields by "|" and its lines by line breaks.
    if (!CAccountFileWriter::fieldError(name).isEmpty() || !CAccountFileWriter::fieldError(password).isEmpty())
        return tr("用户名和密码不能包含\"|\"或换行!");
    return QString();
}

void QDialogSetClient::on_btnOK_clicked()
{
    const QString error = entryError(leClientName->text(), lePassWord->text(), lePassWordConfirm->text());
    if (!error.isEmpty()) {
        CMessageSink::show(this, {CMessageSink::Warning, tr("错误"), error, {tr("确定")}, 0});
        lePassWord->setFocus();
        return;
    }
    m_userName = leClientName->text();
    m_password = lePassWord->text();
    m_userType = combClientType->currentText();
    accept();
}

void QDialogSetClient::on_btnCancle_clicked()
{
    reject();
}
