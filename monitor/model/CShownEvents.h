#pragma once

#include "ClientRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The device events and controller link faults the client shows. An event
// already shown is not shown again, and a list of current events from the
// server replaces what is shown: what the list does not hold is no longer
// current once it closes.
class CShownEvents
{
public:
    // True when the occurrence is not shown yet; either way it counts as
    // confirmed by a list being received.
    bool noteOccurrence(const DeviceEvent &event);
    // The shown occurrence of the event's state when the list tells another
    // one (another time): that one ended unseen and the state came again.
    // Forgotten now.
    QList<DeviceEvent> takeEarlierOccurrence(const DeviceEvent &event);
    // The shown events the restoration ends, forgotten now.
    QList<DeviceEvent> noteRestoration(const DeviceEvent &restore);
    // A controller's link state; true when it changes what is shown, and for
    // the first state told of a controller, which was unknown until then.
    bool noteLinkState(int controller, bool fault);
    // The server does not know the link's state (it has not heard the
    // controller since it started): the next state told is news.
    void forgetLinkState(int controller);
    // Forgets what a reset of that source and controller ends
    // (DeviceEvent::isResetBy), and returns it.
    QList<DeviceEvent> clear(int source, int controller);

    void openCurrentList();
    bool isReceivingList() const { return m_bReceivingList; }
    // Closes the list: the events and link faults shown before it opened and
    // not confirmed since, which are forgotten now.
    QList<DeviceEvent> closeCurrentList(QList<int> *staleLinkFaults);

    int count() const { return int(m_hashShown.size()); }
    QList<DeviceEvent> events() const { return m_hashShown.values(); }

private:
    static QString keyOf(const DeviceEvent &event);
    void insert(const QString &key, const DeviceEvent &event);
    // Forgets the shown event of that key; the iterator moves past it.
    QHash<QString, DeviceEvent>::iterator erase(QHash<QString, DeviceEvent>::iterator shown);
    DeviceEvent take(const QString &key);
    void forgetIndexed(const QString &key, const DeviceEvent &event);

    using KeysByDevice = QHash<QString, QSet<QString>>;

    QHash<QString, DeviceEvent> m_hashShown;
    // The keys of the shown events by event type and device
    // (DeviceEvent::deviceKey): a restoration of one device looks at that
    // device's events only.
    QHash<quint8, KeysByDevice> m_hashByDevice;
    QSet<int> m_setLinkFaults;
    QSet<int> m_setKnownLinks;
    QSet<QString> m_setUnconfirmed;
    QSet<int> m_setUnconfirmedLinks;
    bool m_bReceivingList = false;
};
