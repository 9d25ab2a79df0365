/*
 * Answers whether an address is the machine's own from a cached set. A netlink socket reports
 * address changes, which only mark the set stale; the next question then reads the whole list
 * again. Without that socket the list is read at every question.
 */
#include "CLocalAddresses.h"

#include "CUdpControllerPort.h"

#include <QNetworkInterface>
#include <QSocketNotifier>

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

CLocalAddresses &CLocalAddresses::instance()
{
    static CLocalAddresses addresses;
    return addresses;
}

CLocalAddresses::CLocalAddresses()
{
    watchChanges();
}

CLocalAddresses::~CLocalAddresses()
{
    if (m_nNewsSocket >= 0)
        ::close(m_nNewsSocket);
}

bool CLocalAddresses::watchChanges()
{
    m_nNewsSocket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_nNewsSocket < 0)
        return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Only these two groups are joined, so changes of routes or links do not make the list stale.
    local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (::bind(m_nNewsSocket, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        ::close(m_nNewsSocket);
        // The -1 tells contains() to read the list each time, and keeps the destructor from
        // closing the descriptor again.
        m_nNewsSocket = -1;
        return false;
    }
    m_pNews = new QSocketNotifier(m_nNewsSocket, QSocketNotifier::Read, this);
    connect(m_pNews, &QSocketNotifier::activated, this, &CLocalAddresses::takeNews);
    return true;
}

// Any news makes the list stale; what it says is not needed.  A queue that
// overflowed says so by an error, which counts as news too.
void CLocalAddresses::takeNews()
{
    char buffer[8192];
    // Reads until the socket is empty, so a burst of changes costs one new listing. An interrupted
    // call is repeated; other errors, such as nothing left to read, end the loop.
    for (;;) {
        if (::recv(m_nNewsSocket, buffer, sizeof(buffer), MSG_DONTWAIT) >= 0 || errno == ENOBUFS)
            m_bStale = true;
        else if (errno != EINTR)
            return;
    }
}

bool CLocalAddresses::contains(const QHostAddress &address)
{
    // News not yet read by the event loop counts too.
    if (m_nNewsSocket >= 0)
        takeNews();
    // The news is drained before the list is read: a change that comes during the reading stays in
    // the socket and makes the list stale at the next question.
    if (m_bStale || m_nNewsSocket < 0) {
        m_addresses.clear();
        for (const QHostAddress &own : QNetworkInterface::allAddresses())
            m_addresses.insert(CUdpControllerPort::normalised(own));
        ++m_nReads;
        m_bStale = false;
    }
    // The question goes through the same normalising as the stored addresses, so both are compared
    // in one form.
    return m_addresses.contains(CUdpControllerPort::normalised(address));
}
