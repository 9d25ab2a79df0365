#pragma once

#include <QList>
#include <QMenu>

class QTopWidget;

// The system menu of the top panel ("系统操作"). Actions whose work belongs
// to the login, rights and command code are made here and connected by that
// code (`action`).
class CTopPanelMenu : public QMenu
{
public:
    // A child of the panel; its actions call the panel's slots.
    CTopPanelMenu(QTopWidget *panel, bool chinese);

    // The action of that text, placed in the menu or not; null when there is none.
    QAction *action(const QString &text) const;

private:
    QAction *add(const QString &text);

    QList<QAction *> m_listActions;
};
