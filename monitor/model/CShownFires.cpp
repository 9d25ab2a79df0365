/*
 * Numbers each fire from a growing counter, so the ordered map has the oldest first and the newest
 * last, while a hash finds the number by key. Both tables change together in append() and
 * remove().
 */
#include "CShownFires.h"

void CShownFires::append(const QString &key, const FirstFireAlarm &alarm, const QList<CDevice *> &symbols)
{
    if (contains(key))
        return;
    // Numbers are not reused: with A, B, C at 0, 1, 2, removing A makes B the oldest, and A coming
    // again gets 3 as the newest.
    const quint64 order = m_nextOrder++;
    m_byOrder.insert(order, {key, alarm, symbols});
    m_orderOf.insert(key, order);
}

void CShownFires::remove(const QString &key)
{
    const auto order = m_orderOf.find(key);
    if (order == m_orderOf.end())
        return;
    m_byOrder.remove(order.value());
    m_orderOf.erase(order);
}

QString CShownFires::oldestKey() const
{
    return isEmpty() ? QString() : m_byOrder.first().key;
}

FirstFireAlarm CShownFires::oldest() const
{
    return isEmpty() ? FirstFireAlarm() : m_byOrder.first().alarm;
}

QList<CDevice *> CShownFires::oldestSymbols() const
{
    return isEmpty() ? QList<CDevice *>() : m_byOrder.first().symbols;
}

QString CShownFires::newestKey() const
{
    return isEmpty() ? QString() : m_byOrder.last().key;
}

FirstFireAlarm CShownFires::newest() const
{
    return isEmpty() ? FirstFireAlarm() : m_byOrder.last().alarm;
}

QList<FirstFireAlarm> CShownFires::alarms() const
{
    QList<FirstFireAlarm> shown;
    shown.reserve(m_byOrder.size());
    for (const Shown &fire : m_byOrder)
        shown.append(fire.alarm);
    return shown;
}
