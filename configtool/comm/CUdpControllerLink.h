#pragma once

#include "CUdpLinkSettings.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QObject>
#include <QUdpSocket>

Q_DECLARE_LOGGING_CATEGORY(lcUdp)

// The command socket of the UDP link and what it knows of the controller:
// the heartbeat that finds the controller's address, texts sent to it, and
// whether a datagram really comes from it.  The job engine and the file
// transfers share one of these; every wait they make is scaled here too
// (tests run in milliseconds).
class CUdpControllerLink : public QObject
{
public:
    explicit CUdpControllerLink(const CUdpLinkSettings &settings);

    // Any free port (0) is bound for this socket alone; a fixed port is shared.
    static void bindSocket(QUdpSocket &socket, quint16 port, const char *name);
    // A notice of the link to the operator.
    static void notify(const QString &text);

    const CUdpLinkSettings &settings() const { return m_settings; }
    QUdpSocket &socket() { return m_socket; }
    const QUdpSocket &socket() const { return m_socket; }

    void setTimeScale(double scale);
    int scaled(int ms) const;
    // A wait for the controller's answer: scaled like every wait, but never
    // below the floor (nor above the wait itself), so a scaled run on a busy
    // machine still gives the peer time to answer.  At scale 1 it is the wait
    // itself.
    int scaledAnswerWait(int ms) const;
    // The floor of the answer waits of a scaled run: a peer in a process of
    // its own needs more than one answering on the test's own event loop.
    void setAnswerWaitFloor(int ms);
    // Waits with the event loop running.
    void wait(int ms) const;

    QHostAddress controllerAddress() const { return m_controllerAddress; }
    void forgetController() { m_controllerAddress.clear(); }
    bool isHeartbeatPending() const { return m_heartbeatPending; }
    void sendHeartbeat(int controller);
    // A heartbeat answer: "found" takes the sender as the controller when
    // this link asked for it; a refusal is remembered, and the heartbeat
    // still waits for the controller asked for (a broadcast reaches others).
    void takeHeartbeatAnswer(const QHostAddress &sender, bool found);
    // The address that refused the last heartbeat; null when none did.
    QHostAddress refusedBy() const { return m_refusedBy; }
    // Sends the heartbeat and waits for its answer when no address is known.
    bool ensureControllerAddress(int controller);

    bool sendText(const QString &text);
    // A direct command finds the controller first when no heartbeat has.
    bool sendDirect(const QString &text, int controller);
    bool fromController(const QHostAddress &sender, quint16 port, quint16 expectedPort) const;

private:
    CUdpLinkSettings m_settings;
    double m_timeScale = 1.0;
    int m_answerWaitFloorMs = 250;
    QUdpSocket m_socket;
    QHostAddress m_controllerAddress;
    QHostAddress m_refusedBy;
    bool m_heartbeatPending = false;
};
