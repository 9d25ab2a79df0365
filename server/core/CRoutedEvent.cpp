#include "CRoutedEvent.h"

#include "CEventCatalog.h"
#include "CEventIdentity.h"
#include "CServerContext.h"

#include <QRegularExpression>

namespace {
const qint32 kValueEventNumber = 4000;

// An event of an unknown kind (no catalogue could be read) is current like
// any other: nothing is known to end it, so a late client must see it too.
bool isTrackedGroup(qint32 group)
{
    return (group >= 1 && group <= 8) || group == CEventCatalog::LinkStateGroup
           || group == CEventCatalog::UnknownKindGroup;
}

// Mains and battery reports: one state per controller.
bool isControllerPowerGroup(qint32 group)
{
    return group == 13 || group == 14;
}

CRoutedEvent::Kind kindOf(const CEvent &event)
{
    if (event.eventCode == kValueEventNumber)
        return CRoutedEvent::Kind::Value;
    switch (event.eventGroup) {
    case 15:
        return CRoutedEvent::Kind::Group15;
    case 16:
        return CRoutedEvent::Kind::Silence;
    case CEventCatalog::ResetGroup:
        return CRoutedEvent::Kind::Reset;
    default:
        return CRoutedEvent::Kind::State;
    }
}
} // namespace

QString CRoutedEvent::deviceIdentifier(const CEvent &event)
{
    if (event.code2.isEmpty() || event.code2.startsWith(QLatin1String("000000")) || event.code2 == event.code)
        return event.code;
    return event.code + event.code2;
}

// Link states and mains and battery reports name the controller, not a
// device: one state per controller.
QString CRoutedEvent::identityOf(const CEvent &event)
{
    if (isControllerPowerGroup(event.eventGroup) || event.eventGroup == CEventCatalog::LinkStateGroup)
        return CEventIdentity::stateKey(event.com, event.panelId, event.eventCode, 0, 0, QStringLiteral("@"));
    return CEventIdentity::stateKey(event.com, event.panelId, event.eventCode, event.loop, event.address,
                                    deviceIdentifier(event));
}

bool CRoutedEvent::resetCovers(const CEvent &reset, const CEvent &event)
{
    return CEventIdentity::resetCovers(reset.com, reset.panelId, event.com, event.panelId);
}

bool matchesDevicePattern(const QString &pattern, const QString &text)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == text;
    // Each "*" (and "?") is one character of any kind, "/" included.
    QString expression;
    for (const QChar character : pattern) {
        if (character == QLatin1Char('*') || character == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(character));
    }
    const QRegularExpression matcher(QRegularExpression::anchoredPattern(expression),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::DotMatchesEverythingOption);
    return matcher.match(text).hasMatch();
}

bool CRoutedEvent::isReplayable() const
{
    // A value, a link state or a silence of the past says nothing about now.
    return (tracked && !linkState) || kind == Kind::Reset;
}

CRoutedEvent CRoutedEvent::classify(const CEvent &reported)
{
    CRoutedEvent routed;
    routed.event = reported;
    if (!eventCatalog || !eventCatalog->contains(reported))
        return routed;
    if (reported.eventCode == 9 && CServerContext::instance().mode == 0) {
        routed.kind = Kind::Clearing;
        return routed;
    }
    const EventCatalogEntry entry = eventCatalog->entry(reported.eventCode);
    CEvent &event = routed.event;
    event.eventGroup = entry.group;
    event.eventCode = entry.eventNumber();
    if (event.eventCode <= 0) {
        routed.kind = Kind::Unnumbered;
        return routed;
    }
    routed.kind = kindOf(event);
    routed.linkState = event.eventGroup == CEventCatalog::LinkStateGroup;
    routed.tracked = isTrackedGroup(event.eventGroup) || isControllerPowerGroup(event.eventGroup);
    routed.atOnce = event.eventGroup == CEventCatalog::FireGroup || routed.linkState;
    routed.alwaysListed = isAlwaysListedEventCode(event.eventCode);
    if (routed.tracked || routed.kind == Kind::Value)
        routed.identity = identityOf(event);
    // Every code is an event of one unknown kind: the code it came with
    // tells its states apart.
    if (event.eventGroup == CEventCatalog::UnknownKindGroup)
        routed.identity += QLatin1Char('|') + QString::number(reported.eventCode);
    return routed;
}
