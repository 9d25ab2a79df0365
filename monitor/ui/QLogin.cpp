/*
 * Asks for a server address, a user name and a password in a modal dialog, and hands back what was
 * entered or, when nobody answers, the values it was opened with. ask() creates the dialog, runs
 * it and copies the answer out. The constructor builds the form, then lets applyMode fill it and
 * start the countdown. The three stored strings keep their opening values until the OK slot
 * overwrites them, so a cancel or a timeout leaves them as they were. Confirming, cancelling and
 * timing out end in accept() or reject(), which lets exec() return.
 */
#include "QLogin.h"

#include "CMessageSink.h"
#include "CSysConfig.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int LoginTimeoutMs = 30000;
constexpr int EnglishLoginTimeoutMs = 20000;
const QString LocalAddress = QStringLiteral("127.0.0.1");
const QString LocalName = QStringLiteral("localhost");

// One value shared by all dialogs: setTimeoutMs writes it through the returned reference and
// applyMode reads it. Zero means no override.
int &timeoutOverrideMs()
{
    static int timeoutMs = 0;
    return timeoutMs;
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
}

QLogin::QLogin(const QString &serverAddress, const QString &userName, const QString &password, int mode,
               QWidget *parent)
    : QDialog(parent)
    , m_strUserName(userName)
    , m_strPassword(password)
    , m_strServerAddress(serverAddress)
{
    m_nMode = mode;
    // Must come first, since the lines below and applyMode use the fields and buttons it creates.
    buildForm();
    // Locked here for every mode; applyMode unlocks it for mode 1 alone.
    m_edit_serverIP->setEnabled(false);
    m_edit_serverIP->setText(m_strServerAddress);
    m_btnOff->hide();
    applyMode(mode, userName, password);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

void QLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_pFirstField)
        m_pFirstField->setFocus();
}

void QLogin::buildForm()
{
    setWindowTitle(tr("用户登录"));
    resize(288, 185);
    setMaximumSize(304, 199);
    auto *groupBox = new QGroupBox(tr("   用户信息"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *grid = new QGridLayout(groupBox);
    m_edit_serverIP = new QLineEdit(groupBox);
    m_edit_username = new QLineEdit(groupBox);
    m_edit_password = new QLineEdit(groupBox);
    m_edit_password->setEchoMode(QLineEdit::Password);
    const QList<QPair<QString, QLineEdit *>> rows = {{tr("服务器地址："), m_edit_serverIP},
                                                     {tr("用户名："), m_edit_username},
                                                     {tr("登录密码："), m_edit_password}};
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(centredLabel(rows.at(row).first, groupBox), row, 0);
        grid->addWidget(rows.at(row).second, row, 1);
    }
    m_edit_serverIP->setObjectName(QStringLiteral("m_edit_serverIP"));
    m_edit_username->setObjectName(QStringLiteral("m_edit_username"));
    m_edit_password->setObjectName(QStringLiteral("m_edit_password"));

    auto *layoutWidget = new QWidget(this);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    auto *buttons = new QHBoxLayout(layoutWidget);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_btnOK = new QPushButton(tr("确定"), layoutWidget);
    m_btnOff = new QPushButton(tr("注销"), layoutWidget);
    m_btnCancle = new QPushButton(tr("取消"), layoutWidget);
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_btnOff->setObjectName(QStringLiteral("m_btnOff"));
    m_btnCancle->setObjectName(QStringLiteral("m_btnCancle"));
    for (QPushButton *button : {m_btnOK, m_btnOff, m_btnCancle}) {
        // With auto-default off, Enter does not press a button by itself, and keyPressEvent
        // decides what it does.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    // Connected by hand. The object names match the slot names, so adding
    // QMetaObject::connectSlotsByName would run each slot twice per press.
    connect(m_btnOK, &QPushButton::pressed, this, &QLogin::on_m_btnOK_pressed);
    connect(m_btnOff, &QPushButton::pressed, this, &QLogin::on_m_btnOff_pressed);
    connect(m_btnCancle, &QPushButton::pressed, this, &QLogin::on_m_btnCancle_pressed);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addWidget(layoutWidget);
}

// The countdown starts here, while the dialog is being constructed, not when it is shown. Mode 1
// waits 30000 ms, or 20000 ms with the English interface, and the other modes 30000 ms. A positive
// override replaces either time: 50 gives 50 ms in every mode.
void QLogin::applyMode(int mode, const QString &userName, const QString &password)
{
    int timeoutMs = LoginTimeoutMs;
    switch (mode) {
    case 1:
        setWindowTitle(tr("系统用户登录"));
        m_edit_serverIP->setEnabled(true);
        m_edit_username->setText(userName);
        m_edit_password->setText(password);
        m_pFirstField = m_edit_username;
        if (CSysConfig::instance().m_bEnglishUi)
            timeoutMs = EnglishLoginTimeoutMs;
        break;
    case 2:
    case 3:
        setWindowTitle(mode == 2 ? tr("切换系统用户") : tr("值班用户切换"));
        // Just the fields are emptied. The stored name and password still hold the opening
        // account, which is what a timeout hands back.
        m_edit_username->clear();
        m_edit_password->clear();
        m_pFirstField = m_edit_username;
        break;
    // Takes mode 4 and any number without a case of its own.
    default:
        setWindowTitle(tr("用户权限确认"));
        m_edit_username->setText(userName);
        m_edit_password->clear();
        m_pFirstField = m_edit_password;
        break;
    }
    if (timeoutOverrideMs() > 0)
        timeoutMs = timeoutOverrideMs();
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, &QLogin::on_SingleTimeOut);
    m_timeout.start();
}

void QLogin::on_m_btnOK_pressed()
{
    // A rights confirmation may be the access code alone, in the password field.
    if (m_nMode != 4 && m_edit_username->text().isEmpty()) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), tr("登录用户名不可为空，请重新输入！"),
                                  {tr("确定")}, 0});
        m_edit_username->setFocus();
        return;
    }
    m_strUserName = m_edit_username->text().trimmed();
    m_strPassword = m_edit_password->text().trimmed();
    const QString server = m_edit_serverIP->text();
    // An address containing localhost, in upper or lower case, is replaced as a whole, so
    // LocalHost becomes 127.0.0.1.
    m_strServerAddress = server.contains(LocalName, Qt::CaseInsensitive) ? LocalAddress : server.trimmed();
    m_nResultCode = 1;
    accept();
}

void QLogin::on_m_btnCancle_pressed()
{
    reject();
}

void QLogin::on_m_btnOff_pressed()
{
    // Code 2 tells this exit from a confirmed login, which sets 1, as both end in accept().
    m_nResultCode = 2;
    accept();
}

// A box left open over the dialog (the empty-name message) must not keep the
// unattended start-up waiting.  Left alone, the start-up login goes out by
// itself only with the account the station logged in with before, as it was
// offered: an empty account, or what the operator typed and has not
// confirmed, never leaves; the dialog stays with the entries as they are.
void QLogin::on_SingleTimeOut()
{
    // Set ahead of the early return, so timeoutPassed() is true even when the dialog stays open.
    // The timer is single-shot and does not try again.
    m_bTimeoutPassed = true;
    if (m_nMode == 1 && !offersItsAccountUntouched())
        return;
    // Open boxes are rejected first, because a nested modal loop would keep this dialog's exec()
    // from returning.
    const QList<QDialog *> children = findChildren<QDialog *>();
    for (QDialog *child : children) {
        if (child->isVisible())
            child->reject();
    }
    m_bTimedOut = true;
    accept();
}

bool QLogin::offersItsAccountUntouched() const
{
    // The stored strings still hold the opening values here, as nothing but the OK slot changes
    // them.
    return !m_strUserName.isEmpty() && m_edit_username->text().trimmed() == m_strUserName
           && m_edit_password->text().trimmed() == m_strPassword
           && m_edit_serverIP->text().trimmed() == m_strServerAddress.trimmed();
}

void QLogin::setTimeoutMs(int timeoutMs)
{
    // A negative time becomes 0, so -5 clears the override just as 0 does. Dialogs already built
    // keep their interval.
    timeoutOverrideMs() = qMax(0, timeoutMs);
}

void QLogin::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the other branch to QDialog, which rejects the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        on_m_btnOK_pressed();
    else
        QDialog::keyPressEvent(event);
}

LoginAnswer QLogin::ask(int mode, const QString &serverAddress, const QString &userName, const QString &password,
                        QWidget *parent)
{
    // exec() runs an event loop in which the parent may be destroyed and take the dialog with it.
    // The QPointer then turns null, and an unaccepted, empty answer is returned instead of reading
    // a deleted object.
    QPointer<QLogin> dialog = new QLogin(serverAddress, userName, password, mode, parent);
    LoginAnswer answer;
    answer.accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return LoginAnswer();
    answer.timedOut = dialog->timedOut();
    answer.userName = dialog->userName();
    answer.password = dialog->password();
    answer.serverAddress = dialog->serverAddress();
    delete dialog;
    return answer;
}
