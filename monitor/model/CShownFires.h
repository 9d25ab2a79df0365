#pragma once

#include "ClientRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

// The fire alarms shown, in the order they came, by their state key
// (DeviceEvent::stateKey): the first-alarm line names the oldest, the
// English interface's last-alarm line the newest.  A site in a large fire
// holds thousands, so finding and ending one does not walk the others.
class CShownFires
{
public:
    bool isEmpty() const { return m_byOrder.isEmpty(); }
    bool contains(const QString &key) const { return m_orderOf.contains(key); }
    // Adds a fire not shown yet, as the newest.
    void append(const QString &key, const FirstFireAlarm &alarm);
    void remove(const QString &key);

    QString oldestKey() const;
    FirstFireAlarm oldest() const;
    QString newestKey() const;
    FirstFireAlarm newest() const;
    QList<FirstFireAlarm> alarms() const;

private:
    struct Shown
    {
        QString key;
        FirstFireAlarm alarm;
    };
    quint64 m_nextOrder = 0;
    QMap<quint64, Shown> m_byOrder;
    QHash<QString, quint64> m_orderOf;
};
