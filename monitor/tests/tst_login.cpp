/*
 * Tests the login dialog, the start-up login, the user switches, the confirmation of rights and
 * leaving the kiosk mode. init() gives each test a temporary folder with its own config.ini, a
 * listening fake server, a socket and a CUserLogin whose prompt is replaced: it notes its call in
 * m_calls and returns the next answer from m_answers. A test queues its answers, starts an action,
 * lets the fake server reply if needed and then compares signals, settings, messages and
 * CSysConfig. That configuration and loginState belong to the whole process, so init() sets the
 * values these tests depend on back.
 */
#include "CClientFixture.h"
#include "StampedMessage.h"
#include "CClientExit.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CKioskPlatform.h"
#include "CLivenessFiles.h"
#include "CRecordingMessageSink.h"
#include "CPasswordHash.h"
#include "CRightsConfirm.h"
#include "CSysConfig.h"
#include "CUserLogin.h"
#include "ProtocolKeys.h"
#include "QLogin.h"
#include "SpiedRecords.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QSettings>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The arguments of one prompt call, kept so that a test can check what the dialog would have shown
// and how often it was asked for.
struct PromptCall
{
    int mode = 0;
    QString server;
    QString name;
    QString password;
};

// The first flag says that the dialog was accepted, the second that this happened by time-out.
LoginAnswer accepted(const QString &name, const QString &password, const QString &server = QStringLiteral("127.0.0.1"))
{
    return {true, false, name, password, server};
}

// Accepted and timed out together. The duty and rights tests use it to show that matching entries
// grant nothing when nobody confirmed them.
LoginAnswer timedOut(const QString &name, const QString &password = QString())
{
    return {true, true, name, password, QStringLiteral("localhost")};
}

// A default LoginAnswer stands for a cancelled dialog.
const LoginAnswer Rejected;

// One message as the fake server cuts it from the stream (the line end after
// the closing brace is between messages).
QByteArray userBytes(const QString &command, const QString &address, const QString &name, const QString &password)
{
    // Compared as bytes, so the order of the members and the indentation are part of the
    // expectation. The four values are filled in by one call, so a percent sign inside a value is
    // not taken for a placeholder.
    return QStringLiteral("{\n    \"a\": \"1\",\n    \"b\": \"%1\",\n    \"q\": 1,\n    \"r\": \"\",\n"
                          "    \"s\": \"%2\",\n    \"t\": \"%3\",\n    \"u\": \"%4\"\n}")
        .arg(command, address, name, password)
        .toUtf8();
}
}

// Lets LoginAnswer be a column type of the data functions and be fetched from them.
Q_DECLARE_METATYPE(LoginAnswer)

class tst_Login : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    // Declared before the settings, whose file lies in this folder, so the folder is removed after
    // them.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<CClientSocket> m_socket;
    std::unique_ptr<CUserLogin> m_login;
    // Each prompt takes one answer from the front. An empty queue means cancel, which several
    // tests use on purpose for the second dialog.
    QQueue<LoginAnswer> m_answers;
    QList<PromptCall> m_calls;

    // A login whose dialogs give the queued answers (rejecting when none is
    // left) and whose server answers when the test says so.
    void makeLogin()
    {
        // The login gets plain pointers to the window and the settings, and the socket below.
        // These objects have to exist before it and outlive it.
        m_login.reset(new CUserLogin(m_window.get(), m_settings.get(), m_folder->path()));
        m_login->setPrompt([this](int mode, const QString &server, const QString &name, const QString &password,
                                  QWidget *) {
            // The call is noted before an answer is chosen, so cancelled dialogs are counted too.
            m_calls.append({mode, server, name, password});
            return m_answers.isEmpty() ? Rejected : m_answers.dequeue();
        });
        m_login->setSocket(m_socket.get());
        m_login->setServerPort(m_server->port());
        // Ten minutes, far longer than a test runs, so the answer timer does not interfere. A test
        // about the missing answer sets a short time itself.
        m_login->setAnswerWaitMs(600000);
    }

    // A start-up login the server accepts: the session the rights checks use.
    bool landLogin(const QString &name, const QString &password)
    {
        m_answers.enqueue(accepted(name, password));
        // The spy has to exist before the login starts, or it could miss the signal.
        QSignalSpy landed(m_login.get(), &CUserLogin::systemUserLoggedIn);
        if (!m_login->userLogin(1) || !m_server->waitForMessages(1))
            return false;
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        // The signal may have come already while the reply was being sent. Waiting then would be
        // for a second one, so the count is looked at first.
        return landed.size() == 1 || landed.wait(3000);
    }

    // Runs the event loop in short steps until the state is reached, for 3 s at most, and returns
    // whether it was reached.
    bool waitForLoginState(quint8 state)
    {
        QElapsedTimer timer;
        timer.start();
        while (loginState != state && timer.elapsed() < 3000)
            CFakeClientServer::runEvents(5);
        return loginState == state;
    }

    QString setting(const QString &key) const { return m_settings->value(key).toString(); }

private slots:
    void initTestCase()
    {
        m_fixture.loadDefaults();
    }

    void init()
    {
        // Shared by the whole process: a state left by another test would make a login look like a
        // switch.
        loginState = 0;
        CSysConfig &config = CSysConfig::instance();
        config.m_bEnglishUi = false;
        config.m_strLoginUser.clear();
        config.m_strLoginPassword.clear();
        config.m_strLastUser.clear();
        // The users are emptied as well, because rights checks and user switches read or write
        // them.
        config.m_strRightsUser.clear();
        m_folder.reset(new QTemporaryDir);
        m_settings.reset(new QSettings(m_folder->filePath(QStringLiteral("config.ini")), QSettings::IniFormat));
        m_window.reset(new QWidget);
        m_server.reset(new CFakeClientServer);
        // The server has to listen first, since its port is handed to the socket and the login
        // below.
        QVERIFY(m_server->listen());
        m_socket.reset(new CClientSocket(nullptr, QStringLiteral("127.0.0.1"), m_server->port()));
        m_answers.clear();
        m_calls.clear();
        // Comes after the objects it connects, because it hands their pointers to the login.
        makeLogin();
        // The platform is a single shared object that collects requests, so those of the test
        // before are dropped.
        CKioskPlatform::instance().clearRequests();
    }

    void cleanup()
    {
        // Taken down in reverse: the login first, as it points to the socket, the settings and the
        // window.
        m_login.reset();
        m_socket.reset();
        m_server.reset();
        // The settings go while the folder still exists; init() replaces the folder later.
        m_settings.reset();
        m_window.reset();
        loginState = 0;
    }

    // --- the dialog -------------------------------------------------------

    void dialogModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("serverEnabled");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("login") << 1 << false << "系统用户登录" << true << "op" << "pw" << 30000;
        // The English interface shortens the time-out from 30 s to 20 s but keeps the Chinese
        // title.
        QTest::newRow("login, English") << 1 << true << "系统用户登录" << true << "op" << "pw" << 20000;
        // Both kinds of switch start with empty fields, and the server cannot be changed in them.
        QTest::newRow("system-user switch") << 2 << false << "切换系统用户" << false << "" << "" << 30000;
        QTest::newRow("duty-user switch") << 3 << false << "值班用户切换" << false << "" << "" << 30000;
        // The rights dialog keeps the name but leaves out the password, although it is given one.
        QTest::newRow("rights") << 4 << false << "用户权限确认" << false << "op" << "" << 30000;
    }

    void dialogModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, english);
        QFETCH(QString, title);
        QFETCH(bool, serverEnabled);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, timeoutMs);
        CSysConfig::instance().m_bEnglishUi = english;
        // The dialog gets the same name and password in each mode, so a field that comes up empty
        // is the doing of the mode.
        QLogin dialog(QStringLiteral("10.1.1.1"), QStringLiteral("op"), QStringLiteral("pw"), mode);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.m_edit_serverIP->isEnabled(), serverEnabled);
        QCOMPARE(dialog.m_edit_serverIP->text(), QStringLiteral("10.1.1.1"));
        QCOMPARE(dialog.m_edit_username->text(), name);
        QCOMPARE(dialog.m_edit_password->text(), password);
        QCOMPARE(dialog.m_edit_password->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.timeoutMs(), timeoutMs);
        // This button is hidden in all the modes listed above.
        QVERIFY(dialog.m_btnOff->isHidden());
    }

    // What the operator types first lands in the field the dialog asks for,
    // not on its OK button.
    void firstKeystrokesReachTheField_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("intoPassword");
        QTest::newRow("rights confirmation: the password") << 4 << true;
        QTest::newRow("duty user switch: the name") << 3 << false;
    }

    void firstKeystrokesReachTheField()
    {
        QFETCH(int, mode);
        QFETCH(bool, intoPassword);
        QLogin dialog(QStringLiteral("10.1.1.1"), QStringLiteral("op"), QString(), mode);
        dialog.show();
        // There is no focus widget before the window is active, so the test waits for that before
        // asking for it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The keys go to whatever has the focus and not to a field chosen by the test, which is
        // the point of the check.
        QTest::keyClicks(focused, QStringLiteral("731"));
        QCOMPARE((intoPassword ? dialog.m_edit_password : dialog.m_edit_username)->text(), QStringLiteral("731"));
        dialog.close();
    }

    void serverAddressText_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("timeOut");
        QTest::addColumn<QString>("expected");
        // The configured address is shown as it is configured.
        QTest::newRow("loopback shown as configured") << "127.0.0.1" << "127.0.0.1" << QString() << false
                                                      << "127.0.0.1";
        // A null text in the typed column means that the address field is left alone.
        QTest::newRow("time-out keeps the address") << "127.0.0.1" << "127.0.0.1" << QString() << true
                                                    << "127.0.0.1";
        // The word is found inside a longer name and in any case, and the whole entry is then
        // replaced by the loopback address.
        QTest::newRow("localhost in any case and surroundings")
            << "10.0.0.1" << "10.0.0.1" << "my-LocalHost.lan" << false << "127.0.0.1";
        // Other addresses just lose the blanks around them.
        QTest::newRow("other address trimmed") << "10.0.0.1" << "10.0.0.1" << " 10.0.0.5 " << false << "10.0.0.5";
    }

    void serverAddressText()
    {
        QFETCH(QString, given);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(bool, timeOut);
        QFETCH(QString, expected);
        QLogin dialog(given, QStringLiteral("op"), QStringLiteral("pw"), 1);
        QCOMPARE(dialog.m_edit_serverIP->text(), shown);
        // Tests for null and not for empty, so that a row could also type an empty address.
        if (!typed.isNull())
            dialog.m_edit_serverIP->setText(typed);
        // The time-out handler is called directly, which saves waiting the 30 s of the real timer.
        if (timeOut)
            dialog.on_SingleTimeOut();
        else
            dialog.on_m_btnOK_pressed();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.serverAddress(), expected);
    }

    void emptyNameKeepsTheDialogOpen()
    {
        // Collects the texts that would otherwise appear as message boxes and stop the test.
        CRecordingMessageSink sink;
        QLogin dialog(QStringLiteral("10.0.0.1"), QString(), QString(), 2);
        dialog.show();
        dialog.on_m_btnOK_pressed();
        QCOMPARE(sink.texts(), QStringList({QStringLiteral("登录用户名不可为空，请重新输入！")}));
        QCOMPARE(sink.messages().first().icon, CMessageSink::Critical);
        QVERIFY(dialog.isVisible());
        // The result code is still 0: the refused entry has not ended the dialog.
        QCOMPARE(dialog.resultCode(), 0);

        // Blanks pass the empty test and trim to an empty name.
        dialog.m_edit_username->setText(QStringLiteral("   "));
        dialog.m_edit_password->setText(QStringLiteral(" pw "));
        dialog.on_m_btnOK_pressed();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.userName(), QString());
        // The password is trimmed as well, so the blanks typed around it are not sent.
        QCOMPARE(dialog.password(), QStringLiteral("pw"));
    }

    // The rights confirmation takes the access code typed into the password
    // field alone; the other modes still need a name.
    void rightsDialogTakesThePasswordAlone()
    {
        CRecordingMessageSink sink;
        // Mode 4 with an empty name, which mode 2 refuses in the test above.
        QLogin dialog(QStringLiteral("10.0.0.1"), QString(), QString(), 4);
        dialog.show();
        dialog.m_edit_password->setText(QStringLiteral("119"));
        dialog.on_m_btnOK_pressed();
        // No message about the missing name may have been shown.
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.userName(), QString());
        QCOMPARE(dialog.password(), QStringLiteral("119"));
    }

    // Left alone, the start-up login sends by itself only the stored
    // account it was opened with, unchanged; typed entries nobody confirmed,
    // or no account at all, stay in the open dialog.
    void timeOutAcceptsOnlyTheStoredAccountUntouched_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepts");
        QTest::newRow("stored account left alone") << "op" << QString() << true;
        QTest::newRow("other account typed") << "op" << "typed" << false;
        QTest::newRow("no account stored, one typed") << QString() << "typed" << false;
        // With nothing stored there is nothing to send, even though the fields are untouched.
        QTest::newRow("no account at all") << QString() << QString() << false;
    }

    void timeOutAcceptsOnlyTheStoredAccountUntouched()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepts);
        // A stored password is given only along with a stored name.
        QLogin dialog(QStringLiteral("10.0.0.1"), stored, stored.isEmpty() ? QString() : QStringLiteral("pw"), 1);
        dialog.show();
        // Stands for a message left open over the dialog. As a child of the dialog it is destroyed
        // with it.
        auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("t"), QStringLiteral("x"),
                                    QMessageBox::Ok, &dialog);
        box->show();
        if (!typed.isEmpty()) {
            dialog.m_edit_username->setText(typed);
            dialog.m_edit_password->setText(typed);
        }
        dialog.on_SingleTimeOut();
        // The two questions differ: timeoutPassed() is true in each row, timedOut() just when the
        // time-out also accepted the dialog.
        QVERIFY(dialog.timeoutPassed());
        QCOMPARE(dialog.timedOut(), accepts);
        // Rejected is also the value a dialog has before it ends, so the check for visibility
        // below is needed to show that it is still open.
        QCOMPARE(dialog.result(), accepts ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // A dialog that accepts itself has to close the open message too; one that stays leaves
        // the message alone.
        QCOMPARE(!box->isVisible(), accepts);
        if (accepts) {
            QCOMPARE(dialog.userName(), QStringLiteral("op"));
            QCOMPARE(dialog.password(), QStringLiteral("pw"));
        } else {
            QVERIFY(dialog.isVisible());
            // What was typed has to survive the time-out, so that the operator can go on from
            // there.
            QCOMPARE(dialog.m_edit_username->text(), typed);
        }
    }

    // Return gives what was typed; Escape closes as 取消 does, in every mode.
    void keys_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        // Two keys in each of the four modes make eight rows.
        for (int mode = 1; mode <= 4; ++mode) {
            QTest::addRow("mode %d, Return", mode) << mode << int(Qt::Key_Return) << true;
            QTest::addRow("mode %d, Escape", mode) << mode << int(Qt::Key_Escape) << false;
        }
    }

    void keys()
    {
        QFETCH(int, mode);
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QLogin dialog(QStringLiteral("10.0.0.1"), QStringLiteral("op"), QString(), mode);
        dialog.show();
        // Two of the modes come up with an empty name, and Return would then show a message and
        // keep the dialog open.
        dialog.m_edit_username->setText(QStringLiteral("op"));
        // The key is sent to the dialog itself, so Return has to reach the OK button as the
        // default of the dialog.
        QTest::keyClick(&dialog, Qt::Key(key));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        // A cancelled dialog keeps the code 0, the same value as before any key.
        QCOMPARE(dialog.resultCode(), accepted ? 1 : 0);
        QVERIFY(!dialog.timedOut());
    }

    // --- system-user login against the fake server ----------------------

    void loginSendsTheAccountAndLandsOnLogOk()
    {
        // The settings hold an older password than the one typed below. This shows that the dialog
        // is offered the stored one while the typed one is sent and saved.
        m_settings->setValue(QStringLiteral("/Admin/user"), QStringLiteral("op"));
        m_settings->setValue(QStringLiteral("/Admin/pwd"), QStringLiteral("old"));
        m_login->setServerAddress(QStringLiteral("127.0.0.1"));
        m_login->setDutyUser(QStringLiteral("duty"));
        // Leaves a sign of life from an earlier run. The login has to turn its time into the time
        // of the shutdown record.
        CLivenessFiles::write(m_folder->path(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
        m_answers.enqueue(accepted(QStringLiteral("op"), QStringLiteral("s3cret")));
        // The spies are set up before the login, so records written too early would be seen as
        // well.
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QSignalSpy status(m_login.get(), &CUserLogin::sendConnectStatus);
        QSignalSpy landed(m_login.get(), &CUserLogin::systemUserLoggedIn);

        QVERIFY(m_login->userLogin(1));
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.first().mode, 1);
        QCOMPARE(m_calls.first().name, QStringLiteral("op"));
        QCOMPARE(m_calls.first().password, QStringLiteral("old"));
        // The timer limits the wait for an answer, so it has to run from the moment the account is
        // sent.
        QVERIFY(m_login->answerTimer().isActive());
        QVERIFY(m_login->isAwaitingAnswer());
        QVERIFY(m_server->waitForMessages(1));
        // The stamp is removed first, because the expected bytes are built without one.
        QCOMPARE(StampedMessage::unstamped(m_server->rawMessages().first()),
                 userBytes(QStringLiteral("Login"), QStringLiteral("127.0.0.1"), QStringLiteral("op"),
                           QStringLiteral("s3cret")));
        // Sending alone must write no record: the login counts once the server has accepted it.
        QVERIFY(records.isEmpty());

        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QVERIFY(waitForLoginState(1));
        // The answer has to stop the timer, or a time-out would follow a successful login.
        QVERIFY(!m_login->answerTimer().isActive());
        QVERIFY(!m_login->isAwaitingAnswer());
        QCOMPARE(landed.size(), 1);
        // The system user is announced first, with 3 as the last value, and then the duty user
        // with 2.
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.at(0), QVariantList({QStringLiteral("op"), true, 3}));
        QCOMPARE(status.at(1), QVariantList({QStringLiteral("duty"), true, 2}));
        const QList<EventRecordStru> written = spiedRecords<EventRecordStru>(records);
        // The earlier shutdown is recorded before the login. It bears the time of the last sign of
        // life and the duty user, while the login record bears the system user.
        QCOMPARE(written.size(), 2);
        QCOMPARE(written.at(0).m_strAction, QStringLiteral("系统事件"));
        QCOMPARE(written.at(0).m_strContent, QStringLiteral("系统关机"));
        QCOMPARE(written.at(0).m_strTimeText, QStringLiteral("2026-05-06 07:08:09"));
        QCOMPARE(written.at(0).m_strUser, QStringLiteral("duty"));
        QCOMPARE(written.at(1).m_strContent, QStringLiteral("系统用户登录"));
        QCOMPARE(written.at(1).m_strUser, QStringLiteral("op"));
        QCOMPARE(written.at(1).m_strController, QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("/Admin/user")), QStringLiteral("op"));
        // The typed password has replaced the stored one, but only after the server accepted it.
        QCOMPARE(setting(QStringLiteral("/Admin/pwd")), QStringLiteral("s3cret"));
        // The file holding the start-up password is its owner's alone.
        QCOMPARE(QFile::permissions(m_settings->fileName()) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                               | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(setting(QStringLiteral("/Setting/ServerIP")), QStringLiteral("127.0.0.1"));
        QCOMPARE(CSysConfig::instance().m_strLoginUser, QStringLiteral("op"));
        QCOMPARE(CSysConfig::instance().m_strLoginPassword, QStringLiteral("s3cret"));
        // The sign of life begins with a landed start-up login. The tests of failed logins check
        // that it stays off.
        QVERIFY(m_login->heartTimer().isActive());
        QCOMPARE(m_login->heartTimer().interval(), CUserLogin::HeartIntervalMs);

        // Called directly to write the sign of life without waiting for the interval.
        m_login->handleTimeoutHeart();
        const QString stamp = CLivenessFiles::lastAlive(m_folder->path());
        // Ten characters for the date, a blank and eight for the time make 19.
        QCOMPARE(stamp.size(), 19);
        QVERIFY(QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-dd hh:mm:ss")).secsTo(QDateTime::currentDateTime()) < 5);
    }

    // A new application folder was never running before: its first login
    // tells of no shutdown.
    void firstLoginOfAFolderWritesNoShutdown()
    {
        m_settings->setValue(QStringLiteral("/Admin/user"), QStringLiteral("op"));
        m_settings->setValue(QStringLiteral("/Admin/pwd"), QStringLiteral("old"));
        m_login->setServerAddress(QStringLiteral("127.0.0.1"));
        m_login->setDutyUser(QStringLiteral("duty"));
        // Makes sure of the starting point: without a sign of life there is no end of an earlier
        // run to report.
        QVERIFY(CLivenessFiles::lastAlive(m_folder->path()).isEmpty());
        m_answers.enqueue(accepted(QStringLiteral("op"), QStringLiteral("s3cret")));
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QSignalSpy landed(m_login.get(), &CUserLogin::systemUserLoggedIn);

        QVERIFY(m_login->userLogin(1));
        QVERIFY(m_server->waitForMessages(1));
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QVERIFY(waitForLoginState(1));
        QCOMPARE(landed.size(), 1);
        const QList<EventRecordStru> written = spiedRecords<EventRecordStru>(records);
        // One record, where the test above gets two.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().m_strContent, QStringLiteral("系统用户登录"));
    }

    void failedLoginShowsWhyAndAsksAgain_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "LogFailed" << "用户名或密码错误";
        // An empty reply column means that the server stays silent.
        QTest::newRow("no answer") << QString() << "登录超时";
    }

    void failedLoginShowsWhyAndAsksAgain()
    {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        CRecordingMessageSink sink;
        // Shortens the ten minutes set by makeLogin(), so that this row reaches the time-out
        // within the wait of 3 s below.
        if (reply.isEmpty())
            m_login->setAnswerWaitMs(50);
        // Just one answer is queued, so the second dialog is cancelled by the empty queue.
        m_answers.enqueue(accepted(QStringLiteral("op"), QStringLiteral("wrong")));
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QSignalSpy quit(m_login.get(), &CUserLogin::quitRequested);
        QVERIFY(m_login->userLogin(1));
        QVERIFY(m_server->waitForMessages(1));
        if (!reply.isEmpty())
            m_server->send(CFakeClientServer::message(reply));
        // The second dialog is cancelled: the start-up login ends the program.
        QVERIFY(quit.wait(3000));
        QCOMPARE(sink.texts(), QStringList({message}));
        // The dialog came back by itself after the failure, again as a start-up login.
        QCOMPARE(m_calls.size(), 2);
        QCOMPARE(m_calls.at(1).mode, 1);
        QCOMPARE(quit.size(), 1);
        QVERIFY(records.isEmpty());
        // A password that was not accepted must not be saved.
        QVERIFY(!m_settings->contains(QStringLiteral("/Admin/pwd")));
        QVERIFY(!m_login->heartTimer().isActive());
    }

    void refusedStoredPasswordIsNotKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("kept");
        // The only row that loses the password: the reason is a wrong password, and the typed one
        // equals the stored one. Each row below breaks one of these two conditions.
        QTest::newRow("the stored password refused") << "old" << ProtocolKeys::LoginRefused << "用户名或密码错误" << false;
        QTest::newRow("the stored account in use")
            << "old" << ProtocolKeys::LoginRefusedInUse << "该账户已在另一台客户端登录，每台客户端需使用自己的账户" << true;
        QTest::newRow("a mistyped password refused") << "typo" << ProtocolKeys::LoginRefused << "用户名或密码错误" << true;
    }

    // The start-up login of the stored account: a password the server
    // refuses as wrong is gone from config.ini, so no later start offers or
    // sends it by itself; the account and the server stay.  An account in
    // use, or another password mistyped, leaves the stored one.
    void refusedStoredPasswordIsNotKept()
    {
        // The typed password may differ from the stored one; the refusal is the reason the server
        // sends along with its answer.
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, told);
        QFETCH(bool, kept);
        CRecordingMessageSink sink;
        m_settings->setValue(QStringLiteral("/Admin/user"), QStringLiteral("op"));
        m_settings->setValue(QStringLiteral("/Admin/pwd"), QStringLiteral("old"));
        m_settings->setValue(QStringLiteral("/Setting/ServerIP"), QStringLiteral("127.0.0.1"));
        // Brings the stored account into the file before the login begins.
        m_settings->sync();
        m_answers.enqueue(accepted(QStringLiteral("op"), typed));
        QSignalSpy quit(m_login.get(), &CUserLogin::quitRequested);
        QVERIFY(m_login->userLogin(1));
        QCOMPARE(m_calls.first().password, QStringLiteral("old"));
        QVERIFY(m_server->waitForMessages(1));
        // The reason travels under its own key. It decides both the message shown and whether the
        // stored password is removed.
        m_server->send(CFakeClientServer::message(QStringLiteral("LogFailed"), {{ProtocolKeys::KeyV, refusal}}));
        // The second dialog is cancelled: the start-up login ends the program.
        QVERIFY(quit.wait(3000));
        QCOMPARE(sink.texts(), QStringList{told});
        // A second settings object opened on the same file shows what a later start would find
        // there.
        QSettings file(m_settings->fileName(), QSettings::IniFormat);
        QCOMPARE(file.contains(QStringLiteral("/Admin/pwd")), kept);
        // The name and the server stay in each row, so the next start-up dialog can still offer
        // them.
        QCOMPARE(file.value(QStringLiteral("/Admin/user")).toString(), QStringLiteral("op"));
        QCOMPARE(file.value(QStringLiteral("/Setting/ServerIP")).toString(), QStringLiteral("127.0.0.1"));
    }

    void unreachableServerTimesOut()
    {
        CRecordingMessageSink sink;
        // Stops the server and points the login at another port, so that no connection comes
        // about.
        m_server->stopListening();
        m_login->setServerPort(1);
        m_answers.enqueue(accepted(QStringLiteral("op"), QStringLiteral("pw")));
        // True even so: starting the login is reported here, not its outcome.
        QVERIFY(m_login->userLogin(1));
        QVERIFY(!m_socket->isConnected());
        // The answer wait is still ten minutes, and QTRY_COMPARE gives up after 5 s by default.
        // The message must therefore come from the failed connection and not from the answer
        // timer.
        QTRY_COMPARE(sink.texts(), QStringList({QStringLiteral("登录超时")}));
    }

    void maintenanceAccountLeavesKioskModeOnly_data()
    {
        QTest::addColumn<QString>("configuredPassword");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("built-in default") << QString() << "@qk.wvb.ryn" << true;
        QTest::newRow("changed setting") << "n3w" << "n3w" << true;
        // Once a password is set, the built-in one no longer opens this way out.
        QTest::newRow("default no longer after a change") << "n3w" << "@qk.wvb.ryn" << false;
    }

    void maintenanceAccountLeavesKioskModeOnly()
    {
        QFETCH(QString, configuredPassword);
        QFETCH(QString, typedPassword);
        QFETCH(bool, leaves);
        CRecordingMessageSink sink;
        // An empty column leaves the setting out, and the built-in default applies.
        if (!configuredPassword.isEmpty())
            m_settings->setValue(QStringLiteral("/Security/MaintenancePassword"), configuredPassword);
        m_answers.enqueue(accepted(QStringLiteral("wardenaccount"), typedPassword));
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QSignalSpy monitor(m_login.get(), &CUserLogin::monitorModeRequested);
        QVERIFY(m_login->userLogin(1));
        // The request carries false, which means leaving the monitor mode.
        QCOMPARE(monitor.size(), leaves ? 1 : 0);
        if (leaves) {
            QCOMPARE(monitor.first().first().toBool(), false);
            // The maintenance password never goes to the server.
            QVERIFY(m_server->staysSilent(100));
        }
        // Using this account is no system login: no record, no sign of life and no saved user
        // name.
        QVERIFY(records.isEmpty());
        QVERIFY(!m_login->heartTimer().isActive());
        QVERIFY(!m_settings->contains(QStringLiteral("/Admin/user")));
        // What config.ini keeps is the password's salted hash, never the password.
        const QString kept = m_settings->value(QStringLiteral("/Security/MaintenancePassword")).toString();
        // Holds in each row, also where the test itself wrote the password in clear before: the
        // login replaces it by the hash.
        QVERIFY2(CPasswordHash::isHashed(kept), qPrintable(kept));
    }

    // The switch is one login on the logged-in connection: the server lets
    // the old user go only when it accepts the new one.
    void systemUserSwitchLogsInWithoutLoggingOut()
    {
        m_login->setServerAddress(QStringLiteral("127.0.0.1"));
        // Builds the state of a logged-in client by hand: an open connection, loginState 1 and the
        // old account in the configuration.
        m_socket->connectToServer(QStringLiteral("127.0.0.1"), m_server->port());
        QVERIFY(m_server->waitForClient());
        loginState = 1;
        CSysConfig::instance().m_strLoginUser = QStringLiteral("old");
        CSysConfig::instance().m_strLoginPassword = QStringLiteral("oldpw");
        m_answers.enqueue(accepted(QStringLiteral("new"), QStringLiteral("newpw")));
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QVERIFY(m_login->userLogin(2));
        QCOMPARE(m_calls.first().mode, 2);
        QVERIFY(m_server->waitForMessages(1));
        // Waits a little for a second message, such as a logout, which must not follow.
        QVERIFY(m_server->staysSilent(100));
        // The switch uses the open connection. A second one would show up in this count.
        QCOMPARE(m_server->connectionCount(), 1);
        QCOMPARE(m_server->rawMessages().size(), 1);
        QCOMPARE(StampedMessage::unstamped(m_server->rawMessages().first()),
                 userBytes(QStringLiteral("Login"), QStringLiteral("127.0.0.1"), QStringLiteral("new"),
                           QStringLiteral("newpw")));
        // Nothing is recorded while the answer is open, just as with the start-up login.
        QVERIFY(records.isEmpty());
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QTRY_COMPARE(records.size(), 1);
        const QList<EventRecordStru> written = spiedRecords<EventRecordStru>(records);
        // A switch has its own text and comes without a shutdown record; the record names the new
        // user.
        QCOMPARE(written.first().m_strContent, QStringLiteral("切换系统用户"));
        QCOMPARE(written.first().m_strUser, QStringLiteral("new"));
        QCOMPARE(setting(QStringLiteral("/Admin/user")), QStringLiteral("new"));
        QCOMPARE(CSysConfig::instance().m_strLoginUser, QStringLiteral("new"));
        // The switch does not start the sign of life. Here it was not running before, since no
        // start-up login took place.
        QVERIFY(!m_login->heartTimer().isActive());
    }

    void cancelledSwitch_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("dialogs");
        // One dialog, and the call returns false, because the old user simply stays.
        QTest::newRow("logged in: nothing changes") << 1 << 1;
        QTest::newRow("logged out: asked until a login") << 0 << 3;
    }

    void cancelledSwitch()
    {
        QFETCH(int, state);
        QFETCH(int, dialogs);
        loginState = quint8(state);
        // Logged in, this one cancel ends the call. Logged out, the dialog comes back after each
        // of two cancels, and the third answer is accepted, which makes three calls.
        m_answers.enqueue(Rejected);
        if (state != 1) {
            m_answers.enqueue(Rejected);
            m_answers.enqueue(accepted(QStringLiteral("x"), QStringLiteral("y")));
        }
        // The return value tells whether a login was started, so it is the opposite of being
        // logged in already.
        QCOMPARE(m_login->userLogin(2), state != 1);
        QCOMPARE(m_calls.size(), dialogs);
    }

    // --- duty users -------------------------------------------------------

    void dutyUserSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<LoginAnswer>("answer");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QStringList>("messages");
        const QStringList wrong{QStringLiteral("用户名或密码错误")};
        // The stored list is a row of entries, each made of @, the name, an exclamation mark and
        // the password.
        QTest::newRow("right password") << "@li!1@wang!2" << accepted("wang", "2") << true << QStringList();
        // The password given belongs to the other entry of the list, so name and password have to
        // match within one entry.
        QTest::newRow("wrong password") << "@li!1@wang!2" << accepted("wang", "1") << false << wrong;
        QTest::newRow("unknown name") << "@li!1" << accepted("zhao", "1") << false << wrong;
        QTest::newRow("empty entry") << "@li!1" << accepted("", "") << false << wrong;
        // Separators without names and passwords must neither match anything nor break the search.
        QTest::newRow("malformed list") << "@@!!@!" << accepted("li", "1") << false << wrong;
        QTest::newRow("cancelled") << "@li!1" << Rejected << false << QStringList();
        // Name and password match, but nobody confirmed them. The switch is refused without a
        // message, like a cancel.
        QTest::newRow("time-out grants nothing") << "@li!1" << timedOut("li", "1") << false << QStringList();
    }

    void dutyUserSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(LoginAnswer, answer);
        QFETCH(bool, switched);
        QFETCH(QStringList, messages);
        CRecordingMessageSink sink;
        m_settings->setValue(QStringLiteral("/Users/userall"), stored);
        // A known duty user before the switch, so that a refused switch can be seen to leave it in
        // place.
        m_login->setDutyUser(QStringLiteral("before"));
        m_answers.enqueue(answer);
        QSignalSpy records(m_login.get(), &CUserLogin::sendWriteEventRec);
        QSignalSpy status(m_login.get(), &CUserLogin::sendConnectStatus);
        // The duty user is checked against the local list, so the result is known on return and
        // the fake server is not needed.
        QCOMPARE(m_login->userLogin(3), switched);
        QCOMPARE(m_calls.first().mode, 3);
        QCOMPARE(sink.texts(), messages);
        QCOMPARE(m_login->dutyUser(), switched ? answer.userName : QStringLiteral("before"));
        // The configuration holds the same duty user as the login, whether the switch succeeded or
        // not.
        QCOMPARE(CSysConfig::instance().m_strLastUser, m_login->dutyUser());
        QCOMPARE(records.size(), switched ? 1 : 0);
        QCOMPARE(status.size(), switched ? 1 : 0);
        if (!switched)
            return;
        QCOMPARE(status.first(), QVariantList({answer.userName, true, 2}));
        const EventRecordStru record = spiedRecords<EventRecordStru>(records).first();
        QCOMPARE(record.m_strContent, QStringLiteral("用户切换"));
        QCOMPARE(record.m_strUser, answer.userName);
        // The controller stays empty here, while the record of a start-up login carries a 1.
        QCOMPARE(record.m_strController, QString());
        // The password is never written back.
        QCOMPARE(setting(QStringLiteral("/Users/lastuser")), answer.userName + QLatin1Char('!'));
    }

    // --- rights -----------------------------------------------------------

    void rights_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("english");
        QTest::addColumn<LoginAnswer>("answer");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QStringList>("messages");
        // Two different refusals: the first for a valid user whose rights are too low, the second
        // for entries that match nobody.
        const QStringList weak{QStringLiteral("权限不够")};
        const QStringList wrong{QStringLiteral("用户名密码错误")};
        // Kind 2 takes the access code alone. Kind 1 takes it too, and also the system user and,
        // outside the English interface, the duty user.
        QTest::newRow("kind 2, access code") << 2 << false << accepted("119", "119") << true << QStringList();
        QTest::newRow("kind 2, system user") << 2 << false << accepted("op", "pw") << false << weak;
        QTest::newRow("kind 2, duty user") << 2 << false << accepted("li", "1") << false << weak;
        // An empty password is refused silently, in the same way as a cancelled dialog.
        QTest::newRow("kind 2, empty password") << 2 << false << accepted("119", "") << false << QStringList();
        QTest::newRow("kind 2, access code in the password field alone")
            << 2 << false << accepted("", "119") << true << QStringList();
        QTest::newRow("kind 2, cancelled") << 2 << false << Rejected << false << QStringList();
        // The right code does not help when the dialog ended by time-out.
        QTest::newRow("kind 2, time-out") << 2 << false << timedOut("119", "119") << false << QStringList();
        QTest::newRow("kind 1, access code") << 1 << false << accepted("119", "119") << true << QStringList();
        QTest::newRow("kind 1, system user") << 1 << false << accepted("op", "pw") << true << QStringList();
        QTest::newRow("kind 1, duty user") << 1 << false << accepted("li", "1") << true << QStringList();
        // The same entries as in the row above. The English interface does not accept the duty
        // user, and the message is that for wrong entries.
        QTest::newRow("kind 1, duty user, English") << 1 << true << accepted("li", "1") << false << wrong;
        QTest::newRow("kind 1, wrong password") << 1 << false << accepted("li", "2") << false << wrong;
        QTest::newRow("kind 1, time-out with a matching name")
            << 1 << false << timedOut("op", "pw") << false << QStringList();
    }

    void rights()
    {
        QFETCH(int, kind);
        QFETCH(bool, english);
        QFETCH(LoginAnswer, answer);
        QFETCH(bool, granted);
        QFETCH(QStringList, messages);
        CRecordingMessageSink sink;
        CSysConfig &config = CSysConfig::instance();
        config.m_bEnglishUi = english;
        config.m_strLoginUser = QStringLiteral("op");
        config.m_strLastUser = QStringLiteral("li");
        // A user left from an earlier confirmation. A refusal has to clear it, or actions could be
        // logged under the wrong name.
        config.m_strRightsUser = QStringLiteral("earlier");
        m_settings->setValue(QStringLiteral("/Users/userall"), QStringLiteral("@li!1"));
        // The system user is checked against the account of a landed login, so a real one is made
        // first.
        QVERIFY(landLogin(QStringLiteral("op"), QStringLiteral("pw")));
        // Set once more after the login, so that the check starts from this duty user whatever the
        // login has done to the value.
        config.m_strLastUser = QStringLiteral("li");
        // Drops the call of the login dialog. The single call counted below is then the rights
        // dialog.
        m_calls.clear();
        m_answers.enqueue(answer);
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        QCOMPARE(rights.checkUserRights(kind), granted);
        QCOMPARE(m_calls.size(), 1);
        // Kind 2 offers no name. Kind 1 offers the duty user, or the system user in the English
        // interface, and the password stays empty in both.
        QCOMPARE(m_calls.first().mode, 4);
        // The access code is nobody's: its dialog comes empty.
        QCOMPARE(m_calls.first().name, kind == 2 ? QString() : english ? QStringLiteral("op") : QStringLiteral("li"));
        QCOMPARE(m_calls.first().password, QString());
        QCOMPARE(sink.texts(), messages);
        // The access code is typed as the name; the run log's user is a
        // fixed word for it, never the code.
        const bool byCode = answer.password == QLatin1String("119");
        // Three outcomes: empty after a refusal, the fixed word after the access code, and
        // otherwise the name that was given.
        QCOMPARE(config.m_strRightsUser, !granted ? QString() : byCode ? QStringLiteral("访问码") : answer.userName);
    }

    void accessCodeIsASetting()
    {
        // Written in clear, as a person editing the file would do; the check has to accept that
        // form.
        m_settings->setValue(QStringLiteral("/Security/AccessCode"), QStringLiteral("730"));
        CRecordingMessageSink sink;
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        m_answers.enqueue(accepted(QStringLiteral("119"), QStringLiteral("119")));
        // The built-in code is refused as soon as another one is set.
        QVERIFY(!rights.checkUserRights(2));
        m_answers.enqueue(accepted(QStringLiteral("730"), QStringLiteral("730")));
        QVERIFY(rights.checkUserRights(2));
    }

    // The access code is kept as a salted hash, its built-in default too.
    void accessCodeIsKeptHashed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("code");
        QTest::newRow("default") << QString() << "119";
        QTest::newRow("clear value of an older file") << "730" << "730";
    }

    void accessCodeIsKeptHashed()
    {
        QFETCH(QString, stored);
        QFETCH(QString, code);
        // Without a stored value the built-in code is used, and that one has to end up hashed in
        // the file as well.
        if (!stored.isEmpty())
            m_settings->setValue(QStringLiteral("/Security/AccessCode"), stored);
        CRecordingMessageSink sink;
        // No login has landed in this test: the access code is checked without a logged-in user.
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        m_answers.enqueue(accepted(code, code));
        // The first check is what replaces the clear or missing value by its hash.
        QVERIFY(rights.checkUserRights(2));
        const QString kept = m_settings->value(QStringLiteral("/Security/AccessCode")).toString();
        QVERIFY2(CPasswordHash::isHashed(kept), qPrintable(kept));
        QVERIFY(kept != code);
        // The second check runs against the hash, so it shows that the same code still works after
        // the conversion.
        m_answers.enqueue(accepted(code, code));
        QVERIFY(rights.checkUserRights(2));
    }

    // After three refusals in a row the next attempt waits, each further
    // refusal twice as long; the dialog is not even shown while waiting.
    void refusalsInARowMakeTheNextAttemptWait()
    {
        CRecordingMessageSink sink;
        qint64 clock = 0;
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        // The time comes from this variable, so the test can pass the waits without really
        // waiting.
        rights.setClock([&clock] { return clock; });
        const LoginAnswer wrong = accepted(QStringLiteral("111"), QStringLiteral("111"));
        // These refusals cost nothing yet: the dialog is shown each time, and the wait starts
        // after the last of them.
        for (int i = 0; i < CRightsConfirm::FreeAttempts; ++i) {
            m_answers.enqueue(wrong);
            // Each refusal has to log a warning. The test fails if an announced warning does not
            // come.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("confirmation refused for the access code - refusal"));
            QVERIFY(!rights.checkUserRights(2));
        }
        QCOMPARE(rights.waitMs(), CRightsConfirm::FirstWaitMs);
        // The count is remembered because the next attempt has to be refused without asking. No
        // answer is queued for it either.
        const int asked = m_calls.size();
        QVERIFY(!rights.checkUserRights(2));
        QCOMPARE(m_calls.size(), asked);

        // Moves the clock exactly to the end of the wait, where the dialog has to be available
        // again.
        clock += CRightsConfirm::FirstWaitMs;
        m_answers.enqueue(wrong);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("confirmation refused for the access code - refusal"));
        QVERIFY(!rights.checkUserRights(2));
        // One more refusal after the wait doubles it.
        QCOMPARE(rights.waitMs(), 2 * CRightsConfirm::FirstWaitMs);

        clock += 2 * CRightsConfirm::FirstWaitMs;
        m_answers.enqueue(accepted(QStringLiteral("119"), QStringLiteral("119")));
        QVERIFY(rights.checkUserRights(2));
        // A success ends the series, so nothing is left to wait for.
        QCOMPARE(rights.waitMs(), 0);
    }

    void confirmationLastsFromTheLastGuardedAction()
    {
        CRecordingMessageSink sink;
        qint64 clock = 0;
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        rights.setClock([&clock] { return clock; });
        const LoginAnswer code = accepted(QStringLiteral("119"), QStringLiteral("119"));

        m_answers.enqueue(code);
        // Unlike checkUserRights(), this call remembers a confirmation and asks again only after
        // it has run out.
        QVERIFY(rights.confirmUserRights());
        QCOMPARE(m_calls.size(), 1);
        clock += 170000;
        QVERIFY(rights.confirmUserRights());
        clock += 170000;
        // 340 s after the dialog there is still no new one, because the action in between started
        // the 180 s again.
        QVERIFY(rights.confirmUserRights());
        QCOMPARE(m_calls.size(), 1);

        // 180 s after the last one the dialog comes back; a refusal ends the
        // confirmation, and the next action asks again.
        clock += 180000;
        // No answer is queued, so the dialog that comes back is cancelled.
        QVERIFY(!rights.confirmUserRights());
        QCOMPARE(m_calls.size(), 2);
        QVERIFY(!rights.isConfirmed());
        m_answers.enqueue(code);
        // The clock has not moved since the cancel. The third dialog appears because the
        // confirmation is gone, not because time has passed.
        QVERIFY(rights.confirmUserRights());
        QCOMPARE(m_calls.size(), 3);
    }

    // --- kiosk and exit -----------------------------------------------------

    void leaving_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("monitorMode");
        QTest::addColumn<LoginAnswer>("answer");
        QTest::addColumn<int>("question");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("shutdown");
        // The question column holds the answer to this exit question: 0 confirms it and 1 cancels
        // it.
        const QStringList exitQuestion{QStringLiteral("是否确认退出系统?")};
        const QStringList weak{QStringLiteral("权限不够"), };
        QTest::newRow("kiosk mode, access code") << false << true << accepted("119", "119") << 0 << exitQuestion
                                                 << true << true;
        // Leaving is allowed in the same way, but the computer is shut down only when the kiosk
        // mode was on.
        QTest::newRow("outside kiosk mode") << false << false << accepted("119", "119") << 0 << exitQuestion
                                            << true << false;
        QTest::newRow("question cancelled") << false << true << accepted("119", "119") << 1 << exitQuestion
                                            << false << false;
        // The rights come first: without them the exit question is not shown, so its text is
        // missing from the messages.
        QTest::newRow("duty user is not enough") << false << true << accepted("li", "1") << 0 << weak << false
                                                 << false;
        // Ends without any message, like a cancelled rights dialog.
        QTest::newRow("rights dialog left alone") << false << true << timedOut("119", "119") << 0 << QStringList()
                                                  << false << false;
        // In the English interface the system user is enough to leave.
        QTest::newRow("English, system user") << true << false << accepted("op", "pw") << 0 << exitQuestion << true
                                              << false;
    }

    void leaving()
    {
        QFETCH(bool, english);
        QFETCH(bool, monitorMode);
        QFETCH(LoginAnswer, answer);
        QFETCH(int, question);
        QFETCH(QStringList, messages);
        QFETCH(bool, leaves);
        QFETCH(bool, shutdown);
        CRecordingMessageSink sink;
        CSysConfig::instance().m_bEnglishUi = english;
        m_settings->setValue(QStringLiteral("/Users/userall"), QStringLiteral("@li!1"));
        // Needed for the row with the system user, whose account is compared with that of the
        // landed login.
        QVERIFY(landLogin(QStringLiteral("op"), QStringLiteral("pw")));
        m_answers.enqueue(answer);
        // Queued in each row, also in those where the rights fail and the question is not reached.
        sink.queueAnswer(question);
        CRightsConfirm rights(m_window.get(), m_settings.get(), m_login.get());
        QCOMPARE(CClientExit::ask(rights, m_window.get()), leaves);
        QCOMPARE(sink.texts(), messages);
        // Whether to shut down is asked only after leaving has been granted; the column has no
        // effect in the other rows.
        if (leaves)
            QCOMPARE(CClientExit::needsShutdown(monitorMode, rights), shutdown);
    }

    void monitorModeSwitch_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("requests");
        // The three requests belong together and come in this order. Switching off sends the
        // opposite three.
        QTest::newRow("on") << false << true
                            << QStringList({"taskbar hide", "policies on", "screensaver 0"});
        QTest::newRow("off") << false << false
                             << QStringList({"taskbar show", "policies off", "screensaver 600"});
        QTest::newRow("English changes nothing") << true << true << QStringList();
    }

    void monitorModeSwitch()
    {
        QFETCH(bool, english);
        QFETCH(bool, on);
        QFETCH(QStringList, requests);
        CSysConfig::instance().m_bEnglishUi = english;
        // Starts from the opposite state, so a switch that does nothing can be told from one that
        // works.
        bool monitorMode = !on;
        QWidget window;
        CKioskPlatform::instance().switchMonitorMode(&window, on, &monitorMode);
        // In the English interface the flag keeps its old value, and the window is maximised
        // instead of being made full screen.
        QCOMPARE(monitorMode, english ? !on : on);
        QCOMPARE(window.isFullScreen(), on && !english);
        QCOMPARE(window.isMaximized(), english);
        // An empty list for the English interface means that the system settings are not touched
        // at all.
        QCOMPARE(CKioskPlatform::instance().requests(), requests);
    }

    void kioskRequestsAreRecordedOnly()
    {
        CKioskPlatform &platform = CKioskPlatform::instance();
        QWidget window;
        // Acts directly, without a flag to update as in switchMonitorMode().
        platform.applyKioskMode(&window, true);
        QVERIFY(window.isFullScreen());
        platform.applyKioskMode(&window, false);
        QVERIFY(!window.isFullScreen());
        // Adds its request to the list like the others, so the test can call it and go on.
        platform.shutdownComputer();
        // Compares one list for the three calls: three requests for on, three for off and the
        // shutdown at the end.
        QCOMPARE(platform.requests(),
                 QStringList({QStringLiteral("taskbar hide"), QStringLiteral("policies on"),
                              QStringLiteral("screensaver 0"), QStringLiteral("taskbar show"),
                              QStringLiteral("policies off"), QStringLiteral("screensaver 600"),
                              QStringLiteral("shutdown -s")}));
    }
};

// Supplies the main function with an application object. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Login)
#include "tst_login.moc"
