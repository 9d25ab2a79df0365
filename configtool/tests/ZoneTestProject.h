#pragma once

#include "CConfig.h"
#include "CGlobal.h"
#include "CManager.h"
#include "CSysSetFile.h"
#include "CTemplateProjectFixture.h"

#include <QDomDocument>

// The template project opened as the tool opens it (its folder and the
// global project set), for the zone tests.
class ZoneTestProject : public CTemplateProjectFixture
{
public:
    bool open()
    {
        if (!CTemplateProjectFixture::open())
            return false;
        CConfig::instance()->m_strFolder = folder();
        CGlobal::instance()->setProject(project());
        return true;
    }

    // Opened with the controllers of the ControllerInfo value rows given
    // ("(id, 'model', 'description'), ...") and zones 1 to 20: what a
    // definition manager's test starts from.
    bool openWithControllers(const QString &rows)
    {
        return open()
            && run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) values ")
                   + rows)
            && fillZones(20);
    }

    // Controller 1 selected, transfers not stopped, and no rows left of the
    // device and panel types a manager's test makes.
    static bool clearForManager(int deviceType, int panelType)
    {
        CGlobal::instance()->setSelectedControllerId(1);
        CGlobal::instance()->m_bTransferStopped = false;
        return run(QStringLiteral("delete from DeviceInfo where type = %1").arg(deviceType))
            && run(QStringLiteral("delete from PanelInfo where paneltype = %1").arg(panelType));
    }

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
};
