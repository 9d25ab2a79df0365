// The operator's logins on the real main window against a server that is
// slow, stopped and continued, or refuses: the login waits for the answer,
// a late answer lands the login it answers, the screen shows alarms only
// with its zone tree and user, and a refused switch changes nothing.

#include "CAlarmSound.h"
#include "CClientFixture.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CRecordingMessageSink.h"
#include "CSilentSound.h"
#include "CUserLogin.h"
#include "LoginJourneySite.h"
#include "MainWindow.h"
#include "QLogin.h"
#include "QProjectWidget.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "StatusBar.h"
#include "SystemMenuClicks.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {
using namespace LoginJourneySite;

// What the screen showed when a fire row first appeared.
struct FirstFireView
{
    bool seen = false;
    int treeItems = 0;
    QString userText;
};
} // namespace

class tst_LoginJourney : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    QList<int> m_askedModes;
    // The answers of the switch dialog, in turn; the start-up login types
    // the operator's account.
    QList<LoginAnswer> m_switchAnswers;

    bool start(MainWindow &window) { return LoginJourneySite::start(window, *m_server); }

    // Notes what the screen shows when the first fire row appears.
    static void watchFirstFire(MainWindow &window, FirstFireView *view)
    {
        QAbstractItemModel *fires = window.eventWidget->tableView(1)->model();
        QObject::connect(fires, &QAbstractItemModel::rowsInserted, &window, [&window, view] {
            if (view->seen)
                return;
            view->seen = true;
            view->treeItems = window.projectTree()->topLevelItemCount();
            view->userText = userShown(window);
        });
    }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        CSilentSound::install();
        CUserLogin::setDefaultPrompt([this](int mode, const QString &, const QString &, const QString &, QWidget *) {
            m_askedModes.append(mode);
            if (mode == 1)
                return LoginAnswer{true, false, User, Password, QStringLiteral("127.0.0.1")};
            if (mode == 2 && !m_switchAnswers.isEmpty())
                return m_switchAnswers.takeFirst();
            return LoginAnswer();
        });
    }

    void init()
    {
        m_fixture.loadDefaults();
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        loginState = 0;
        m_askedModes.clear();
        m_switchAnswers.clear();
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        m_server.reset();
        loginState = 0;
    }

    // A server that answers after 1.5 s: the login waits for it, and is
    // asked once and sent once.
    void slowServerLogsIn()
    {
        CRecordingMessageSink sink;
        m_server->answerLogins(User, Password, 1500);
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(start(window));
        QTRY_VERIFY_WITH_TIMEOUT(userShown(window).contains(User), 8000);
        QCOMPARE(sink.texts(), QStringList());
        QCOMPARE(m_askedModes, QList<int>{1});
        QCOMPARE(m_server->commands().count(QStringLiteral("Login")), 1);
        QVERIFY(window.projectTree()->topLevelItemCount() > 0);
    }

    // A server stopped past the login's wait, then continued: the operator
    // is told once, the login sent stays the one answered, no wrong password
    // is told, and the current list that follows the late answer shows its
    // fire on a screen with its tree and user.
    void stoppedServerContinuedLandsTheLoginSent()
    {
        CRecordingMessageSink sink;
        m_server->answerLogins(User, Password, 0);
        m_server->stop();
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(start(window));
        window.login()->setAnswerWaitMs(1000);
        FirstFireView firstFire;
        watchFirstFire(window, &firstFire);
        QTRY_VERIFY_WITH_TIMEOUT(sink.texts().contains(QStringLiteral("登录超时")), 8000);
        // The operator, asked again, types the same account.
        QTRY_VERIFY(m_askedModes.size() >= 2);
        QCOMPARE(fireRows(window), 0);
        QVERIFY(!userShown(window).contains(User));

        m_server->resume();
        QTRY_VERIFY_WITH_TIMEOUT(userShown(window).contains(User), 5000);
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
        QTRY_COMPARE(fireRows(window), 1);
        QVERIFY(firstFire.seen);
        QVERIFY(firstFire.treeItems > 0);
        QVERIFY2(firstFire.userText.contains(User), qPrintable(firstFire.userText));
        QVERIFY2(!sink.texts().contains(QStringLiteral("用户名或密码错误")), qPrintable(sink.texts().join('|')));
        QCOMPARE(m_server->commands().count(QStringLiteral("Login")), 1);
        QCOMPARE(int(loginState), 1);
    }

    // 重新登录 with a wrong password: the station stays logged in as it was,
    // and the next fire is shown at once.
    void refusedSwitchChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("another account") << QStringLiteral("chief");
        QTest::newRow("the same account") << User;
    }

    void refusedSwitchChangesNothing()
    {
        QFETCH(QString, name);
        CRecordingMessageSink sink;
        m_server->answerLogins(User, Password, 0);
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(start(window));
        QTRY_VERIFY_WITH_TIMEOUT(userShown(window).contains(User), 5000);
        m_server->sendJoined(CFakeClientServer::currentList({fireOn(QStringLiteral("D1"), 3)}));
        QTRY_COMPARE(fireRows(window), 1);
        const QString userBefore = userShown(window);

        // The wrong password, then the dialog cancelled; a third dialog (the
        // station logged out) would log in again.
        m_switchAnswers = {LoginAnswer{true, false, name, QStringLiteral("wrong"), QStringLiteral("127.0.0.1")},
                           LoginAnswer(), LoginAnswer{true, false, User, Password, QStringLiteral("127.0.0.1")}};
        m_server->clear();
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QStringLiteral("重新登录")));
        QTRY_VERIFY_WITH_TIMEOUT(sink.texts().contains(QStringLiteral("用户名或密码错误")), 5000);
        QTRY_COMPARE(m_askedModes.count(2), 2);
        QVERIFY(!m_server->commands().contains(QStringLiteral("LogOut")));
        QCOMPARE(userShown(window), userBefore);
        QCOMPARE(int(loginState), 1);
        QCOMPARE(fireRows(window), 1);
        m_server->send(fireOn(QStringLiteral("D2"), 4));
        QTRY_COMPARE(fireRows(window), 2);
    }
};

QTEST_MAIN(tst_LoginJourney)
#include "tst_loginjourney.moc"
