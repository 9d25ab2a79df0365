#pragma once

// A new project made in the main window as the engineer makes it: 新建工程
// from the 工程管理 menu with its name typed in, the workstation password
// given when the prompt asks for one (Orvx series), controllers added
// through the project node's menu.
#include "Addcntdialog.h"
#include "DialogDBPassWord.h"
#include "WindowJourney.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace NewProjectJourney {

// False, with the reason as a warning, when the project does not open.
inline bool newProject(MainWindow &window, const QString &name, const QString &password = QString())
{
    WindowJourney::whenModal<QWidget>(&window, [name](QWidget *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit"), name);
        QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    });
    if (!WindowJourney::runCommand(&window, "新建工程"))
        return false;
    if (!password.isEmpty()) {
        if (!QTest::qWaitFor([] { return qobject_cast<DialogDBPassWord *>(QApplication::activeModalWidget()); })) {
            qWarning() << "no password prompt";
            return false;
        }
        auto *prompt = qobject_cast<DialogDBPassWord *>(QApplication::activeModalWidget());
        if (prompt->windowTitle() != QStringLiteral("请输入数据库密码")) {
            qWarning() << "password prompt titled" << prompt->windowTitle();
            return false;
        }
        QTest::keyClicks(prompt->findChild<QLineEdit *>("lineEdit"), password);
        QTest::mouseClick(prompt->findChild<QPushButton *>("butOK"), Qt::LeftButton);
    }
    return QTest::qWaitFor([&window] { return window.treeModel() && window.project(); });
}

// Adds a controller through the project node's menu, its model stepped to
// in the dialog's list with the arrow keys.
inline bool addController(MainWindow &window, const QString &model)
{
    TreeView *tree = window.treeView();
    if (!WindowJourney::chooseFromTreeMenu(tree, WindowJourney::projectNode(window), "添加控制器"))
        return false;
    auto *dialog = tree->findChild<Addcntdialog *>();
    if (!dialog || !QTest::qWaitFor([dialog] { return dialog->isVisible(); })) {
        qWarning() << "no controller dialog";
        return false;
    }
    if (!WindowJourney::stepTo(dialog->findChild<QComboBox *>("cmbType"), model)) {
        qWarning() << "no model" << model;
        return false;
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnOK"), Qt::LeftButton);
    return QTest::qWaitFor([tree] { return !tree->findChild<Addcntdialog *>(); });
}

// The window shown as the program shows it, active as a person's window is
// (a box that opens takes the focus from the cell editor that asked it), and
// an Orvx project made in it with one controller. Without a window manager
// only the person's first click on it makes the window active: it is asked
// for as that click asks for it.
inline bool orvxProjectWithOneController(MainWindow &window)
{
    if (!WindowJourney::shown(window, {1400, 900}))
        return false;
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) && newProject(window, "orvx", "ws")
           && addController(window, "Orvx Fire Control panel");
}

// The first controller's slot L1/L2 given a double-loop card in the board
// table of its 回路 node, the list stepped with the arrow keys; true once
// the tree shows the card's second loop.
inline bool doubleLoopCard(MainWindow &window)
{
    using namespace WindowJourney;
    const auto loops = [&window] { return child(window, child(window, projectNode(window), "1-"), "回路"); };
    if (!clickNode(window.treeView(), loops()))
        return false;
    auto *boards = qobject_cast<QAbstractItemView *>(window.boardsView());
    if (!boards || !boards->isVisible())
        return false;
    for (int row = 0; row < boards->model()->rowCount(); ++row) {
        if (boards->model()->index(row, 1).data().toString() == QLatin1String("L1/L2"))
            return chooseInCell(boards, row, 2, QStringLiteral("双回路"))
                   && QTest::qWaitFor([&] { return child(window, loops(), "回路2").isValid(); });
    }
    qWarning() << "no slot L1/L2";
    return false;
}

} // namespace NewProjectJourney
