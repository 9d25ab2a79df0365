/*
 * Checks that the CommandClicks helpers trigger a command just where a person could click it, and
 * report truthfully whether they did. Each test shows a real window, waits until it is exposed,
 * and puts signal spies on the actions before calling a helper, so the returned bool can be held
 * against what was really triggered. CommandWindow supplies tool bar and drop-down commands,
 * MenuWidget a context menu. The last test covers a command that blocks in a modal dialog, where
 * the answer has to be arranged before the command runs.
 */
#include "CommandClicks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// A window with the command "&Go" on its tool bar and "Deep" in the
// drop-down "More" beside it, as the programs place their commands.
struct CommandWindow
{
    CommandWindow()
    {
        bar = window.addToolBar(QStringLiteral("Main"));
        bar->setObjectName(QStringLiteral("mainBar"));
        go = bar->addAction(QStringLiteral("&Go"));
        go->setObjectName(QStringLiteral("actionGo"));
        // Sits in the menu of "More" and not on the bar itself, so it can be reached only through
        // that button.
        deep = new QAction(QStringLiteral("Deep"), &window);
        auto *menu = new QMenu(&window);
        menu->addAction(deep);
        more = new QToolButton(&window);
        more->setText(QStringLiteral("More"));
        more->setMenu(menu);
        more->setPopupMode(QToolButton::MenuButtonPopup);
        bar->addWidget(more);
        // Belongs to the window but has no button or menu entry, which makes it the command nobody
        // can click.
        loose = new QAction(QStringLiteral("Loose"), &window);
        window.addAction(loose);
        window.resize(400, 200);
    }

    // Owns the bar, actions, button and menu through Qt parentage, so the pointers below are never
    // deleted by hand.
    QMainWindow window;
    QToolBar *bar = nullptr;
    QAction *go = nullptr;
    QAction *deep = nullptr;
    QAction *loose = nullptr;
    QToolButton *more = nullptr;
};

// Runs a menu of the entries in a loop of its own on a right click, or
// leaves it open, as the programs' views do either way.
class MenuWidget : public QWidget
{
public:
    explicit MenuWidget(bool ownLoop)
        : m_bOwnLoop(ownLoop)
    {
        m_menu.addAction(QStringLiteral("Open"));
        m_menu.addAction(QStringLiteral("Shut"))->setEnabled(false);
    }

    // Public so that a test can spy on its triggered signal, which fires for whichever entry is
    // chosen.
    QMenu m_menu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // exec() returns only once the menu has closed, while popup() returns at once with the
        // menu still showing; a helper has to cope with both.
        if (m_bOwnLoop)
            m_menu.exec(event->globalPos());
        else
            m_menu.popup(event->globalPos());
    }

private:
    bool m_bOwnLoop;
};

} // namespace

class TestCommandClicks : public QObject
{
    Q_OBJECT

private slots:
    void runCommandReachesOnlyWhatAPersonCan_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("run");
        QTest::newRow("button by its text") << "Go" << "" << true;
        QTest::newRow("button by its object name") << "actionGo" << "" << true;
        QTest::newRow("entry of a drop-down") << "Deep" << "" << true;
        QTest::newRow("disabled button") << "Go" << "disable" << false;
        QTest::newRow("hidden button") << "Go" << "hide" << false;
        QTest::newRow("hidden tool bar") << "Go" << "hide bar" << false;
        QTest::newRow("disabled entry") << "Deep" << "disable" << false;
        QTest::newRow("hidden entry") << "Deep" << "hide" << false;
        // The entry itself stays enabled here; only the button that opens its menu is disabled,
        // and that must be enough to refuse it.
        QTest::newRow("disabled drop-down") << "Deep" << "disable button" << false;
        QTest::newRow("on no tool bar") << "Loose" << "" << false;
    }

    void runCommandReachesOnlyWhatAPersonCan()
    {
        QFETCH(QString, command);
        QFETCH(QString, change);
        QFETCH(bool, run);
        CommandWindow commands;
        // "Go" and "actionGo" both fall through to the same action, since one is its text without
        // the ampersand and the other its object name.
        QAction *action = command == "Deep" ? commands.deep : command == "Loose" ? commands.loose : commands.go;
        if (change == "disable")
            action->setEnabled(false);
        else if (change == "hide")
            action->setVisible(false);
        else if (change == "hide bar")
            commands.bar->hide();
        else if (change == "disable button")
            commands.more->setEnabled(false);
        commands.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&commands.window));
        QSignalSpy triggered(action, &QAction::triggered);
        QCOMPARE(CommandClicks::runCommand(&commands.window, command), run);
        // Checked beside the return value, so a helper that reports false but still triggers the
        // action fails, as does one that triggers it twice.
        QCOMPARE(triggered.size(), run ? 1 : 0);
        QVERIFY(!QApplication::activePopupWidget());
    }

    void dropDownChosenByItsButton()
    {
        CommandWindow commands;
        commands.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&commands.window));
        QSignalSpy deep(commands.deep, &QAction::triggered);
        QSignalSpy go(commands.go, &QAction::triggered);
        // "Deep" exists, but under "More"; a wrong button name must not fall back to searching the
        // other menus. The single trigger counted below covers both calls, so this one must have
        // added none.
        QVERIFY(!CommandClicks::chooseFromDropDown(&commands.window, "Less", "Deep"));
        QVERIFY(CommandClicks::chooseFromDropDown(&commands.window, "More", "Deep"));
        QCOMPARE(deep.size(), 1);
        QCOMPARE(go.size(), 0);
    }

    void contextMenuEntryClicked_data()
    {
        QTest::addColumn<bool>("ownLoop");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("menu in its own loop") << true << "Open" << true;
        QTest::newRow("menu left open") << false << "Open" << true;
        // With its own loop, a refused menu has to be closed as well, or exec() would keep the
        // test waiting.
        QTest::newRow("disabled entry") << true << "Shut" << false;
        QTest::newRow("disabled entry of an open menu") << false << "Shut" << false;
        QTest::newRow("no such entry") << true << "Gone" << false;
    }

    void contextMenuEntryClicked()
    {
        QFETCH(bool, ownLoop);
        QFETCH(QString, entry);
        QFETCH(bool, chosen);
        MenuWidget widget(ownLoop);
        widget.resize(200, 100);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QSignalSpy triggered(&widget.m_menu, &QMenu::triggered);
        QCOMPARE(CommandClicks::chooseFromContextMenu(&widget, QPoint(20, 20), entry), chosen);
        QCOMPARE(triggered.size(), chosen ? 1 : 0);
        // A refused choice leaves no menu in the way of the next step.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    void modalStepRunsOnTheDialogOfItsType()
    {
        CommandWindow commands;
        commands.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&commands.window));
        // The dialog runs inside the triggered signal, so triggering the action does not return
        // until the dialog is closed.
        QObject::connect(commands.go, &QAction::triggered, &commands.window, [&commands] {
            QDialog dialog(&commands.window);
            dialog.setObjectName(QStringLiteral("asked"));
            dialog.exec();
        });
        QString seen;
        // Set up before the command runs, because nothing after runCommand() is reached while the
        // dialog is open. The step accepts the dialog, which ends exec() and lets the command
        // return.
        const auto answered = CommandClicks::whenModal<QDialog>(&commands.window, [&seen](QDialog *dialog) {
            seen = dialog->objectName();
            dialog->accept();
        });
        QVERIFY(CommandClicks::runCommand(&commands.window, "Go"));
        // Read through the pointer only now, after the command has returned, to learn whether the
        // step was run.
        QVERIFY(*answered);
        QCOMPARE(seen, QStringLiteral("asked"));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestCommandClicks)
#include "tst_commandclicks.moc"
