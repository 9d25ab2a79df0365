/*
 * Sends the window's state to the partner's port on each tick and obeys the single bytes that come
 * back. Both paths meet in one counter, m_nTicks: timerEvent() raises it, handle() sets it back to
 * 0 on bytes 2, 15, 31 and 47, and a high count brings a hidden window up.
 */
#include "CUdpSocket.h"

#include "CServerContext.h"

#include <QTimerEvent>

namespace {
const char kShown = 31;
const char kHidden = 47;
const int kPartnerSilentTicks = 5;
} // namespace

CUdpSocket::CUdpSocket(QWidget *mainWindow, const CUdpSocketSettings &settings)
    : QObject(mainWindow)
    , m_pWindow(mainWindow)
    , m_settings(settings)
{
    m_bound = m_socket.bind(QHostAddress::LocalHost, settings.localPort, QAbstractSocket::ShareAddress);
    // Without the port neither the reader nor the timer starts, so the window is left alone.
    if (!m_bound) {
        qWarning("CUdpSocket:UDP Socket %u bind fail", unsigned(settings.localPort));
        return;
    }
    connect(&m_socket, &QUdpSocket::readyRead, this, &CUdpSocket::readPending);
    m_timer.start(settings.tickMs, this);
}

void CUdpSocket::send(char byte)
{
    m_socket.writeDatagram(&byte, 1, QHostAddress::LocalHost, m_settings.partnerPort);
}

void CUdpSocket::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId() || !m_pWindow)
        return;
    const bool shown = m_pWindow->isVisible();
    send(shown ? kShown : kHidden);
    // Tested before the count goes up: after a reset the seventh tick is the first to see 6, 30 to
    // 35 seconds later at the default interval.
    if (m_nTicks > kPartnerSilentTicks && !shown)
        m_pWindow->showMaximized();
    ++m_nTicks;
}

void CUdpSocket::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        char byte = 0;
        QHostAddress sender;
        const qint64 size = m_socket.pendingDatagramSize();
        if (size != 1) {
            // A read of no bytes still discards the datagram; left waiting, it would keep this
            // loop running for ever.
            m_socket.readDatagram(nullptr, 0);
            continue;
        }
        m_socket.readDatagram(&byte, 1, &sender);
        // Only the partner on this machine steers the window.
        if (sender.toIPv4Address() != QHostAddress(QHostAddress::LocalHost).toIPv4Address())
            continue;
        handle(quint8(byte));
    }
}

void CUdpSocket::handle(quint8 byte)
{
    switch (byte) {
    case 1:
        send(2);
        CServerContext::waitMs(100);
        // The wait runs the event loop, where the window may be destroyed; the pointer is null
        // then.
        if (m_pWindow)
            m_pWindow->showMaximized();
        break;
    case 2:
        if (m_pWindow)
            m_pWindow->hide();
        m_nTicks = 0;
        break;
    case 15:
    case 47:
        m_nTicks = 0;
        break;
    case 31:
        m_nTicks = 0;
        if (m_pWindow && m_pWindow->isVisible())
            m_pWindow->hide();
        break;
    default:
        break;
    }
}
