// A login that waits, on the real main window with its real dialogs and
// boxes, against a fake server that is stopped and back, restarted, or
// refuses the station's stored login: the login the operator asked for
// lands by itself once the server is back and takes its box down, a switch
// left alone or escaped changes nothing and tells nothing, and a stored
// login refused for good is told once and asked once, not guessed on.

#include "CClientFixture.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CRecordingMessageSink.h"
#include "CSilentSound.h"
#include "CUserLogin.h"
#include "EventRecord.h"
#include "LoginJourneySite.h"
#include "MainWindow.h"
#include "QLogin.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "StatusBar.h"
#include "SystemMenuClicks.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSqlTableModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
using namespace LoginJourneySite;

const QString TimedOut = QStringLiteral("登录超时");
const QString WrongPassword = QStringLiteral("用户名或密码错误");
const QString RefusedForGood = QStringLiteral("服务器拒绝了本站的登录（密码已更改或账户已删除），请重新登录");

// Types the text into the field as the operator does, over what it held.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The operator at a login dialog: the account typed, then Return.
void logInAt(QLogin *dialog, const QString &user, const QString &password)
{
    if (dialog->m_edit_serverIP->isEnabled())
        typeInto(dialog->m_edit_serverIP, QStringLiteral("127.0.0.1"));
    typeInto(dialog->m_edit_username, user);
    typeInto(dialog->m_edit_password, password);
    QTest::keyClick(dialog, Qt::Key_Return);
}

// The login dialog that has just come up, once: the operator sees each once.
QLogin *newLoginDialog()
{
    auto *dialog = qobject_cast<QLogin *>(QApplication::activeModalWidget());
    if (!dialog || dialog->property("seen").toBool())
        return nullptr;
    dialog->setProperty("seen", true);
    return dialog;
}

QMessageBox *boxTelling(const QString &text)
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->text() == text ? box : nullptr;
}

void acknowledge(QMessageBox *box)
{
    const QList<QAbstractButton *> buttons = box->buttons();
    if (!buttons.isEmpty())
        QTest::mouseClick(buttons.first(), Qt::LeftButton);
}
} // namespace

// What the operator does while dialogs and boxes run their own loops: looks
// at the screen every few milliseconds and acts.
class COperatorAtScreen : public QObject
{
public:
    explicit COperatorAtScreen(std::function<void()> look)
        : m_look(std::move(look))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { m_look(); });
        m_timer.start(20);
    }

private:
    std::function<void()> m_look;
    QTimer m_timer;
};

class tst_LoginRecovery : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;

    static bool loggedInAs(MainWindow &window, const QString &user)
    {
        return loginState == 1 && userShown(window).endsWith(QStringLiteral("：") + user);
    }

    bool start(MainWindow &window) { return LoginJourneySite::start(window, *m_server); }

    // The server stopped before the start-up login, which waits 300 ms for
    // its answer before telling 登录超时.
    bool startWithTheServerStopped(MainWindow &window)
    {
        m_server->answerLogins(User, Password, 0);
        m_server->stop();
        if (!start(window))
            return false;
        window.login()->setAnswerWaitMs(300);
        return true;
    }

    // The start-up login answered at once with the operator's account; the
    // dialogs the test is about are the real ones.
    static void answerStartupOnly()
    {
        CUserLogin::setDefaultPrompt([](int mode, const QString &server, const QString &name,
                                        const QString &password, QWidget *parent) {
            if (mode == 1)
                return LoginAnswer{true, false, User, Password, QStringLiteral("127.0.0.1")};
            return QLogin::ask(mode, server, name, password, parent);
        });
    }

    bool logIn(MainWindow &window)
    {
        if (!start(window))
            return false;
        return QTest::qWaitFor([&window] { return loggedInAs(window, User); }, 8000);
    }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        CSilentSound::install();
    }

    void init()
    {
        m_fixture.loadDefaults();
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        loginState = 0;
        CUserLogin::setDefaultPrompt(&QLogin::ask);
        QLogin::setTimeoutMs(60000);
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        m_server.reset();
        QLogin::setTimeoutMs(0);
        CUserLogin::setDefaultPrompt(nullptr);
        loginState = 0;
    }

    // Return on the login dialog while the server is stopped: "登录超时" is
    // told and left alone; the client drops the silent connections and makes
    // new ones.  When the server is back the login lands by itself on the
    // connection of that moment, the box comes down, and the current list
    // that follows shows its fire, with nobody at the keys.
    void loginMetAStoppedServerLandsWhenItIsBack()
    {
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWithTheServerStopped(window));
        int dialogs = 0;
        int connectionsAtBox = -1;
        bool resumed = false;
        QElapsedTimer sinceResumed;
        bool operatorCameBack = false;
        bool boxOverLoggedInScreen = false;
        QElapsedTimer sinceLanded;
        COperatorAtScreen operatorAtScreen([&] {
            if (QLogin *dialog = newLoginDialog()) {
                ++dialogs;
                // A silent server is dropped after four heartbeats: shortened.
                window.clientSocket()->setIntervals(100, 100);
                logInAt(dialog, User, Password);
                return;
            }
            QMessageBox *box = boxTelling(TimedOut);
            if (box && connectionsAtBox < 0)
                connectionsAtBox = m_server->connectionCount();
            // The server is back once the client has made new connections.
            if (!resumed && connectionsAtBox >= 0 && m_server->connectionCount() >= connectionsAtBox + 2) {
                m_server->resume();
                resumed = true;
                sinceResumed.start();
            }
            if (loggedInAs(window, User) && !sinceLanded.isValid()) {
                sinceLanded.start();
                // Logged in, the server answers again: no more dropping.
                window.clientSocket()->setIntervals(100, 5000);
            }
            if (sinceLanded.isValid() && sinceLanded.elapsed() > 300 && box) {
                boxOverLoggedInScreen = true;
                acknowledge(box);
            } else if (box && resumed && sinceResumed.elapsed() > 4000) {
                // Nothing happened: the operator comes back to the keys.
                operatorCameBack = true;
                acknowledge(box);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(resumed, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(loggedInAs(window, User), 10000);
        QVERIFY2(!operatorCameBack, "the login waited for the operator after the server was back");
        QCOMPARE(dialogs, 1);
        QTRY_VERIFY(sinceLanded.isValid() && sinceLanded.elapsed() > 400);
        QVERIFY(!boxOverLoggedInScreen);
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
        QTRY_COMPARE(fireRows(window), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The server stopped past the login's wait, then continued on the same
    // connection: the late answer lands the login, and the "登录超时" box
    // does not stay over the logged-in screen showing a fire.
    void timedOutBoxComesDownWhenTheLoginLands()
    {
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(startWithTheServerStopped(window));
        QElapsedTimer sinceLanded;
        bool boxOverLoggedInScreen = false;
        COperatorAtScreen operatorAtScreen([&] {
            if (QLogin *dialog = newLoginDialog()) {
                logInAt(dialog, User, Password);
                return;
            }
            QMessageBox *box = boxTelling(TimedOut);
            if (box && m_server->isStopped())
                m_server->resume();
            if (loggedInAs(window, User) && !sinceLanded.isValid()) {
                sinceLanded.start();
                m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
            }
            if (box && sinceLanded.isValid() && sinceLanded.elapsed() > 300) {
                boxOverLoggedInScreen = true;
                // The operator comes back once the fire is on the screen.
                if (fireRows(window) == 1)
                    acknowledge(box);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(loggedInAs(window, User), 10000);
        QTRY_COMPARE(fireRows(window), 1);
        QTRY_VERIFY(sinceLanded.elapsed() > 400);
        QVERIFY(!boxOverLoggedInScreen);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_server->commands().count(QStringLiteral("Login")), 1);
    }

    // 重新登录 left alone until its dialog's time runs out, or closed with
    // Escape: the station stays logged in as it was, nothing goes to the
    // server and nothing is told.
    void switchLeftAloneOrEscapedChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("left alone") << false;
        QTest::newRow("Escape") << true;
    }

    void switchLeftAloneOrEscapedChangesNothing()
    {
        QFETCH(bool, escape);
        CRecordingMessageSink sink;
        answerStartupOnly();
        m_server->answerLogins(User, Password, 0);
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(logIn(window));
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
        QTRY_COMPARE(fireRows(window), 1);
        const QString userBefore = userShown(window);
        QLogin::setTimeoutMs(escape ? 60000 : 300);
        m_server->clear();
        int dialogs = 0;
        bool escapeIgnored = false;
        COperatorAtScreen operatorAtScreen([&] {
            QLogin *dialog = newLoginDialog();
            if (!dialog)
                return;
            ++dialogs;
            if (dialogs > 1) {
                // Asked again: the operator cancels it.
                QTest::mouseClick(dialog->m_btnCancle, Qt::LeftButton);
            } else if (escape) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                // Escape that did nothing: the operator cancels with the mouse.
                QTimer::singleShot(500, dialog, [dialog, &escapeIgnored] {
                    escapeIgnored = true;
                    QTest::mouseClick(dialog->m_btnCancle, Qt::LeftButton);
                });
            }
        });
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QStringLiteral("重新登录")));
        QTRY_VERIFY(dialogs >= 1 && !QApplication::activeModalWidget());
        QVERIFY(m_server->staysSilent(300));
        QCOMPARE(dialogs, 1);
        QVERIFY(!escapeIgnored);
        QVERIFY2(!m_server->commands().contains(QStringLiteral("Login")), qPrintable(m_server->commands().join('|')));
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(userShown(window), userBefore);
        QCOMPARE(int(loginState), 1);
        m_server->send(fireOn(QStringLiteral("D2"), 4));
        QTRY_COMPARE(fireRows(window), 2);
    }

    // The server, stopped and back, no longer takes the station's stored
    // login (its password was changed): at that refusal the station stops
    // offering the login, shows no network fault and no logged-in user, tells the
    // operator the server refused it and asks once; a switch dialog left
    // alone sends nothing.  The operator then logs in with the new password.
    void storedLoginRefusedForGoodIsToldAndAskedOnce()
    {
        CRecordingMessageSink sink;
        answerStartupOnly();
        m_server->answerLogins(User, Password, 0);
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(logIn(window));
        window.clientSocket()->setIntervals(50, 5000);
        window.clientSocket()->setRefusalGraceMs(400);
        QLogin::setTimeoutMs(300);
        int dialogs = 0;
        bool typeNewPassword = false;
        COperatorAtScreen operatorAtScreen([&] {
            QLogin *dialog = newLoginDialog();
            if (!dialog)
                return;
            ++dialogs;
            if (typeNewPassword)
                logInAt(dialog, User, QStringLiteral("new"));
        });

        const quint16 port = m_server->port();
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen(QHostAddress::LocalHost, port));
        m_server->answerLogins(User, QStringLiteral("new"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(sink.texts().contains(RefusedForGood), 8000);
        QTRY_COMPARE(dialogs, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(int(loginState), 2);
        QVERIFY2(userShown(window).endsWith(QStringLiteral("未登录")), qPrintable(userShown(window)));
        QVERIFY(!window.topWidget()->statusOn(QTopWidget::NetworkStatus));
        // The server closes connections that do not log in: the client
        // connects again and offers no login any more.
        const int logins = m_server->commands().count(QStringLiteral("Login"));
        // Refused as a wrong password, the stored login is not tried again:
        // every try would count as a failed password at the server.
        QCOMPARE(logins, 1);
        for (int round = 0; round < 2; ++round) {
            const int connections = m_server->connectionCount();
            m_server->dropClient();
            QTRY_VERIFY(m_server->connectionCount() > connections && m_server->hasClient());
        }
        QVERIFY(m_server->staysSilent(200));
        QCOMPARE(m_server->commands().count(QStringLiteral("Login")), logins);
        QCOMPARE(dialogs, 1);
        QCOMPARE(sink.texts().count(RefusedForGood), 1);
        QVERIFY(!sink.texts().contains(WrongPassword));
        // The refused password is not kept for the next start to send again.
        {
            QSettings stored(m_fixture.path() + QStringLiteral("/config.ini"), QSettings::IniFormat);
            QVERIFY(!stored.contains(QStringLiteral("/Admin/pwd")));
            QCOMPARE(stored.value(QStringLiteral("/Admin/user")).toString(), User);
        }

        typeNewPassword = true;
        QLogin::setTimeoutMs(60000);
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QStringLiteral("重新登录")));
        QTRY_VERIFY_WITH_TIMEOUT(loggedInAs(window, User), 5000);
        QCOMPARE(QSettings(m_fixture.path() + QStringLiteral("/config.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("/Admin/pwd"))
                     .toString(),
                 QStringLiteral("new"));
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
        QTRY_COMPARE(fireRows(window), 1);
    }

    // 控制器对时 from the system menu, the rights given with the access code:
    // the command reaches the server, and the status bar and the run log
    // say it was sent and when the serial controllers take it.
    void timeSetTellsItWasSent()
    {
        answerStartupOnly();
        m_server->answerLogins(User, Password, 0);
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(logIn(window));
        window.runLog()->writeTimer().start(20);
        m_server->clear();
        COperatorAtScreen operatorAtScreen([] {
            if (QLogin *rights = newLoginDialog())
                logInAt(rights, QStringLiteral("119"), QStringLiteral("119"));
        });
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QStringLiteral("控制器对时")));
        QTRY_VERIFY(m_server->commands().contains(QStringLiteral("SetTime")));
        // The layout's controllers are serial ones: they take the time later.
        const QString sent = QStringLiteral("对时命令已发送，串口控制器在下一次巡检应答时取得服务器时间");
        QVERIFY2(window.statusBar()->messageLabel()->text().endsWith(sent),
                 qPrintable(window.statusBar()->messageLabel()->text()));
        QTRY_VERIFY(window.runLog()->pendingRecords().isEmpty());
        bool filed = false;
        const QAbstractItemModel *rows = window.runLog()->tableModel();
        window.runLog()->tableModel()->select();
        for (int row = 0; row < rows->rowCount(); ++row)
            filed = filed || (rows->index(row, 1).data().toString() == QStringLiteral("对时")
                              && rows->index(row, 3).data().toString() == sent);
        QVERIFY(filed);
    }
};

QTEST_MAIN(tst_LoginRecovery)
#include "tst_loginrecovery.moc"
