#pragma once

#include "ClientRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

class CDevice;

// The fire alarms shown, in the order they came, by their state key
// (DeviceEvent::stateKey): the first-alarm line names the oldest, the
// English interface's last-alarm line the newest, and the symbols of the
// oldest carry the first-alarm mark.  A site in a large fire holds
// thousands, so finding and ending one does not walk the others.
class CShownFires
{
public:
    bool isEmpty() const { return m_byOrder.isEmpty(); }
    bool contains(const QString &key) const { return m_orderOf.contains(key); }
    // Adds a fire not shown yet, as the newest, with the symbols that show it.
    void append(const QString &key, const FirstFireAlarm &alarm, const QList<CDevice *> &symbols = {});
    void remove(const QString &key);

    QString oldestKey() const;
    FirstFireAlarm oldest() const;
    QList<CDevice *> oldestSymbols() const;
    QString newestKey() const;
    FirstFireAlarm newest() const;
    QList<FirstFireAlarm> alarms() const;

private:
    struct Shown
    {
        QString key;
        FirstFireAlarm alarm;
        QList<CDevice *> symbols;
    };
    quint64 m_nextOrder = 0;
    QMap<quint64, Shown> m_byOrder;
    QHash<QString, quint64> m_orderOf;
};
