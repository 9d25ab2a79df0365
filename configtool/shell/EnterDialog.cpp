/*
 * Asks for the login password and reports the outcome through the dialog's result code. The stored
 * password is loaded once on construction and again after a change; each edit compares the typed
 * text with it to enable the modify button, and OK compares them again to let the operator in. All
 * ways out share m_bQuit, which has to be set before accept() is called.
 */
#include "EnterDialog.h"

#include "CConfig.h"
#include "CLoginPassword.h"
#include "CPasswordHash.h"
#include "CMessageSink.h"
#include "ModifyDialog.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

EnterDialog::EnterDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("EnterDialog"));
    setWindowTitle(tr("系统登录"));
    setFixedSize(300, 140);
    setWindowModality(Qt::WindowModal);
    setModal(true);
    setSizeGripEnabled(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *group = new QGroupBox(tr("密码登录"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *label = new QLabel(tr("请输入密码"), group);
    label->setObjectName(QStringLiteral("label"));
    m_pEdit = new QLineEdit(group);
    m_pEdit->setObjectName(QStringLiteral("EditPs"));
    m_pEdit->setEchoMode(QLineEdit::Password);
    m_pEdit->setMaxLength(20);
    m_pEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase
                                 | Qt::ImhNoPredictiveText);
    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(label);
    groupLayout->addWidget(m_pEdit);

    auto *ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setText(tr("确定"));
    m_pModify = new QToolButton(this);
    m_pModify->setObjectName(QStringLiteral("btnModify"));
    m_pModify->setText(tr("修改"));
    auto *quit = new QToolButton(this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    quit->setText(tr("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(m_pModify);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // The dialog itself takes part in this matching by its own object name, so its accepted signal
    // reaches on_EnterDialog_accepted.
    QMetaObject::connectSlotsByName(this);
    loadPassword();
    // Nothing has been typed yet, so the button starts enabled only when no password is stored;
    // from then on each edit decides.
    m_pModify->setEnabled(m_strPassword.isEmpty());
    m_pEdit->setFocus();
    m_bQuit = false;
}

void EnterDialog::loadPassword()
{
    m_strPassword = CLoginPassword::load(CConfig::instance()->applicationFolder());
}

void EnterDialog::on_EditPs_textChanged(const QString &text)
{
    m_pModify->setEnabled(CPasswordHash::matches(m_strPassword, text));
}

void EnterDialog::on_btnOK_clicked()
{
    if (CPasswordHash::matches(m_strPassword, m_pEdit->text())) {
        done(QDialog::Rejected);
        return;
    }
    if (!m_bQuit)
        CMessageSink::information(this, tr("信息提示"), tr("密码错误!"), tr("确定"));
}

void EnterDialog::on_EnterDialog_accepted()
{
    on_btnOK_clicked();
}

void EnterDialog::on_btnQuit_clicked()
{
    // accept() emits accepted, which runs the OK check through on_EnterDialog_accepted. The flag
    // is set first so that leaving brings up no wrong-password message, and so that closeEvent
    // does not accept a second time.
    m_bQuit = true;
    accept();
    close();
}

void EnterDialog::on_EditPs_editingFinished()
{
}

void EnterDialog::on_btnModify_clicked()
{
    ModifyDialog dialog(nullptr);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/ico/Ico/Config.png")));
    if (dialog.exec() == QDialog::Accepted)
        loadPassword();
    // Clearing typed text emits textChanged and judges the modify button anew, so the changed
    // password must be loaded before this.
    m_pEdit->clear();
    m_pEdit->setFocus();
}

// The base class is not called: its Escape handling rejects the dialog, and Rejected is the result
// that stands for the right password.
void EnterDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        on_btnOK_clicked();
    // Escape and the other keys leave the login open.
}

void EnterDialog::closeEvent(QCloseEvent *event)
{
    // Closing the window counts as quitting. The base handler would reject the dialog instead,
    // which callers read as a successful login.
    if (!m_bQuit) {
        m_bQuit = true;
        accept();
    }
    event->accept();
}
