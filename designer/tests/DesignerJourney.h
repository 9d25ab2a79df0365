#pragma once

// What a person does in the designer's main window, done through the
// window's own widgets: tree nodes clicked, a node's context menu chosen
// from, commands clicked on the tool bars or in their drop-down menus,
// modal dialogs answered once they show.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace DesignerJourney {

inline QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &name)
{
    return tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

inline void clickNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(node).center());
}

inline bool isCommand(const QAction *action, const QString &command)
{
    return !action->isSeparator() && (action->text() == command || action->objectName() == command);
}

// Clicks the entry of the open menu; false, with the reason, when the menu
// lacks it or offers it disabled.
inline bool clickMenuEntry(QMenu *menu, const QString &command)
{
    for (QAction *action : menu->actions()) {
        if (!isCommand(action, command))
            continue;
        if (!action->isVisible() || !action->isEnabled()) {
            qWarning() << command << "is hidden or disabled in the menu";
            menu->close();
            return false;
        }
        // Through the menu's window, as the platform delivers a click: a
        // dialog the entry opens then runs nested inside that delivery, and
        // a menu that deletes itself on closing waits until it has returned.
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        return true;
    }
    qWarning() << command << "is not in the menu";
    menu->close();
    return false;
}

// Opens the drop-down of a tool button by its arrow and clicks the entry.
inline bool chooseFromButtonMenu(QToolButton *button, const QString &command)
{
    bool chosen = false;
    // The drop-down runs its own loop until an entry is chosen.
    QTimer::singleShot(0, button, [&chosen, command] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            chosen = clickMenuEntry(menu, command);
        else
            qWarning() << "no drop-down opened for" << command;
    });
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() - 3, button->height() / 2));
    return chosen;
}

// Runs a command of the window as a person does: clicks its tool-bar button,
// or opens the tool-bar drop-down that holds it and clicks the entry there.
// The command is named by its visible text or its object name. False, with
// the reason, when it is disabled, out of sight or nowhere on the tool bars.
inline bool runCommand(QMainWindow *window, const QString &command)
{
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (!button || !isCommand(action, command))
                continue;
            if (!bar->isVisible() || !button->isVisible()) {
                qWarning() << command << "is out of sight on the tool bar" << bar->objectName();
                return false;
            }
            if (!action->isEnabled() || !button->isEnabled()) {
                qWarning() << command << "is disabled";
                return false;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    for (QToolBar *bar : bars) {
        for (QToolButton *button : bar->findChildren<QToolButton *>()) {
            QMenu *menu = button->menu();
            if (!menu)
                continue;
            for (QAction *action : menu->actions()) {
                if (!isCommand(action, command))
                    continue;
                if (!bar->isVisible() || !button->isVisible() || !button->isEnabled()) {
                    qWarning() << command << "is in the drop-down of" << button->text() << "which is out of reach";
                    return false;
                }
                return chooseFromButtonMenu(button, command);
            }
        }
    }
    qWarning() << command << "is on no tool bar and in none of their drop-downs";
    return false;
}

// Selects the node, opens its context menu and clicks the entry; false, with
// the reason, when the menu lacks the entry or offers it disabled.
inline bool chooseFromNodeMenu(QTreeWidget *tree, QTreeWidgetItem *node, const QString &entry)
{
    clickNode(tree, node);
    const QPoint at = tree->visualItemRect(node).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu) {
        qWarning() << "no context menu opened on" << node->text(0);
        return false;
    }
    return clickMenuEntry(menu, entry);
}

// Runs the step on the modal dialog of type T once a click has opened it;
// the returned flag tells whether it did. Waits on the context's life and at
// most the given time.
template<typename T>
std::shared_ptr<bool> whenModal(QObject *context, std::function<void(T *)> step, int timeoutMs = 5000)
{
    auto answered = std::make_shared<bool>(false);
    auto *timer = new QTimer(context);
    timer->setInterval(20);
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, waited, answered, timeoutMs] {
        *waited += timer->interval();
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            step(dialog);
        } else if (*waited > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return answered;
}

} // namespace DesignerJourney
