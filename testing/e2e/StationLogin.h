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

// A station connects from the address, mistypes its password the given
// number of times (each refused), then types it right.  A connection the
// server closes is opened again and the login sent again, as the
// monitoring client retries.  How long from the first connection to
// "LogOK", or -1 when it did not come within the bound.
inline qint64 stationLoginAfterSlipsMs(const QHostAddress &from, const QString &account, int slips)
{
    QElapsedTimer waited;
    waited.start();
    const auto left = [&waited] { return int(qMax<qint64>(1, StationAnsweredWithinMs - waited.elapsed())); };
    int refused = 0;
    QString heard;
    while (waited.elapsed() < StationAnsweredWithinMs) {
        CFakeMonitorClient station;
        if (!station.connectTo(SystemPorts::clientProtocol, from, left()))
            continue;
        while (station.isConnected() && waited.elapsed() < StationAnsweredWithinMs) {
            const bool right = refused >= slips;
            station.login(account, right ? QStringLiteral("pw") : QStringLiteral("mistyped%1").arg(refused));
            const QString answer = right ? QStringLiteral("LogOK") : QStringLiteral("LogFailed");
            const int before = station.commands().count(answer);
            if (!QTest::qWaitFor([&] { return station.commands().count(answer) > before || !station.isConnected(); },
                                 left()))
                break;
            if (station.commands().count(answer) == before)
                break;
            if (right) {
                const qint64 ms = waited.elapsed();
                station.disconnectFromServer();
                station.waitForDisconnected();
                // The server frees the account when it sees the close.
                QTest::qWait(50);
                return ms;
            }
            ++refused;
        }
        heard += station.commands().join(QLatin1Char(',')) + (station.isConnected() ? " (open) " : " (closed) ");
    }
    qInfo("station %s heard %s", qPrintable(from.toString()), qPrintable(heard));
    return -1;
}
