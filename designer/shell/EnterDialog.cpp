/*
 * Checks a typed password against a stored hash and lets someone who knows it set a new one. The
 * constructor settles m_strPassword from SysSet.xml or the default; from then on isPassword serves
 * both the login button and the enabling of the modify button. The modify dialog receives
 * storePassword as its way to write the file, and its new stored form replaces m_strPassword once
 * it is accepted.
 */
#include "EnterDialog.h"

#include "CGlobal.h"
#include "CMessageSink.h"
#include "CPasswordHash.h"
#include "ModifyDialog.h"
#include "XmlLoadConfig.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("ShareSetting");
const QString Attribute = QStringLiteral("LoginPWD");

} // namespace

const QString EnterDialog::BuiltInPassword = QStringLiteral("000");

EnterDialog::EnterDialog(QWidget *parent)
    : QDialog(parent), EditPs(ModifyDialog::passwordEdit("EditPs", this)),
      EditNew(ModifyDialog::passwordEdit("EditNew", this)),
      btnOK(new QPushButton(tr("确定"), this)), btnModify(new QPushButton(tr("修改"), this)),
      btnQuit(new QPushButton(tr("退出"), this)),
      m_pConfig(new XmlLoadConfig(CGlobal::instance()->m_strApplicationDir + QStringLiteral("/SysSet.xml"), this))
{
    // connectSlotsByName includes the dialog itself, and on_EnterDialog_accepted is matched by
    // this name.
    setObjectName(QStringLiteral("EnterDialog"));
    setWindowTitle(tr("ZynTavoMap系统登录"));
    setFixedSize(300, 140);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    // Return belongs to keyPressEvent, not to a default button.
    for (QPushButton *button : {btnOK, btnModify, btnQuit})
        button->setAutoDefault(false);

    auto *group = new QGroupBox(tr("密码登录"), this);
    auto *entries = new QGridLayout(group);
    entries->addWidget(new QLabel(tr("请输入密码："), group), 0, 0);
    entries->addWidget(EditPs, 0, 1);
    entries->addWidget(new QLabel(tr("请确认新密码："), group), 1, 0);
    entries->addWidget(EditNew, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOK);
    buttons->addWidget(btnModify);
    buttons->addWidget(btnQuit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);

    // An empty or missing value would open the login to anyone: the default
    // stands in for it as it does for a missing file.
    m_strPassword = m_pConfig->readAppSettings(Section).value(Attribute);
    if (m_strPassword.isEmpty())
        m_strPassword = defaultPassword();
    // Stays off until on_EditPs_textChanged sees the current password, so changing it asks for the
    // old one first.
    btnModify->setEnabled(false);
    EditPs->setFocus();
}

QString EnterDialog::defaultPassword()
{
    const QString stored = QSettings().value(QStringLiteral("Login/DefaultPassword")).toString();
    // The setting already holds a stored form and is returned as it is; the built-in text is
    // hashed first, because isPassword compares against a stored form.
    return stored.isEmpty() ? CPasswordHash::make(BuiltInPassword) : stored;
}

bool EnterDialog::isPassword(const QString &typed) const
{
    return CPasswordHash::matches(m_strPassword, typed);
}

void EnterDialog::on_EditPs_textChanged(const QString &text)
{
    btnModify->setEnabled(isPassword(text));
}

void EnterDialog::on_btnOK_clicked()
{
    if (isPassword(EditPs->text())) {
        accept();
        return;
    }
    CMessageSink::information(this, tr("信息提示"), tr("密码错误!"), tr("确定"));
}

bool EnterDialog::storePassword(const QString &storedForm)
{
    // The short circuit skips saving when the attribute could not be set; false reports either
    // failure.
    return m_pConfig->setAppSetting(Section, Attribute, storedForm) && m_pConfig->save();
}

void EnterDialog::on_btnModify_clicked()
{
    ModifyDialog dialog(this);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/project/res/TavoMap.png")));
    // The lambda captures this, which outlives the dialog on the stack.
    dialog.setStore([this](const QString &storedForm) { return storePassword(storedForm); });
    // A cancelled dialog leaves the old password in force in memory.
    if (dialog.exec() == QDialog::Accepted)
        m_strPassword = dialog.password();
    // Clearing a filled field fires on_EditPs_textChanged, which tests btnModify again against the
    // password now in force.
    EditPs->clear();
    EditPs->setFocus();
}

void EnterDialog::on_btnQuit_clicked()
{
    // Tells the quit button apart from closing the window by its frame, where quitChosen() stays
    // false.
    m_bQuit = true;
    close();
}

void EnterDialog::on_EditPs_editingFinished()
{
}

void EnterDialog::on_EnterDialog_accepted()
{
}

void EnterDialog::keyPressEvent(QKeyEvent *event)
{
    // Main and keypad Enter both try the login. Returning early keeps them from QDialog's own
    // handling, while Escape still goes there and rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        on_btnOK_clicked();
        return;
    }
    QDialog::keyPressEvent(event);
}
