#pragma once

// The site of the login journeys: one floor with two fire detectors of
// controller 1, the operator's account, and the fire events and current
// lists the fake server sends.
#include "CFakeClientServer.h"
#include "CUserLogin.h"
#include "MainWindow.h"
#include "QTabEventWidget.h"
#include "StatusBar.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QLabel>
#include <QTableView>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace LoginJourneySite {

const QByteArray Layout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <project name="大楼" width="800" height="600">
    <zone name="一层">
      <device controllerid="1" devicenumber="D1" deviceTypeid="5" loopnumber="2" onecode="3" left="90" top="90" width="20" height="20" imageid="1" controllertype="250"/>
      <device controllerid="1" devicenumber="D2" deviceTypeid="5" loopnumber="2" onecode="4" left="190" top="90" width="20" height="20" imageid="1" controllertype="250"/>
    </zone>
  </project>
</Root>
)";

const QString User = QStringLiteral("op");
const QString Password = QStringLiteral("pw");

inline QJsonObject fireOn(const QString &code, int address)
{
    return CFakeClientServer::newEvent({{"c", 1}, {"d", 1}, {"e", 250}, {"f", 1}, {"g", 1}, {"h", 1}, {"i", 2},
                                        {"j", address}, {"k", 5}, {"m", code}, {"o", "2026-03-04 05:06:07"}});
}

inline QString userShown(MainWindow &window)
{
    return window.statusBar()->systemUserLabel()->text();
}

inline int fireRows(MainWindow &window)
{
    return window.eventWidget->tableView(1)->model()->rowCount();
}

// The window as main starts it, with the server on the test's port.
inline bool start(MainWindow &window, const CFakeClientServer &server)
{
    if (!window.isRunningInstance() || !window.login())
        return false;
    window.login()->setServerPort(server.port());
    return true;
}

} // namespace LoginJourneySite
