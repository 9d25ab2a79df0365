#pragma once

#include "SerialSiteSteps.h"

// The serial controller's device events to the site's server, counted so
// that the server's acknowledgements can be awaited for all sent so far.
class CSerialEventSender
{
public:
    // Frames sent before their acknowledgements are awaited: what a pty holds.
    static constexpr int FramesPerBatch = 40;

    CSerialEventSender(CFakeSerialController &controller, int patienceMs)
        : m_controller(controller), m_patienceMs(patienceMs)
    {
    }

    // Sent without waiting for its acknowledgement.
    void queue(quint8 code, int loop, int address)
    {
        m_controller.sendFrame(code, CAlarmSite::deviceEventData(CAlarmSite::SerialControllerId, loop, address));
        ++m_sent;
    }

    // Sent and acknowledged.
    bool send(quint8 code, int loop, int address)
    {
        queue(code, loop, address);
        return waitForAcks();
    }

    // Sent; every FramesPerBatch frames all sent so far are acknowledged first.
    bool sendBatched(quint8 code, int loop, int address)
    {
        queue(code, loop, address);
        return m_sent % FramesPerBatch != 0 || waitForAcks();
    }

    bool waitForAcks() { return SerialSiteSteps::waitForAcks(m_controller, m_sent, m_patienceMs); }

private:
    CFakeSerialController &m_controller;
    const int m_patienceMs;
    int m_sent = 0;
};
