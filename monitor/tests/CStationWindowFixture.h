#pragma once

#include "CClientFixture.h"
#include "CFakeClientServer.h"
#include "GapSession.h"
#include "MainWindow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The station's real main window on a site of the shipped catalogue and a
// layout of the test's own, against a fake server on loopback, with the
// run log it writes: what the tests of the station's link gaps share.  A
// test program derives from it and calls prepareProgram() once,
// prepareSite() before each case and close() after it.
class CStationWindowFixture
{
protected:
    // The window's exit does not end the test program, every rights
    // question is answered with the access code, and no sound plays.
    static void prepareProgram();
    // The folder holds the shipped site with this layout and no run log of
    // an earlier case.
    bool prepareSite(const QByteArray &layout);
    // A layout of one zone holding two fire detectors side by side:
    // addresses 1 and 2 of controller 1's loop 1, their codes given.
    static QByteArray twoDetectorLayout(const QString &first, const QString &second);
    void close();

    // The window started and logged in (GapSession::open).
    bool open(bool keepsRecord, int eventsPerAnswer = 500, bool afresh = true);
    bool cut();
    bool logInAgain(const QList<QJsonObject> &current, const QList<QJsonObject> &liveAfter = {});

    QString logPath() const;
    QList<GapSession::FiledRow> filedRows() const;
    // The server's times of the filed rows whose content holds the text.
    QStringList filedTimes(const QString &text) const;

    CClientFixture m_fixture;
    std::unique_ptr<CFakeClientServer> m_server;
    std::unique_ptr<MainWindow> m_window;
};
