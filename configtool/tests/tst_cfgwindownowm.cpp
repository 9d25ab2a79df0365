#include "OwnXServerMain.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QMenu>
#include <QTimer>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

// The main window as the program shows it, on an X display without a window
// manager: nothing there maximizes a window for it, nor places or sizes it.
class tst_CfgWindowNoWm : public QObject, private WindowTestProject
{
    Q_OBJECT

    // The tool bar's button of that text.
    static QToolButton *toolButton(MainWindow &window, const QString &text)
    {
        for (QToolButton *button : window.findChildren<QToolButton *>()) {
            if (button->isVisible() && WindowJourney::plain(button->text()) == text)
                return button;
        }
        return nullptr;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Shown maximized as the program shows it: the window takes the screen
    // (as a window manager would give it), the project tree and the tables
    // in sight below the tool bar.
    void theWindowOpensAtAUsableSize()
    {
        MainWindow window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QSize screen = window.screen()->availableGeometry().size();
        QCOMPARE(screen, QSize(OwnXServerMain::ScreenWidth, OwnXServerMain::ScreenHeight));
        QTRY_VERIFY2(window.width() >= screen.width() * 3 / 4 && window.height() >= screen.height() * 3 / 4,
                     qPrintable(QString("%1 x %2").arg(window.width()).arg(window.height())));
        QVERIFY(window.frameGeometry().bottom() <= screen.height());
        QVERIFY(window.treeView()->isVisible());
        QVERIFY2(window.treeView()->height() >= screen.height() / 2, qPrintable(QString::number(window.treeView()->height())));
    }

    void theProjectButtonOpensItsMenuWhereverClicked_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("its icon") << "icon";
        QTest::newRow("its text") << "text";
    }

    // The house button of the tool bar has no command of its own: a click
    // on its icon opens the project commands, as its arrow does.
    void theProjectButtonOpensItsMenuWhereverClicked()
    {
        QFETCH(QString, where);
        MainWindow window;
        window.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolButton *button = toolButton(window, "工程管理");
        QVERIFY(button);
        const QRect area = button->rect();
        const QPoint at = where == "icon" ? QPoint(area.center().x(), area.top() + area.height() / 3)
                                          : QPoint(area.center().x(), area.bottom() - 4);
        // The menu runs its own loop inside the click: it is read and closed
        // from there.
        bool offered = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, [&offered] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                offered = WindowJourney::menuEntry(menu, "关闭工程") != nullptr;
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        poll.start();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(offered);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
};

int main(int argc, char *argv[])
{
    return OwnXServerMain::run<tst_CfgWindowNoWm>(argc, argv);
}

#include "tst_cfgwindownowm.moc"
