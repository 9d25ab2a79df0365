/*
 * Asks for a new password twice and stores it in the form that CPasswordHash::make returns. The OK
 * slot compares the entries, converts the text, writes UserInfo.cfg and then calls m_store if one
 * is set. Only when these succeed does m_strPassword take the new form and the dialog close as
 * accepted. A mismatch or a failed save is reported and leaves the dialog open for another try.
 */
#include "ModifyDialog.h"

#include "CGlobal.h"
#include "CMessageSink.h"
#include "CPasswordHash.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextCodec>
#include <QVBoxLayout>

ModifyDialog::ModifyDialog(QWidget *parent)
    : QDialog(parent), EditPs(passwordEdit("EditPs", this)), EditNew(passwordEdit("EditNew", this)),
      btnOK(new QPushButton(tr("确认"), this)), btnQuit(new QPushButton(tr("退出"), this))
{
    setObjectName(QStringLiteral("ModifyDialog"));
    setWindowTitle(tr("修改密码"));
    setFixedSize(300, 161);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    auto *entries = new QGridLayout;
    entries->addWidget(new QLabel(tr("请输入新密码："), this), 0, 0);
    entries->addWidget(EditPs, 0, 1);
    entries->addWidget(new QLabel(tr("请确认新密码："), this), 1, 0);
    entries->addWidget(EditNew, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnQuit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(entries);
    layout->addLayout(buttons);
    // Connects on_btnOK_clicked and on_btnQuit_clicked by matching the object names of the
    // children. The names must be set before this call, and renaming a button without its slot
    // breaks the link.
    QMetaObject::connectSlotsByName(this);
}

QLineEdit *ModifyDialog::passwordEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(20);
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return edit;
}

QString ModifyDialog::userInfoPath(const QString &applicationFolder)
{
    return applicationFolder + QStringLiteral("/UserInfo.cfg");
}

bool ModifyDialog::writeUserInfo(const QString &applicationFolder, const QString &storedForm)
{
    const QString line = QStringLiteral("pwd|") + storedForm;
    QTextCodec *codec = QTextCodec::codecForName("TSCII");
    // Falls back to Latin-1 when Qt offers no such codec.
    const QByteArray bytes = codec ? codec->fromUnicode(line) : line.toLatin1();
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed or short
    // write leaves the former file in place.
    QSaveFile file(userInfoPath(applicationFolder));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void ModifyDialog::tell(const QString &text)
{
    CMessageSink::information(this, tr("信息提示"), text, tr("确定"));
}

void ModifyDialog::on_btnOK_clicked()
{
    if (EditPs->text() != EditNew->text()) {
        tell(tr("两次输入密码不一致!"));
        return;
    }
    const QString storedForm = CPasswordHash::make(EditPs->text());
    // Both fields are emptied before saving, so after a failure the password has to be typed twice
    // again.
    EditPs->clear();
    EditNew->clear();
    // A change that did not reach its files is told as a failure, never
    // as a change: the old password still opens the next login.
    if (!writeUserInfo(CGlobal::instance()->m_strApplicationDir, storedForm) || (m_store && !m_store(storedForm))) {
        tell(tr("密码保存失败!"));
        return;
    }
    // Holds the stored form, not the typed text.
    m_strPassword = storedForm;
    accept();
    tell(tr("密码修改成功!"));
}

void ModifyDialog::on_btnQuit_clicked()
{
    close();
}
