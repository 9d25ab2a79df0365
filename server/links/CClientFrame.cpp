/*
 * One message whose lane is fixed when it is constructed, while its bytes and its window text are
 * made at the first call for them and then kept. Later callers get the same bytes, and so the same
 * message number.
 */
#include "CClientFrame.h"

#include "CClientProtocol.h"
#include "CEvent.h"
#include "CEventCatalog.h"

CClientFrame::CClientFrame(const QString &command, const QVariant &data, const QString &number)
    : m_command(command)
    , m_number(number)
    , m_data(data)
    , m_lane(laneOf(command, data))
{
}

const QByteArray &CClientFrame::bytes()
{
    if (m_bytes.isEmpty()) {
        // A number given at construction, such as that of a request being answered, is kept;
        // otherwise numbers follow the order in which frames are first written.
        if (m_number.isEmpty())
            m_number = CClientProtocol::nextMessageNumber();
        m_bytes = CClientProtocol::messageText(m_number, m_command, m_data);
    }
    return m_bytes;
}

const QString &CClientFrame::text()
{
    // An empty text is a valid result, so a flag marks it as made.
    if (!m_textMade) {
        m_text = CClientProtocol::describeMessage(m_command, m_data);
        m_textMade = true;
    }
    return m_text;
}

CClientOutbox::Lane CClientFrame::laneOf(const QString &command, const QVariant &data)
{
    if (command == QLatin1String("BEAT"))
        return CClientOutbox::Lane::Other;
    if (command != QLatin1String("NewEvent"))
        return CClientOutbox::Lane::InPlace;
    const CEvent event = CEvent::fromVariant(data);
    // The markers around the login list carry no event number.
    if (event.eventCode <= 0)
        return CClientOutbox::Lane::InPlace;
    switch (event.eventGroup) {
    case CEventCatalog::FireGroup:
        return CClientOutbox::Lane::Fire;
    case CEventCatalog::LinkStateGroup:
        return CClientOutbox::Lane::Supervision;
    case CEventCatalog::ResetGroup:
    case 15:
    case 16:
        return CClientOutbox::Lane::InPlace;
    default:
        return CClientOutbox::Lane::Other;
    }
}
