/*
 * Drives the dialogs the way a user would, by filling edits and pressing buttons or keys, and
 * checks the results, messages and files. Each test gets an empty application folder, which init
 * hands to the shared CConfig, so the password file and settings belong to that test alone. Child
 * widgets are found by their object names, which are therefore part of what the tests rely on. A
 * CRecordingMessageSink collects message texts, so they can be compared as lists.
 */
#include "CConfig.h"
#include "CLoginPassword.h"
#include "CPasswordHash.h"
#include "CMessageBoxEx.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"
#include "DialogAbout.h"
#include "DialogLoadTip.h"
#include "EnterDialog.h"
#include "ModifyDialog.h"
#include "WaitWindowDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

// A target for the message box's call-back.
class CallbackTarget : public QObject
{
    Q_OBJECT

public:
    // Counts how often finish() ran, so a missing call and a repeated one can be told apart.
    int calls = 0;

public slots:
    // Has to be a slot, because the message box gets only the name "finish" and the method must be
    // known to Qt's meta-object system.
    void finish() { ++calls; }
};

// The login, password change and import-progress windows, the styled
// message box and the wait window.
class tst_ShellDialogs : public QObject
{
    Q_OBJECT

private:
    // Replaced for every test. CConfig is given its path, so it must outlive the dialogs that a
    // test creates.
    std::unique_ptr<CTempAppFolder> m_app;

    // Replaces the whole text, which emits textChanged but not textEdited. The name has to exist
    // in the dialog, as findChild returns null otherwise.
    static void type(QWidget *dialog, const char *edit, const QString &text)
    {
        dialog->findChild<QLineEdit *>(edit)->setText(text);
    }

private slots:
    void init()
    {
        m_app = std::make_unique<CTempAppFolder>();
        CConfig::instance()->setApplicationFolder(m_app->path());
    }

    void cleanup()
    {
        // The shared CConfig outlives the test, so it lets go of the path before the folder object
        // is destroyed.
        CConfig::instance()->setApplicationFolder(QString());
        m_app.reset();
    }

    // An empty "file" means that no UserInfo.cfg is written, and an empty "configured" that no
    // Config.ini is. The NUL row passes the length 5, since the array would otherwise end at "ab"
    // before the loader saw it. The endless line is 8 MiB, of which 1023 characters are expected
    // back.
    void defaultPasswordComesFromTheSettings_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << QString() << "000";
        QTest::newRow("no file, configured") << QByteArray() << "735" << "735";
        QTest::newRow("stored") << QByteArray("secret") << QString() << "secret";
        QTest::newRow("line end kept") << QByteArray("secret\n") << QString() << "secret\n";
        QTest::newRow("cut at NUL") << QByteArray("ab\0cd", 5) << QString() << "ab";
        // A damaged file of one endless line is read only as far as a stored
        // password can reach.
        QTest::newRow("endless line") << QByteArray(8 * 1024 * 1024, 'x') << QString()
                                      << QString(1023, QLatin1Char('x'));
    }

    void defaultPasswordComesFromTheSettings()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        if (!file.isEmpty())
            QVERIFY(m_app->writeFile("UserInfo.cfg", file));
        // The inner block matters: QSettings writes the file at the latest when it is destroyed,
        // which has to happen before load() reads it.
        if (!configured.isEmpty()) {
            QSettings settings(m_app->filePath("Config.ini"), QSettings::IniFormat);
            settings.setValue("Login/DefaultPassword", configured);
        }
        QCOMPARE(CLoginPassword::load(m_app->path()), expected);
        EnterDialog dialog;
        QCOMPARE(dialog.password(), expected);
        // Nothing has been typed yet, so changing the password stays disabled even though one has
        // been loaded.
        QVERIFY(!dialog.findChild<QToolButton *>("btnModify")->isEnabled());
    }

    // The result codes are the reverse of what the names suggest: a successful login ends with
    // Rejected and quitting with Accepted. Callers have to test for them in this sense.
    void loginResults()
    {
        QVERIFY(m_app->writeFile("UserInfo.cfg", "pw1"));
        CRecordingMessageSink sink;
        EnterDialog dialog;
        dialog.show();
        type(&dialog, "EditPs", "wrong");
        dialog.findChild<QToolButton *>("btnOK")->click();
        QCOMPARE(sink.texts(), QStringList({"密码错误!"}));
        QVERIFY(dialog.isVisible());
        // Escape would close an ordinary QDialog. Here the window has to stay open until a login
        // or a quit.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        type(&dialog, "EditPs", "pw1");
        QVERIFY(dialog.findChild<QToolButton *>("btnModify")->isEnabled());
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        EnterDialog quitting;
        quitting.show();
        type(&quitting, "EditPs", "wrong");
        quitting.findChild<QToolButton *>("btnQuit")->click();
        QCOMPARE(quitting.result(), int(QDialog::Accepted));
        // Still the one message from the first dialog: quitting does not check the wrong entry.
        QCOMPARE(sink.messages().size(), 1);
    }

    // Follows a change from a mismatch, which must leave no file behind, to a saved password that
    // opens the login.
    void passwordChange()
    {
        CRecordingMessageSink sink;
        ModifyDialog dialog;
        dialog.show();
        type(&dialog, "EditPs", "abc");
        type(&dialog, "EditNew", "abd");
        dialog.findChild<QPushButton *>("btnOK")->click();
        QCOMPARE(sink.texts(), QStringList({"两次输入密码不一致!"}));
        QVERIFY(!QFile::exists(m_app->filePath("UserInfo.cfg")));
        // Only the second entry is typed again, so the first has to survive the error message.
        type(&dialog, "EditNew", "abc");
        dialog.findChild<QPushButton *>("btnOK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(sink.texts().last(), QString("密码修改成功!"));
        // Only the salted key reaches the file, and it opens the login.
        const QString stored = QString::fromLatin1(m_app->readFile("UserInfo.cfg"));
        QVERIFY(CPasswordHash::isHashed(stored));
        QVERIFY(CPasswordHash::matches(stored, "abc"));
        // load() hands back the stored hash and not "abc", so the login has to compare through the
        // hash.
        QCOMPARE(CLoginPassword::load(m_app->path()), stored);
        EnterDialog login;
        login.show();
        type(&login, "EditPs", "abc");
        QVERIFY(login.findChild<QToolButton *>("btnModify")->isEnabled());
        login.findChild<QToolButton *>("btnOK")->click();
        QCOMPARE(login.result(), int(QDialog::Rejected));
        QVERIFY(!login.isVisible());

        // Two empty entries save an empty password, read back as the default.
        ModifyDialog empty;
        empty.findChild<QPushButton *>("btnOK")->click();
        QCOMPARE(m_app->readFile("UserInfo.cfg"), QByteArray());
        QCOMPARE(CLoginPassword::load(m_app->path()), QString("000"));
    }

    // Both methods add to the same text with a line break between entries. An empty entry clears
    // it and adds no blank line.
    void loadTipCollectsLines()
    {
        DialogLoadTip tip;
        tip.slotLoadInfo("第一行");
        tip.appendInfo("第二行");
        QCOMPARE(tip.text(), QString("第一行\n第二行"));
        tip.appendInfo(QString());
        QCOMPARE(tip.text(), QString());
        tip.show();
        QCOMPARE(tip.size(), QSize(400, 291));
    }

    // Mode 1 has a single centred button, mode 0 has both. isHidden() is used because the boxes
    // are never shown, and isVisible() would be false for every button.
    void messageBoxModes()
    {
        CMessageBoxEx single(1, "标题", "内容", nullptr);
        QVERIFY(single.okButton()->isHidden() == false);
        QVERIFY(single.cancelButton()->isHidden());
        QCOMPARE(single.okButton()->x(), (single.width() - single.okButton()->width()) / 2);
        CMessageBoxEx both(0, "标题", "内容", nullptr);
        QVERIFY(!both.cancelButton()->isHidden());
    }

    // Nobody clicks, so execWithTimeout(30) has to return by itself. Running out of time does not
    // count as acceptance.
    void messageBoxClosesItselfAfterItsTime()
    {
        CMessageBoxEx box(0, "标题", "内容", nullptr);
        QElapsedTimer clock;
        clock.start();
        box.execWithTimeout(30);
        QCOMPARE(box.message(), QString("OK!"));
        QCOMPARE(box.isAccepted(), 0);
        QVERIFY(box.okButton()->isHidden());
    }

    void messageBoxCallsBack_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("existing") << QByteArray("finish") << 1 << QByteArray("true");
        QTest::newRow("missing") << QByteArray("noSuchMethod") << 0 << QByteArray("false");
    }

    // The expected log lines are announced before the call, and the test fails if one does not
    // appear. For the unknown method Qt adds its own warning. The count is checked right after the
    // box returns, so the call must have been made by then.
    void messageBoxCallsBack()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, calls);
        QFETCH(QByteArray, logged);
        CallbackTarget target;
        CMessageBoxEx box(0, "标题", "内容", nullptr);
        QTest::ignoreMessage(QtDebugMsg, logged.constData());
        if (calls == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
        box.execWithCallback(&target, QByteArray(method).constData());
        QCOMPARE(target.calls, calls);
        QVERIFY(!box.isVisible());
    }

    // The Enter key of the keypad is a different key code from Return, so it is tested on its own,
    // with its modifier.
    void okAcceptsAndTheEnterKeyToo()
    {
        CMessageBoxEx box(0, "标题", "内容", nullptr);
        box.show();
        box.okButton()->click();
        QCOMPARE(box.isAccepted(), 1);
        CMessageBoxEx keyed(0, "标题", "内容", nullptr);
        keyed.show();
        QTest::keyClick(&keyed, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(keyed.isAccepted(), 1);
    }

    void aboutBoxShowsTitleDateAndVersion()
    {
        DialogAbout about;
        // The caption is set as the window file path, which Qt displays as long as no window title
        // has been set.
        QCOMPARE(about.windowFilePath(), QString("关于"));
        auto *label = about.findChild<QLabel *>("label");
        QVERIFY(label);
        QCOMPARE(label->text(), DialogAbout::aboutText());
        QVERIFY(label->text().contains("V1.0"));
        QCOMPARE(label->font().pointSize(), 15);
    }

    // Thirteen steps are one more than a full round. From picture 1 they reach 12 after eleven
    // steps, go back to 1 and end at 2, so there is no picture 0 or 13.
    void waitWindowCyclesTwelvePictures()
    {
        WaitWindowDialog wait;
        QCOMPARE(wait.frame(), 1);
        QCOMPARE(wait.picturePath(), m_app->filePath("ShowWait/1.png"));
        QList<int> frames;
        for (int step = 0; step < 13; ++step) {
            wait.updateLabel();
            frames << wait.frame();
        }
        QCOMPARE(frames, QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}));
        QCOMPARE(wait.picturePath(), m_app->filePath("ShowWait/2.png"));
        QVERIFY(wait.windowFlags() & Qt::FramelessWindowHint);
    }
};

// Widgets need a full QApplication, unlike the database tests. The moc file below covers both
// Q_OBJECT classes of this source file.
QTEST_MAIN(tst_ShellDialogs)
#include "tst_shelldialogs.moc"
