/*
 * Asks for a new password twice and stores it through CLoginPassword in the application folder.
 * The OK slot compares both fields, copies the text into m_strPassword and calls savePassword(),
 * which reads that member and not the fields. The dialog is accepted only after a successful
 * write; a mismatch or a failed write leaves it open for another try.
 */
#include "ModifyDialog.h"

#include "CConfig.h"
#include "CLoginPassword.h"
#include "CMessageSink.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ModifyDialog::ModifyDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ModifyDialog"));
    setWindowTitle(tr("修改密码"));
    setFixedSize(350, 161);
    auto *group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto makeEdit = [group](const char *name) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        // Typing and pasting stop at 12 characters, in both fields alike.
        edit->setMaxLength(12);
        return edit;
    };
    m_pEdit = makeEdit("EditPs");
    m_pConfirm = makeEdit("EditNew");
    auto *label = new QLabel(tr("请输入新密码："), group);
    label->setObjectName(QStringLiteral("label"));
    auto *label2 = new QLabel(tr("请确认新密码："), group);
    label2->setObjectName(QStringLiteral("label_2"));
    auto *form = new QFormLayout(group);
    form->addRow(label, m_pEdit);
    form->addRow(label2, m_pConfirm);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    auto *quit = new QPushButton(tr("退出"), this);
    quit->setObjectName(QStringLiteral("btnQuit"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // Binds on_btnOK_clicked and on_btnQuit_clicked by object name, so it must come after the
    // buttons are created and named; renaming one cuts its slot off.
    QMetaObject::connectSlotsByName(this);
}

bool ModifyDialog::savePassword()
{
    return CLoginPassword::save(CConfig::instance()->applicationFolder(), m_strPassword);
}

void ModifyDialog::on_btnOK_clicked()
{
    if (m_pConfirm->text() != m_pEdit->text()) {
        CMessageSink::information(this, tr("信息提示"), tr("两次输入密码不一致!"), tr("确定"));
        return;
    }
    // Must precede savePassword(), which writes this member. After a failed write it keeps the new
    // text.
    m_strPassword = m_pEdit->text();
    // A failed write is told as such, never as a change.
    if (!savePassword()) {
        CMessageSink::information(this, tr("信息提示"), tr("密码保存失败!"), tr("确定"));
        return;
    }
    accept();
    CMessageSink::information(this, tr("信息提示"), tr("密码修改成功!"), tr("确定"));
}

void ModifyDialog::on_btnQuit_clicked()
{
    close();
}
