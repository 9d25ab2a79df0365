#pragma once

// What a person does in the configuration tool's main window, done through
// the window's own widgets: tree nodes clicked with the mouse, the tree's
// context menu chosen from by its text, commands clicked on the tool bar or
// in its menus, modal dialogs.
#include "CIOUDP.h"
#include "CManager.h"
#include "MainWindow.h"
#include "TreeModel.h"
#include "TreeView.h"

#include "CommandClicks.h"
#include "InputMethodTyping.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace WindowJourney {

// Shows the window, of that size when one is given, as the program does;
// false when it never appears.
inline bool shown(MainWindow &window, const QSize &size = QSize())
{
    if (size.isValid())
        window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Transfers without the pauses meant for a real controller.
inline void fastTransfers(MainWindow &window)
{
    CManager::setWaiter([](int) {});
    window.setWaiter([](int) {});
    if (auto *udp = qobject_cast<CIOUDP *>(window.transports().value(4)))
        udp->setTimeScale(0.004);
}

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

using CommandClicks::menuEntry;
using CommandClicks::plain;
using CommandClicks::runCommand;
using CommandClicks::whenModal;

// The tree node reached by the texts from the project node down ("" for the project node itself).
inline QModelIndex treeNode(TreeView *tree, const QStringList &path)
{
    QAbstractItemModel *model = tree->model();
    QModelIndex node = model->index(0, 0);
    for (const QString &text : path) {
        QModelIndex found;
        for (int row = 0; row < model->rowCount(node) && !found.isValid(); ++row) {
            const QModelIndex child = model->index(row, 0, node);
            if (child.data().toString() == text)
                found = child;
        }
        if (!found.isValid())
            return QModelIndex();
        node = found;
    }
    return node;
}

inline bool clickNode(TreeView *tree, const QModelIndex &node)
{
    if (!node.isValid())
        return false;
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        tree->expand(up);
    tree->scrollTo(node);
    const QRect place = tree->visualRect(node);
    if (!place.isValid())
        return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    return tree->currentIndex() == node;
}

// The node at the path clicked; the view it brought to the front, none when
// no view shows.
inline QAbstractItemView *showNode(MainWindow &window, const QStringList &node)
{
    TreeView *tree = window.treeView();
    if (!clickNode(tree, treeNode(tree, node)))
        return nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(window.currentView());
    return view && view->isVisible() ? view : nullptr;
}

// The texts of every cell, one text per row, the cells joined by "|".
inline QStringList shownTexts(QAbstractItemView *view)
{
    QStringList texts;
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        texts << cells.join('|');
    }
    return texts;
}

// Clicks the node, then chooses the entry from its context menu.
inline bool chooseFromTreeMenu(TreeView *tree, const QModelIndex &node, const QString &entry)
{
    return clickNode(tree, node)
           && CommandClicks::chooseFromContextMenu(tree->viewport(), tree->visualRect(node).center(), entry);
}

// Steps the closed list with the arrow keys to the entry, as a person
// does; false when the list has no such entry.
inline bool stepTo(QComboBox *box, const QString &entry)
{
    const int wanted = box->findText(entry);
    if (wanted < 0)
        return false;
    box->setFocus();
    while (box->currentIndex() != wanted) {
        const int before = box->currentIndex();
        QTest::keyClick(box, before < wanted ? Qt::Key_Down : Qt::Key_Up);
        if (box->currentIndex() == before)
            return false;
    }
    return true;
}

// Double-clicks the cell and steps its list editor to the entry with the
// arrow keys, as a person does; false when the cell has no such entry.
inline bool chooseInCell(QAbstractItemView *table, int row, int column, const QString &entry,
                         Qt::MatchFlags match = Qt::MatchExactly)
{
    // Each step is taken as the cell's value at once, and a view may rebuild
    // its rows on it: the cell is opened again for every step.
    for (int step = 0; step < 300; ++step) {
        const QModelIndex cell = table->model()->index(row, column);
        table->scrollTo(cell);
        const QPoint at = table->visualRect(cell).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        auto *combo = qobject_cast<QComboBox *>(table->indexWidget(cell));
        if (!combo) {
            qWarning() << "cell" << row << column << "opened no list editor";
            return false;
        }
        const int wanted = combo->findText(entry, match | Qt::MatchCaseSensitive);
        if (wanted < 0) {
            QStringList entries;
            for (int i = 0; i < combo->count(); ++i)
                entries << combo->itemText(i);
            qWarning() << "cell" << row << column << "does not offer" << entry << "but" << entries.mid(0, 12);
            return false;
        }
        if (combo->currentIndex() == wanted) {
            const QString shown = cell.data().toString();
            if ((match & Qt::MatchStartsWith) ? shown.startsWith(entry) : shown == entry)
                return true;
            // The list opened on the entry although the cell holds another
            // value (or none): the entry is taken by choosing it in the open list.
            QTest::keyClick(combo, Qt::Key_F4);
            if (!combo->view()->isVisible()) {
                qWarning() << "cell" << row << column << "opened no list";
                return false;
            }
            QTest::keyClick(combo->view(), Qt::Key_Return);
            return true;
        }
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    return false;
}

// How the text reaches a cell's editor: as keys of a keyboard, or as an
// input method delivers it.
enum class Typing { Keys, InputMethod };

// Clicks the cell and double-clicks it, as a person opens its editor; the
// editors closed before are gone first.
inline QModelIndex doubleClickCell(QAbstractItemView *view, int row, int column)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    const QPoint centre = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    return cell;
}

// Types a text into a table cell through its own line editor and leaves
// it with the key (Return, or Tab to the next cell; Key_unknown leaves the
// editor open for the next click to close); false when the cell opens none.
inline bool typeInCell(QAbstractItemView *view, int row, int column, const QString &text,
                       Typing typing = Typing::Keys, Qt::Key leaveWith = Qt::Key_Return)
{
    doubleClickCell(view, row, column);
    QLineEdit *editor = nullptr;
    for (QLineEdit *open : view->viewport()->findChildren<QLineEdit *>()) {
        if (open->isVisible())
            editor = open;
    }
    if (!editor)
        return false;
    editor->selectAll();
    if (typing == Typing::InputMethod)
        typeAsInputMethod(editor, text);
    else
        QTest::keyClicks(editor, text);
    // A list of recent texts completes what is typed with the rest of one
    // of them, shown selected; a person who wants what he typed drops it.
    if (editor->hasSelectedText() && editor->text() != text)
        QTest::keyClick(editor, Qt::Key_Delete);
    if (leaveWith != Qt::Key_unknown)
        QTest::keyClick(editor, leaveWith);
    return true;
}

} // namespace WindowJourney
