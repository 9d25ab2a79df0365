#pragma once

// The site of the login journeys: one floor with two fire detectors of
// controller 1, the operator's account, and the fire events and current
// lists the fake server sends.
#include "CFakeClientServer.h"
#include "CRoutedEvent.h"
#include "CTestLayout.h"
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

inline QByteArray siteLayout()
{
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"))
        .device(CTestLayout::Device(QStringLiteral("D1"), 2, 3).at(90, 90))
        .device(CTestLayout::Device(QStringLiteral("D2"), 2, 4).at(190, 90))
        .xml();
}

const QString User = QStringLiteral("op");
const QString Password = QStringLiteral("pw");

inline QJsonObject fireOn(const QString &code, int address)
{
    return CRoutedEvent(code).at(2, address);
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
