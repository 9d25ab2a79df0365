#pragma once

#include "CFakeMonitorClient.h"
#include "SystemPorts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QtTest>

// What an operator waits at most for the answer to a right password.
constexpr int StationAnsweredWithinMs = 2000;

// A station connects from the address and logs in as the account with its
// right password, then leaves; how long the answer took, or -1 when no
// "LogOK" came within the bound.
inline qint64 stationLoginMs(const QHostAddress &from, const QString &account)
{
    CFakeMonitorClient station;
    QElapsedTimer waited;
    waited.start();
    if (!station.connectTo(SystemPorts::clientProtocol, from, StationAnsweredWithinMs)) {
        qInfo("station %s: connection closed before its login", qPrintable(from.toString()));
        return -1;
    }
    station.login(account, QStringLiteral("pw"));
    const bool answered = QTest::qWaitFor([&] { return station.commands().contains(QStringLiteral("LogOK")); },
                                          int(qMax<qint64>(1, StationAnsweredWithinMs - waited.elapsed())));
    const qint64 ms = waited.elapsed();
    if (!answered)
        qInfo("station %s heard \"%s\", its connection %s", qPrintable(from.toString()),
              qPrintable(station.commands().join(QLatin1Char(','))), station.isConnected() ? "open" : "closed");
    station.disconnectFromServer();
    station.waitForDisconnected();
    // The server frees the account when it sees the close.
    QTest::qWait(50);
    return answered ? ms : -1;
}
