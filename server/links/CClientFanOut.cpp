/*
 * Takes each message the router signals, wraps it in one frame and offers that frame to every
 * registered client, counting those that took it. For the login lists it keeps frames and whole
 * pages between calls, so clients whose lists tell the same entries share them. The kept frames
 * and pages are bounded in number and can be made again from the events at any time.
 */
#include "CClientFanOut.h"

#include "CClient.h"
#include "CClientFrame.h"
#include "CEvent.h"
#include "CEventProcess.h"

namespace {
// List frames kept: some two lists of a large site.
const int kListFramesKept = 100000;
// List pages kept: those fifty clients take at one turn, and a few more.
const int kListPagesKept = 16;

void appendNumber(QByteArray &key, qint32 number)
{
    key.append(reinterpret_cast<const char *>(&number), sizeof(number));
}

void appendText(QByteArray &key, const QString &text)
{
    // The length goes first so that neighbouring texts cannot run together: "ab" then "c" and "a"
    // then "bc" give different keys.
    appendNumber(key, text.size());
    key.append(reinterpret_cast<const char *>(text.constData()), text.size() * int(sizeof(QChar)));
}

// Every field a frame or the window's line of the event shows.
QByteArray keyOf(const CEvent &event)
{
    QByteArray key;
    // Eleven numbers and six text lengths take 68 bytes, which leaves room for 46 characters
    // before the key has to grow.
    key.reserve(160);
    for (qint32 number : {qint32(event.com), qint32(event.panelId), event.panelType, event.eventGroup,
                          event.eventCode, event.eventProperty, event.loop, event.address, event.deviceType,
                          event.auxValue, event.value})
        appendNumber(key, number);
    for (const QString *text : {&event.source, &event.code, &event.code2, &event.note, &event.time, &event.eventName})
        appendText(key, *text);
    return key;
}

// The kept frame of the event, made when there is none.
template<typename Key>
CClientFrame &frameOf(QHash<Key, CClientFrame> &frames, const Key &key, const CEvent &event)
{
    auto frame = frames.find(key);
    if (frame != frames.end())
        return *frame;
    // Emptied before the insert, never after it, so the frame returned is still in the table.
    if (frames.size() >= kListFramesKept)
        frames.clear();
    return *frames.insert(key, CClientFrame(QStringLiteral("NewEvent"), event.toVariant()));
}
} // namespace

CClientFanOut::CClientFanOut(CEventProcess *router)
    : QObject(router)
{
    connect(router, &CEventProcess::sendEventToClient, this, &CClientFanOut::send);
}

CClientFanOut *CClientFanOut::of(CEventProcess *router)
{
    // The router is the parent of its fan-out, so the child lookup finds the one made earlier, and
    // both end together.
    if (auto *existing = router->findChild<CClientFanOut *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new CClientFanOut(router);
}

void CClientFanOut::add(CClient *client)
{
    m_clients.append(client);
}

void CClientFanOut::remove(CClient *client)
{
    // A send under way walks its own copy of the list, so a client removed meanwhile is still
    // offered that message if its object lives.
    m_clients.removeAll(client);
}

void CClientFanOut::send(int kind, const QVariant &data, const QString &user)
{
    const QString command = CClient::commandOfKind(kind);
    if (command.isEmpty())
        return;
    CClientFrame frame(command, data);
    const bool toEveryUser = user == QLatin1String("ALL");
    int took = 0;
    // A send may close a client: the list is walked as it was.
    const QList<QPointer<CClient>> clients = m_clients;
    for (const QPointer<CClient> &client : clients) {
        if (client && client->takeShared(kind, toEveryUser, user, frame))
            ++took;
    }
    // The window's text is asked for only once a client took the message.
    if (took > 0 && !frame.text().isEmpty())
        emit eEventSent(frame.data(), frame.text(), took);
}

CClientFrame &CClientFanOut::listFrame(const CEvent &event)
{
    return frameOf(m_listFrames, keyOf(event), event);
}

CClientFrame &CClientFanOut::entryFrame(CCurrentEvents::Serial serial, const CEvent &event)
{
    return frameOf(m_entryFrames, serial, event);
}

CListPage CClientFanOut::listPage(const QVector<CLoginList::Taken> &entries)
{
    QVector<CCurrentEvents::Serial> serials;
    serials.reserve(entries.size());
    for (const CLoginList::Taken &taken : entries)
        serials.append(taken.serial);
    // The serials must match in number and order: a page for 5, 6, 7 does not serve a list that
    // takes 5, 6.
    for (const CListPage &kept : qAsConst(m_pages)) {
        if (kept.serials() == serials)
            return kept;
    }
    CListPage page(serials);
    for (const CLoginList::Taken &taken : entries)
        page.add(entryFrame(taken.serial, *taken.event));
    // A page found again keeps its place, so the seventeenth page made pushes out the oldest made,
    // however often that one was used.
    m_pages.prepend(page);
    if (m_pages.size() > kListPagesKept)
        m_pages.removeLast();
    return page;
}
