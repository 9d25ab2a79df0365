#pragma once

#include "CEventProcess.h"
#include "CFakeUdpController.h"
#include "CLoopbackUdpPeer.h"
#include "ControllerOrvx.h"
#include "CServerFixture.h"
#include "CUdpControllerPort.h"

#include <QObject>
#include <functional>
#include <QScopedPointer>
#include <QStringList>

// The server as it runs, with a fake controller on a real UDP link, for the
// tests of the order of the controller's messages.  A controller keeps
// several messages in flight and sends each again until it is acknowledged:
// after a lost datagram or a crash of the server a copy of an older message
// comes after a newer one.  The server takes the controller's word for the
// order: a late message is logged as history and changes nothing the
// clients see.  An order row is a list of steps (runStep) and what the
// clients are shown at its end; the rows are many, so they run in several
// test executables, each deriving from this fixture.
class COrderRowsFixture : public QObject
{
    Q_OBJECT

protected slots:
    void init();
    void cleanup();

protected:
    // The controller's codes the order cases send, as the shipped catalogue
    // has them: a fault and its end, a fire (a reset ends it), a reset.
    static constexpr quint8 kFault = 7;
    static constexpr quint8 kFaultEnd = 9;
    static constexpr quint8 kFire = 2;
    static constexpr quint8 kReset = 11;
    // The controller's report that it started (控制器开机).
    static constexpr quint8 kStarted = 12;
    // A device at this address only fills the controller's count.
    static constexpr int kFillerAddress = 100;
    // The link the fake controller talks on.
    static constexpr quint8 kLinkId = 7;
    static constexpr int kSettleMs = 15000;
    static constexpr int kResendMs = 120;

    // The columns of an order row: its steps, what is shown at its end, how
    // many rows of history the log holds.
    static void addRowColumns();
    // The row of the current test data, run and checked.
    void runRow();
    // The same, each step run by the row's own reader of steps.
    void runRowWith(const std::function<void(const QString &)> &runOne);
    // Each row once as SIGTERM ends the server and once as SIGKILL does, in
    // place of the step "SERVER".
    static void restartRows(const char *name, const QStringList &steps, const QStringList &shown, int history);

    // One step of an order case: a message of the fake controller, a move
    // of its clock, a time set, a restart, a loss.
    void runStep(const QString &step);
    void sendBeats(int count);
    void settle();
    // "fault 21", "fire 22": what a client that was told every event holds,
    // and what the server holds current, of the devices below the filler.
    QStringList watchedPicture() const;
    QStringList watchedCurrent() const;
    static QString labelOf(const CEvent &event);
    int historyRows() const;
    void startServer();
    void stopServer();
    // Gone as at SIGKILL: what the log has not committed is lost.
    void killServer();
    // The server's restart as a step names it: "stopped" (SIGTERM, an
    // orderly end) or "killed" (SIGKILL).
    void downServer(const QString &how);
    void restartReported(quint8 panel = 1);
    // A device message's bytes after its sequence byte: loop 1, the device's
    // address (its last code byte), type 5, the controller's time (seconds
    // given), the device code.
    static QByteArray deviceRest(int second, quint8 device = 0x21);
    // A controller message's bytes after its sequence byte: its time.
    static QByteArray controllerRest(int second);
    QStringList clientPicture() const;
    QStringList loggedActions() const;

    QScopedPointer<CServerFixture> m_fixture;
    QScopedPointer<CLoopbackUdpPeer> m_beaconPeer;
    QScopedPointer<CFakeUdpController> m_controller;
    QScopedPointer<CEventProcess> m_router;
    QScopedPointer<CUdpControllerPort> m_port;
    QScopedPointer<ControllerOrvx> m_link;
    QList<CEvent> m_told;
    // The controller sends nothing again until "resends on".
    bool m_resendsHeld = false;
};
