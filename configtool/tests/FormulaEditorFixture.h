/*
 * Drives a real formula editor against a temporary project, so tests can compare what the editor
 * lists with what the database holds. openProject() comes first, then each test goes through
 * emptyStore(), openEditor() and closeEditor(). Loading may still be running when the editor's
 * constructor returns, so both opening and closing wait for it.
 */
#pragma once

#include "CConfig.h"
#include "CGlobal.h"
#include "CLinkageManager.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "CFormula.h"
#include "QWidgetFormula.h"
#include "ZoneTestProject.h"

#include <QPointer>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// The formula editor of controller 1 (type 250) on a project copied from the
// template, with an empty formula store before every test and every message
// box caught in m_messages and answered with m_answer. Test classes inherit it.
class FormulaEditorFixture
{
protected:
    // For initTestCase().
    void openProject()
    {
        QVERIFY(m_project.open());
        CConfig::instance()->m_nControllerType = 250;
        CConfig::instance()->reload(m_project.folder());
        // Set again so that 250 holds whatever the reload did to it.
        CConfig::instance()->m_nControllerType = 250;
        QVERIFY(ZoneTestProject::run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName) "
                                                    "values (1, 'c1')")));
        m_project.project()->loadControllers();
        CManagerController *controller = m_project.project()->controllerManager(1);
        QVERIFY(controller);
        controller->init(0);
        // The handler captures this fixture and reads m_answer at call time, so a test can change
        // the answer between steps, but the fixture must outlive the handler's use.
        CMessageSink::setHandler([this](const CMessageSink::Message &message) {
            m_messages.append(message);
            return m_answer;
        });
    }

    // For init().
    void emptyStore()
    {
        CConfig::instance()->m_nControllerType = 250;
        CGlobal::instance()->setSelectedControllerId(1);
        // A trigger left by an earlier test goes first, since it could block the deletes below.
        QVERIFY(ZoneTestProject::run(QStringLiteral("drop trigger if exists refuse")));
        for (const char *table : {"FormulaInfo_1", "FormulaInItems_1", "FormulaOutItems_1"})
            QVERIFY(ZoneTestProject::run(QStringLiteral("delete from %1").arg(QLatin1String(table))));
        m_messages.clear();
        m_answer = 0;
        m_store = std::make_unique<CLinkageManager>();
    }

    // For cleanup().
    void closeEditor()
    {
        // The pointer is null when no editor was opened or it is already deleted. The store is
        // released last because the editor was given its raw pointer.
        if (m_editor) {
            waitForLoad();
            delete m_editor;
        }
        m_store.reset();
    }

    QWidgetFormula *openEditor()
    {
        m_editor = new QWidgetFormula(nullptr, 0, QString(), m_store.get());
        waitForLoad();
        return m_editor;
    }

    // On timeout the macro records a failure and returns from this function only, so openEditor()
    // still hands back its editor.
    void waitForLoad() { QTRY_VERIFY(!m_editor->isLoading()); }

    void selectRows(const QList<int> &rows)
    {
        QTableWidget *table = m_editor->formulaTable();
        table->clearSelection();
        for (int row : rows)
            table->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, table->columnCount() - 1), true);
    }

    static QList<int> storedIds()
    {
        QList<int> ids;
        QSqlQuery query(QStringLiteral("select Id from FormulaInfo_1 where Type = 1 order by Id"));
        while (query.next())
            ids.append(query.value(0).toInt());
        return ids;
    }

    // Keeps the editor's own order, while storedIds() sorts by Id, so the two lists match only
    // when the editor's order is ascending.
    QList<int> listedIds() const
    {
        QList<int> ids;
        for (const CFormula *formula : m_editor->formulas())
            ids.append(formula->Id);
        return ids;
    }

    ZoneTestProject m_project;
    std::unique_ptr<CLinkageManager> m_store;
    QPointer<QWidgetFormula> m_editor;
    QList<CMessageSink::Message> m_messages;
    int m_answer = 0;
};
