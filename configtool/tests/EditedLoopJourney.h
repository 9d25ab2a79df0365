#pragma once

// The main window on the test project with a device's description typed
// into loop 1's table, as an engineer edits it: the quiet save held back
// for a person's quick look, or waited out until it has stored the edit.
#include "NewProjectJourney.h"
#include "WindowJourney.h"
#include "WindowTestProject.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

class EditedLoopJourney : public WindowTestProject
{
public:
    std::unique_ptr<MainWindow> m_window;

    // The description in the project the window has open.
    static QString description(int loop, int code)
    {
        return value(QString("select ifnull(Description, '') from DeviceInfo where ControllerID = 1 and LoopId = %1 "
                             "and DevOneCode = %2")
                         .arg(loop)
                         .arg(code));
    }

    // The description the project's database file holds, read through a
    // connection of its own: for when the window and its project are gone.
    QString storedDescription(int loop, int code) const
    {
        QString text = QStringLiteral("<no row>");
        {
            QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "stored");
            file.setDatabaseName(databasePath());
            if (file.open()) {
                QSqlQuery query(QString("select ifnull(Description, '') from DeviceInfo where ControllerID = 1 "
                                        "and LoopId = %1 and DevOneCode = %2")
                                    .arg(loop)
                                    .arg(code),
                                file);
                if (query.next())
                    text = query.value(0).toString();
            }
            file.close();
        }
        QSqlDatabase::removeDatabase("stored");
        return text;
    }

    QModelIndex controllerNode()
    {
        return WindowJourney::child(*m_window, WindowJourney::projectNode(*m_window), "1-");
    }

    QModelIndex loopNode(int loop)
    {
        return WindowJourney::child(*m_window, WindowJourney::child(*m_window, controllerNode(), "回路"),
                                    QString("回路%1").arg(loop));
    }

    QAbstractItemView *showLoop(int loop)
    {
        if (!WindowJourney::clickNode(m_window->treeView(), loopNode(loop)))
            return nullptr;
        auto *view = qobject_cast<QAbstractItemView *>(m_window->currentView());
        return view && view->isVisible() && view == m_window->definitionView(BranchLoop) ? view : nullptr;
    }

    CManager *loopManager()
    {
        CManagerController *controller = m_window->project()->controllerManager(1);
        return controller ? controller->managerForBranch(BranchLoop, 1) : nullptr;
    }

    // KorSeries: controllers A and B of a shipped model, A with a second loop.
    void openKorWindow()
    {
        QStringList rows{"update ControllerInfo set Description = 'JB-QB-ZYNR1200火灾报警控制器'",
                         "insert into PanelInfo (ControllerID, PanelNo, PanelType, PanelName) values (1, 2, 6, '2')"};
        for (int code = 1; code <= 10; ++code)
            rows << QString("insert into DeviceInfo (DevOneCode, LoopId, ControllerID, ZoneNo, ZoneLocalNo, DeviceType, "
                            "type) values (%1, 2, 1, '000000', %1, 1, 0)")
                        .arg(code);
        execute(rows);
        m_window = std::make_unique<MainWindow>();
        QVERIFY(WindowJourney::shown(*m_window, {1400, 900}));
        QApplication::setActiveWindow(m_window.get());
    }

    // Orvx: a project made in the window, one controller with a double-loop card.
    void openOrvxWindow()
    {
        writeConfig("Orvx");
        m_window = std::make_unique<MainWindow>();
        QVERIFY(NewProjectJourney::orvxProjectWithOneController(*m_window));
        QVERIFY(NewProjectJourney::doubleLoopCard(*m_window));
    }

    // Device row + 1 of loop 1 described with the text in its cell; with the
    // quiet save held back long enough for a person's quick look, or once it
    // has stored the edit.
    QAbstractItemView *editDevice2(bool afterQuietSave, const QString &text = "Edited", int row = 1)
    {
        QAbstractItemView *view = showLoop(1);
        if (!view)
            return nullptr;
        if (CManager *manager = loopManager())
            manager->setQuietSaveTickMs(afterQuietSave ? 300 : 5000);
        if (!WindowJourney::typeInCell(view, row, 10, text))
            return nullptr;
        if (!QTest::qWaitFor([view, row, text] { return view->model()->index(row, 10).data().toString() == text; }))
            return nullptr;
        if (afterQuietSave) {
            if (!QTest::qWaitFor([row, text] { return description(1, row + 1) == text; }, 5000))
                return nullptr;
            CManager *manager = loopManager();
            if (!manager || !QTest::qWaitFor([manager] { return !manager->isQuietSavePending(); }))
                return nullptr;
        } else if (description(1, row + 1) == text) {
            qWarning() << "the quiet save ran before the engineer left";
            return nullptr;
        }
        return view;
    }
};
