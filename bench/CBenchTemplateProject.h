#pragma once

#include "CConfig.h"
#include "CGlobal.h"
#include "QProject.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// A project made from the staged template (ZYN_APP_DIR) in a temporary
// application folder and opened as the tool's project, for the benches that
// time the tool's own code against bare SQL. Both sides write through the same
// connection, which does not wait for the disk: the figures compare the work
// done, not the disk's mood.
class CBenchTemplateProject
{
public:
    explicit CBenchTemplateProject(const QString &markerName)
    {
        CConfig::instance()->setApplicationFolder(m_dir.path());
        if (!QFile::copy(QStringLiteral(ZYN_APP_DIR "/ZynFireSystem.db"), m_dir.filePath(QStringLiteral("ZynFireSystem.db")))
            || !QFile::copy(QStringLiteral(ZYN_APP_DIR "/SysSet.xml"), m_dir.filePath(QStringLiteral("SysSet.xml")))) {
            std::printf("no template files in %s\n", ZYN_APP_DIR);
            return;
        }
        m_project = std::make_unique<QProject>(m_dir.filePath(markerName));
        QSqlQuery(QStringLiteral("pragma synchronous=off"));
        CGlobal::instance()->setProject(m_project.get());
    }

    ~CBenchTemplateProject()
    {
        if (m_project)
            CGlobal::instance()->setProject(nullptr);
    }

    QProject *project() const { return m_project.get(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProject> m_project;
};
