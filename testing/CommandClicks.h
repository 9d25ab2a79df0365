#pragma once

// A window's commands reached as a person reaches them, in whichever
// program's window: the button on a tool bar clicked, a drop-down or context
// menu opened and its entry clicked, a modal dialog answered once it shows.
// Each step fails, with the reason as a warning, when what it needs is
// disabled, hidden or not there: a journey passing through them proves the
// window offers the command.
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QMainWindow;
class QMenu;

namespace CommandClicks {

// The text a person reads: an '&' marks only a shortcut.
QString plain(QString text);

// Whether the action is the command, named by its visible text or its
// object name.
bool isCommand(const QAction *action, const QString &command);

// The menu's entry for the command, shown or not; null when it has none.
QAction *menuEntry(const QMenu *menu, const QString &command);

// Clicks the entry of the open menu; the menu closes when it lacks the
// entry or offers it hidden or disabled.
bool clickMenuEntry(QMenu *menu, const QString &command);

// Runs the step that opens a menu and clicks the entry there, whether the
// menu runs in a loop of its own (the entry is clicked inside that loop) or
// is left open.
bool chooseFromMenuOpenedBy(QObject *context, const std::function<void()> &open, const QString &command);

// Opens the button's menu with the mouse (on the arrow of a split tool
// button) and clicks the entry there.
bool chooseFromButtonMenu(QAbstractButton *button, const QString &command);

// Opens the drop-down of the window's button with that text and clicks the
// entry there.
bool chooseFromDropDown(QWidget *window, const QString &button, const QString &command);

// Right-clicks the widget at the point and clicks the entry in the context
// menu that opens, whether the widget runs the menu in a loop of its own or
// leaves it open.
bool chooseFromContextMenu(QWidget *widget, const QPoint &at, const QString &command);

// Runs a command of the window: clicks its tool-bar button, or opens the
// tool-bar drop-down that holds it and clicks the entry there.
bool runCommand(QMainWindow *window, const QString &command);

// Runs the step on the first modal widget it accepts, polled from the event
// loop; the flag tells whether it ran. The poll stops with the context (none:
// with the time-out).
std::shared_ptr<bool> whenModalWidget(QObject *context, const std::function<bool(QWidget *)> &step, int timeoutMs);

// Runs the step on the modal dialog of type T once a click has opened it;
// the returned flag tells whether it did within the time.
template<typename T>
std::shared_ptr<bool> whenModal(QObject *context, std::function<void(T *)> step, int timeoutMs = 5000)
{
    return whenModalWidget(
        context,
        [step](QWidget *modal) {
            T *dialog = qobject_cast<T *>(modal);
            if (dialog)
                step(dialog);
            return dialog != nullptr;
        },
        timeoutMs);
}

} // namespace CommandClicks
