#pragma once

// The top panel's system menu ("系统操作") as the operator uses it.
#include "CommandClicks.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Presses the menu's button and clicks the entry; false, with the reason,
// when the entry is disabled, hidden or missing. The button takes a press
// only a while after the last one, the operator's too: a press it refuses
// opens nothing and is pressed again once that while may have passed.
inline bool chooseFromSystemMenu(QWidget *panel, const QString &entry)
{
    // In the interface's language, as the operator reads it.
    const QString title = QCoreApplication::translate("QTopWidget", "系统操作");
    QPushButton *button = nullptr;
    for (QPushButton *candidate : panel->findChildren<QPushButton *>()) {
        if (candidate->text() == title && candidate->menu())
            button = candidate;
    }
    if (!button) {
        qWarning() << "the panel has no system menu";
        return false;
    }
    QSignalSpy opened(button->menu(), &QMenu::aboutToShow);
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (CommandClicks::chooseFromDropDown(panel, title, entry))
            return true;
        if (!opened.isEmpty())
            return false;
        QTest::qWait(50);
    }
    return false;
}
