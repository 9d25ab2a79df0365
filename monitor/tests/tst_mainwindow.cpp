#include "CClientFixture.h"
#include "CAlarmSound.h"
#include "CClientSocket.h"
#include "CFakeClientServer.h"
#include "CKioskPlatform.h"
#include "CUserLogin.h"
#include "CDevice.h"
#include "QClickedLabel.h"
#include "CEnterLeaveSplitter.h"
#include "CProject.h"
#include "CTestLayout.h"
#include "EventRecord.h"
#include "QBottomWidget.h"
#include "QProjectWidget.h"
#include "QSystemWidget.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "StatusBar.h"
#include "CRecordingMessageSink.h"
#include "CSysConfig.h"
#include "MainWindow.h"
#include "QZoneGraphicsScene.h"
#include "QDlgDeviceList.h"
#include "QDialogSetClient.h"
#include "QZoneGraphicsView.h"
#include "CNoticeLine.h"
#include "SystemPorts.h"
#include "SystemMenuClicks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Two zones with one device each, numbered 1 and 2 by the client in this order. Only f1.png is
// written by initTestCase, so gone.png gives every window built on this layout one missing
// picture. Other tests edit the resulting XML by exact text, for example left="190" top="90" or
// the name 二层; after changing a value here, those replacements must be adapted too.
QByteArray siteLayout()
{
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"), QStringLiteral("f1.png"))
        .device(CTestLayout::Device(QStringLiteral("D1"), 2, 3).at(90, 90))
        .zone(QStringLiteral("二层"), QStringLiteral("gone.png"))
        .device(CTestLayout::Device(QStringLiteral("D2"), 2, 4).at(190, 90))
        .xml();
}
}

class tst_MainWindow : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run. init() removes only the layout and config.ini, so pictures
    // and the event database EventRec.db carry over from test to test.
    CClientFixture m_fixture;
    // Exit codes the window asked for. The replaced exit function returns to its caller, so the
    // program runs on and a test can still inspect the window after an exit was requested.
    QList<int> m_exits;
    // Renewed by init() for each test, so the message and connection counts start from nothing.
    std::unique_ptr<CFakeClientServer> m_server;
    // Kept as a member so that tests which install their own default prompt can restore this one
    // before they end.
    LoginPrompt m_defaultPrompt;

    // The start-up login goes to the fake server, which answers when the
    // test says so.
    void useFakeServer(MainWindow &window)
    {
        // Has to be called before events run: the constructor leaves the start-up at stage 0, and
        // the login is sent from the later stages. A call after waitForStartup would come too late
        // to redirect it.
        window.login()->setServerPort(m_server->port());
        // Ten minutes, far beyond the 5 s and 3 s waits of the helpers below, so the client does
        // not give up on an answer that the test is holding back.
        window.login()->setAnswerWaitMs(600000);
    }

    // May be called again once the start-up is over, as logIn does after a test has already
    // waited: the stage check then answers at once, where waiting for a signal that has already
    // been sent would run into the timeout.
    bool waitForStartup(MainWindow &window)
    {
        QSignalSpy finished(&window, &MainWindow::startupFinished);
        return window.startupStage() >= 4 || finished.wait(5000);
    }

    // The server accepts the start-up login: the client takes it as it reads it.
    bool logIn(MainWindow &window)
    {
        // Exactly one Login command is expected in all; a test that makes the client send
        // something else first gets false here. The calls must be wrapped in QVERIFY, since a
        // failure is only reported through the return value.
        if (!waitForStartup(window) || !m_server->waitForMessages(1))
            return false;
        if (m_server->commands() != QStringList{QStringLiteral("Login")})
            return false;
        // Only now does the server accept the account. Until this message a test can look at the
        // window in its state before the login.
        m_server->send(CFakeClientServer::message(QStringLiteral("LogOK")));
        QElapsedTimer timer;
        timer.start();
        // The answer travels through a real socket, so events have to run before the client can
        // read it. They run in slices of 5 ms until the client sets loginState to 1, or for 3 s at
        // most; init() has set it to 0, so a 1 cannot be left from an earlier test.
        while (loginState != 1 && timer.elapsed() < 3000)
            CFakeClientServer::runEvents(5);
        if (loginState != 1)
            return false;
        return true;
    }

private slots:
    // Runs once, before the first test. The replacements made here are process-wide and must be in
    // place before any MainWindow is built.
    void initTestCase()
    {
        // Without this an exit request would end the test program itself; here it only leaves its
        // code in m_exits.
        MainWindow::setExitFunction([this](int code) { m_exits.append(code); });
        // The start-up login takes the stored account to the fake server on
        // loopback; every rights dialog is answered with the access code.
        m_defaultPrompt = [](int mode, const QString &, const QString &name, const QString &password, QWidget *) {
            if (mode == 1)
                return LoginAnswer{true, false, name, password, QStringLiteral("127.0.0.1")};
            return LoginAnswer{true, false, QStringLiteral("119"), QStringLiteral("119"), QString()};
        };
        CUserLogin::setDefaultPrompt(m_defaultPrompt);
        // A fire event would otherwise start a real alarm sound; with play and stop empty, the
        // tests need no audio device.
        CAlarmSound::setFactory([](const QString &path, QObject *parent) -> CAlarmSound * {
            class CSilentSound : public CAlarmSound
            {
            public:
                using CAlarmSound::CAlarmSound;
                void play() override {}
                void stop() override {}
            };
            return new CSilentSound(path, parent);
        });
        m_fixture.loadDefaults();
        // The size is checked again in stagedStartupShowsTheFirstZone, where a decoded picture of
        // 640 x 480 proves that this very file was loaded.
        QImage bitmap(640, 480, QImage::Format_RGB32);
        bitmap.fill(Qt::darkCyan);
        QVERIFY(bitmap.save(m_fixture.path() + QStringLiteral("/Project/Client/f1.png")));
    }

    // Qt Test calls this before each test function and before each row of a data-driven one, so
    // every row also starts without a layout and without settings. A test that needs either writes
    // it before it builds the window.
    void init()
    {
        m_exits.clear();
        QFile::remove(m_fixture.layoutPath());
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        // A global the client sets on login. Left at 1 it would make logIn succeed without any
        // answer from the server.
        loginState = 0;
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    // Called after the test function has returned, also after a failed check. The window was a
    // local of that function and is already gone, so the server outlives its client.
    void cleanup()
    {
        m_server.reset();
        loginState = 0;
    }

    void leftoversOfTheSettingsFileAreRemoved()
    {
        QTemporaryDir folder;
        // Leftovers are names that go on after "config.ini." or "oldconfig.ini.".
        const QStringList removed{"config.ini.tmp", "config.ini.Ab12", "oldconfig.ini.x"};
        // Each name stays for its own reason: the settings file itself has nothing after it,
        // myconfig.ini has other text in front, Config.ini.tmp differs in case, and configXini.tmp
        // shows that the dot is matched as a dot and not as any character.
        const QStringList kept{"config.ini", "myconfig.ini", "Config.ini.tmp", "configXini.tmp"};
        for (const QString &name : removed + kept) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The name fits the pattern of the leftovers, but it is a folder.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("config.ini.d")));   // folders stay
        MainWindow::removeSettingsLeftovers(folder.path());
        for (const QString &name : removed)
            QVERIFY2(!QFile::exists(folder.filePath(name)), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFile::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("config.ini.d"))).isDir());
    }

    // The stored value has the form name!password. Without a mark the whole value is the name, so
    // "li" stays "li"; with nothing before the mark the name is empty.
    void dutyUserIsTheNameBeforeTheMark_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("user");
        QTest::newRow("name and password") << "zhang!secret" << "zhang";
        QTest::newRow("no mark") << "li" << "li";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("empty name") << "!pw" << "";
    }

    void dutyUserIsTheNameBeforeTheMark()
    {
        QFETCH(QString, value);
        QFETCH(QString, user);
        QCOMPARE(MainWindow::dutyUserOf(value), user);
    }

    void secondInstanceIsRefused()
    {
        QTcpServer running;
        // Holding the guard port plays the part of a client that is already running: the window
        // built below finds it taken and refuses to start.
        QVERIFY(running.listen(QHostAddress::Any, SystemPorts::clientGuard));
        // A first instance would clear this leftover away. A refused one must not, because the
        // folder is in use by the instance that is running.
        QFile leftover(m_fixture.path() + QStringLiteral("/config.ini.tmp"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("图形显示装置系统软件运行中!")});
        QCOMPARE(sink.messages().first().icon, CMessageSink::Critical);
        // One exit with code 0. As the exit function returns here, the half-built window remains,
        // and the checks below show that it stopped before opening its settings.
        QCOMPARE(m_exits, QList<int>{0});
        QVERIFY(!window.isRunningInstance());
        QVERIFY(!window.settings);
        QVERIFY(leftover.exists());   // nothing of the application folder touched
        QVERIFY(!QFile::exists(m_fixture.path() + QStringLiteral("/config.ini")));
    }

    void settingsAreReadAtConstruction()
    {
        {
            // The extra scope matters: QSettings writes its file at the latest when it is
            // destroyed, and the window reads the file in its constructor.
            QSettings ini(m_fixture.path() + QStringLiteral("/config.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("/Setting/bAutoChange"), 1);
            ini.setValue(QStringLiteral("/Setting/bShowInfo"), 1);
            ini.setValue(QStringLiteral("/Setting/ServerIP"), QStringLiteral("10.1.2.3"));
            // Stored with the password behind the mark; only "wang" may show up as the duty user
            // below.
            ini.setValue(QStringLiteral("/Users/lastuser"), QStringLiteral("wang!pw"));
            ini.setValue(QStringLiteral("/System/SoftName"), QStringLiteral("图形显示"));
            ini.setValue(QStringLiteral("/System/SoftVer"), QStringLiteral("2.1"));
        }
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(window.isRunningInstance());
        const CSysConfig &config = CSysConfig::instance();
        QVERIFY(config.m_bAutoChange);
        QVERIFY(config.m_bShowInfo);
        QCOMPARE(window.serverAddress(), QStringLiteral("10.1.2.3"));
        QCOMPARE(window.dutyUser(), QStringLiteral("wang"));
        QCOMPARE(config.m_strLastUser, QStringLiteral("wang"));
        QCOMPARE(config.m_strSoftName, QStringLiteral("图形显示"));
        QCOMPARE(config.m_strSoftVer, QStringLiteral("2.1"));
        // The title is the product text of the window, not the SoftName stored above.
        QCOMPARE(window.windowTitle(), QStringLiteral("消防控制室图形显示装置软件"));
        // The Chinese interface starts in kiosk mode: the window covers the screen.
        QVERIFY(window.monitorMode());
        QVERIFY(window.isFullScreen());
        QVERIFY(waitForStartup(window));
    }

    void stagedStartupShowsTheFirstZone()
    {
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        // The missing picture of the second zone asks nobody anything: it is
        // reported on the status bar and in the run log once the server link
        // exists, and the start-up goes on by itself.
        QStringList reported;
        // Collects every message box and answers 0. The handler refers to the local list, so it
        // must be taken out again before this function can return.
        CMessageSink::setHandler([&](const CMessageSink::Message &message) {
            reported.append(message.text);
            return 0;
        });
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QStringList logged;
        QStringList statusTexts;
        // Connected before any event runs, so nothing the start-up reports is missed. Only alarms
        // of kind 1 are collected, which leaves the login's own status text (kind 3) out.
        connect(&window, &MainWindow::sendConnectStatus, this,
                [&](const QString &text, bool alarm, int kind) {
                    if (alarm && kind == 1)
                        statusTexts.append(text);
                });
        bool linkMadeFirst = false;
        connect(&window, &MainWindow::sendWriteEventRec, this, [&](const QVariant &record) {
            const EventRecordStru row = EventRecordStru::fromVariant(record);
            logged.append(row.m_strContent);
            // Overwritten with each record, so in the end it tells whether the link existed when
            // the latest record was sent.
            linkMadeFirst = window.clientSocket() != nullptr;
        });
        // The constructor only puts up the window with its loading label; the stages need the
        // event loop, which has not run yet.
        QCOMPARE(window.startupStage(), 0);
        QVERIFY(window.loadingLabel());
        QCOMPARE(window.loadingLabel()->text(), QStringLiteral("工程信息载入中..."));
        QVERIFY(window.isVisible());
        // The result is kept instead of checked on the spot: a failing QVERIFY returns from the
        // function, and the handler would stay installed with a reference to a list that is gone.
        const bool started = waitForStartup(window);
        CMessageSink::resetHandler();
        QVERIFY(started);

        QVERIFY2(reported.isEmpty(), qPrintable(reported.join('\n')));
        // Exactly one record names the file: the missing picture is neither lost nor reported
        // twice. The same count is asked of the status bar below.
        QCOMPARE(logged.filter(QStringLiteral("gone.png")).size(), 1);
        QVERIFY(linkMadeFirst);
        QCOMPARE(statusTexts.filter(QStringLiteral("gone.png")).size(), 1);

        QCOMPARE(window.startupStage(), 4);
        QVERIFY(!window.loadingLabel());
        QCOMPARE(window.project()->m_hashDevices.size(), 2);
        QZoneGraphicsView *view = window.zoneView();
        // Both scenes exist before the login, although none of them is shown yet.
        QCOMPARE(view->scenes().size(), 2);
        // The project overview is shown once the system user is logged in.
        QVERIFY(!view->shownScene());
        QVERIFY(logIn(window));
        QVERIFY(view->shownScene());
        // Number 0 is the overview of the whole project; the zones of the layout count from 1.
        QCOMPARE(view->shownScene()->zoneNumber(), 0);
        QCOMPARE(window.projectTree()->shownItem(), window.projectTree()->topLevelItem(0));
        // A zone's picture is decoded only once the zone is shown.
        QVERIFY(view->findScene(1)->images().isEmpty());
        QVERIFY(view->findScene(1)->findDeviceItem(QStringLiteral("D1")));
        // Shows zone 1 as a choice in the tree would. Its picture is decoded now, while zone 2,
        // which was not shown, still holds none.
        view->onZoneView(1, QString(), QString());
        QCOMPARE(view->findScene(1)->images().value(1).size(), QSize(640, 480));
        QVERIFY(view->findScene(2)->images().isEmpty());
        QVERIFY(window.xmlProject);
    }

    // A site of many floor plans starts without rendering any of them: a
    // drawing is rendered when its zone is shown.
    void startupRendersNoFloorPlanAhead()
    {
        QFile plan(m_fixture.path() + QStringLiteral("/Project/Client/plan.svg"));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        // The drawing measures 400 x 300, which is the size the rendered picture must have at the
        // end of the test.
        plan.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 300\" width=\"400\" "
                   "height=\"300\"><rect width=\"400\" height=\"300\" fill=\"#3060c0\"/></svg>");
        plan.close();
        QByteArray layout = siteLayout();
        layout.replace("f1.png", "plan.svg");
        QVERIFY(m_fixture.writeLayout(layout));
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(waitForStartup(window));
        QZoneGraphicsScene *scene = window.zoneView()->findScene(1);
        // The scene already knows that its background is a drawing, yet holds no picture: reading
        // the layout and rendering are separate steps.
        QVERIFY(scene->isSvgBackground());
        QVERIFY(scene->images().isEmpty());
        window.zoneView()->onZoneView(1, QString(), QString());
        // One call to show the zone renders one picture, stored under key 1.
        QCOMPARE(scene->images().keys(), QList<int>{1});
        QCOMPARE(scene->images().value(1).size(), QSize(400, 300));
    }

    void startupLogsInWithTheStoredAccount()
    {
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        {
            // The stored account and address are what the login dialog must offer. The answer
            // below changes only the address, so the test can tell the stored one from the one
            // actually used.
            QSettings ini(m_fixture.path() + QStringLiteral("/config.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("/Admin/user"), QStringLiteral("op"));
            ini.setValue(QStringLiteral("/Admin/pwd"), QStringLiteral("s3cret"));
            ini.setValue(QStringLiteral("/Setting/ServerIP"), QStringLiteral("10.1.2.3"));
            ini.setValue(QStringLiteral("/Setting/bAutoChange"), 1);
        }
        QList<int> modes;
        QStringList defaults;
        CUserLogin::setDefaultPrompt([&](int mode, const QString &server, const QString &name,
                                         const QString &password, QWidget *) {
            modes.append(mode);
            defaults << server << name << password;
            return LoginAnswer{true, false, name, password, QStringLiteral("127.0.0.1")};
        });
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(waitForStartup(window));
        // The account is asked for once, in mode 1, before the server has said anything.
        QCOMPARE(modes, QList<int>{1});
        QCOMPARE(defaults, QStringList({QStringLiteral("10.1.2.3"), QStringLiteral("op"), QStringLiteral("s3cret")}));
        QVERIFY(m_server->waitForMessages(1));
        QCOMPARE(m_server->commands(), QStringList{QStringLiteral("Login")});
        // Nothing is built before the server has accepted the account.
        QVERIFY(window.systemTree());
        QCOMPARE(window.projectTree()->topLevelItemCount(), 0);
        // bAutoChange is set in the file, but the switching of zones waits for the login, as there
        // is no tree to walk through yet.
        QVERIFY(!window.projectTree()->switchTimer.isActive());

        // Created after the start-up, so only the status texts caused by the login are counted:
        // two, the first of them naming the user.
        QSignalSpy status(&window, &MainWindow::sendConnectStatus);
        QVERIFY(logIn(window));
        QCOMPARE(window.serverAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window.settings->value(QStringLiteral("/Setting/ServerIP")).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(window.windowTitle(), QStringLiteral("消防控制室图形显示装置软件"));
        // With a single system in the layout its tree is of no use and is removed, so the pointer
        // turns null; a layout with two systems keeps it.
        QVERIFY(!window.systemTree());
        QCOMPARE(window.projectTree()->topLevelItemCount(), 1);
        QVERIFY(window.projectTree()->switchTimer.isActive());
        QCOMPARE(window.projectTree()->switchTimer.interval(), 5000);
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.first(), QVariantList({QStringLiteral("op"), true, 3}));
        QVERIFY(sink.texts().isEmpty());   // no login complaint, no question about the missing picture
        window.projectTree()->switchTimer.stop();
        CUserLogin::setDefaultPrompt(m_defaultPrompt);
    }

    // The operator takes a while over the start-up login, and the server
    // closes every connection that has not logged in: the client connects
    // only for the login, and its run log holds no network fault, only the
    // link the login opened.
    void slowStartupLoginFilesNoNetworkFault()
    {
        m_server.reset(new CFakeClientServer);
        // A fixed port this time, not a free one: a connection the client opened on its protocol
        // port ahead of the login would arrive at this server and be noticed. useFakeServer then
        // sends the login to the same port.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, SystemPorts::clientProtocol));
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        // Null while the window is being built. The prompt is installed before the window exists
        // and may only touch it once this is set.
        MainWindow *shown = nullptr;
        int closedBeforeLogin = 0;
        CUserLogin::setDefaultPrompt([&](int mode, const QString &, const QString &name, const QString &password,
                                         QWidget *) {
            if (mode == 1 && shown) {
                // The reconnection interval shortened: the while the
                // operator reads the dialog needs not be long.
                shown->clientSocket()->setIntervals(20, 60000);
                QElapsedTimer reading;
                reading.start();
                // 400 ms is room for about twenty attempts at the shortened interval of 20 ms.
                // Each connection found is dropped and counted, as a server does with clients that
                // have not logged in.
                while (reading.elapsed() < 400) {
                    if (m_server->hasClient()) {
                        m_server->dropClient();
                        ++closedBeforeLogin;
                    }
                    CFakeClientServer::runEvents(10);
                }
            }
            return LoginAnswer{true, false, name, password, QStringLiteral("127.0.0.1")};
        });
        // Rows of earlier tests of the folder stay out of the count.
        int earlierRows = 0;
        {
            // A named connection of its own, so the default connection is left alone. It lives in
            // an inner scope because Qt wants every database and query object gone before
            // removeDatabase is called.
            QSqlDatabase earlier = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("earlier"));
            earlier.setDatabaseName(m_fixture.path() + QStringLiteral("/EventRec.db"));
            QSqlQuery last(earlier);
            // The highest id marks where this test's rows begin: if it is 12, only 13 and above
            // are read later. An empty table gives null and a missing table a failed query; both
            // leave the mark at 0.
            if (earlier.open() && last.exec(QStringLiteral("select max(id) from EventRecord")) && last.next())
                earlierRows = last.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("earlier"));
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        shown = &window;
        useFakeServer(window);
        QVERIFY(logIn(window));
        CUserLogin::setDefaultPrompt(m_defaultPrompt);
        QCOMPARE(closedBeforeLogin, 0);
        // Together with the zero above: the one connection ever made is the one the login opened.
        QCOMPARE(m_server->connectionCount(), 1);
        // The run log stores its records in batches; without this the query below could miss those
        // still waiting.
        window.runLog()->saveAll();
        QStringList network;
        QSqlQuery rows(QSqlDatabase::database());
        QVERIFY(rows.exec(QStringLiteral("select content from EventRecord where id > %1 order by id").arg(earlierRows)));
        while (rows.next()) {
            if (rows.value(0).toString().contains(QStringLiteral("网络通讯")))
                network << rows.value(0).toString();
        }
        // One row only. A fault row, or a second report that the network is fine, would both fail
        // here.
        QCOMPARE(network, QStringList{QStringLiteral("网络通讯正常")});
    }

    // A layout of two systems keeps the system tree, fills it with both
    // and says so in the title once the system user is in.
    void layoutOfTwoSystemsKeepsTheSystemTree()
    {
        QByteArray layout = siteLayout();
        // Gives the second device another controller type, 31 in place of 250, and with it a
        // second system. The text must match the generated XML character by character.
        layout.replace(R"(onecode="4" left="190" top="90" width="20" height="20" imageid="1" controllertype="250")",
                       R"(onecode="4" left="190" top="90" width="20" height="20" imageid="1" controllertype="31")");
        // A replacement that matches nothing leaves the layout as it was, and the test would
        // quietly run with one system.
        QVERIFY(layout != siteLayout());
        QVERIFY(m_fixture.writeLayout(layout));
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(logIn(window));
        QCOMPARE(window.windowTitle(), QStringLiteral("消防控制室图形显示装置多系统软件"));
        QVERIFY(window.systemTree());
        QVERIFY(window.systemTree()->isVisible());
        QCOMPARE(window.systemTree()->topLevelItemCount(), 2);
        window.projectTree()->switchTimer.stop();
    }

    void cancelledStartupLoginEndsTheProgramAtOnce()
    {
        CUserLogin::setDefaultPrompt([](int, const QString &, const QString &, const QString &, QWidget *) {
            // An answer with its defaults counts as a cancelled dialog.
            return LoginAnswer{};
        });
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        // The start-up still reports its end, because the recorded exit does not stop the program.
        QVERIFY(waitForStartup(window));
        CUserLogin::setDefaultPrompt(m_defaultPrompt);
        QCOMPARE(m_exits, QList<int>{0});
        // No question asked, and no box for the missing layout.
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
        QVERIFY(!m_server->hasClient());   // nothing went to the server
        // What the run log held waiting for its next batch is stored before
        // the end.
        QVERIFY(window.runLog()->pendingRecords().isEmpty());
    }

    // A site whose layout is not yet published still starts and connects by
    // itself: the missing layout goes to the status bar and the run log once
    // the server link exists, with no box to wait on.
    void missingLayoutGivesAMessageAndAnEmptyPicture()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        const QString problem = QStringLiteral("无法打开工程文件，请退出系统并检查工程数据！");
        QStringList statusTexts;
        connect(&window, &MainWindow::sendConnectStatus, this, [&](const QString &text, bool alarm, int kind) {
            if (alarm && kind == 1)
                statusTexts.append(text);
        });
        bool linkMadeFirst = false;
        QStringList logged;
        connect(&window, &MainWindow::sendWriteEventRec, this, [&](const QVariant &record) {
            logged.append(EventRecordStru::fromVariant(record).m_strContent);
            linkMadeFirst = window.clientSocket() != nullptr;
        });
        QVERIFY(waitForStartup(window));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
        // Exactly one status text, while the run log below may hold other records besides this
        // one.
        QCOMPARE(statusTexts, QStringList{problem});
        QVERIFY(logged.contains(problem));
        QVERIFY(linkMadeFirst);
        QVERIFY(window.zoneView()->scenes().isEmpty());
        QVERIFY(!window.loadingLabel());
        QVERIFY(!window.xmlProject);
    }

    // A layout refused part way (broken, or past a limit of a layout file)
    // is told on the screen for as long as the client runs, not only in the
    // log: the zone tree holds only what was read before.
    void refusedLayoutIsToldOnScreen_data()
    {
        QTest::addColumn<QByteArray>("layout");
        // The first zone is closed with a wrong tag name, so the XML breaks between the zones. The
        // searched text includes the line break and the indentation of the generated file.
        QByteArray broken = siteLayout();
        broken.replace("</zone>\n    <zone name=\"二层\"", "</zon>\n    <zone name=\"二层\"");
        QTest::newRow("broken") << broken;
        QByteArray attributes;
        // Adds a0="1" up to a69="1" to the second zone. The XML stays well formed; it is refused
        // for the number of attributes alone.
        for (int i = 0; i < 70; ++i)
            attributes += QStringLiteral(" a%1=\"1\"").arg(i).toUtf8();
        QByteArray overCap = siteLayout();
        overCap.replace("<zone name=\"二层\"", "<zone name=\"二层\"" + attributes);
        QTest::newRow("over the attribute cap") << overCap;
    }

    void refusedLayoutIsToldOnScreen()
    {
        QFETCH(QByteArray, layout);
        // Makes sure that the replacement in the data function really found its text.
        QVERIFY(layout != siteLayout());
        QVERIFY(m_fixture.writeLayout(layout));
        CRecordingMessageSink sink;
        // Expected warnings must be announced before they are printed. Qt Test also fails the test
        // when an announced message does not come, so these two lines check the logging as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("layout: config.xml line")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("client: 工程文件第")));
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(waitForStartup(window));
        QVERIFY2(sink.texts().isEmpty(), qPrintable(sink.texts().join('\n')));
        QLabel *notice = window.topWidget()->noticeLine();
        // Polled, since the notice may become visible only after further events have run.
        QTRY_VERIFY(notice->isVisible());
        QVERIFY2(notice->text().contains(QStringLiteral("监控画面不完整")), qPrintable(notice->text()));
    }

    void sidebarStartsLockedAndTogglesWriteSettings()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        // No event has run since the constructor, so the checks from here to waitForStartup cover
        // the window at stage 0. Without a config.ini both options are off.
        QVERIFY(!window.autoChangeBox()->isChecked());
        QVERIFY(!window.showInfoBox()->isChecked());
        QCOMPARE(window.lockButton()->toolTip(), QStringLiteral("自动收起侧边栏"));
        // -1 means that the side bar does not count down at all: it is locked and stays open.
        QCOMPARE(window.sidebar()->leaveDelay(), -1);
        QVERIFY(!window.systemTree()->isVisible());
        QVERIFY(window.projectTree()->isVisible());

        window.autoChangeBox()->setChecked(true);
        // setChecked runs the connected slot directly, so the setting can be read back in the next
        // statement. It is stored as "1" or "0".
        QCOMPARE(window.settings->value(QStringLiteral("/Setting/bAutoChange")).toString(), QStringLiteral("1"));
        QVERIFY(CSysConfig::instance().m_bAutoChange);
        QVERIFY(window.projectTree()->switchTimer.isActive());   // at once, before any login
        QCOMPARE(window.projectTree()->switchTimer.interval(), 5000);
        window.autoChangeBox()->setChecked(false);
        QVERIFY(!window.projectTree()->switchTimer.isActive());
        QCOMPARE(window.settings->value(QStringLiteral("/Setting/bAutoChange")).toString(), QStringLiteral("0"));
        window.showInfoBox()->setChecked(true);
        QVERIFY(CSysConfig::instance().m_bShowInfo);
        QCOMPARE(window.settings->value(QStringLiteral("/Setting/bShowInfo")).toString(), QStringLiteral("1"));

        // The button acts on the press, not on the click, so the signal is emitted by hand. It
        // turns the lock into automatic hiding, and the countdown starts although no mouse has
        // left the bar.
        emit window.lockButton()->pressed();
        QVERIFY(window.isSidebarAutoHide());
        QCOMPARE(window.lockButton()->toolTip(), QStringLiteral("锁定侧边栏"));
        QCOMPARE(window.sidebar()->leaveDelay(), 15);
        QVERIFY(window.sidebar()->isCountingLeave());
        emit window.sidebar()->enter(false);   // the side bar folds away
        QVERIFY(!window.sidebar()->isVisible());
        emit window.sidebarButton()->pressed();
        QVERIFY(window.sidebar()->isVisible());
        QVERIFY(waitForStartup(window));
        QVERIFY(window.sidebarButton()->isVisible());
    }

    void panelsAreWiredOnceTheServerLinkExists()
    {
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(!window.clientSocket());
        QVERIFY(waitForStartup(window));
        // One system: the system tree is wired, then removed by the login.
        QSystemWidget *systemTree = window.systemTree();
        QVERIFY(systemTree);
        // disconnect serves as a probe here: it returns true only if it removed a connection, so
        // true and then false proves that there was exactly one. This has to come before logIn,
        // which deletes the tree.
        QVERIFY(disconnect(systemTree, &QSystemWidget::sendSysChanged, window.zoneView(),
                           &QZoneGraphicsView::onSysChanged));
        QVERIFY(!disconnect(systemTree, &QSystemWidget::sendSysChanged, window.zoneView(),
                            &QZoneGraphicsView::onSysChanged));
        QVERIFY(logIn(window));
        QVERIFY(!window.systemTree());
        CClientSocket *link = window.clientSocket();
        QVERIFY(link);
        CProject *project = window.project();
        QTabEventWidget *events = window.eventWidget;
        QZoneGraphicsView *view = window.zoneView();
        QProjectWidget *tree = window.projectTree();
        StatusBar *bar = window.statusBar();
        EventRecord *log = window.runLog();

        // The tree opens on the overview; the operator picks the first zone.
        QCOMPARE(view->shownScene()->zoneNumber(), 0);
        // A real click, so the signal chain from the tree to the view, the status bar and the
        // bottom panel is exercised as a whole. The item's rectangle is in viewport coordinates,
        // which is why the click goes to the viewport.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->OnFindTreeItem(1)).center());
        QCOMPARE(view->shownScene(), view->findScene(1));
        QCOMPARE(bar->zoneLabel()->text(), QStringLiteral("当前平面：一层"));
        QCOMPARE(tree->shownItem(), tree->OnFindTreeItem(1));
        QCOMPARE(window.bottomWidget()->controllerList()->currentText(), QStringLiteral("1"));
        // The label shows the factor as a percentage: 1.5 becomes 150%.
        view->setZoom(1.5);
        QCOMPARE(bar->zoomLabel->text(), QStringLiteral("缩放:150%"));

        // A fire from the server is seen on the top panel and its zone shown.
        QString secondFloorDevice;
        // The keys of the hash are made by the project, so the device is found by its zone number.
        // Zone 2 is used because zone 1 is on show, and the jump would otherwise not be seen.
        for (auto it = project->m_hashDevices.cbegin(); it != project->m_hashDevices.cend(); ++it)
            if (it.value()->m_nZoneNo == 2)
                secondFloorDevice = it.key();
        QVERIFY(!secondFloorDevice.isEmpty());
        // Emitted straight from the link, as if the server had sent it; everything behind the
        // signal is the real wiring.
        emit link->receiveServerData(QVariant::fromValue(CClientFixture::serverEvent(1, 1, secondFloorDevice)));
        QTopWidget *top = window.topWidget();
        QCOMPARE(top->eventCount(1), 1);
        QVERIFY(!top->categoryButton(1)->styleSheet().isEmpty());
        QVERIFY(!top->firstAlarmLine()->isHidden());
        QVERIFY(top->firstAlarmLine()->text().contains(secondFloorDevice));
        QCOMPARE(view->shownScene(), view->findScene(2));
        QCOMPARE(tree->shownItem(), tree->OnFindTreeItem(2));

        // Each connection exists exactly once: the first disconnect succeeds,
        // a second finds nothing.
#define CONNECTED_ONCE(sender, signal, receiver, slot)                  \
    QVERIFY2(disconnect(sender, signal, receiver, slot), #signal);      \
    QVERIFY2(!disconnect(sender, signal, receiver, slot), #signal " twice")
        // These checks take the window apart: every connection tested is gone afterwards. Checks
        // of behaviour therefore belong above this line, and each connection may be listed only
        // once.
        CONNECTED_ONCE(link, &CClientSocket::receiveServerData, project, &CProject::onServerEvent);
        // A new server connection clears nothing itself: the server's list
        // of current events after the login replaces what is shown.
        QVERIFY(!disconnect(link, &CClientSocket::onServerConnected, project, &CProject::onBtnReset));
        CONNECTED_ONCE(project, &CProject::sendDeviceEvent, events, &QTabEventWidget::onDeviceEvent);
        CONNECTED_ONCE(project, &CProject::sendSystemEvent, events, &QTabEventWidget::onSystemEvent);
        // One signal can serve several receivers. This one goes to the event table, the bottom
        // panel and, further down, the top panel, and each pair is checked for itself.
        CONNECTED_ONCE(project, &CProject::sendSystemEvent, window.bottomWidget(), &QBottomWidget::onSystemEvent);
        CONNECTED_ONCE(events, &QTabEventWidget::FindDevice, project, &CProject::onFindDevice);
        CONNECTED_ONCE(events, &QTabEventWidget::FindScene, view, &QZoneGraphicsView::onFindScene);
        CONNECTED_ONCE(events, &QTabEventWidget::locateCenter, view, &QZoneGraphicsView::slotLocateCenter);
        CONNECTED_ONCE(events, &QTabEventWidget::treeItemClicked, tree, &QProjectWidget::onItemClicked);
        CONNECTED_ONCE(events, &QTabEventWidget::FindTreeItem, tree, &QProjectWidget::OnFindTreeItem);
        CONNECTED_ONCE(view, &QZoneGraphicsView::FindDevice, project, &CProject::onFindDevice);
        CONNECTED_ONCE(view, &QZoneGraphicsView::treeItemClicked, tree, &QProjectWidget::onItemClicked);
        CONNECTED_ONCE(view, &QZoneGraphicsView::FindTreeItem, tree, &QProjectWidget::OnFindTreeItem);
        // The run log takes records from three senders: the window here, the project and the top
        // panel below. A connection made twice would file each of their records twice.
        CONNECTED_ONCE(&window, &MainWindow::sendWriteEventRec, log, &EventRecord::onWriteEventRec);
        CONNECTED_ONCE(&window, &MainWindow::sendConnectStatus, bar, &StatusBar::onConnectStatus);
        CONNECTED_ONCE(view, &QZoneGraphicsView::sendDataToServer, link, &CClientSocket::OnSendDataToServer);
        // A change of zone goes from the tree to the view and to the status bar alike, so the
        // picture and the zone name stay together.
        CONNECTED_ONCE(tree, &QProjectWidget::sendZoneView, view, &QZoneGraphicsView::onZoneView);
        CONNECTED_ONCE(tree, &QProjectWidget::sendZoneView, bar, &StatusBar::onZoneView);
        CONNECTED_ONCE(tree, &QProjectWidget::sendAlarmZoneNumChanged, bar, &StatusBar::onAlamZoneNumChanged);
        CONNECTED_ONCE(project, &CProject::sendWriteEventRec, log, &EventRecord::onWriteEventRec);

        CONNECTED_ONCE(project, &CProject::sendSystemEvent, top, &QTopWidget::onSystemEvent);
        CONNECTED_ONCE(top, &QTopWidget::sendConnectStatus, bar, &StatusBar::onConnectStatus);
        CONNECTED_ONCE(top, &QTopWidget::sendDataToServer, link, &CClientSocket::OnSendDataToServer);
        CONNECTED_ONCE(top, &QTopWidget::FindDevice, project, &CProject::onFindDevice);
        CONNECTED_ONCE(top, &QTopWidget::FindScene, view, &QZoneGraphicsView::onFindScene);
        CONNECTED_ONCE(top, &QTopWidget::treeItemClicked, tree, &QProjectWidget::onItemClicked);
        CONNECTED_ONCE(top, &QTopWidget::FindTreeItem, tree, &QProjectWidget::OnFindTreeItem);
        CONNECTED_ONCE(top, &QTopWidget::locateCenter, view, &QZoneGraphicsView::slotLocateCenter);
        // The opposite direction: here the view sends to the top panel.
        CONNECTED_ONCE(view, &QZoneGraphicsView::sendCmdToTop, top, &QTopWidget::slotReceiveCmdFromSet);
        CONNECTED_ONCE(project, &CProject::sendFirstFireAlarm, top, &QTopWidget::onFirstFireAlarm);
        CONNECTED_ONCE(project, &CProject::sendLastFireAlarm, top, &QTopWidget::onLastFireAlarm);
        CONNECTED_ONCE(top, &QTopWidget::sendBtnReset, project, &CProject::onBtnReset);
        CONNECTED_ONCE(top, &QTopWidget::sendWriteEventRec, log, &EventRecord::onWriteEventRec);
        CONNECTED_ONCE(top, &QTopWidget::sendShowEventDefend, log, &EventRecord::onShowEventDefend);
        CONNECTED_ONCE(top, &QTopWidget::sendShowEventRec, log, &EventRecord::onShowEventRec);
#undef CONNECTED_ONCE
    }

    // The top panel's log and maintenance entries reach their dialogs, and
    // the zone view's 查找设备 opens the device list over the window.
    void dialogsOpenFromThePanels()
    {
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(logIn(window));
        QTopWidget *top = window.topWidget();
        QStringList shown;
        // Has to run inside the event loop of the open dialog; rejecting it is what lets the
        // blocked call that opened it return. The class name is noted first, and for the device
        // list also the number of entries in its system box.
        const auto closeModal = [&shown] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            shown << QLatin1String(modal->metaObject()->className());
            if (auto *list = qobject_cast<QDlgDeviceList *>(modal))
                shown << QString::number(list->systemBox()->count());
            static_cast<QDialog *>(modal)->reject();
        };
        // Arranged before the menu entry is chosen, because that call does not come back while the
        // dialog is open. The two timers below do the same for the other dialogs.
        CommandClicks::whenModal<QWidget>(&window, [&closeModal](QWidget *) { closeModal(); });
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("日志查询")));
        QTimer::singleShot(0, closeModal);
        emit top->sendShowEventDefend(top);
        QTimer::singleShot(0, closeModal);
        window.zoneView()->onFindDevice();
        // Checks the dialogs and their order at once; the closing "1" is the system count of the
        // device list, as the layout has one system.
        QCOMPARE(shown, (QStringList{"CRunLogDialog", "QDialogRepair", "QDlgDeviceList", "1"}));
    }

    // The panel's user entries: the duty-user switch asks in mode 3, the
    // system-user switch in mode 2 while logged in and as a login (mode 1)
    // when not; the duty-user management opens only behind the access code,
    // without blocking.
    void userEntriesOfThePanelAskTheirLogin()
    {
        QVERIFY(m_fixture.writeLayout(siteLayout()));
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(logIn(window));
        QList<int> modes;
        QString accessCode = QStringLiteral("000");
        // Set on this window's login only, and after logIn, so the start-up still used the default
        // prompt and nothing needs restoring. Mode 4 answers with the current accessCode; every
        // other mode is cancelled.
        window.login()->setPrompt([&](int mode, const QString &, const QString &, const QString &, QWidget *) {
            modes.append(mode);
            if (mode == 4)
                return LoginAnswer{true, false, accessCode, accessCode, QString()};
            return LoginAnswer();
        });
        QTopWidget *top = window.topWidget();
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("切换用户")));
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("重新登录")));
        // The second entry asks in mode 2 because logIn has left the client logged in.
        QCOMPARE(modes, (QList<int>{3, 2}));

        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("用户管理")));
        // The code 000 is refused, so no dialog was created.
        QVERIFY(window.findChildren<QDialogSetClient *>().isEmpty());
        // The prompt holds a reference to this variable, so the next question is answered with the
        // new code.
        accessCode = QStringLiteral("119");
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("用户管理")));
        const QList<QDialogSetClient *> dialogs = window.findChildren<QDialogSetClient *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->isVisible());
        QVERIFY(!dialogs.first()->isModal());
        // The first two modes were checked above; mid(2) leaves the two questions for the code,
        // one refused and one accepted.
        QCOMPARE(modes.mid(2), (QList<int>{4, 4}));

        // Last: the login it asks for once logged out, left unanswered,
        // ends the program.
        loginState = 0;
        // The same entry as before, but with the login state at 0 it asks for a login in mode 1.
        // Cancelling that hides the window, so nothing may follow this step.
        QVERIFY(chooseFromSystemMenu(top, QStringLiteral("重新登录")));
        QCOMPARE(modes.mid(4), (QList<int>{1}));
        QVERIFY(!window.isVisible());
    }

    void closingAsksBeforeEndingTheProgram()
    {
        CRecordingMessageSink sink;
        MainWindow window(nullptr, m_fixture.path());
        useFakeServer(window);
        QVERIFY(waitForStartup(window));
        // Drops what the start-up has reported, so that the closing question is the only text in
        // the list below.
        sink.clear();
        sink.queueAnswer(1);   // 取消
        // The refused close event makes close() return false; the window stays open and no exit is
        // recorded.
        QVERIFY(!window.close());
        QCOMPARE(sink.texts(), QStringList{QStringLiteral("是否确认退出系统?")});
        QVERIFY(m_exits.isEmpty());
        QVERIFY(window.isVisible());
        // This test does not log in, so the user whose name the exit record must carry is set by
        // hand.
        CSysConfig::instance().m_strLoginUser = QStringLiteral("admin");
        QSignalSpy records(&window, &MainWindow::sendWriteEventRec);
        sink.queueAnswer(0);   // 确定
        // Entering kiosk mode has already left requests of its own; cleared here, the list holds
        // only what leaving it asks for.
        CKioskPlatform::instance().clearRequests();
        window.close();
        QCOMPARE(m_exits, QList<int>{0});
        // Left in kiosk mode: kiosk mode ends and the power-off is asked for.
        QCOMPARE(CKioskPlatform::instance().requests().mid(1),
                 QStringList({QStringLiteral("policies off"), QStringLiteral("screensaver 600"),
                              QStringLiteral("shutdown -s")}));
        QCOMPARE(records.count(), 1);
        const EventRecordStru record = EventRecordStru::fromVariant(records.first().first().value<QVariant>());
        QCOMPARE(record.m_strContent, QStringLiteral("系统退出"));
        QCOMPARE(record.m_strUser, QStringLiteral("admin"));
        // Filed where the run log's 系统事件 choice finds it.
        QCOMPARE(record.m_strAction, QStringLiteral("系统事件"));
        QVERIFY(window.runLog()->pendingRecords().isEmpty());   // stored before the end
        {
            // A second connection reads the database file itself, which proves that the record was
            // stored and not just taken off the pending list.
            QSqlDatabase stored = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exitcheck"));
            stored.setDatabaseName(window.runLog()->databasePath());
            QVERIFY(stored.open());
            QSqlQuery query(stored);
            QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM EventRecord WHERE content = '系统退出'")));
            QVERIFY(query.next());
            // Counts over the whole table, which earlier tests have also written to. Another test
            // that files this text in the same folder would have to be excluded by id, as
            // slowStartupLoginFilesNoNetworkFault does.
            QCOMPARE(query.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("exitcheck"));
    }
};

// Creates the QApplication the widgets need and runs the private slots. The .moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
