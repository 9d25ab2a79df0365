/*
 * Carries signals out of the handler through a socket pair: handle() writes the signal's number as
 * one byte, the notifier wakes the event loop, and readSignal() emits it. The pair is static
 * because a signal handler gets no object.
 */
#include "CStopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// [0] written by the handler, [1] read by the event loop.
int s_pair[2] = {-1, -1};
const int kSignals[] = {SIGTERM, SIGINT};
} // namespace

CStopSignals::CStopSignals(QObject *parent)
    : QObject(parent)
{
    // A descriptor already set means another object holds the handlers; this one stays
    // uninstalled.
    if (s_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_pair) != 0) {
        qWarning("Stop signals: no socket pair; SIGTERM and SIGINT end the program without closing it");
        return;
    }
    m_notifier = new QSocketNotifier(s_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CStopSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = &CStopSignals::handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

CStopSignals::~CStopSignals()
{
    if (!m_notifier)
        return;
    // The default actions return before the sockets close, so handle() cannot write to a closed
    // descriptor.
    for (int signalNumber : kSignals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(s_pair[0]);
    ::close(s_pair[1]);
    s_pair[0] = s_pair[1] = -1;
}

void CStopSignals::handle(int signalNumber)
{
    const char byte = char(signalNumber);
    // Nothing to do when it fails: the pair is full of signals not read yet.
    const ssize_t written = ::write(s_pair[0], &byte, 1);
    (void)written;
}

void CStopSignals::readSignal()
{
    char byte = 0;
    // One byte per wake-up; the notifier fires again while more wait.
    if (::read(s_pair[1], &byte, 1) == 1)
        emit stopAsked(int(byte));
}
