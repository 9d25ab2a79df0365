#pragma once

// Acting on the real main window as the engineer does: pressing tree nodes,
// choosing context-menu entries by their text, and answering the modal
// dialog a step opens.
#include "MainWindow.h"
#include "TreeModel.h"
#include "TreeView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace WindowJourney {

inline QModelIndex projectNode(MainWindow &window) { return window.treeModel()->index(0, 0); }

// The node under parent whose text starts with the given text.
inline QModelIndex child(MainWindow &window, const QModelIndex &parent, const QString &text)
{
    TreeModel *model = window.treeModel();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex node = model->index(row, 0, parent);
        if (node.data().toString().startsWith(text))
            return node;
    }
    return QModelIndex();
}

inline QStringList childTexts(MainWindow &window, const QModelIndex &parent)
{
    QStringList texts;
    for (int row = 0; row < window.treeModel()->rowCount(parent); ++row)
        texts << window.treeModel()->index(row, 0, parent).data().toString();
    return texts;
}

// A press on the node, as the engineer selects it.
inline void press(MainWindow &window, const QModelIndex &node)
{
    TreeView *tree = window.treeView();
    tree->expand(node.parent());
    tree->scrollTo(node);
    const QPoint centre = tree->visualRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// Presses the node, opens its context menu and chooses the entry.
inline bool choose(MainWindow &window, const QModelIndex &node, const QString &entry)
{
    TreeView *tree = window.treeView();
    bool found = false;
    tree->setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->text() == entry) {
                found = true;
                action->trigger();
                return action;
            }
        }
        return nullptr;
    });
    press(window, node);
    const QPoint centre = tree->visualRect(node).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, tree->viewport()->mapToGlobal(centre));
    QCoreApplication::sendEvent(tree->viewport(), &event);
    return found;
}

// Acts on the modal dialog that a later step opens, once it is up; it looks
// again every few milliseconds for a while without blocking that step.
inline void whenModal(std::function<void(QWidget *)> act, int attempts = 500)
{
    QTimer::singleShot(10, [act, attempts]() {
        if (QWidget *dialog = QApplication::activeModalWidget())
            act(dialog);
        else if (attempts > 0)
            whenModal(act, attempts - 1);
    });
}

} // namespace WindowJourney
