#include "BoxAnswers.h"
#include "EditedLoopJourney.h"

#include "CStopSignals.h"

#include <QCloseEvent>
#include <QWindow>

#include <csignal>

using namespace WindowJourney;
using BoxAnswers::answerBoxStartingWith;

// Leaving the configuration tool right after a cell edit, as the engineer
// leaves it: the window's close button or 退出系统 on the tool bar, then
// 是 to "是否退出". Before the program ends the edit is settled as closing
// the project settles it: "有数据修改，是否保存" is asked, 是 keeps the
// edit in the project's database and 否 takes it back, whether the quiet
// save had stored it already or still held it back.
class tst_CfgExitSave : public QObject, private EditedLoopJourney
{
    Q_OBJECT

    // The window system's close, as the title bar's close button asks it.
    static void closeFromTitleBar(QWidget *window)
    {
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    }

private slots:
    void init() { setUp(); }
    void cleanup()
    {
        m_window.reset();
        tearDown();
    }

    void exitSettlesTheEdit_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("afterQuietSave");
        QTest::addColumn<QString>("answer");
        for (const char *way : {"close button", "退出系统"}) {
            for (bool after : {false, true}) {
                for (const char *answer : {"是", "否"})
                    QTest::newRow(qPrintable(QString("%1 %2, %3")
                                                 .arg(QString::fromUtf8(way))
                                                 .arg(after ? "after the quiet save" : "at once")
                                                 .arg(QString::fromUtf8(answer))))
                        << QString::fromUtf8(way) << after << QString::fromUtf8(answer);
            }
        }
    }

    void exitSettlesTheEdit()
    {
        QFETCH(QString, way);
        QFETCH(bool, afterQuietSave);
        QFETCH(QString, answer);
        openKorWindow();
        QVERIFY(m_window && m_window->project());
        const QString before = description(1, 2);
        QVERIFY(editDevice2(afterQuietSave));

        const auto exit = answerBoxStartingWith(m_window.get(), "是否退出", "是");
        const auto asked = answerBoxStartingWith(m_window.get(), "有数据修改", answer);
        if (way == "close button")
            closeFromTitleBar(m_window.get());
        else
            QVERIFY(runCommand(m_window.get(), "退出系统"));
        QTRY_VERIFY_WITH_TIMEOUT(exit->shown, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 5000);
        // The program ends as the window closes.
        m_window.reset();
        QCOMPARE(storedDescription(1, 2), answer == "是" ? QString("Edited") : before);
        QVERIFY2(asked->shown, "the edit was not asked about");
        QCOMPARE(asked->text, QString("有数据修改，是否保存"));
    }

    // Text typed into the cell and the window closed with its editor still
    // open: the text is the edit asked about.
    void exitWithTheEditorOpen()
    {
        openKorWindow();
        QAbstractItemView *view = showLoop(1);
        QVERIFY(view);
        loopManager()->setQuietSaveTickMs(5000);
        QVERIFY(typeInCell(view, 1, 10, "Typed", Typing::Keys, Qt::Key_unknown));
        const auto exit = answerBoxStartingWith(m_window.get(), "是否退出", "是");
        const auto asked = answerBoxStartingWith(m_window.get(), "有数据修改", "是");
        closeFromTitleBar(m_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 5000);
        m_window.reset();
        QCOMPARE(storedDescription(1, 2), QString("Typed"));
        QVERIFY(asked->shown);
    }

    // 否 to "是否退出" leaves the program running and the edit where it was:
    // asked about when the loop is left, as before.
    void exitRefusedKeepsTheEdit()
    {
        openKorWindow();
        QVERIFY(editDevice2(false));
        const auto exit = answerBoxStartingWith(m_window.get(), "是否退出", "否");
        closeFromTitleBar(m_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(exit->shown, 5000);
        QVERIFY(m_window->isVisible());
        const auto asked = answerBoxStartingWith(m_window.get(), "有数据修改", "是");
        QVERIFY(clickNode(m_window->treeView(), loopNode(2)));
        QTRY_VERIFY_WITH_TIMEOUT(asked->shown, 5000);
        QCOMPARE(description(1, 2), QString("Edited"));
    }

    // SIGTERM right after an edit, wired as the program wires it: nobody is
    // asked anything, and the edit the quiet save still held back is in the
    // database before the program ends.  Last of the file: the program's
    // end leaves this process's event loops unable to run again.
    void stopSignalStoresTheEdit()
    {
        openKorWindow();
        CStopSignals stopSignals;
        QVERIFY(stopSignals.isInstalled());
        QObject::connect(&stopSignals, &CStopSignals::stopAsked, m_window.get(), &MainWindow::endOnSignal);
        QVERIFY(editDevice2(false));
        const auto asked = answerBoxStartingWith(m_window.get(), "", "是", 3000);
        QVERIFY(::raise(SIGTERM) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(storedDescription(1, 2), QString("Edited"), 3000);
        QVERIFY2(!asked->shown, qPrintable(asked->text));
        m_window.reset();
        QCOMPARE(storedDescription(1, 2), QString("Edited"));
    }
};

QTEST_MAIN(tst_CfgExitSave)
#include "tst_cfgexitsave.moc"
