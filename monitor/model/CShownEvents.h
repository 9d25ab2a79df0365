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
    void noteRestoration(const DeviceEvent &restore);
    // A controller's link state; true when it changes what is shown.
    bool noteLinkState(int controller, bool fault);
    // Forgets the events of one source controller, all of them for 0.
    void clear(int source);

    void openCurrentList();
    bool isReceivingList() const { return m_bReceivingList; }
    // Closes the list: the events and link faults shown before it opened and
    // not confirmed since, which are forgotten now.
    QList<DeviceEvent> closeCurrentList(QList<int> *staleLinkFaults);

    int count() const { return int(m_hashShown.size()); }

private:
    static QString keyOf(const DeviceEvent &event);

    QHash<QString, DeviceEvent> m_hashShown;
    QSet<int> m_setLinkFaults;
    QSet<QString> m_setUnconfirmed;
    QSet<int> m_setUnconfirmedLinks;
    bool m_bReceivingList = false;
};
