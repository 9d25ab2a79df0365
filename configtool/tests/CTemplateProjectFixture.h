#pragma once

#include "CConfig.h"
#include "CTempAppFolder.h"
#include "QProject.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <memory>

// A temporary application folder holding the shipped template database and
// SysSet.xml, with the tool pointed at it; open() adds project "p" created
// from that template, openProject() one of another name. Tests that need
// more build on this one.
class CTemplateProjectFixture
{
public:
    CTemplateProjectFixture() = default;
    CTemplateProjectFixture(const CTemplateProjectFixture &) = delete;
    CTemplateProjectFixture &operator=(const CTemplateProjectFixture &) = delete;

    // The application folder alone, for tests that open their own project or window.
    bool stage()
    {
        if (!m_app.isValid() || !m_app.copyFromStaged(QStringLiteral("ZynFireSystem.db"))
            || !m_app.copyFromStaged(QStringLiteral("SysSet.xml")))
            return false;
        CConfig::instance()->setApplicationFolder(m_app.path());
        return true;
    }

    bool open() { return stage() && openProject(QStringLiteral("p")); }

    // Another project from the template in the staged folder, in place of the open one.
    bool openProject(const QString &name)
    {
        m_project.reset();
        m_strName = name;
        if (!m_app.makeFolder(QStringLiteral("Projects/") + name))
            return false;
        m_project = std::make_unique<QProject>(folder() + QLatin1Char('/') + name + QStringLiteral(".prj"));
        // Fixture data only: no need to wait for the disk.
        return m_project->database().isOpen() && run(QStringLiteral("pragma synchronous=off"));
    }

    void closeProject() { m_project.reset(); }

    CTempAppFolder &app() { return m_app; }
    const CTempAppFolder &app() const { return m_app; }
    QProject *project() const { return m_project.get(); }
    QString folder() const { return m_app.filePath(QStringLiteral("Projects/") + m_strName); }

    static bool run(const QString &statement)
    {
        QSqlQuery query;
        const bool done = query.exec(statement);
        if (!done)
            qWarning() << statement << query.lastError().text();
        return done;
    }

    static QString text(const QString &statement)
    {
        QSqlQuery query(statement);
        return query.next() ? query.value(0).toString() : QStringLiteral("<no row>");
    }

    // Every row of a query, its values joined by commas.
    static QStringList rows(const QString &statement) { return rowsJoined(statement, QLatin1Char(',')); }

    // Every row of a query, its values joined by the separator; a query that
    // fails gives "<failed>" alone, so it never passes for an empty table.
    static QStringList rowsJoined(const QString &statement, QChar separator)
    {
        QStringList found;
        QSqlQuery query;
        if (!query.exec(statement)) {
            qWarning() << statement << query.lastError().text();
            return {QStringLiteral("<failed>")};
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            found << values.join(separator);
        }
        return found;
    }

private:
    CTempAppFolder m_app;
    std::unique_ptr<QProject> m_project;
    QString m_strName = QStringLiteral("p");
};
