#pragma once

// What a person does in the designer's main window, done through the
// window's own widgets: tree nodes clicked, a node's context menu chosen
// from, commands clicked on the tool bars or in their drop-down menus,
// modal dialogs answered once they show.
#include "CommandClicks.h"

#include <QTreeWidget>
#include <QtTest>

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

using CommandClicks::runCommand;
using CommandClicks::whenModal;

// Selects the node, opens its context menu and clicks the entry; false, with
// the reason, when the menu lacks the entry or offers it disabled.
inline bool chooseFromNodeMenu(QTreeWidget *tree, QTreeWidgetItem *node, const QString &entry)
{
    clickNode(tree, node);
    return CommandClicks::chooseFromContextMenu(tree->viewport(), tree->visualItemRect(node).center(), entry);
}

} // namespace DesignerJourney
