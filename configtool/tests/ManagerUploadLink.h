#pragma once

// An upload of one branch of a definition manager through the real UDP link
// from the fake controller: the manager's query goes out on the link, the
// fake controller answers it, the link hands the answer back to the manager.
#include "CEvent.h"
#include "CFakeController.h"
#include "CGlobal.h"
#include "CIOUDP.h"
#include "CManager.h"
#include "FakeControllerLinkSettings.h"
#include "ManagerTestEvents.h"

#include <QTemporaryDir>
#include <QtTest>

class ManagerUploadLink
{
public:
    // The link and the fake controller live as long as this object; the
    // manager's pauses are short meanwhile.
    explicit ManagerUploadLink(CManager *manager)
        : m_manager(manager)
        , m_bound(m_fake.bind())
        , m_link(fakeControllerLinkSettings(m_fake), m_folder.path())
    {
        m_link.setTimeScale(0.004);
        m_fake.setToolFilePort(m_link.filePort());
        QObject::connect(manager, &CManager::sendEventToIoDevice, &m_link, &CIODevice::receiveEvent);
        QObject::connect(&m_link, &CIODevice::sendEvent, manager, &CManager::receiveEvent);
        CManager::setWaiter([](int) { CGlobal::waitMs(2); });
    }

    ~ManagerUploadLink() { CManager::resetWaiter(); }

    bool bound() const { return m_bound; }
    const CFakeController &fake() const { return m_fake; }

    // Asks controller 1 for numbers 1 to `last` of branch 1 of the given
    // kind; the fake controller answers queries of `answerCode` with `answer`.
    void ask(int kind, int last, int answerCode, const QByteArray &answer)
    {
        m_fake.setQueryAnswers(answerCode, {answer});
        const CEvent query = transferEvent(1, kind, 1, 1, 1, last);
        m_manager->receiveEvent(QVariant::fromValue(query));
    }

private:
    CManager *m_manager;
    CFakeController m_fake;
    QTemporaryDir m_folder;
    bool m_bound;
    CIOUDP m_link;
};
