#pragma once

#include "OrderStep.h"

#include <QList>
#include <QSet>
#include <QString>

#include <random>

// Seeded random histories of a network site: a controller network of
// four controllers behind link 0 and two behind link 1.  The fault kinds
// the network, the controllers and the server go through can each be
// switched off by name.
class COrderHistory
{
public:
    // Every fault kind a history can hold.
    static QStringList faultKinds();
    // The links and the controllers (panel numbers) behind each.
    static int linkCount() { return 2; }
    static int panelsBehind(int link) { return link == 0 ? 4 : 2; }
    static int devicesPerPanel() { return 5; }

    COrderHistory(quint32 seed, const QSet<QString> &faults);
    // A history of about that many steps, a checkpoint every few dozen, the
    // server up at each checkpoint and at the end, which is a checkpoint.
    QList<OrderStep> generate(int length);

private:
    bool on(const char *fault) const { return m_faults.contains(QLatin1String(fault)); }
    int below(int bound) { return int(m_random() % quint32(bound)); }
    bool chance(int percent) { return below(1000) < percent * 10; }
    OrderStep step(OrderStep::Kind kind);
    OrderStep controllerStep(OrderStep::Kind kind);
    OrderStep next();

    std::mt19937 m_random;
    QSet<QString> m_faults;
    bool m_serverUp = true;
    int m_downFor = 0;
};
