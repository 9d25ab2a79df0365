// A station that cannot show events, on the real main window against a fake
// server on loopback: its main screen says so across its width while the
// server is gone and takes it back when it returns; the link button is not
// green meanwhile; a reset pressed then is told not to have left; and the
// start-up login dialog left alone sends nothing the operator has not
// confirmed.

#include "CClientFixture.h"
#include "CFakeClientServer.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CSilentSound.h"
#include "ClientWindowSession.h"
#include "EventRecord.h"
#include "LoginJourneySite.h"
#include "MainWindow.h"
#include "QLogin.h"
#include "QTopWidget.h"
#include "StatusBar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
constexpr int LinkButton = 17;

QLabel *banner(MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("blindBanner"));
}

bool bannerShown(MainWindow &window)
{
    QLabel *label = banner(window);
    return label && label->isVisible() && !label->text().isEmpty();
}

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}
} // namespace

class tst_BlindStation : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<MainWindow> m_window;
    quint16 m_nPort = 0;

    QStringList filedContents() const
    {
        if (!QTest::qWaitFor([this] { return m_window->runLog()->pendingRecords().isEmpty(); }, 3000))
            return {QStringLiteral("rows still queued")};
        QStringList contents;
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("blind reader"));
            reader.setDatabaseName(m_fixture.path() + QStringLiteral("/EventRec.db"));
            if (reader.open()) {
                QSqlQuery query(QStringLiteral("select content from EventRecord order by id"), reader);
                while (query.next())
                    contents << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("blind reader"));
        return contents;
    }

    // The link is cut and the server does not take the station back.
    bool serverGone()
    {
        m_nPort = m_server->port();
        m_server->stopListening();
        m_server->dropClient();
        return m_server->waitForClientGone();
    }

    bool serverBack()
    {
        m_server->clear();
        if (!m_server->listen(QHostAddress::LocalHost, m_nPort))
            return false;
        if (!m_server->waitForClient(5000) || !m_server->waitForMessages(1, 5000))
            return false;
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        m_server->sendJoined(CFakeClientServer::currentList({}));
        return QTest::qWaitFor([this] { return !bannerShown(*m_window); }, 5000);
    }

private slots:
    void initTestCase()
    {
        MainWindow::setExitFunction([](int) {});
        CSilentSound::install();
    }

    void init()
    {
        QVERIFY(m_fixture.loadShippedSite());
        QVERIFY(m_fixture.writeLayout(LoginJourneySite::siteLayout()));
        QFile::remove(m_fixture.path() + QStringLiteral("/EventRec.db"));
        ClientWindowSession::answerWithAccessCode();
    }

    void cleanup()
    {
        m_window.reset();
        m_server.reset();
        QLogin::setTimeoutMs(0);
        CUserLogin::setDefaultPrompt(nullptr);
        loginState = 0;
    }

    // Logged in, the screen shows no banner and a green link button.  The
    // server goes: the banner says across the screen that what it shows is
    // not the site's state, and the link button shows a fault.  The server
    // comes back: the banner goes, the status bar says the station is back.
    void screenSaysItIsBlindWhileTheServerIsGone()
    {
        CRecordingMessageSink sink;
        QVERIFY(ClientWindowSession::openAfresh(m_fixture.path(), m_server, m_window));
        m_window->clientSocket()->setIntervals(50, 60000);
        QPushButton *link = m_window->topWidget()->categoryButton(LinkButton);
        QVERIFY(link);
        QTRY_VERIFY(!bannerShown(*m_window));
        const QString live = link->styleSheet();

        QVERIFY(serverGone());
        QTRY_VERIFY(bannerShown(*m_window));
        const QString told = banner(*m_window)->text();
        QVERIFY2(told.contains(QStringLiteral("失去联系")), qPrintable(told));
        QVERIFY(banner(*m_window)->width() > m_window->width() / 2);
        QVERIFY2(link->styleSheet() != live, qPrintable(link->styleSheet()));

        QVERIFY(serverBack());
        QTRY_COMPARE(link->styleSheet(), live);
        const QString back = m_window->statusBar()->messageLabel()->text();
        QVERIFY2(back.contains(QStringLiteral("已恢复与服务器的连接")), qPrintable(back));
    }

    // 复位 while the server is gone: nothing can leave, the run log and the
    // status bar say so, and no row says the operator reset the controller.
    void resetWhileBlindIsToldNotSent()
    {
        CRecordingMessageSink sink;
        QVERIFY(ClientWindowSession::openAfresh(m_fixture.path(), m_server, m_window));
        m_window->clientSocket()->setIntervals(50, 60000);
        m_window->runLog()->writeTimer().start(20);
        QVERIFY(serverGone());
        QTRY_VERIFY(bannerShown(*m_window));
        QTest::mouseClick(m_window->topWidget()->resetButton(), Qt::LeftButton);
        const QString notSent = QStringLiteral("复位命令未发送：本站未登录服务器");
        QTRY_VERIFY(filedContents().contains(notSent));
        QVERIFY(!filedContents().contains(QStringLiteral("用户点击复位按钮")));
        QVERIFY2(m_window->statusBar()->messageLabel()->text().contains(notSent),
                 qPrintable(m_window->statusBar()->messageLabel()->text()));
    }

    // A new site: no account stored.  The operator types the account into
    // the start-up login and does not confirm it: when the dialog's time
    // runs out nothing goes to the server and the entries stay; Return sends
    // what was typed.
    void startupLoginLeftAloneSendsNothingUnconfirmed()
    {
        CRecordingMessageSink sink;
        CUserLogin::setDefaultPrompt(&QLogin::ask);
        QLogin::setTimeoutMs(300);
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
        // The operator looks at the screen while the dialog runs its own
        // loop: types the account, waits past the dialog's time, notes what
        // is there, then presses Return.
        QPointer<QLogin> dialog;
        bool lookedAfterTimeout = false;
        bool stayedOpen = false;
        QStringList entriesLeft;
        bool sentBeforeReturn = true;
        QTimer operatorAtScreen;
        connect(&operatorAtScreen, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QLogin *>(QApplication::activeModalWidget());
            if (shown && shown != dialog) {
                dialog = shown;
                typeInto(shown->m_edit_serverIP, QStringLiteral("127.0.0.1"));
                typeInto(shown->m_edit_username, LoginJourneySite::User);
                typeInto(shown->m_edit_password, LoginJourneySite::Password);
                return;
            }
            if (lookedAfterTimeout || !dialog || !dialog->timeoutPassed())
                return;
            lookedAfterTimeout = true;
            stayedOpen = dialog->isVisible();
            entriesLeft = QStringList{dialog->m_edit_username->text(), dialog->m_edit_password->text()};
            sentBeforeReturn = m_server->commands().contains(QStringLiteral("Login"));
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        operatorAtScreen.start(20);
        m_window.reset(new MainWindow(nullptr, m_fixture.path()));
        QVERIFY(LoginJourneySite::start(*m_window, *m_server));
        m_window->login()->setAnswerWaitMs(600000);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->commands().contains(QStringLiteral("Login")), 10000);
        operatorAtScreen.stop();
        QVERIFY(lookedAfterTimeout);
        QVERIFY(stayedOpen);
        QCOMPARE(entriesLeft, (QStringList{LoginJourneySite::User, LoginJourneySite::Password}));
        QVERIFY(!sentBeforeReturn);
        const QJsonObject login = m_server->messages().at(m_server->commands().indexOf(QStringLiteral("Login")));
        QCOMPARE(login.value(QStringLiteral("t")).toString(), LoginJourneySite::User);
        QCOMPARE(login.value(QStringLiteral("u")).toString(), LoginJourneySite::Password);
    }
};

QTEST_MAIN(tst_BlindStation)
#include "tst_blindstation.moc"
