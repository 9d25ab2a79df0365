/*
 * Tests the login dialog and the password change that starts from it, by filling their entries and
 * clicking their buttons. The password comes from LoginPWD in SysSet.xml of the application
 * folder, or else from Login/DefaultPassword in the settings, or else from a built-in one. Each
 * test therefore starts with an empty application folder and cleared settings, and puts in place
 * what it needs before it builds a dialog. Messages go to a handler that records them as title and
 * text joined by a slash.
 */
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CPasswordHash.h"
#include "CTestFiles.h"
#include "EnterDialog.h"
#include "ModifyDialog.h"
#include "XmlLoadConfig.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Few rounds keep the test fast; the stored text carries its own count.
QString stored(const QString &password)
{
    return CPasswordHash::make(password, 50);
}

// A null loginPwd leaves the LoginPWD attribute out, while an empty one writes LoginPWD="", and
// the rows below depend on that difference. Without AppSettings the loginPwd argument is ignored.
// The text is inserted without XML escaping, so it must not contain quotes, ampersands or angle
// brackets.
QByteArray sysSet(const QString &loginPwd, bool withAppSettings = true)
{
    QByteArray text = "<Root><ShareSetting><SysSettings MaxZone=\"9\"/>";
    if (withAppSettings)
        text += loginPwd.isNull() ? QByteArray("<AppSettings Lang=\"zh\"/>")
                                  : "<AppSettings Lang=\"zh\" LoginPWD=\"" + loginPwd.toUtf8() + "\"/>";
    return text + "</ShareSetting></Root>";
}

} // namespace

class TestDesignerLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forms();
    void login_data();
    void login();
    void builtInDefault();
    void modifyFollowsTheEntry();
    void returnKeyLogsIn();
    void quitSetsTheFlag();
    void changeStoresOnlyTheHash();
    void changeThatIsNotStoredIsRefused_data();
    void changeThatIsNotStoredIsRefused();

private:
    // Opens the change from the login with its password and types the two
    // entries; a refused change is quit.
    void change(EnterDialog &login, const QString &oldPassword, const QString &first, const QString &second);
    QString path(const QString &name) const { return m_application->filePath(name); }

    // Replaced before each test; the reset deletes the folder of the test before.
    std::unique_ptr<QTemporaryDir> m_application;
    // One folder for the whole run, which is why init() has to clear the settings in it.
    QTemporaryDir m_settings;
    QString m_realApplicationDir;
    QStringList m_messages;
};

void TestDesignerLogin::initTestCase()
{
    // A default-constructed QSettings finds its place through these two names, so they are set
    // before the first one is created. setPath() likewise affects only objects created after it.
    QCoreApplication::setOrganizationName(QStringLiteral("ZynTest"));
    QCoreApplication::setApplicationName(QStringLiteral("TavoMapLogin"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    // Remembered here because init() overwrites it for every test and cleanup() puts it back.
    m_realApplicationDir = CGlobal::instance()->m_strApplicationDir;
}

void TestDesignerLogin::init()
{
    m_application.reset(new QTemporaryDir);
    CGlobal::instance()->m_strApplicationDir = m_application->path();
    QSettings().clear();
    m_messages.clear();
    // The handler captures this object, so cleanup() has to take it out again. A wrong password,
    // for example, is recorded as "信息提示/密码错误!".
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message.title + "/" + message.text);
        return 0;
    });
}

void TestDesignerLogin::cleanup()
{
    CMessageSink::resetHandler();
    CGlobal::instance()->m_strApplicationDir = m_realApplicationDir;
}

void TestDesignerLogin::forms()
{
    QSettings().setValue("Login/DefaultPassword", stored("000"));
    EnterDialog login;
    QCOMPARE(login.windowTitle(), QStringLiteral("ZynTavoMap系统登录"));
    QCOMPARE(login.size(), QSize(300, 140));
    QCOMPARE(login.btnOK->text(), QStringLiteral("确定"));
    QCOMPARE(login.btnModify->text(), QStringLiteral("修改"));
    QCOMPARE(login.btnQuit->text(), QStringLiteral("退出"));
    for (QLineEdit *edit : {login.EditPs, login.EditNew}) {
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->maxLength(), 20);
    }
    // Nothing is typed yet, and an empty entry does not match the stored "000", so the change
    // stays locked.
    QVERIFY(!login.btnModify->isEnabled());
    QVERIFY(!login.quitChosen());

    ModifyDialog modify;
    QCOMPARE(modify.windowTitle(), QStringLiteral("修改密码"));
    QCOMPARE(modify.size(), QSize(300, 161));
    QCOMPARE(modify.btnOK->text(), QStringLiteral("确认"));
    QCOMPARE(modify.btnQuit->text(), QStringLiteral("退出"));
    QCOMPARE(modify.EditPs->echoMode(), QLineEdit::Password);
    QCOMPARE(modify.EditNew->echoMode(), QLineEdit::Password);
    QVERIFY(modify.password().isEmpty());
}

void TestDesignerLogin::login_data()
{
    QTest::addColumn<QByteArray>("sysSetFile");
    QTest::addColumn<QString>("settingsDefault");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    const QString defaultHash = stored("4711");
    // A null byte array means that no SysSet.xml is written at all, unlike the malformed file of
    // the last row.
    QTest::newRow("no SysSet.xml: the default of the settings") << QByteArray() << defaultHash << "4711" << true;
    QTest::newRow("no SysSet.xml: wrong password") << QByteArray() << defaultHash << "4712" << false;
    QTest::newRow("hashed LoginPWD") << sysSet(stored("a b|c")) << defaultHash << "a b|c" << true;
    QTest::newRow("hashed LoginPWD: the default no longer opens")
        << sysSet(stored("a b|c")) << defaultHash << "4711" << false;
    QTest::newRow("hashed LoginPWD: its text typed") << sysSet(stored("abc")) << defaultHash << stored("abc") << false;
    QTest::newRow("older file's clear LoginPWD") << sysSet("123") << defaultHash << "123" << true;
    // An empty LoginPWD counts as no password set: the empty entry is refused here, and the next
    // row shows that the default applies instead.
    QTest::newRow("empty LoginPWD: not an empty login") << sysSet("") << defaultHash << "" << false;
    QTest::newRow("empty LoginPWD: the default") << sysSet("") << defaultHash << "4711" << true;
    QTest::newRow("no AppSettings: the default") << sysSet(QString(), false) << defaultHash << "4711" << true;
    QTest::newRow("malformed SysSet.xml: the default") << QByteArray("<Root><ShareSetting>") << defaultHash << "4711"
                                                       << true;
}

void TestDesignerLogin::login()
{
    QFETCH(QByteArray, sysSetFile);
    QFETCH(QString, settingsDefault);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    if (!sysSetFile.isNull())
        QVERIFY(CTestFiles::write(path("SysSet.xml"), sysSetFile));
    QSettings().setValue("Login/DefaultPassword", settingsDefault);
    EnterDialog login;
    login.EditPs->setText(typed);
    login.btnOK->click();
    // A dialog that was never finished also reports Rejected, so the message compared next is what
    // proves that the password was refused.
    QCOMPARE(login.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(m_messages, accepted ? QStringList{} : QStringList{"信息提示/密码错误!"});
}

void TestDesignerLogin::builtInDefault()
{
    // init() has cleared the settings and no SysSet.xml exists, which leaves just the built-in
    // password.
    EnterDialog login;
    QVERIFY(login.isPassword(EnterDialog::BuiltInPassword));
    QVERIFY(!login.isPassword(QString()));
    QVERIFY(CPasswordHash::isHashed(EnterDialog::defaultPassword()));
}

void TestDesignerLogin::modifyFollowsTheEntry()
{
    QSettings().setValue("Login/DefaultPassword", stored("123"));
    EnterDialog login;
    // The entry is checked again after every key: "12" is too short, "123" matches and unlocks the
    // button, "1234" locks it again.
    QTest::keyClicks(login.EditPs, "12");
    QVERIFY(!login.btnModify->isEnabled());
    QTest::keyClicks(login.EditPs, "3");
    QVERIFY(login.btnModify->isEnabled());
    QTest::keyClicks(login.EditPs, "4");
    QVERIFY(!login.btnModify->isEnabled());
}

void TestDesignerLogin::returnKeyLogsIn()
{
    QSettings().setValue("Login/DefaultPassword", stored("123"));
    EnterDialog login;
    login.EditPs->setText("124");
    // The key goes to the dialog itself, not to the entry. Return and the keypad's Enter are
    // different key codes, so one attempt uses each, and the second shows that a refused login can
    // be repeated in the same dialog.
    QTest::keyClick(&login, Qt::Key_Return);
    QCOMPARE(m_messages, QStringList{"信息提示/密码错误!"});
    QCOMPARE(login.result(), int(QDialog::Rejected));
    login.EditPs->setText("123");
    QTest::keyClick(&login, Qt::Key_Enter);
    QCOMPARE(login.result(), int(QDialog::Accepted));
}

void TestDesignerLogin::quitSetsTheFlag()
{
    QSettings().setValue("Login/DefaultPassword", stored("123"));
    EnterDialog login;
    // Shown first, since otherwise the check that quitting hides the dialog would hold without any
    // click.
    login.show();
    login.btnQuit->click();
    // Quitting and a refused password both leave the result at Rejected; this flag tells them
    // apart.
    QVERIFY(login.quitChosen());
    QVERIFY(!login.isVisible());
    QCOMPARE(login.result(), int(QDialog::Rejected));
    QVERIFY(m_messages.isEmpty());
}

void TestDesignerLogin::change(EnterDialog &login, const QString &oldPassword, const QString &first,
                               const QString &second)
{
    login.EditPs->setText(oldPassword);
    QVERIFY(login.btnModify->isEnabled());
    // Has to be queued before the click on btnModify, which does not return until the modal change
    // dialog is closed. The timer fires inside that dialog's event loop and fills it in from
    // there.
    QTimer::singleShot(0, [first, second] {
        auto *modify = qobject_cast<ModifyDialog *>(QApplication::activeModalWidget());
        QVERIFY(modify);
        modify->EditPs->setText(first);
        modify->EditNew->setText(second);
        modify->btnOK->click();
        // A refused change leaves the dialog open; the operator quits it.
        if (modify->isVisible())
            modify->btnQuit->click();
    });
    login.btnModify->click();
    // The old password is cleared from the login whether the change was stored or refused.
    QVERIFY(login.EditPs->text().isEmpty());
}

void TestDesignerLogin::changeStoresOnlyTheHash()
{
    QVERIFY(CTestFiles::write(path("SysSet.xml"), sysSet(stored("old"))));
    EnterDialog login;
    change(login, "old", "n3w|pw", "n3w|pw");
    QCOMPARE(m_messages, QStringList{"信息提示/密码修改成功!"});
    // The open login dialog accepts the new password at once, without being built again.
    QVERIFY(login.isPassword("n3w|pw"));
    QVERIFY(!login.isPassword("old"));

    const QByteArray sysSetText = CTestFiles::read(path("SysSet.xml"));
    const QByteArray userInfo = CTestFiles::read(path("UserInfo.cfg"));
    for (const QByteArray &text : {sysSetText, userInfo})
        QVERIFY2(!text.contains("n3w"), text.constData());
    // UserInfo.cfg holds "pwd|" followed by the hash, so mid(4) cuts off exactly the prefix. The
    // password has a bar of its own to show that the separator does not disturb it.
    QVERIFY(userInfo.startsWith("pwd|"));
    QVERIFY(CPasswordHash::matches(QString::fromLatin1(userInfo.mid(4)), "n3w|pw"));
    XmlLoadConfig config(path("SysSet.xml"));
    const XmlLoadConfig::AttributeMap app = config.readAppSettings("ShareSetting");
    QVERIFY(CPasswordHash::isHashed(app.value("LoginPWD")));
    // Storing the password must keep the other attributes of the file, here Lang and MaxZone.
    QCOMPARE(app.value("Lang"), QStringLiteral("zh"));
    QCOMPARE(config.readSysSettings("ShareSetting").value("MaxZone"), QStringLiteral("9"));

    // The next login reads the new password.
    EnterDialog next;
    next.EditPs->setText("n3w|pw");
    next.btnOK->click();
    QCOMPARE(next.result(), int(QDialog::Accepted));
}

void TestDesignerLogin::changeThatIsNotStoredIsRefused_data()
{
    QTest::addColumn<QByteArray>("sysSetFile");
    QTest::addColumn<bool>("userInfoBlocked");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    // AppSettings is there without a LoginPWD, so "old" is valid through the settings, and a
    // LoginPWD found afterwards can only come from the change.
    QTest::newRow("entries differ") << sysSet(QString()) << false << "other" << "信息提示/两次输入密码不一致!";
    QTest::newRow("no AppSettings to keep it in") << sysSet(QString(), false) << false << "new"
                                                  << "信息提示/密码保存失败!";
    QTest::newRow("UserInfo.cfg cannot be written") << sysSet(QString()) << true << "new" << "信息提示/密码保存失败!";
}

void TestDesignerLogin::changeThatIsNotStoredIsRefused()
{
    QFETCH(QByteArray, sysSetFile);
    QFETCH(bool, userInfoBlocked);
    QFETCH(QString, second);
    QFETCH(QString, message);
    QVERIFY(CTestFiles::write(path("SysSet.xml"), sysSetFile));
    // A folder of that name makes opening the file for writing fail, whatever rights the user
    // running the test has.
    if (userInfoBlocked)
        QVERIFY(QDir(m_application->path()).mkdir("UserInfo.cfg"));
    QSettings().setValue("Login/DefaultPassword", stored("old"));
    EnterDialog login;
    change(login, "old", "new", second);
    QCOMPARE(m_messages, QStringList{message});
    // A refused change must leave nothing behind. Even if just UserInfo.cfg fails, SysSet.xml must
    // not keep the new hash, or the operator would be locked out with the old password after being
    // told that saving failed.
    QVERIFY(login.isPassword("old"));
    QVERIFY(!login.isPassword("new"));
    QVERIFY(!CTestFiles::read(path("SysSet.xml")).contains("LoginPWD"));
}

QTEST_MAIN(TestDesignerLogin)
#include "tst_designer_login.moc"
