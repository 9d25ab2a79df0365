#pragma once

// The real UDP link with the fake controller at its far end, for a
// definition manager's downloads and uploads: the manager is wired to it
// both ways as the main window wires them.
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManager.h"
#include "FakeControllerLinkSettings.h"

#include <QTemporaryDir>

class ManagerUdpLink
{
public:
    // The link and the fake controller live as long as this object; the
    // managers' pauses are short meanwhile.
    ManagerUdpLink()
        : m_bound(m_fake.bind())
        , m_link(fakeControllerLinkSettings(m_fake), m_folder.path())
    {
        m_link.setTimeScale(0.004);
        m_fake.setToolFilePort(m_link.filePort());
        CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    }

    ~ManagerUdpLink() { CManager::resetWaiter(); }

    ManagerUdpLink(const ManagerUdpLink &) = delete;
    ManagerUdpLink &operator=(const ManagerUdpLink &) = delete;

    bool bound() const { return m_bound; }
    CFakeController &fake() { return m_fake; }

    // The manager's data and its transfer requests go out on the link, and
    // what the link reports comes back to it.
    void wire(CManager *manager)
    {
        QObject::connect(manager, &CManager::sendData, &m_link, &CIODevice::receiveData);
        wireRequests(manager);
    }

    // Only the transfer requests and the link's reports: an upload sends
    // no data.
    void wireRequests(CManager *manager)
    {
        QObject::connect(manager, &CManager::sendEventToIoDevice, &m_link, &CIODevice::receiveEvent);
        QObject::connect(&m_link, &CIODevice::sendEvent, manager, &CManager::receiveEvent);
    }

private:
    CFakeController m_fake;
    QTemporaryDir m_folder;
    bool m_bound;
    CIOUDP m_link;
};
