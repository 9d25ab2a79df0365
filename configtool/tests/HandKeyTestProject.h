#pragma once

#include "CConfig.h"
#include "CGlobal.h"
#include "HandKeyPanel.h"
#include "ZoneTestProject.h"

#include <memory>

// A project of the Orvx series copied from the template, with controllers 1
// and 2, for the hand-key tests.
class HandKeyTestProject : public ZoneTestProject
{
public:
    bool open()
    {
        CConfig::instance()->m_nControllerType = 240;
        if (!ZoneTestProject::open()
            || !run(QStringLiteral("insert into ControllerInfo (ControllerID, ControllerName, Description) "
                                   "values (1, 'OR-1', 'a'), (2, 'OR-2', 'b')")))
            return false;
        project()->loadControllers();
        CGlobal::instance()->setSelectedControllerId(1);
        return project()->controllerManagers().size() == 2;
    }

    // Clears the hand-key rows and the project's panel table between cases.
    bool reset()
    {
        for (quint8 controller : {quint8(1), quint8(2)}) {
            const auto panels = project()->handKeyPanels(controller);
            for (auto it = panels.cbegin(); it != panels.cend(); ++it)
                project()->removeHandKeyPanel(controller, it.key());
        }
        return run(QStringLiteral("delete from KeyInfo")) && run(QStringLiteral("delete from PanelInfo"))
            && run(QStringLiteral("delete from LightKeyInfo"));
    }

    // A panel built as the tool builds it and filed with the project.
    HandKeyPanel *panel(quint8 controller, quint8 panelNo)
    {
        auto made = std::make_shared<HandKeyPanel>(controller, panelNo);
        project()->setHandKeyPanel(panelNo, made, controller);
        return made.get();
    }

    static QString rowOf(int type, int keyNo, int panel = 1, int controller = 1)
    {
        return text(QStringLiteral("select KeyType || ',' || KeyEventType || ',' || ifnull(DeviceType, 'null') || ','"
                                   " || ifnull(LightColor, 'null') || ',' || ifnull(ZoneNo, 'null') || ','"
                                   " || ifnull(DeviceNumber, 'null') from KeyInfo where Type = %1 and KeyNo = %2"
                                   " and PanelNo = %3 and ControllerID = %4")
                        .arg(type)
                        .arg(keyNo)
                        .arg(panel)
                        .arg(controller));
    }
};
