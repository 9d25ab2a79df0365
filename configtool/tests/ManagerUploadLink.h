#pragma once

// An upload of one branch of a definition manager through the real UDP link
// from the fake controller: the manager's query goes out on the link, the
// fake controller answers it, the link hands the answer back to the manager.
#include "CEvent.h"
#include "CManager.h"
#include "ManagerTestEvents.h"
#include "ManagerUdpLink.h"

class ManagerUploadLink
{
public:
    // The link and the fake controller live as long as this object; the
    // manager's pauses are short meanwhile.
    explicit ManagerUploadLink(CManager *manager)
        : m_manager(manager)
    {
        m_link.wireRequests(manager);
    }

    bool bound() const { return m_link.bound(); }
    const CFakeController &fake() { return m_link.fake(); }

    // Asks controller 1 for numbers 1 to `last` of branch 1 of the given
    // kind; the fake controller answers queries of `answerCode` with `answer`.
    void ask(int kind, int last, int answerCode, const QByteArray &answer)
    {
        m_link.fake().setQueryAnswers(answerCode, {answer});
        const CEvent query = transferEvent(1, kind, 1, 1, 1, last);
        m_manager->receiveEvent(QVariant::fromValue(query));
    }

private:
    CManager *m_manager;
    ManagerUdpLink m_link;
};
