#pragma once

// The tool-bar drop-down as a person uses it, in whichever program's window.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Opens the tool-bar drop-down of that text and chooses the enabled entry,
// as a person does (an entry's '&' marks only its shortcut); false when
// there is no such button or entry.
inline bool chooseFromDropDown(QWidget *window, const QString &button, const QString &entry)
{
    for (QToolButton *tool : window->findChildren<QToolButton *>()) {
        if (tool->text() != button || !tool->isVisible() || !tool->isEnabled() || !tool->menu())
            continue;
        bool chosen = false;
        QTimer::singleShot(0, tool, [&chosen, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                if (action->text().remove(QLatin1Char('&')) == entry && action->isEnabled() && action->isVisible()) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    chosen = true;
                    return;
                }
            }
            menu->close();
        });
        tool->showMenu();
        return chosen;
    }
    return false;
}
