/*
 * Finds a command in a window, checks that it is visible and enabled, and delivers simulated mouse
 * events to it. runCommand() searches the tool bars and then either clicks a button or goes on to
 * chooseFromButtonMenu(). The menu routes meet in chooseFromMenuOpenedBy(), which copes with menus
 * that block and menus that stay open, and ends in clickMenuEntry(). Modal dialogs are handled
 * apart by a polling timer, which must be set up before a click that blocks in the dialog.
 */
#include "CommandClicks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace CommandClicks {

namespace {

QMenu *openPopup()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Where a command stands on the tool bars and why a person cannot reach it
// there; an empty reason when one can.
struct Placement
{
    // With an empty reason exactly one of button and dropDown is set; with a reason both are null,
    // which runCommand() relies on.
    QWidget *button = nullptr;
    QToolButton *dropDown = nullptr;
    QString unreachable;
};

QString directPlacement(QToolBar *bar, QAction *action, QWidget *button, const QString &command)
{
    if (!bar->isVisible() || !button->isVisible())
        return command + QStringLiteral(" is out of sight on the tool bar ") + bar->objectName();
    if (!action->isEnabled() || !button->isEnabled())
        return command + QStringLiteral(" is disabled");
    return QString();
}

QString dropDownPlacement(QToolBar *bar, QToolButton *button, QAction *entry, const QString &command)
{
    if (!bar->isVisible() || !button->isVisible() || !button->isEnabled())
        return command + QStringLiteral(" is in the drop-down of ") + button->text()
               + QStringLiteral(" which is out of reach");
    if (!entry->isVisible() || !entry->isEnabled())
        return command + QStringLiteral(" is hidden or disabled in the drop-down of ") + button->text();
    return QString();
}

// The reachable placement of the command, a tool-bar button before an entry
// of a drop-down; else the first one found, with the reason it is out of reach.
Placement placementOf(QMainWindow *window, const QString &command)
{
    // Holds only the first reason met; the search goes on, since the same command may be reachable
    // on another bar or in a drop-down.
    Placement first;
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (!button || !isCommand(action, command))
                continue;
            const QString reason = directPlacement(bar, action, button, command);
            if (reason.isEmpty())
                return Placement{button, nullptr, QString()};
            if (first.unreachable.isEmpty())
                first.unreachable = reason;
        }
    }
    for (QToolBar *bar : bars) {
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            QAction *entry = button->menu() ? menuEntry(button->menu(), command) : nullptr;
            if (!entry)
                continue;
            const QString reason = dropDownPlacement(bar, button, entry, command);
            if (reason.isEmpty())
                return Placement{nullptr, button, QString()};
            if (first.unreachable.isEmpty())
                first.unreachable = reason;
        }
    }
    if (first.unreachable.isEmpty())
        first.unreachable = command + QStringLiteral(" is on no tool bar and in none of their drop-downs");
    return first;
}

} // namespace

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

bool isCommand(const QAction *action, const QString &command)
{
    return !action->isSeparator() && (plain(action->text()) == command || action->objectName() == command);
}

QAction *menuEntry(const QMenu *menu, const QString &command)
{
    for (QAction *action : menu->actions()) {
        if (isCommand(action, command))
            return action;
    }
    return nullptr;
}

bool clickMenuEntry(QMenu *menu, const QString &command)
{
    QAction *action = menuEntry(menu, command);
    if (!action || !action->isVisible() || !action->isEnabled()) {
        qWarning() << command << (action ? "is hidden or disabled in the menu" : "is not in the menu")
                   << plain(menu->title());
        // Closing also ends the loop of a menu run with exec(), so that the step which opened it
        // can return.
        menu->close();
        return false;
    }
    // Through the menu's window, as the platform delivers a click: a dialog
    // the entry opens then runs nested inside that delivery, and a menu that
    // deletes itself on closing waits until it has returned.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
    return true;
}

bool chooseFromMenuOpenedBy(QObject *context, const std::function<void()> &open, const QString &command)
{
    // 0 while no menu has been seen, 1 when the entry was clicked, 2 when
    // it was refused.
    auto outcome = std::make_shared<int>(0);
    // Called from two places: the zero timer fires inside the loop of a menu that blocks open(),
    // while the direct call serves a menu left open after open() returned. Whichever finds the
    // menu first settles the outcome, and the other then does nothing.
    const auto choose = [outcome, command] {
        if (*outcome != 0)
            return;
        if (QMenu *menu = openPopup())
            *outcome = clickMenuEntry(menu, command) ? 1 : 2;
    };
    QTimer::singleShot(0, context, choose);
    open();
    choose();
    // Marking the failure matters because the timer may still be pending: at 0 it could later
    // click in a menu opened by another step. The shared pointer keeps the value alive until then.
    if (*outcome == 0) {
        qWarning() << "no menu opened for" << command;
        *outcome = 2;
    }
    return *outcome == 1;
}

bool chooseFromButtonMenu(QAbstractButton *button, const QString &command)
{
    if (!button->isVisible() || !button->isEnabled()) {
        qWarning() << "the button" << plain(button->text()) << "holding" << command << "is out of reach";
        return false;
    }
    auto *tool = qobject_cast<QToolButton *>(button);
    if (tool && tool->popupMode() == QToolButton::MenuButtonPopup) {
        return chooseFromMenuOpenedBy(button, [tool] {
            // Aims at the middle of the arrow part, at least 2 pixels in from the right edge:
            // width 100 and arrow 16 give x = 92. A click further left would trigger the button's
            // own action.
            const int arrow = tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
            const QPoint onArrow(tool->width() - qMax(2, arrow / 2), tool->height() / 2);
            QTest::mousePress(tool, Qt::LeftButton, Qt::NoModifier, onArrow);
            // The press may have run the whole menu in a nested loop; the release is sent only if
            // the button is still held down.
            if (tool->isDown())
                QTest::mouseRelease(tool, Qt::LeftButton, Qt::NoModifier, onArrow);
        }, command);
    }
    return chooseFromMenuOpenedBy(button, [button] { QTest::mouseClick(button, Qt::LeftButton); }, command);
}

bool chooseFromDropDown(QWidget *window, const QString &button, const QString &command)
{
    // Hidden buttons are passed over, so a visible one with the same text can still match; a
    // disabled one is picked and then refused by chooseFromButtonMenu(). Tool buttons go before
    // push buttons.
    for (QToolButton *tool : window->findChildren<QToolButton *>()) {
        if (plain(tool->text()) == button && tool->menu() && tool->isVisible())
            return chooseFromButtonMenu(tool, command);
    }
    for (QPushButton *push : window->findChildren<QPushButton *>()) {
        if (plain(push->text()) == button && push->menu() && push->isVisible())
            return chooseFromButtonMenu(push, command);
    }
    qWarning() << "no drop-down button" << button << "in sight for" << command;
    return false;
}

bool chooseFromContextMenu(QWidget *widget, const QPoint &at, const QString &command)
{
    return chooseFromMenuOpenedBy(widget, [widget, at] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }, command);
}

bool runCommand(QMainWindow *window, const QString &command)
{
    const Placement placement = placementOf(window, command);
    if (placement.button) {
        // True means the click was sent to a reachable button, not that the command succeeded.
        QTest::mouseClick(placement.button, Qt::LeftButton);
        return true;
    }
    if (placement.dropDown)
        return chooseFromButtonMenu(placement.dropDown, command);
    qWarning().noquote() << placement.unreachable;
    return false;
}

std::shared_ptr<bool> whenModalWidget(QObject *context, const std::function<bool(QWidget *)> &step, int timeoutMs)
{
    // Shared with the caller, who may read it after the timer is gone. It turns true only once the
    // step has returned, so it stays false while the step blocks in a nested dialog.
    auto answered = std::make_shared<bool>(false);
    auto *timer = new QTimer(context);
    timer->setInterval(20);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, waited, answered, timeoutMs] {
        *waited += timer->interval();
        QWidget *modal = QApplication::activeModalWidget();
        // Stopped before the step: a step that opens the next dialog runs
        // that dialog's loop inside this call.
        if (modal && !*answered) {
            timer->stop();
            *answered = step(modal);
            if (*answered) {
                timer->deleteLater();
                return;
            }
            timer->start();
        }
        // Time is counted in ticks of 20 ms, and the time spent in a step is left out: with 5000
        // the poll ends at tick 251. Until then a refused dialog is tried again on the next tick.
        if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return answered;
}

} // namespace CommandClicks
