/*
 * Checks CMessageSink, through which message boxes are shown. With a handler set, a box turns into
 * a message that is recorded or written to a file; without one, a real QMessageBox opens and
 * show() waits for its answer. The tests with real boxes therefore start a timer first, whose slot
 * runs while the box is open and presses a button or key. Answers are button positions counted
 * from 0, and question() is true for the first.
 */
#include "CEnvironmentMessageSink.h"
#include "CMessageSink.h"
#include "CRecordingMessageSink.h"
#include "CTempAppFolder.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class tst_MessageSink : public QObject
{
    Q_OBJECT

private slots:
    void recordingSinkAnswersQueuedThenDefault()
    {
        CRecordingMessageSink sink;
        // Answer 1 is the second button, so the first question returns false. The queue is then
        // empty and the default decides: yes for the second question, no for the third, whose last
        // argument moves the default to button 1.
        sink.queueAnswer(1);
        QVERIFY(!CMessageSink::question(nullptr, "提示", "继续?", "是", "否"));
        QVERIFY(CMessageSink::question(nullptr, "提示", "继续?", "是", "否"));
        QVERIFY(!CMessageSink::question(nullptr, "提示", "退出?", "是", "否", false));
        QCOMPARE(sink.messages().size(), 3);
        QCOMPARE(sink.messages()[2].defaultButton, 1);
        QCOMPARE(sink.messages()[0].buttons, (QStringList{"是", "否"}));
    }

    void environmentSinkWritesJsonLines()
    {
        CTempAppFolder folder;
        const QString path = folder.filePath("boxes");
        // The variable names the file to write and has to be set before install() reads it.
        qputenv("ZYN_MESSAGE_SINK", path.toLocal8Bit());
        QVERIFY(CEnvironmentMessageSink::install());
        CMessageSink::information(nullptr, "提示", "第一", "确定");
        CMessageSink::information(nullptr, "提示", "second\nline", "确定");
        CMessageSink::resetHandler();
        qunsetenv("ZYN_MESSAGE_SINK");
        const QList<QByteArray> lines = folder.readFile("boxes").split('\n');
        // Two boxes give two lines, each ended by a line feed, so the split leaves an empty third
        // piece.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].contains("\"text\":\"第一\""));
        // The line feed within the text is written as an escape; a raw one would break the rule of
        // one box per line.
        QVERIFY(lines[1].contains("second\\nline"));
    }

    void withoutHandlerTheRealBoxIsShown()
    {
        QTimer poll;
        QString seenTitle;
        connect(&poll, &QTimer::timeout, [&] {
            QMessageBox *box = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->isVisible() && qobject_cast<QMessageBox *>(widget))
                    box = static_cast<QMessageBox *>(widget);
            if (!box)
                return;
            seenTitle = box->windowTitle();
            // The button is found by its text, so the test does not depend on the order in which
            // the box lists its buttons.
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QStringLiteral("否"))
                    button->click();
        });
        poll.start(10);
        QCOMPARE(CMessageSink::show(nullptr, {CMessageSink::Question, "提示", "文本", {"是", "否"}, 0}), 1);
        QCOMPARE(seenTitle, QString("提示"));
    }

    // The programs name their notices' button "Yes" or "OK"; a Chinese
    // interface (no translation of the program's own) must not show English.
    void standardButtonsReadInTheInterfacesLanguage_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Chinese interface, notice") << false << QStringList{"Yes"} << QStringList{"确定"};
        // A lone button is treated as a notice: both "Yes" and "是" become "确定". With two buttons
        // "Yes" stays an answer and becomes "是".
        QTest::newRow("Chinese interface, notice named 是") << false << QStringList{"是"} << QStringList{"确定"};
        QTest::newRow("Chinese interface, OK") << false << QStringList{"OK"} << QStringList{"确定"};
        QTest::newRow("Chinese interface, question") << false << QStringList{"Yes", "No"} << QStringList{"是", "否"};
        QTest::newRow("Chinese words stay") << false << QStringList{"是", "取消"} << QStringList{"是", "取消"};
        QTest::newRow("translated interface") << true << QStringList{"Yes", "No"} << QStringList{"Yes", "No"};
        // The rule for a lone button holds in a translated interface too, where "Yes" becomes
        // "OK", while the pair in the row above stays as given.
        QTest::newRow("translated interface, notice") << true << QStringList{"Yes"} << QStringList{"OK"};
    }

    void standardButtonsReadInTheInterfacesLanguage()
    {
        QFETCH(bool, translated);
        QFETCH(QStringList, given);
        QFETCH(QStringList, shown);
        CMessageSink::setInterfaceTranslated(translated);
        QTimer poll;
        QStringList seen;
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            for (QAbstractButton *button : box->buttons())
                seen << button->text();
            // Any button will do, since only the texts matter here. The click closes the box and
            // lets show() return.
            QTest::mouseClick(box->buttons().last(), Qt::LeftButton);
        });
        poll.start(10);
        CMessageSink::show(nullptr, {CMessageSink::Information, "提示", "下载完成", given, 0});
        // The flag is shared by the whole process, so it goes back before the comparison, which
        // leaves the function when it fails.
        CMessageSink::setInterfaceTranslated(false);
        QCOMPARE(seen, shown);
    }

    void escapeTakesTheLastAnswer_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("chosen");
        // The expected answer is the position of the last button, whatever the default: 1 of two,
        // 2 of three, and 0 for a single one.
        QTest::newRow("question, default yes") << QStringList{"是", "否"} << 0 << 1;
        QTest::newRow("question, default no") << QStringList{"是", "否"} << 1 << 1;
        QTest::newRow("three answers") << QStringList{"是", "否", "取消"} << 0 << 2;
        QTest::newRow("notice") << QStringList{"确定"} << 0 << 0;
    }

    // Escape leaves things as they are: it answers no (or cancel), never
    // the first answer, whatever the default.
    void escapeTakesTheLastAnswer()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, chosen);
        QTimer poll;
        bool seen = false;
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The flag keeps later ticks of the timer from pressing Escape again or starting a
            // second closing timer.
            if (!box || !box->isVisible() || seen)
                return;
            seen = true;
            QTest::keyClick(box, Qt::Key_Escape);
            // A box that ignores Escape would wait for ever: closed unanswered.
            QTimer::singleShot(2000, box, [box] { box->done(0); });
        });
        poll.start(10);
        QCOMPARE(CMessageSink::show(nullptr, {CMessageSink::Question, "提示", "删除?", buttons, defaultButton}), chosen);
        QVERIFY(seen);
    }
};

// Real boxes are widgets and need a QApplication, which this main creates and the guiless one does
// not.
QTEST_MAIN(tst_MessageSink)
#include "tst_messagesink.moc"
