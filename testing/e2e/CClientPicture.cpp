/*
 * Replays the JSON messages a fake client received into a table of shown states, so a test can
 * compare it with what it expects. Messages go through one dispatcher, which either moves the list
 * markers on or adds and removes states. A second set holds the states an open list has not yet
 * repeated; each removal updates both, so closing the list drops just the leftovers.
 */
#include "CClientPicture.h"

#include "AwaitEvents.h"
#include "CFakeMonitorClient.h"

#include <QElapsedTimer>

namespace {
constexpr int MarkerNumber = -1;
constexpr int ResetNumber = 11;

int field(const QJsonObject &message, const char *key)
{
    // A missing or non-numeric value reads as 0, so an event without "h" counts as a restoration.
    return message.value(QLatin1String(key)).toInt();
}
} // namespace

bool CClientPicture::applyUntilListed(const CFakeMonitorClient &client, int patienceMs)
{
    const int closedBefore = m_listsClosed;
    // Counting starts at 0 on every call, so the client's whole message list is applied again, and
    // a list that closed before the call also satisfies the wait.
    int taken = 0;
    QElapsedTimer timer;
    timer.start();
    while (true) {
        const QList<QJsonObject> messages = client.messages();
        for (; taken < messages.size(); ++taken)
            apply(messages.at(taken));
        if (m_listsClosed > closedBefore)
            return true;
        if (timer.elapsed() > patienceMs)
            return false;
        awaitEvents(10);
    }
}

QString CClientPicture::stateOf(int link, int controller, int address, int number)
{
    return QStringLiteral("%1:%2:%3:%4").arg(link).arg(controller).arg(address).arg(number);
}

void CClientPicture::apply(const QJsonObject &message)
{
    if (message.value(QStringLiteral("b")).toString() != QLatin1String("NewEvent"))
        return;
    const int number = field(message, "g");
    const int property = field(message, "h");
    if (number == MarkerNumber) {
        if (property == 1) {
            m_listOpen = true;
            // With A and B shown, a list that repeats only B leaves A here, and the closing marker
            // removes A. A second opening marker starts the snapshot afresh.
            m_unconfirmed = QSet<QString>(m_shown.keyBegin(), m_shown.keyEnd());
        } else if (m_listOpen) {
            m_listOpen = false;
            ++m_listsClosed;
            for (const QString &key : qAsConst(m_unconfirmed))
                m_shown.remove(key);
            m_unconfirmed.clear();
        }
        return;
    }
    const int link = field(message, "c");
    const int controller = field(message, "d");
    if (number == ResetNumber) {
        reset(link, controller);
        return;
    }
    if (number != FireNumber && number != FaultNumber)
        return;
    // The kind comes from "f", while the key uses the event number from "g"; restorations match on
    // the kind.
    const Shown shown{link, controller, field(message, "j"), field(message, "f")};
    if (property == 1)
        occur(stateOf(link, controller, shown.address, number), shown);
    else if (property == 0)
        restore(shown);
}

void CClientPicture::occur(const QString &key, const Shown &shown)
{
    m_unconfirmed.remove(key);
    m_shown.insert(key, shown);
}

void CClientPicture::restore(const Shown &restoration)
{
    for (auto shown = m_shown.begin(); shown != m_shown.end();) {
        if (shown->link == restoration.link && shown->controller == restoration.controller
            && shown->address == restoration.address && shown->kind == restoration.kind) {
            // The key must be read before erase, which invalidates this iterator and returns the
            // next one.
            m_unconfirmed.remove(shown.key());
            shown = m_shown.erase(shown);
        } else {
            ++shown;
        }
    }
}

// A reset naming a controller ends that controller's states on its link; one
// naming none ends its link's, one of link 0 every state.
void CClientPicture::reset(int link, int controller)
{
    for (auto shown = m_shown.begin(); shown != m_shown.end();) {
        // Link 2 with controller 0 ends "2:3:5:1" and "2:4:5:7" but keeps "1:3:5:1".
        const bool covered = controller != 0 ? shown->link == link && shown->controller == controller
                                             : link == 0 || shown->link == link;
        if (covered) {
            m_unconfirmed.remove(shown.key());
            shown = m_shown.erase(shown);
        } else {
            ++shown;
        }
    }
}

QSet<QString> CClientPicture::states() const
{
    return QSet<QString>(m_shown.keyBegin(), m_shown.keyEnd());
}
