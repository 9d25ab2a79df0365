#pragma once

#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CSysSetFile.h"
#include "CTempAppFolder.h"
#include "QProject.h"

#include <QDebug>
#include <QDomDocument>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

// A project copied from the shipped template in a temporary application
// folder, opened as the tool opens it, for the zone tests.
class ZoneTestProject
{
public:
    bool open()
    {
        if (!m_app.isValid() || !m_app.copyFromStaged(QStringLiteral("ZynFireSystem.db"))
            || !m_app.copyFromStaged(QStringLiteral("SysSet.xml"))
            || !m_app.makeFolder(QStringLiteral("Projects/p")))
            return false;
        CConfig::instance()->setApplicationFolder(m_app.path());
        m_project = std::make_unique<QProject>(m_app.filePath(QStringLiteral("Projects/p/p.prj")));
        CConfig::instance()->m_strFolder = folder();
        CGlobal::instance()->setProject(m_project.get());
        // Fixture data only: no need to wait for the disk.
        return m_project->database().isOpen() && run(QStringLiteral("pragma synchronous=off"));
    }

    QProject *project() const { return m_project.get(); }
    QString folder() const { return m_app.filePath(QStringLiteral("Projects/p")); }

    // MaxZone of the project's SysSet.xml as the file holds it.
    QString maxZoneInFile() const
    {
        QDomDocument document;
        if (!CSysSetFile::load(CSysSetFile::pathIn(folder()), &document))
            return QStringLiteral("<unreadable>");
        return CSysSetFile::sharedSettings(document).attribute(QStringLiteral("MaxZone"));
    }

    // Zones 1..count with ids equal to their numbers.
    static bool fillZones(int count)
    {
        return run(QStringLiteral("delete from ZoneInfo"))
            && run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                  "insert into ZoneInfo (id, ZoneNo, Description, PAS, SounderMode, ResounderMode, "
                                  "WalkTest) select i, printf('%06d', i), 'Zone ' || i, 0, 0, 0, 0 from n")
                       .arg(count));
    }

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

private:
    CTempAppFolder m_app;
    std::unique_ptr<QProject> m_project;
};
