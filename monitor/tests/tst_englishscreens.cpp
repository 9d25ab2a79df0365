// The English interface as a site gets it: the staged translation copied
// into the client's translations folder.  A duty operator's shift through
// the real window against a fake server (the login at start, the main
// window with an alarm and a fault, the run log, the controller commands,
// the device list, the rights question, the about box, leaving) shows no
// Chinese text but the project's own names.

#include "CClientFixture.h"
#include "CEventConfig.h"
#include "CFakeClientServer.h"
#include "CRecordingMessageSink.h"
#include "CRoutedEvent.h"
#include "CRunLogDialog.h"
#include "CSilentSound.h"
#include "CSysConfig.h"
#include "CTempAppFolder.h"
#include "CUserLogin.h"
#include "EventRecord.h"
#include "ClientWindowSession.h"
#include "MainWindow.h"
#include "QBottomWidget.h"
#include "QDlgDeviceList.h"
#include "QLogin.h"
#include "QTabEventWidget.h"
#include "QTopWidget.h"
#include "QZoneGraphicsView.h"
#include "StatusBar.h"
#include "SystemMenuClicks.h"
#include "qdlgSetPanel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {
// Read once when the program starts, so the events of a run share one date even if midnight
// passes.
const QString Today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// An event of the given category and code for one device, stamped today at a fixed time.
QJsonObject deviceEvent(int category, int code, const QString &device)
{
    return CRoutedEvent(device).kind(category, code).time(Today + " 04:05:06");
}

// Chinese characters and the full-width punctuation that goes with them.
const QRegularExpression Chinese(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Reads the column headers first and then the display text of each cell. It asks the model and not
// the view, so rows scrolled out of sight are included. Just the top level is walked, which is
// enough for tables.
void addModelTexts(const QAbstractItemModel *model, QStringList *texts)
{
    // A view that was never given a model hands over null here.
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        *texts << model->headerData(column, Qt::Horizontal).toString();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            *texts << model->index(row, column).data().toString();
}

// What a person reads in the window and the widgets it shows.
QStringList shownTexts(QWidget *window)
{
    // The title is taken even if the window itself is not visible.
    QStringList texts{window->windowTitle()};
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() returns descendants but not the window, which may have a tooltip of its own.
    widgets.prepend(window);
    for (QWidget *widget : qAsConst(widgets)) {
        // A widget is also invisible when one of its parents is hidden, so a page behind another
        // tab is not read. A test has to bring such a page to the front before it checks the
        // window.
        if (!widget->isVisible())
            continue;
        texts << widget->toolTip();
        // The first type that fits decides which texts are read. Combo boxes and tab bars give up
        // all their entries, not just the current one, because the user can open or reach the
        // others.
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            texts << button->text();
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            texts << group->title();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            texts << edit->text() << edit->placeholderText();
        else if (auto *box = qobject_cast<QComboBox *>(widget))
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i) << tabs->tabToolTip(i);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            addModelTexts(view->model(), &texts);
        else if (auto *text = qobject_cast<QTextEdit *>(widget))
            texts << text->toPlainText();
    }
    return texts;
}
} // namespace

class tst_EnglishScreens : public QObject
{
    Q_OBJECT

private:
    CClientFixture m_fixture;
    QTranslator m_translator;
    std::unique_ptr<CFakeClientServer> m_server;
    // The project's own names, which no translation changes.
    QStringList m_stored;
    // Findings are collected instead of failing at once, so one run can list every text that still
    // needs a translation. The list is not emptied between test functions.
    QStringList m_found;

    // Project names are cut out of a copy before the search, and what remains must hold no
    // Chinese. "大楼 1" becomes " 1" and passes, while "大楼 火警" still holds "火警" and is reported. The
    // report gives the text as it was shown, so it can be found on the screen.
    void check(const QString &where, const QStringList &texts)
    {
        for (QString text : texts) {
            const QString original = text;
            for (const QString &name : qAsConst(m_stored))
                text.remove(name);
            if (text.contains(Chinese))
                m_found << where + QStringLiteral(": ") + original;
        }
    }

    void check(const QString &where, QWidget *window) { check(where, shownTexts(window)); }

    // A button whose text is wider than the button loses letters at both ends.
    void checkButtonsFit(const QString &where, QWidget *window)
    {
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            // Pixels kept for the button's border. A text 70 pixels wide needs a button of at
            // least 78: at 77 it is reported.
            constexpr int Frame = 8;
            if (button->isVisible()
                && button->fontMetrics().horizontalAdvance(button->text()) + Frame > button->width())
                m_found << where + QStringLiteral(": cut button ") + button->text();
        }
    }

private slots:
    // Runs once, before the tests. The order matters: the site is loaded first because the project
    // names come from its configuration, and the translator is installed before any window exists
    // so that windows take English texts as they are built.
    void initTestCase()
    {
        // Leaving through the menu calls this function. Doing nothing here lets the test go on and
        // judge its findings.
        MainWindow::setExitFunction([](int) {});
        CSilentSound::install();
        QVERIFY(m_fixture.loadShippedSite());
        // As a site switches the client to English.
        const QString staged = QStringLiteral(ZYN_APP_DIR "/translations/en/ZynMonitor.qm");
        QVERIFY(QDir().mkpath(m_fixture.path() + QStringLiteral("/translations")));
        // copy() does not overwrite, so the check also fails if the folder already holds a
        // translation.
        QVERIFY(QFile::copy(staged, m_fixture.path() + QStringLiteral("/translations/ZynMonitor.qm")));
        QVERIFY(m_translator.load(QStringLiteral("ZynMonitor"), m_fixture.path() + QStringLiteral("/translations")));
        // The application keeps just a pointer, so the translator is a member and is taken out
        // again in cleanupTestCase().
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        CSysConfig::instance().m_bEnglishUi = true;
        // Two names are given by hand. The device types and the systems, with their second texts,
        // are read from the loaded site, so a change in its configuration needs no change here.
        m_stored = QStringList{"大楼", "一层"};
        for (const auto &type : CSysConfig::instance().m_hashDeviceTypes)
            m_stored << type.m_strName;
        for (const EventTypeInfo &system : CSysConfig::instance().eventConfig().m_mapSystems)
            m_stored << system.m_strName << system.m_strSecondText;
        m_server.reset(new CFakeClientServer);
        QVERIFY(m_server->listen());
    }

    // The translator and the language flag belong to the whole process, so both are put back once
    // the tests are done.
    void cleanupTestCase()
    {
        m_server.reset();
        QCoreApplication::removeTranslator(&m_translator);
        CSysConfig::instance().m_bEnglishUi = false;
    }

    void dutyOperatorSeesNoChinese()
    {
        CRecordingMessageSink sink;
        // Every login and rights question is the real dialog, read and
        // answered by the operator.
        CUserLogin::setDefaultPrompt(&QLogin::ask);
        // The login dialog is modal and holds up the code that opened it, so the answer has to
        // come from a timer that fires inside the dialog's own event loop.
        QTimer operatorAtLogin;
        int logins = 0;
        connect(&operatorAtLogin, &QTimer::timeout, this, [&] {
            // Gives null when no modal window is open or another kind is in front, and this tick
            // then does nothing.
            auto *login = qobject_cast<QLogin *>(QApplication::activeModalWidget());
            if (!login)
                return;
            ++logins;
            check(QStringLiteral("login"), login);
            // The address can be typed just in some uses of the dialog. Where the field is locked
            // it keeps the address it has.
            if (login->m_edit_serverIP->isEnabled())
                login->m_edit_serverIP->setText(QStringLiteral("127.0.0.1"));
            login->m_edit_username->setText(QStringLiteral("119"));
            login->m_edit_password->setText(QStringLiteral("119"));
            QTest::mouseClick(login->m_btnOK, Qt::LeftButton);
        });
        // Started before the window, because the first login appears while the session is being
        // set up.
        operatorAtLogin.start(50);

        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(ClientWindowSession::start(window, *m_server));
        QVERIFY(ClientWindowSession::logIn(window, *m_server));
        QVERIFY(logins >= 1);
        // Makes the run log write its queue every 20 ms, so the waits for an empty queue end
        // quickly.
        window.runLog()->writeTimer().start(20);
        m_server->send(deviceEvent(1, 1, QStringLiteral("D2")));
        m_server->send(deviceEvent(7, 7, QStringLiteral("D2")));
        // The controller's mains fails: the strip under the picture tells it.
        m_server->send(CFakeClientServer::newEvent(
            {{"c", 1}, {"d", 1}, {"e", 250}, {"g", 13}, {"h", 1}, {"o", Today + " 04:05:07"}}));
        // Events arrive through a socket, so the test waits for them. Of the three sent, one
        // belongs in this table.
        QTRY_COMPARE(window.eventWidget->tableView(1)->model()->rowCount(), 1);
        QTRY_VERIFY(window.runLog()->pendingRecords().isEmpty());
        QVERIFY(window.bottomWidget()->isVisible());
        // The expected word is looked up in the same translation the window uses, so rewording the
        // English does not break the test. A missing entry would return the Chinese source, which
        // the check of the main window then reports.
        const QString mainsFault = QCoreApplication::translate("CEventWords", "主电故障");
        QTRY_COMPARE(window.bottomWidget()->label(3)->text(), mainsFault);
        check(QStringLiteral("main window"), &window);
        checkButtonsFit(QStringLiteral("main window"), &window);

        QTopWidget *top = window.topWidget();
        // A reset under the access code: the run log names the way in.
        QTest::mouseClick(top->resetButton(), Qt::LeftButton);
        // The reset must have left the queue before the dialog opens, or its row would be absent
        // from the texts that are read.
        QTRY_VERIFY(window.runLog()->pendingRecords().isEmpty());
        // The handler is set up before the menu entry is chosen, because the dialog blocks once it
        // is open. It reads the texts while the dialog is visible, since hidden widgets are
        // skipped, and then closes it. The returned flag tells that the handler has run.
        auto runLog = CommandClicks::whenModal<CRunLogDialog>(&window, [&](CRunLogDialog *dialog) {
            check(QStringLiteral("run log"), dialog);
            dialog->reject();
        });
        // The entry is found by its translated text, so the menu and this lookup must use the same
        // context and source string.
        QVERIFY(chooseFromSystemMenu(top, QCoreApplication::translate("QTopWidget", "日志查询")));
        QTRY_VERIFY(*runLog);

        auto commands = CommandClicks::whenModal<qdlgSetPanel>(&window, [&](qdlgSetPanel *dialog) {
            check(QStringLiteral("controller commands"), dialog);
            dialog->reject();
        });
        QVERIFY(chooseFromSystemMenu(top, QCoreApplication::translate("QTopWidget", "设置控制器")));
        QTRY_VERIFY(*commands);

        auto devices = CommandClicks::whenModal<QDlgDeviceList>(&window, [&](QDlgDeviceList *dialog) {
            check(QStringLiteral("device list"), dialog);
            dialog->reject();
        });
        QZoneGraphicsView *view = window.zoneView();
        // The entry for finding devices is in the context menu of a zone picture, so a zone is
        // opened before the click inside its viewport.
        view->onZoneView(1);
        QVERIFY(CommandClicks::chooseFromContextMenu(view->viewport(), QPoint(10, 10),
                                                     QCoreApplication::translate("QZoneGraphicsView", "查找设备")));
        QTRY_VERIFY(*devices);

        // The third argument tells this entry apart from other uses of the same Chinese words,
        // which may be translated differently.
        QVERIFY(chooseFromSystemMenu(top, QCoreApplication::translate("QTopWidget", "控制器对时", "menu entry")));
        QVERIFY(chooseFromSystemMenu(top, QCoreApplication::translate("QTopWidget", "关于系统")));
        QVERIFY(chooseFromSystemMenu(top, QCoreApplication::translate("QTopWidget", "退出系统")));
        // Message boxes are taken from the sink at the end, so those raised by any earlier step
        // are covered, with their titles and buttons.
        for (const CMessageSink::Message &message : sink.messages())
            check(QStringLiteral("message box"), QStringList{message.title, message.text} + message.buttons);
        // One login at the start and at least two more dialogs for the commands that ask for
        // rights. Fewer would mean that a rights question was never shown and so never read.
        QVERIFY(logins >= 3);
        QVERIFY2(m_found.isEmpty(), qPrintable(m_found.join(QLatin1Char('\n'))));
    }

    // The server refuses the station's stored login for good (its password
    // was changed): the English menu has the entry to log in again, which
    // lands the new password, and the refusal line goes once it has.  The
    // banner and the device words the station writes itself are English.
    void refusedStationLogsInAgainFromTheMenu()
    {
        CRecordingMessageSink sink;
        const QString user = QStringLiteral("op");
        // This test needs its own server, since it changes the accepted password and drops the
        // connection.
        CFakeClientServer server;
        QVERIFY(server.listen());
        server.answerLogins(user, QStringLiteral("pw"), 0);
        // Mode 1 is answered at once with the old password and shows no dialog. Other modes open
        // the real one. The user name is captured by value because the prompt is kept beyond this
        // statement.
        CUserLogin::setDefaultPrompt([user](int mode, const QString &address, const QString &name,
                                            const QString &password, QWidget *parent) {
            if (mode == 1)
                return LoginAnswer{true, false, user, QStringLiteral("pw"), QStringLiteral("127.0.0.1")};
            return QLogin::ask(mode, address, name, password, parent);
        });
        // Keeps settings left in the shared folder by an earlier window out of this start.
        QFile::remove(m_fixture.path() + QStringLiteral("/config.ini"));
        // This is shared by the whole process. A 1 left by an earlier test would satisfy the wait
        // below before this window has logged in.
        loginState = 0;
        MainWindow window(nullptr, m_fixture.path());
        QVERIFY(ClientWindowSession::start(window, server));
        QTRY_VERIFY_WITH_TIMEOUT(loginState == 1, 8000);
        auto *banner = window.findChild<QLabel *>(QStringLiteral("blindBanner"));
        QVERIFY(banner);
        QTRY_VERIFY(!banner->isVisible());
        // A fire of a device the layout lacks is named in English.
        server.send(CRoutedEvent(QStringLiteral("0000099901")).at(2, 7).time(Today + " 04:05:08"));
        QTRY_COMPARE(window.eventWidget->tableView(1)->model()->rowCount(), 1);
        check(QStringLiteral("unplaced device"), &window);

        // The client's waiting times are shortened so that the reconnect and the final refusal fit
        // into the 8 seconds allowed below.
        window.clientSocket()->setIntervals(50, 5000);
        window.clientSocket()->setRefusalGraceMs(200);
        // A login dialog opened by the refusal closes itself after 300 ms. The test later waits
        // until no modal window is left.
        QLogin::setTimeoutMs(300);
        // The password changes before the connection is dropped, so the client comes back with
        // "pw" and is refused. In the other order it could log in again with the old one.
        server.answerLogins(user, QStringLiteral("new"), 0);
        server.dropClient();
        const QString refused = QCoreApplication::translate(
            "CUserLogin", "服务器拒绝了本站的登录（密码已更改或账户已删除），请重新登录");
        QTRY_VERIFY_WITH_TIMEOUT(sink.texts().contains(refused), 8000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(int(loginState), 2);
        QVERIFY(banner->isVisible());
        check(QStringLiteral("banner"), QStringList{banner->text()});

        // The dialog opened from the menu must stay up until the timer has filled it in, which 300
        // ms might not allow.
        QLogin::setTimeoutMs(60000);
        QTimer operatorAtLogin;
        connect(&operatorAtLogin, &QTimer::timeout, this, [&] {
            auto *login = qobject_cast<QLogin *>(QApplication::activeModalWidget());
            // The mark on the dialog keeps a later tick from typing into it and pressing Return
            // again while the login is still under way.
            if (!login || login->property("answered").toBool())
                return;
            login->setProperty("answered", true);
            login->m_edit_username->setText(user);
            login->m_edit_password->setText(QStringLiteral("new"));
            QTest::keyClick(login, Qt::Key_Return);
        });
        operatorAtLogin.start(20);
        QVERIFY(chooseFromSystemMenu(window.topWidget(), QCoreApplication::translate("QTopWidget", "重新登录")));
        // State 1 is reached again with the new password. The banner and the status line may
        // follow a little later, so they have waits of their own.
        QTRY_VERIFY_WITH_TIMEOUT(loginState == 1, 5000);
        QTRY_VERIFY(!banner->isVisible());
        QTRY_VERIFY2(!window.statusBar()->messageLabel()->text().contains(refused),
                     qPrintable(window.statusBar()->messageLabel()->text()));
        // The prompt and the timeout are static and would carry over into the next test. They come
        // before the final check, which returns at once when it fails.
        CUserLogin::setDefaultPrompt(nullptr);
        QLogin::setTimeoutMs(0);
        QVERIFY2(m_found.isEmpty(), qPrintable(m_found.join(QLatin1Char('\n'))));
    }

    // Rows the station filed while it spoke Chinese read in English once the
    // site switched it: a reset under the access code names the way in.
    void accessCodeRowsOfTheChineseInterfaceReadInEnglish()
    {
        // A folder of its own keeps rows logged by the other tests out of this search.
        CTempAppFolder folder;
        EventRecord log(nullptr, QStringLiteral("EventRec.db"), folder.path());
        EventRecordStru entry;
        // The fields are filled with the Chinese words themselves, not with translations, just as
        // a station running in Chinese would have stored them.
        entry.m_strAction = QStringLiteral("复位");
        entry.m_strContent = QStringLiteral("用户点击复位按钮");
        entry.m_strUser = QStringLiteral("访问码");
        entry.m_strTimeText = EventRecord::timeText(QDateTime::currentDateTime());
        log.onWriteEventRec(QVariant::fromValue(entry));
        // Writes the queued row at once, so the search below can find it without waiting for a
        // timer.
        log.saveAll();
        CRunLogDialog dialog(&log, {});
        dialog.onSearchRecord();
        const QAbstractItemModel *rows = dialog.tableView()->model();
        const QString reset = QCoreApplication::translate("CEventWords", "复位");
        // Stays -1 if no row matches. Column 1 holds the action and column 5 the user, and both
        // are compared as the dialog displays them.
        int resetRow = -1;
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row, 1).data().toString() == reset)
                resetRow = row;
        QVERIFY(resetRow >= 0);
        QCOMPARE(rows->index(resetRow, 5).data().toString(), QCoreApplication::translate("CEventWords", "访问码"));
        // Needed beside the comparison above: without a translation, translate() returns the
        // Chinese source, both sides would be equal, and just this line would fail.
        QVERIFY(!rows->index(resetRow, 5).data().toString().contains(Chinese));
    }
};

// Creates a full application object, which the windows and dialogs here need.
QTEST_MAIN(tst_EnglishScreens)
#include "tst_englishscreens.moc"
