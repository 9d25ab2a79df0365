/*
 * Runs the server's main window inside the test process and works it as an operator would, through
 * buttons, tables, tabs and dialogs. A test first puts the account file, settings or controller
 * rows it needs into the temporary folder, and then calls start(), because the window reads them
 * as it starts. Dialogs are filled in by test.fill, password prompts are answered from
 * test.password, and message boxes are recorded instead of shown. Results are read from the
 * widgets, the database, the decoded account file and the global clientAccounts. The log views
 * take their lines in batches, so their rows are awaited with QTRY checks, and fake controllers
 * and clients supply the traffic for the tests of the whole path.
 */
#include "CAccountFile.h"
#include "CClient.h"
#include "CEvent.h"
#include "CEventProcess.h"
#include "CFakeMonitorClient.h"
#include "CFakeSerialController.h"
#include "CFakeUdpController.h"
#include "CLogViewFeed.h"
#include "Controller.h"
#include "CPanelManager.h"
#include "CRecordingMessageSink.h"
#include "CServerContext.h"
#include "CTempAppFolder.h"
#include "CUdpControllerPort.h"
#include "CWindowUnderTest.h"
#include "LoopbackOrvxSettings.h"
#include "QDialogControllerSetting.h"
#include "QDialogGetPassWord.h"
#include "QDialogSetClient.h"
#include "QWidgetMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

class tst_ServerWindow : public QObject
{
    Q_OBJECT

private slots:
    // With no settings the mode is 0 and the window still runs and listens for clients. Starting
    // alone must leave neither a database nor an account file behind, and must not raise a box.
    void startsWithNoSettingsAccountsOrDatabase()
    {
        CWindowUnderTest test(QByteArray(), false);
        QWidgetMain &window = test.start();
        QVERIFY(window.isRunning());
        QCOMPARE(CServerContext::instance().mode, quint8(0));
        QCOMPARE(window.windowTitle(), QStringLiteral("消防控制室图形显示装置服务器"));
        QVERIFY(window.clientServer()->isListening());
        QCOMPARE(test.widget<QTabWidget>("tabMain")->count(), 3);
        QVERIFY(test.table("tbClientList")->rowCount() == 0);
        QVERIFY(!QFile::exists(test.folder.filePath("ZynServerSet.db")));
        QVERIFY(!QFile::exists(test.folder.filePath("FireServerInfo.cfg")));
        QVERIFY(test.boxes.messages().isEmpty());
    }

    // Modes 1 and 2 have titles of their own. Whatever does not give a usable mode falls back to
    // the plain title: a word instead of a number, mode=2 under another section, or bytes that are
    // no settings file at all.
    void titleFollowsTheMode_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("title");
        QTest::newRow("mode 2") << QByteArray("[System]\nmode=2\n") << "ZynLumo Server";
        QTest::newRow("mode 1") << QByteArray("[System]\nmode=1\n") << "QR2270K消防控制室图形显示装置服务器";
        QTest::newRow("not a number") << QByteArray("[System]\nmode=two\n") << "消防控制室图形显示装置服务器";
        QTest::newRow("no System section") << QByteArray("[Other]\nmode=2\n") << "消防控制室图形显示装置服务器";
        QTest::newRow("garbage file") << QByteArray("\x01\x02=\xff[[[\n") << "消防控制室图形显示装置服务器";
    }

    void titleFollowsTheMode()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, title);
        CWindowUnderTest test(config);
        QCOMPARE(test.start().windowTitle(), title);
    }

    void configuredTitleStays()
    {
        CWindowUnderTest test("[System]\nmode=2\n");
        // The settings ask for mode 2, whose own title would otherwise be shown, so the check
        // proves that the title from ServerConfig.cfg wins over the mode's.
        QVERIFY(test.folder.writeFile("ServerConfig.cfg", "[Server]\nTitle=Site A\n"));
        QCOMPARE(test.start().windowTitle(), QStringLiteral("Site A"));
    }

    void takenRemotePortEndsCleanlyWithNothingSaved()
    {
        QTcpServer holder;
        // Port 0 lets the system pick a free port. Passing that same number to start() makes the
        // clash certain without depending on a fixed port being free on the machine.
        QVERIFY(holder.listen(QHostAddress::Any, 0));
        CWindowUnderTest test;
        QWidgetMain &window = test.start(holder.serverPort());
        QVERIFY(!window.isRunning());
        QCOMPARE(test.boxes.texts(), QStringList{"不能同时运行两个实例，可能系统已经运行."});
        // The window is destroyed before the file is looked for, so anything written while it is
        // torn down would be caught as well.
        test.window.reset();
        QVERIFY(!QFile::exists(test.folder.filePath("FireServerInfo.cfg")));
    }

    void accountsAreSavedInTheFileFormat()
    {
        CWindowUnderTest test;
        test.start();
        test.addAccount("local1", "Local");
        test.addAccount("far", "Remote");
        QCOMPARE(clientAccounts.size(), 2);
        QCOMPARE(test.table("tbClientList")->rowCount(), 2);
        // An account is one line of user, name, password and type, separated by "|". The lines for
        // ClientConnect and PassWord follow after the accounts, which is why the end of the text
        // is checked separately.
        const QString text = test.decodedAccountFile();
        QVERIFY(text.contains("user|local1|pw|Local\n"));
        QVERIFY(text.contains("user|far|pw|Remote\n"));
        QVERIFY(text.endsWith("ClientConnect|0\nPassWord|qzw\n"));
        // The file holds passwords, so neither the group nor others may read it. The mask keeps
        // just those two bits, and the result must be empty.
        QCOMPARE(QFile::permissions(test.folder.filePath("FireServerInfo.cfg"))
                     & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(test.boxes.messages().isEmpty());
    }

    // Each row is entered while the account local1 of type Local already exists. That makes its
    // name taken and uses up the one Local account allowed. The separator and the line break are
    // refused because the account file uses both to tell fields and lines apart.
    void accountRulesRefuseWithTheirWarnings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("warning");
        QTest::newRow("name taken") << "local1" << "Remote" << "该用户名占用，请选择其他用户！";
        QTest::newRow("second local") << "local2" << "Local" << "超过最大用户数量！";
        QTest::newRow("separator in name") << "a|b" << "Remote" << "用户名和密码不能包含\"|\"或换行!";
        QTest::newRow("line break in name") << "a\nuser" << "Remote" << "用户名和密码不能包含\"|\"或换行!";
        QTest::newRow("empty name") << "" << "Remote" << "请输入用户名!";
    }

    void accountRulesRefuseWithTheirWarnings()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, warning);
        CWindowUnderTest test;
        test.start();
        test.addAccount("local1", "Local");
        // The file is read before the refused entry and compared afterwards, so an account that
        // was refused on screen but still saved would fail the test. The list of boxes holding one
        // warning also shows that local1 itself was accepted silently.
        const QString saved = test.decodedAccountFile();
        test.addAccount(name, type);
        QCOMPARE(test.boxes.texts(), QStringList{warning});
        QCOMPARE(clientAccounts.size(), 1);
        QCOMPARE(test.decodedAccountFile(), saved);
    }

    void passwordGraceSparesTheNextPrompts()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        // The result 1 means accepted and -1 means refused. This first check has to ask, and the
        // right answer opens the grace period in which later checks pass without a prompt.
        QCOMPARE(window.verifyOperatorPassword(QString()), 1);
        QCOMPARE(test.prompts, 1);
        // Nine ticks, with a check after each of them, stay within the grace, so the prompt count
        // remains 1.
        for (int tick = 0; tick < 9; ++tick) {
            window.passwordGraceTick();
            QCOMPARE(window.verifyOperatorPassword(QString()), 1);
        }
        QCOMPARE(test.prompts, 1);
        // Ten ticks with no check between them use the grace up, so the next check has to ask
        // again.
        for (int tick = 0; tick < 10; ++tick)
            window.passwordGraceTick();
        // This differs from the password in its letter case alone and must still be refused. A
        // wrong answer also leaves no grace behind, or the next guarded action would pass unasked.
        test.password = "QZW";
        QCOMPARE(window.verifyOperatorPassword(QString()), -1);
        QCOMPARE(test.prompts, 2);
        QCOMPARE(test.boxes.texts(), QStringList{"请输入正确的密码!"});
        QVERIFY(!window.passwordVerified());
        QCOMPARE(window.passwordGrace(), 0);
    }

    void defaultOperatorPasswordIsASetting()
    {
        CWindowUnderTest test("[System]\nOperatorPassword=site-secret\n");
        QWidgetMain &window = test.start();
        // The answer the test gives by default is wrong once the setting names another password.
        // The second check passes with the configured one, so the setting replaces the built-in
        // password and does not merely add to it.
        QCOMPARE(window.verifyOperatorPassword(QString()), -1);
        test.password = "site-secret";
        QCOMPARE(window.verifyOperatorPassword(QString()), 1);
    }

    void accountFileOverridesThePassword()
    {
        CWindowUnderTest test;
        // The spaces around the password in the file are not part of it: "  other " is read as
        // "other". The account line before it must be read from the same file.
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|a|b|Local\nPassWord|  other \n"));
        QWidgetMain &window = test.start();
        QCOMPARE(window.operatorPassword(), QStringLiteral("other"));
        QCOMPARE(test.table("tbClientList")->rowCount(), 1);
    }

    // Someone guessing an account's password on the client port: the
    // operator's window says so once the failures add up.
    void guessedAccountIsShown()
    {
        CWindowUnderTest test;
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\n"));
        QWidgetMain &window = test.start();
        // The tab is opened first because the log views take no rows while they are hidden.
        test.openLogTab();
        CFakeMonitorClient guesser;
        QVERIFY(guesser.connectTo(window.clientServer()->serverPort()));
        // Each guess waits for its own refusal before the next is sent, so after guess 3 exactly
        // three LogFailed answers have come back and the failures have been counted one by one.
        for (int guess = 1; guess <= 3; ++guess) {
            guesser.login(QStringLiteral("duty"), QStringLiteral("guess%1").arg(guess));
            QTRY_COMPARE(guesser.commands().count(QStringLiteral("LogFailed")), guess);
        }
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        QTRY_VERIFY(!traffic->match(traffic->index(0, 0), Qt::DisplayRole, QStringLiteral("账户 duty 的密码正被猜测"), 1,
                                    Qt::MatchContains)
                         .isEmpty());
        // The log view sits behind the operator's password: whoever is on
        // duty reads it on the window itself.
        const QList<QLabel *> notices = window.findChildren<QLabel *>();
        // The text has to be on a label that is not hidden. A notice that was filled in but kept
        // hidden would not reach the operator.
        QVERIFY(std::any_of(notices.cbegin(), notices.cend(), [](const QLabel *label) {
            return !label->isHidden() && label->text().contains(QStringLiteral("账户 duty 的密码正被猜测"));
        }));
    }

    void unreadableAccountFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << QByteArray("user|a|b|Local\nPassWord|x\n");
        // The length is given explicitly because the data begins with a zero byte, at which a
        // plain C string would end, leaving an empty file to test.
        QTest::newRow("binary") << QByteArray("\x00\xff\x10*&", 5);
    }

    void unreadableAccountFileIsKept()
    {
        QFETCH(QByteArray, bytes);
        CWindowUnderTest test;
        test.folder.writeFile("FireServerInfo.cfg", bytes);
        // This does more than silence the warning: Qt Test also fails the test when an announced
        // message does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not in its encoded form"));
        test.start();
        QVERIFY(clientAccounts.isEmpty());
        // Destroying the window is the moment at which an empty account list could replace the
        // file. The bytes must be the same as before, so that a file the server could not read is
        // not lost.
        test.window.reset();
        QCOMPARE(test.folder.readFile("FireServerInfo.cfg"), bytes);
    }

    void linkInPlaceOfTheAccountFileIsNeverFollowed_data()
    {
        QTest::addColumn<bool>("accountAdded");
        QTest::newRow("closed as it was") << false;
        QTest::newRow("an account added") << true;
    }

    // Whoever may write the folder puts a link where the account file
    // goes: the window reads no account through it, and keeps it until the
    // operator changes the accounts, which go to a file of the server's
    // own; the file linked to stays as it was.
    void linkInPlaceOfTheAccountFileIsNeverFollowed()
    {
        QFETCH(bool, accountAdded);
        CWindowUnderTest test;
        const QString path = test.folder.filePath("FireServerInfo.cfg");
        const QByteArray elsewhere = CAccountFile::encode("user|duty|pw|Local\nPassWord|other\n");
        QVERIFY(test.folder.writeFile("elsewhere.cfg", elsewhere));
        QVERIFY(QFile::link(test.folder.filePath("elsewhere.cfg"), path));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("symbolic link"));
        QWidgetMain &window = test.start();
        QVERIFY(clientAccounts.isEmpty());
        // The linked file sets the password to "other". Finding the default one still in force
        // shows that nothing was read through the link, not even the lines that are no accounts.
        QCOMPARE(window.operatorPassword(), test.password);
        // The two rows part here: one changes the accounts, which makes the window save, and the
        // other just closes the window without a change.
        if (accountAdded)
            test.addAccount("local1", "Local");
        else
            test.window.reset();
        QCOMPARE(test.folder.readFile("elsewhere.cfg"), elsewhere);
        // Closing without a change leaves the link in place. Saving an account replaces it with a
        // regular file, so with accountAdded true the path must no longer be a link, and the new
        // account must be readable from it.
        QCOMPARE(QFileInfo(path).isSymLink(), !accountAdded);
        if (accountAdded)
            QVERIFY(test.decodedAccountFile().contains("user|local1|pw|Local\n"));
    }

    void shortAccountLinesNeverCrash()
    {
        CWindowUnderTest test;
        // Just the third line has a name, a password and a type. The others stop short at
        // different places, and reading a field they do not have must not bring the server down or
        // cost the good line its account.
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user\nuser|x\nuser|ok|pw|Local\n|\n"));
        // One ignoreMessage call takes one message, so the two calls together demand at least two
        // warnings.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("account line .* skipped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("account line .* skipped"));
        test.start();
        QCOMPARE(clientAccounts.keys(), QStringList{"ok"});
    }

    void controllerAddedBecomesALinkAtOnce()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        QWidgetMain &window = test.start();
        QVERIFY(test.widget<QPushButton>("btnAddControl")->isEnabled());
        test.addSerialController(3, "一号", "/dev/ttyS3");
        QVERIFY(test.boxes.messages().isEmpty());
        // The link must exist as soon as the dialog is accepted, without a restart of the server.
        // The table row and the database row are checked as well, because the three are kept apart
        // and have to agree.
        QVERIFY(window.panelManager()->link(3));
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
        QCOMPARE(test.table("tbControlList")->item(0, 2)->text(), QStringLiteral("/dev/ttyS3"));
        // In mode 1 the button goes off with the first controller; the test of deletion below sees
        // it come back once the list is empty.
        QVERIFY(!test.widget<QPushButton>("btnAddControl")->isEnabled());
        QSqlQuery query("Select ControllerName, ControllerType, CommValue From ServerControllerInfo "
                        "where ControllerID = 3");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("一号"));
        QCOMPARE(query.value(1).toInt(), 250);
        QCOMPARE(query.value(2).toString(), QStringLiteral("/dev/ttyS3"));
    }

    // Controller 3 on /dev/ttyS3 is there before each row is tried. The first row repeats its
    // number, the second its port, and the third repeats neither but finds the table gone. The
    // warnings are compared by their beginning, as the database's own message follows the last
    // one.
    void controllerDialogRefusals_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("dropTable");
        QTest::addColumn<QString>("warning");
        QTest::newRow("ID taken") << 3 << "/dev/ttyS4" << false << "该控制器号被占用，请选择其他控制器！";
        QTest::newRow("port taken") << 4 << "/dev/ttyS3" << false << "该串口号被占用，请选择其他串口！";
        QTest::newRow("database refuses") << 4 << "/dev/ttyS4" << true << "控制器保存失败: ";
    }

    // Refused entries keep the dialog open and change nothing.
    void controllerDialogRefusals()
    {
        QFETCH(int, id);
        QFETCH(QString, port);
        QFETCH(bool, dropTable);
        QFETCH(QString, warning);
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.addSerialController(3, "a", "/dev/ttyS3");
        // The table is dropped after the first controller was stored, so that the second one
        // passes the dialog's own checks and fails at the database.
        if (dropTable)
            QVERIFY(QSqlQuery().exec("Drop Table ServerControllerInfo"));
        test.fill = [&](QDialog *dialog) {
            auto *settings = static_cast<QDialogControllerSetting *>(dialog);
            // The ports are handed to the dialog so that the choice does not depend on the serial
            // ports the test machine happens to have. They must be set before the port is looked
            // up in the combo box.
            settings->setPortList({"/dev/ttyS3", "/dev/ttyS4"});
            auto *ports = dialog->findChild<QComboBox *>("m_combComNumber");
            ports->setCurrentIndex(ports->findText(port));
            auto *ids = dialog->findChild<QComboBox *>("m_combControlID");
            ids->setCurrentIndex(ids->findText(QString::number(id)));
        };
        if (dropTable)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller table statement failed"));
        test.click("btnAddControl");
        QCOMPARE(test.lastResult, int(QDialog::Rejected));
        QCOMPARE(test.boxes.messages().size(), 1);
        QVERIFY(test.boxes.messages().first().text.startsWith(warning));
        // A refusal must leave the manager's links and the table on screen alike with the one
        // controller they had.
        QCOMPARE(window.panelManager()->m_hashLinkInfo.size(), 1);
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
    }

    void controllerIsChangedAndDeleted()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        QWidgetMain &window = test.start();
        test.addSerialController(3, "old", "/dev/ttyS3");
        test.selectRow("tbControlList", 0);
        test.fill = [](QDialog *dialog) { dialog->findChild<QLineEdit *>("edtControlName")->setText("new"); };
        test.click("btnModifyControl");
        QCOMPARE(window.panelManager()->m_hashLinkInfo.value(3)->m_strName, QStringLiteral("new"));
        QVERIFY(window.panelManager()->link(3));
        QCOMPARE(test.table("tbControlList")->item(0, 1)->text(), QStringLiteral("new"));

        test.selectRow("tbControlList", 0);
        // The queued answer declines the first question, so the row has to survive. The second
        // click finds no queued answer, gets the default one and deletes the controller.
        test.boxes.queueAnswer(1);
        test.click("btnDeleteControl");
        QCOMPARE(test.boxes.texts(), QStringList{"确定要删除该控制器?"});
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
        test.selectRow("tbControlList", 0);
        test.click("btnDeleteControl");
        QCOMPARE(test.table("tbControlList")->rowCount(), 0);
        // Deleting has to clear three places: the table, the manager's links and the database. A
        // row left in the database would bring the controller back at the next start.
        QVERIFY(window.panelManager()->m_hashLinkInfo.isEmpty());
        QVERIFY(!QSqlQuery("Select * From ServerControllerInfo").next());
        QVERIFY(test.widget<QPushButton>("btnAddControl")->isEnabled());
        QVERIFY(!test.widget<QPushButton>("btnDeleteControl")->isEnabled());
    }

    // A network controller just added waits for the operator's start, as a
    // serial one does: it can still be changed and deleted, and its row says
    // it is stopped.
    void addedNetworkControllerCanBeChangedBeforeItsStart()
    {
        CWindowUnderTest test("[System]\nmode=2\n");
        QWidgetMain &window = test.start();
        test.fill = [](QDialog *dialog) {
            dialog->findChild<QLineEdit *>("leIP")->setText("127.0.0.1");
            dialog->findChild<QLineEdit *>("edtControlName")->setText("net");
        };
        test.click("btnAddControl");
        QCOMPARE(test.lastResult, int(QDialog::Accepted));
        QTableWidget *list = test.table("tbControlList");
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("停止"));
        // The test did not choose the number, so it is read from the row the window made.
        const int id = list->item(0, 0)->text().toInt();
        QVERIFY(!window.panelManager()->isControllerOpen(uchar(id)));

        list->selectRow(0);
        test.fill = [](QDialog *dialog) { dialog->findChild<QLineEdit *>("edtControlName")->setText("renamed"); };
        test.click("btnModifyControl");
        QCOMPARE(test.lastResult, int(QDialog::Accepted));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("renamed"));

        list->selectRow(0);
        test.click("btnDeleteControl");
        QCOMPARE(test.boxes.texts(), QStringList{"确定要删除该控制器?"});
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!QSqlQuery("Select * From ServerControllerInfo").next());

        // Started by the operator, it is open, and must be stopped first.
        test.fill = [](QDialog *dialog) { dialog->findChild<QLineEdit *>("leIP")->setText("127.0.0.1"); };
        test.click("btnAddControl");
        list->selectRow(0);
        // The row is still white after the start although the link is open: open means that the
        // server listens, while the colour of a normal link waits for the controller to be heard.
        test.click("btnStartControl");
        // Started, but its controller not heard yet: not normal.
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));
        QCOMPARE(list->item(0, 0)->background().color(), QColor(255, 255, 255));
        QVERIFY(window.panelManager()->isControllerOpen(uchar(list->item(0, 0)->text().toInt())));

        // The event table names the link's states as the clients are told
        // them, not both by the catalogue's one name.
        list->selectRow(0);
        QCOMPARE(test.widget<QPushButton>("btnStartControl")->text(), QStringLiteral("停止"));
        test.click("btnStartControl");
        test.openLogTab();
        QTableWidget *received = test.table("tvLogReceiveList");
        // Reads the table from the bottom row up and joins columns 4 and 6 of each row, giving
        // entries such as 通讯故障/1. The expected list therefore begins with the lowest row.
        // QTRY_COMPARE calls this again at each try, since the rows come in later.
        const auto linkRows = [received] {
            QStringList rows;
            for (int row = received->rowCount() - 1; row >= 0; --row)
                rows.append(received->item(row, 4)->text() + "/" + received->item(row, 6)->text());
            return rows;
        };
        QTRY_COMPARE(linkRows(), (QStringList{"通讯状态未知/2", "通讯故障/1"}));
    }

    // An open controller must be stopped before it is changed or deleted.
    void openControllerIsStoppedBeforeChange()
    {
        // The fake controller supplies a port that can really be opened. Its path is stored before
        // the window starts, so the window finds the controller in the database and opens it
        // without a click.
        CFakeSerialController controller;
        QVERIFY(controller.isOpen());
        CWindowUnderTest test;
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n"));
        QVERIFY(test.storeController(3, "serial", 250, controller.portPath()));
        QWidgetMain &window = test.start();
        QTRY_VERIFY(window.panelManager()->isControllerOpen(3));
        // The link may open after the table was first filled. Refreshing brings the row up to
        // date, so that choosing it offers the stop and not the start.
        window.refreshControlList();
        QTableWidget *list = test.table("tbControlList");

        list->selectRow(0);
        QCOMPARE(test.widget<QPushButton>("btnStartControl")->text(), QStringLiteral("停止"));
        test.click("btnModifyControl");
        list->selectRow(0);
        test.click("btnDeleteControl");
        // Three boxes for two clicks: a change is refused at once, while a deletion asks first and
        // is refused after the answer. Neither may have touched the row or the link.
        QCOMPARE(test.boxes.texts(), (QStringList{"请先关闭控制器!", "确定要删除该控制器?", "请先关闭控制器!"}));
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(window.panelManager()->link(3));

        list->selectRow(0);
        test.click("btnStartControl");
        // Once the controller is stopped by its button, the same deletion that was refused above
        // goes through, down to the database row.
        QVERIFY(!window.panelManager()->isControllerOpen(3));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("停止"));
        list->selectRow(0);
        test.click("btnDeleteControl");
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(!QSqlQuery("Select * From ServerControllerInfo").next());
    }

    // A started serial controller whose port will not open is tried again:
    // its row says so, in the fault colour, not 停止 on white.
    void failedStartWarnsAndShowsTheRetries()
    {
        CWindowUnderTest test("[System]\nmode=1\n");
        test.start();
        test.addSerialController(3, "a", "/dev/zyn-no-such-port");
        QTableWidget *list = test.table("tbControlList");
        list->selectRow(0);
        QCOMPARE(test.widget<QPushButton>("btnStartControl")->text(), QStringLiteral("启动"));
        // Two warnings belong to one failed start, the first about the port and the second about
        // the controller. Both must come, and the second must name the controller and its port.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be opened"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Controller 3 not started: .*/dev/zyn-no-such-port"));
        test.click("btnStartControl");
        // The box says why: the port that could not be opened.
        QCOMPARE(test.boxes.messages().size(), 1);
        QVERIFY(test.boxes.texts().first().startsWith("打开失败!\n"));
        QVERIFY(test.boxes.texts().first().contains("/dev/zyn-no-such-port"));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("重试中"));
        QVERIFY(list->item(0, 3)->toolTip().contains("/dev/zyn-no-such-port"));
        QCOMPARE(list->item(0, 0)->background().color(), QColor(255, 0, 0));
        list->selectRow(0);
        // Although the link is being tried again, it is not open, so the button must still offer
        // the start and not the stop.
        QCOMPARE(test.widget<QPushButton>("btnStartControl")->text(), QStringLiteral("启动"));
    }

    // The columns hold the tab expected to be in front afterwards and the number of prompts
    // expected. In mode 2 a cancelled prompt leaves tab 0 in front and an answered one lets tab 2
    // come. The row for mode 0 would cancel a prompt as well, so reaching tab 2 there proves that
    // none was raised.
    void logTabIsGuardedInModeTwo_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("prompts");
        QTest::newRow("mode 2, cancelled") << 2 << false << 0 << 1;
        QTest::newRow("mode 2, answered") << 2 << true << 2 << 1;
        QTest::newRow("mode 0, no prompt") << 0 << false << 2 << 0;
    }

    void logTabIsGuardedInModeTwo()
    {
        QFETCH(int, mode);
        QFETCH(bool, answered);
        QFETCH(int, tab);
        QFETCH(int, prompts);
        CWindowUnderTest test(QStringLiteral("[System]\nmode=%1\n").arg(mode).toUtf8());
        test.start();
        // A null password stands for a prompt that the operator cancelled, not for a wrong answer.
        if (!answered)
            test.password = QString();
        test.widget<QTabWidget>("tabMain")->setCurrentIndex(2);
        QCOMPARE(test.widget<QTabWidget>("tabMain")->currentIndex(), tab);
        QCOMPARE(test.prompts, prompts);
    }

    // The log tab is spared the question only while the grace of the last
    // answer lasts; afterwards it asks again like every other guarded change.
    void logTabAsksAgainOnceTheGraceRunsOut()
    {
        CWindowUnderTest test("[System]\nmode=2\n");
        // Shortened before the start, so that the test can see the grace run out in real time
        // without a long wait.
        test.passwordGraceMs = 10;
        QWidgetMain &window = test.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTabWidget *tabs = test.widget<QTabWidget>("tabMain");
        // Sends a real mouse click to the tab bar instead of setting the index. The position comes
        // from the bar's own geometry, which is why the window has to be on screen first.
        const auto clickTab = [tabs](int index) {
            QTabBar *bar = tabs->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
        };
        clickTab(2);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(test.prompts, 1);
        clickTab(0);
        // The wait runs the event loop, so the window's own timer brings the grace down to 0. Only
        // then is the next click sure to need an answer.
        QTRY_COMPARE_WITH_TIMEOUT(window.passwordGrace(), 0, 5000);
        // The prompt is now cancelled, so the second prompt must leave tab 0 in front. Had the
        // click been let through on the old answer, the tab would be 2 and the prompt count still
        // 1.
        test.password = QString();
        clickTab(2);
        QCOMPARE(test.prompts, 2);
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Mode 2 accounts have no type to show: the column is hidden, not squeezed.
    void clientTypeColumnHiddenInModeTwo()
    {
        CWindowUnderTest test("[System]\nmode=2\n");
        test.start();
        test.addAccount("a", "Local");
        QTableWidget *list = test.table("tbClientList");
        QCOMPARE(list->rowCount(), 1);
        // Column 1 is the type. Its neighbours are checked too, so that hiding the wrong column
        // would not pass.
        QVERIFY(list->isColumnHidden(1));
        QVERIFY(!list->isColumnHidden(0));
        QVERIFY(!list->isColumnHidden(2));
    }

    // The device code, the time and the event name of a log line are shown whole.
    void logColumnsShowWholeTexts()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.openLogTab();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test.window.data()));
        CEvent event;
        event.panelType = 250;
        event.eventCode = 2;
        event.code = "000001001023";
        event.time = "2026-12-13 08:30:00";
        // The event goes in after the window is on screen, because column widths are measured
        // against the fonts and layout in use there.
        window.slotShowEventLog(event.toVariant());
        QTableWidget *events = test.table("tvLogReceiveList");
        QTRY_COMPARE(events->rowCount(), 1);
        for (int column : {3, 4, 5}) {
            const QString text = events->item(0, column)->text();
            QVERIFY(!text.isEmpty());
            // The width is awaited, not read once, since the columns may be fitted after the row
            // has appeared.
            QTRY_VERIFY2(events->columnWidth(column) >= events->fontMetrics().horizontalAdvance(text),
                         qPrintable(text));
        }
        // Twelve characters repeated six times make 72, wider than a usual column. The view also
        // puts a prefix before the text, so a column that shows the whole line must be at least as
        // wide as the text alone.
        const QString line = QStringLiteral("一条很长的系统提示信息，").repeated(6);
        window.slotShowViewInTable(line);
        QTableView *traffic = test.widget<QTableView>("tvLogList");
        QTRY_VERIFY(traffic->columnWidth(0) >= traffic->fontMetrics().horizontalAdvance(line));
    }

    void loggedInAccountsCannotBeChanged()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.addAccount("a", "Local");
        test.addAccount("b", "Remote");
        // Marks the account as logged in without a real client. From here on it may be neither
        // changed nor deleted, while the other account stays free.
        window.slotSetUserState("a", 1);
        QVERIFY(clientAccounts.value("a")->m_bLoggedIn);
        QVERIFY(!test.widget<QPushButton>("btnDeleteClient")->isEnabled());
        QTableWidget *list = test.table("tbClientList");
        // The row is looked up by name, so the test does not rely on the order in which the list
        // shows its accounts.
        const int rowOfB = list->findItems("b", Qt::MatchExactly).first()->row();
        list->setCurrentCell(rowOfB, 0);
        QVERIFY(test.widget<QPushButton>("btnDeleteClient")->isEnabled());
        // With two rows, 1 - rowOfB is the other one: 0 gives 1, and 1 gives 0. Moving from b back
        // to a has to disable the buttons again, so they follow the current row and are not set
        // once.
        list->setCurrentCell(1 - rowOfB, 1);
        QVERIFY(!test.widget<QPushButton>("btnModifyClient")->isEnabled());

        list->selectRow(rowOfB);
        test.click("btnDeleteClient");
        QCOMPARE(clientAccounts.keys(), QStringList{"a"});
        QVERIFY(test.decodedAccountFile().contains("ClientConnect|0\n"));
        QVERIFY(!test.decodedAccountFile().contains("|b|"));
    }

    void closingWritesWhichControllersWereOpen()
    {
        CWindowUnderTest test;
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n"));
        {
            // Opens the database before the window does, so that the table exists and can take a
            // row. That row claims that the controller was open the last time, on a port that does
            // not exist.
            CServerContext::instance().openDatabase(test.folder.path());
            QVERIFY(QSqlQuery().exec("Insert Into ServerControllerInfo (ControllerID, ControllerName, ControllerType, "
                                     "CommValue, IsOpenBefore) values (4, 'a', 250, '/dev/zyn-none', 1)"));
        }
        QWidgetMain &window = test.start();
        QCOMPARE(test.table("tbControlList")->rowCount(), 1);
        // A null answer cancels the password prompt, so the close is refused and the window goes
        // on running.
        test.password = QString();
        QCloseEvent refused;
        // sendEvent delivers the event before it returns, so whether the close was accepted can be
        // read on the next line.
        QApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());
        // The stored 1 must have become 0, because the port never opened. The record has to be
        // right even though the close was refused.
        QSqlQuery query("Select IsOpenBefore From ServerControllerInfo where ControllerID = 4");
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 0);
    }

    void eventViewKeepsItsRowsTogetherAndBounded()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.openLogTab();
        QTableWidget *events = test.table("tvLogReceiveList");
        // Sorting is on before the first event arrives. In a sorted table, setting one cell can
        // move its row, and the cells set after it would then land in another row, which is what
        // the comparison below looks for.
        events->sortByColumn(2, Qt::AscendingOrder);
        // One event more than the view holds: 1001 go in, 1000 stay. The remainder by 200 keeps
        // the number within a quint8 and ties it to the code, so event 345 has panel 145 and code
        // C145.
        for (int i = 0; i < 1001; ++i) {
            CEvent event;
            event.panelId = quint8(i % 200);
            event.panelType = 250;
            event.eventGroup = i % 2;
            event.eventCode = 2;
            event.code = QStringLiteral("C%1").arg(i % 200);
            event.time = "2026-12-13 08:30:00";
            window.slotShowEventLog(event.toVariant());
        }
        QTRY_COMPARE(events->rowCount(), 1000);
        QCOMPARE(events->toolTip(), QStringLiteral("总行数:1000"));
        // Whatever the sorting did, column 3 must still be "C" followed by column 2 of the same
        // row. A row reading 145 and C146 would be made of two events.
        for (int row = 0; row < events->rowCount(); ++row)
            QCOMPARE(events->item(row, 3)->text(), "C" + events->item(row, 2)->text());
        QCOMPARE(events->item(0, 1)->text(), QStringLiteral("Malvo"));
        QCOMPARE(events->item(0, 4)->text(), QStringLiteral("火警"));
    }

    // In a storm every event received and every message sent to each
    // client is a line of the views, tens of thousands a second, on the
    // thread that routes and acknowledges.  The views take a burst in one
    // insertion (and one sort), not a model change per line.
    void aBurstReachesTheViewsInOneChange()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.openLogTab();
        QTableWidget *events = test.table("tvLogReceiveList");
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        // The spies count changes of the model, not rows, and must be in place before the first
        // event. One insertion of a thousand rows counts as 1.
        QSignalSpy eventRows(events->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy eventSorts(events->model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy trafficRows(traffic, &QAbstractItemModel::rowsInserted);
        const int burst = 1500;
        // The loop never returns to the event loop, so the 1500 lines pile up and the views see
        // them as one burst when the QTRY checks below let events run.
        for (int i = 0; i < burst; ++i) {
            CEvent event;
            event.panelType = 250;
            event.eventCode = 2;
            // Padding to four digits makes the codes run from C0000 to C1499, so one code is never
            // the beginning of another.
            event.code = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
            event.time = "2026-12-13 08:30:00";
            window.slotShowEventLog(event.toVariant());
            window.showSentDataToClient(event.toVariant(), event.code);
        }
        QTRY_COMPARE(events->rowCount(), 1000);
        QTRY_COMPARE(traffic->rowCount(), 1000);
        QCOMPARE(eventRows.count(), 1);
        QCOMPARE(trafficRows.count(), 1);
        QVERIFY2(eventSorts.count() <= 2, qPrintable(QString::number(eventSorts.count())));
        // The newest rows are the ones shown.
        QVERIFY(traffic->index(0, 0).data().toString().endsWith(QLatin1String(" C1499")));
        QCOMPARE(events->findItems(QStringLiteral("C1499"), Qt::MatchExactly).size(), 1);
        // Of 1500 lines the newest 1000 remain, C0500 to C1499. C0499 is therefore the first that
        // must be missing, and finding it would mean that the wrong end was cut off.
        QVERIFY(events->findItems(QStringLiteral("C0499"), Qt::MatchExactly).isEmpty());
    }

    // What the operator cannot see costs nothing: while the log tab is not
    // chosen its views take no rows (nothing inserted, sorted or measured);
    // the operator's click on the tab puts the newest rows in, one change
    // for each view.
    void hiddenLogViewsTakeTheirRowsWhenShown()
    {
        CWindowUnderTest test;
        // The window is shown with its first tab in front, so the log views exist but are hidden
        // behind it.
        QWidgetMain &window = test.start();
        test.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test.window.data()));
        QTableWidget *events = test.table("tvLogReceiveList");
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        QSignalSpy eventRows(events->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy trafficRows(traffic, &QAbstractItemModel::rowsInserted);
        for (int i = 0; i < 1500; ++i) {
            CEvent event;
            event.panelType = 250;
            event.eventCode = 2;
            event.code = QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'));
            event.time = "2026-12-13 08:30:00";
            window.slotShowEventLog(event.toVariant());
            window.showSentDataToClient(event.toVariant(), event.code);
        }
        // Well past the views' batch interval: nothing may have gone in.
        QTest::qWait(3 * CLogViewFeed::kDefaultBatchMs);
        // The insertions are counted as well as the rows: rows that were put in and taken out
        // again would leave the count at 0 but would still have cost the work.
        QCOMPARE(eventRows.count(), 0);
        QCOMPARE(trafficRows.count(), 0);
        QCOMPARE(events->rowCount(), 0);

        QTabWidget *tabs = test.widget<QTabWidget>("tabMain");
        QTabBar *bar = tabs->tabBar();
        // A real click, as the operator makes it. The waiting lines must be kept until then, but
        // no more than the newest thousand are needed.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(2).center());
        QCOMPARE(tabs->currentIndex(), 2);
        QTRY_COMPARE(events->rowCount(), 1000);
        QTRY_COMPARE(traffic->rowCount(), 1000);
        // One insertion for the whole backlog: the views must not go through the 1500 lines in
        // several steps when the tab is opened.
        QCOMPARE(eventRows.count(), 1);
        QCOMPARE(trafficRows.count(), 1);
        QVERIFY(traffic->index(0, 0).data().toString().endsWith(QLatin1String(" C1499")));
        QCOMPARE(events->findItems(QStringLiteral("C1499"), Qt::MatchExactly).size(), 1);
        QVERIFY(events->findItems(QStringLiteral("C0499"), Qt::MatchExactly).isEmpty());
    }

    void trafficViewLines()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.openLogTab();
        QTableView *traffic = test.widget<QTableView>("tvLogList");
        CEvent record;
        record.time = "2018-07-13 01:02:03";
        record.eventName = "客户端退出!";
        // Three ways into the same view: a record from a client, a notice as plain text and a
        // message sent to a client. Each puts its line into a form of its own, and the newest line
        // is on top, so they are checked in reverse order.
        window.slotShowLogFromClient(record.toVariant());
        window.slotShowViewInTable("RemoteOK");
        CEvent sent;
        sent.time = "2018-07-13 01:02:04";
        sent.eventCode = 99999;
        window.showSentDataToClient(sent.toVariant(), "text");
        const QAbstractItemModel *model = traffic->model();
        QTRY_COMPARE(model->rowCount(), 3);
        // The year and the seconds' surroundings are cut to month, day and time, so "2018-07-13
        // 01:02:04" shows as "07-13 01:02:04". The event sets no property, and the line then reads
        // 恢复.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("07-13 01:02:04 Send-->EventType:恢复 text"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("系统提示信息:RemoteOK"));
        QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("07-13 01:02:03客户端退出!"));
        // These thousand notices push out the three lines above. The last, number 999, must be on
        // top, and the tool tip must give the rows kept, not the rows received.
        for (int i = 0; i < 1000; ++i)
            window.slotShowViewInTable(QString::number(i));
        QTRY_COMPARE(model->rowCount(), 1000);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("系统提示信息:999"));
        QCOMPARE(traffic->toolTip(), QStringLiteral("总行数:1000"));
        // Checked without waiting: clearing takes effect at once and does not go through the
        // batches. The one button also has to leave the tool tip of the event table at 0.
        test.click("pbClear");
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(traffic->toolTip(), QStringLiteral("总行数:0"));
        QCOMPARE(test.table("tvLogReceiveList")->toolTip(), QStringLiteral("总行数:0"));
    }

    // A page of a client's login list is one item of the traffic feed: its
    // lines go in in the order sent, each as a message sent alone, among
    // the other lines in the order they came, the newest thousand shown.
    void loginListPagesShowTheirLinesInOrder()
    {
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.openLogTab();
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        QSignalSpy trafficRows(traffic, &QAbstractItemModel::rowsInserted);
        int sent = 0;
        // Gives each message the next number, whether it goes out in a page or alone, so the order
        // of sending can be read from the text. With property 1 the line has no 恢复 before its
        // text, unlike the message sent in the test before.
        const auto message = [&sent] {
            CEvent event;
            event.eventCode = 99999;
            event.eventProperty = 1;
            event.time = "2026-12-13 08:30:00";
            return qMakePair(event.toVariant(), QStringLiteral("C%1").arg(sent++, 4, 10, QLatin1Char('0')));
        };
        // Nine rounds of 160 messages in a page and one alone make 1449 lines, numbered C0000 to
        // C1448. The single message after each page shows whether pages and lone messages keep
        // their order among each other.
        for (int page = 0; page < 9; ++page) {
            QVector<QPair<QVariant, QString>> messages;
            for (int i = 0; i < 160; ++i)
                messages << message();
            window.showListSentToClient(messages);
            const QPair<QVariant, QString> alone = message();
            window.showSentDataToClient(alone.first, alone.second);
        }
        QTRY_COMPARE(traffic->rowCount(), 1000);
        // Pages and single messages together still make one insertion, although they reach the
        // view by two different calls.
        QCOMPARE(trafficRows.count(), 1);
        // Row 0 must be C1448 and row 999 must be C0449, with no number missing or doubled between
        // them: with sent at 1449, row 10 expects 1449 - 1 - 10, which is C1438.
        for (int row = 0; row < traffic->rowCount(); ++row)
            QCOMPARE(traffic->index(row, 0).data().toString(),
                     QStringLiteral("12-13 08:30:00 Send-->EventType: C%1").arg(sent - 1 - row, 4, 10, QLatin1Char('0')));
    }

    // The controller of the system log's first row of that event code, once
    // the log is written out; empty while there is none.
    static QString loggedController(QWidgetMain &window, int code)
    {
        // Callers use this within QTRY_COMPARE, which evaluates it again at each try, so each try
        // first writes out what has been logged since the last one.
        window.eventProcess()->flushLog();
        QSqlQuery rows(QStringLiteral("Select controller From syslog where Action = '%1'").arg(code));
        return rows.next() ? rows.value(0).toString() : QString();
    }

    // The whole road: a controller configured in the database reports an
    // event over its serial link; a client logged in with an account of the
    // file receives it, and the system log gets its row.
    void controllerEventReachesALoggedInClient()
    {
        // Shortens the pause after a login so that the test need not sit through the usual one.
        // The defaults are shared by the whole process, so they are set before the window starts
        // and put back at the end for the tests that follow.
        CClientTiming timing;
        timing.loginSettleMs = 10;
        CClient::setDefaultTiming(timing);
        CFakeSerialController controller;
        QVERIFY(controller.isOpen());
        CWindowUnderTest test;
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nPassWord|qzw\n"));
        QVERIFY(test.storeController(3, "serial", 250, controller.portPath()));
        QWidgetMain &window = test.start();
        test.openLogTab();
        // The controller comes from the database and must open by itself; the frame below would
        // have no reader before that.
        QTRY_VERIFY(window.panelManager()->isControllerOpen(3));
        // Open, its controller not heard yet.
        QCOMPARE(test.table("tbControlList")->item(0, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));
        QCOMPARE(test.table("tbControlList")->item(0, 1)->background().color(), QColor(255, 255, 255));

        CFakeMonitorClient client;
        QVERIFY(client.connectTo(window.clientServer()->serverPort()));
        client.login("duty", "pw");
        // The server and this client run in one process, so the answer can come only while the
        // wait lets events be handled.
        QVERIFY(client.waitForMessages(1));
        QCOMPARE(client.commands().first(), QStringLiteral("LogOK"));
        QTRY_COMPARE(test.table("tbClientList")->item(0, 2)->text(), QStringLiteral("已登录"));

        QByteArray data = QByteArray::fromHex("00030001000205180305070809");
        controller.sendFrame(5, data + QByteArray(40, '\0'));
        // The opening of the login list is a NewEvent too: wait for the event's own.
        QTRY_VERIFY(client.commands().count("NewEvent") >= 3);
        QTRY_VERIFY(test.table("tvLogReceiveList")->rowCount() > 0);
        // What the client was sent at its login is listed under the names it
        // has: login answers and the list's markers are no nameless events,
        // and each marker says which end of the list it is.
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        QTRY_VERIFY(traffic->rowCount() > 0);
        QStringList markers;
        for (int row = 0; row < traffic->rowCount(); ++row) {
            const QString line = traffic->index(row, 0).data().toString();
            // Matches a line whose event has no name: nothing, or just 恢复, between "EventType:"
            // and the next space or the end of the line.
            QVERIFY2(!line.contains(QRegularExpression("EventType:(恢复)?( |$)")), qPrintable(line));
            QVERIFY2(!line.contains("Com:0 PanelID:0"), qPrintable(line));
            // The view has its newest line on top, so walking down goes back in time. Prepending
            // turns that round and gives the markers in the order they were sent, the beginning
            // before the end.
            if (line.contains("当前事件列表"))
                markers.prepend(line.section(QStringLiteral("Send--> "), 1));
        }
        QCOMPARE(markers, QStringList({"当前事件列表开始", "当前事件列表结束"}));
        // The link's own state (17) is told and logged before it.
        QTRY_COMPARE(loggedController(window, 5), QStringLiteral("3"));
        CClient::setDefaultTiming(CClientTiming());
    }

    // The window serves as many logged-in clients at once as config.ini
    // allows.
    void clientsBeyondTheSitesLimitAreRefused()
    {
        CWindowUnderTest test("[System]\nmode=0\n[Limits]\nMaxClients=1\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nPassWord|qzw\n"));
        QWidgetMain &window = test.start();
        CFakeMonitorClient first;
        QVERIFY(first.connectTo(window.clientServer()->serverPort()));
        // The first client logs in fully before the second connects, so the single place that
        // MaxClients=1 allows is taken for certain.
        first.login("duty", "pw");
        QVERIFY(first.waitForMessages(1));
        QCOMPARE(first.commands().first(), QStringLiteral("LogOK"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused: 1 clients connected"));
        // A plain socket is enough, because the refusal comes at the connection itself, before any
        // login is sent.
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, window.clientServer()->serverPort());
        // qWaitFor keeps the event loop running, which the server needs to take the connection and
        // drop it. After connectToHost the socket is no longer in the unconnected state, so the
        // condition becomes true only when the attempt has ended. The first client must not be cut
        // off in its place.
        QVERIFY(QTest::qWaitFor([&] { return second.state() == QAbstractSocket::UnconnectedState; }, 5000));
        QVERIFY(first.isConnected());
    }

    // The same road from a network controller over UDP, in mode 2.
    void networkControllerEventReachesALoggedInClient()
    {
        CClientTiming timing;
        timing.loginSettleMs = 10;
        CClient::setDefaultTiming(timing);
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        // The link settings need the fake controller's port, so it is bound first. They are passed
        // to start() to keep the UDP traffic on the loopback address.
        const OrvxLinkSettings orvx = loopbackOrvxSettings(controller.port(), controller.port());
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("user|duty|pw|Local\nuser|watch|pw|Local\n"));
        QVERIFY(test.storeController(1, "net", 240, controller.commValue()));
        QWidgetMain &window = test.start(0, orvx);
        QVERIFY(window.panelManager()->link(1));
        QVERIFY(window.panelManager()->udpPort());
        // The window's own UDP port is known only after the start, so the controller is told where
        // to send just before it is used.
        controller.setServerPort(window.panelManager()->udpPort()->localPort());

        // Two clients with accounts of their own, so the event has to be passed to each of them
        // and not just to the one that logged in last.
        CFakeMonitorClient second;
        QVERIFY(second.connectTo(window.clientServer()->serverPort()));
        second.login("watch", "pw");
        QVERIFY(second.waitForMessages(1));
        CFakeMonitorClient client;
        QVERIFY(client.connectTo(window.clientServer()->serverPort()));
        client.login("duty", "pw");
        QVERIFY(client.waitForMessages(1));
        QCOMPARE(client.commands().first(), QStringLiteral("LogOK"));
        // Both lists told (their opening and closing at least): the fire is
        // live traffic at both.
        QTRY_VERIFY(client.commands().count("NewEvent") >= 2 && second.commands().count("NewEvent") >= 2);
        controller.sendDatagram(CFakeUdpController::message(2, 1, 1, QByteArray::fromHex("0001000205180305070809")));
        QTRY_VERIFY(client.commands().contains("NewEvent"));
        QTRY_VERIFY(second.commands().contains("NewEvent"));
        QTRY_COMPARE(loggedController(window, 2), QStringLiteral("1"));

        // The operator reads in the traffic view the fire each client was
        // sent: a line for each of them.
        test.openLogTab();
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        // The -1 asks for every match instead of the first. One fire sent to two clients must give
        // two lines, not one line for the event.
        QTRY_COMPARE(traffic->match(traffic->index(0, 0), Qt::DisplayRole, QStringLiteral("Send-->EventType:火警 "),
                                    -1, Qt::MatchContains)
                         .size(),
                     2);
        CClient::setDefaultTiming(CClientTiming());
    }

    // A controller that talks from an address no row names is dropped; the
    // operator reads it once per address in the window, not at every datagram.
    void unknownControllerIsToldOnceInTheWindow()
    {
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        CFakeUdpController stranger;
        // A second loopback address lets both fakes run on one machine and still look like
        // different senders. The database names just the first one's address.
        QVERIFY(stranger.bind(QHostAddress(QStringLiteral("127.0.0.7"))));
        const OrvxLinkSettings orvx = loopbackOrvxSettings(controller.port(), controller.port());
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n"));
        QVERIFY(test.storeController(1, "net", 240, controller.commValue()));
        QWidgetMain &window = test.start(0, orvx);
        test.openLogTab();
        QVERIFY(window.panelManager()->udpPort());
        const quint16 port = window.panelManager()->udpPort()->localPort();
        controller.setServerPort(port);
        stranger.setServerPort(port);
        // Five datagrams with different last numbers, so they cannot be taken for repeats of one
        // message. They must still give a single line.
        for (int i = 0; i < 5; ++i)
            stranger.sendDatagram(CFakeUdpController::message(1, 9, quint8(i + 1)));
        // Read after the stranger's datagrams: the port takes them in order.
        controller.sendDatagram(CFakeUdpController::message(1, 1, 1));
        QTRY_VERIFY(window.panelManager()->link(1)->heardSinceStart());
        const QAbstractItemModel *traffic = test.widget<QTableView>("tvLogList")->model();
        // Counts the lines that contain the address, however often it stands in one of them. It
        // reads the model afresh at each call, so it can be used in a QTRY check.
        const auto linesNaming = [traffic](const QString &address) {
            int count = 0;
            for (int row = 0; row < traffic->rowCount(); ++row)
                count += traffic->index(row, 0).data().toString().contains(address) ? 1 : 0;
            return count;
        };
        QTRY_COMPARE(linesNaming(QStringLiteral("地址127.0.0.7发来的控制器报文已丢弃")), 1);
        // Gives a second line time to show up if one were coming, since the views take their lines
        // with a delay. After it the count must still be 1.
        QTest::qWait(300);
        QCOMPARE(linesNaming(QStringLiteral("127.0.0.7")), 1);
        // The known controller's datagram was accepted, so its address must not appear in a line
        // about dropped ones.
        QCOMPARE(linesNaming(QStringLiteral("127.0.0.1")), 0);
    }

    // The row of a network controller tells its link as the manager judges
    // it: started and never heard, heard, then silent past the limit.
    void networkControllerRowFollowsItsLink()
    {
        CFakeUdpController controller;
        QVERIFY(controller.bind());
        const OrvxLinkSettings orvx = loopbackOrvxSettings(controller.port(), controller.port());
        CWindowUnderTest test("[System]\nmode=2\n");
        test.folder.writeFile("FireServerInfo.cfg", CAccountFile::encode("PassWord|qzw\n"));
        QVERIFY(test.storeController(1, "net", 240, controller.commValue()));
        QWidgetMain &window = test.start(0, orvx);
        QTableWidget *list = test.table("tbControlList");
        QTRY_COMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));
        CPanelManager *manager = window.panelManager();
        QDateTime now = QDateTime::currentDateTime();
        // The time of the last check is set by hand and the next check is given its own time, so
        // the test moves through the link's states without waiting for the real clock.
        manager->m_dtLastCheck = now;
        manager->checkCommunicationAt(now.addSecs(5));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("启动 (通讯状态未知)"));

        controller.setServerPort(manager->udpPort()->localPort());
        controller.sendDatagram(CFakeUdpController::message(1, 1, 1));
        QTRY_VERIFY(manager->link(1)->heardSinceStart());
        // The time is taken again after the datagram arrived. With the old value the controller
        // would seem to have been heard after the check.
        now = QDateTime::currentDateTime();
        manager->m_dtLastCheck = now;
        manager->checkCommunicationAt(now.addSecs(5));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("启动"));
        QCOMPARE(list->item(0, 0)->background().color(), QColor(0, 255, 0));
        // The last check is moved along to 80 seconds, so this check, like the two before it,
        // comes five seconds after the previous one. What differs is the silence: about 85 seconds
        // since the controller was heard, where the check before saw about five.
        manager->m_dtLastCheck = now.addSecs(80);
        manager->checkCommunicationAt(now.addSecs(85));
        QCOMPARE(list->item(0, 3)->text(), QStringLiteral("启动 (通讯超时)"));
        QCOMPARE(list->item(0, 0)->background().color(), QColor(255, 255, 0));
    }

    // The rows pair a mode with an event and give the colour expected of the whole row. White
    // means that the event changed nothing. In mode 0 the event 101 with property 0 turns the row
    // red, while 17 has no effect there.
    void controllerEventsColourTheRow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("property");
        QTest::addColumn<QColor>("colour");
        // A link event of a controller without a link leaves its row stopped.
        QTest::newRow("mode 1, 17 of no link") << 1 << 17 << 1 << QColor(255, 255, 255);
        QTest::newRow("mode 0 ignores 17") << 0 << 17 << 1 << QColor(255, 255, 255);
        QTest::newRow("mode 0 fault 101") << 0 << 101 << 0 << QColor(255, 0, 0);
    }

    void controllerEventsColourTheRow()
    {
        QFETCH(int, mode);
        QFETCH(int, code);
        QFETCH(int, property);
        QFETCH(QColor, colour);
        CWindowUnderTest test;
        QWidgetMain &window = test.start();
        test.addSerialController(5, "five", "/dev/ttyS5");
        // Set after the window has started and the controller is in the list, so the three cases
        // share the same preparation and differ only in how the event is judged.
        CServerContext::instance().mode = quint8(mode);
        CEvent event;
        event.panelId = 5;
        event.eventCode = code;
        event.eventProperty = property;
        // Called directly, without a controller or a link behind it, so the colour comes from the
        // event's number, code and property and the mode alone. The event finds its row by the
        // controller's number, 5.
        window.setControlListItemState(event.toVariant());
        QTableWidget *list = test.table("tbControlList");
        // All four columns must have the colour: a row coloured in part would be read wrongly.
        for (int column = 0; column < 4; ++column)
            QCOMPARE(list->item(0, column)->background().color(), colour);
    }
};

// Unlike the other tests of this folder shown with QTEST_GUILESS_MAIN, this one creates widgets
// and so needs the application object that QTEST_MAIN sets up.
QTEST_MAIN(tst_ServerWindow)
#include "tst_serverwindow.moc"
