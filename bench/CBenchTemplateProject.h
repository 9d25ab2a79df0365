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
        m_strMarker = m_dir.filePath(markerName);
        open();
    }

    ~CBenchTemplateProject()
    {
        if (m_project)
            CGlobal::instance()->setProject(nullptr);
    }

    QProject *project() const { return m_project.get(); }

    // Closes the project and opens it again, for benches that time what the
    // tool reads when a project is opened after they filled its tables.
    void reopen()
    {
        if (!m_project)
            return;
        CGlobal::instance()->setProject(nullptr);
        m_project.reset();
        open();
    }

private:
    void open()
    {
        m_project = std::make_unique<QProject>(m_strMarker);
        QSqlQuery(QStringLiteral("pragma synchronous=off"));
        CGlobal::instance()->setProject(m_project.get());
    }

    QTemporaryDir m_dir;
    QString m_strMarker;
    std::unique_ptr<QProject> m_project;
};
