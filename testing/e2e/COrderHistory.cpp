/*
 * Turns a seed and a set of fault names into a repeatable list of steps. generate() asks next()
 * for one step at a time and puts checkpoints between them, while next() draws a number to choose
 * the kind. Every draw comes from one random engine, so an added, removed or reordered draw
 * changes the rest of the history. Both also share the server's up or down state.
 */
#include "COrderHistory.h"

QStringList COrderHistory::faultKinds()
{
    // Nothing in this class reads loss, ackloss, duplicate, startcopy, stale or lap, so switching
    // those leaves the steps for a seed unchanged.
    return {QStringLiteral("loss"),    QStringLiteral("ackloss"), QStringLiteral("duplicate"),
            QStringLiteral("delay"),   QStringLiteral("restart"), QStringLiteral("silent"),
            QStringLiteral("still"),   QStringLiteral("timeset"), QStringLiteral("term"),
            QStringLiteral("kill"),    QStringLiteral("quiet"),   QStringLiteral("drop"),
            QStringLiteral("startcopy"), QStringLiteral("stale"),   QStringLiteral("lap")};
}

COrderHistory::COrderHistory(quint32 seed, const QSet<QString> &faults)
    : m_random(seed)
    , m_faults(faults)
{
}

OrderStep COrderHistory::step(OrderStep::Kind kind)
{
    OrderStep made;
    made.kind = kind;
    made.salt = quint32(m_random());
    return made;
}

OrderStep COrderHistory::controllerStep(OrderStep::Kind kind)
{
    OrderStep made = step(kind);
    made.link = below(linkCount());
    // Panels count from 1: link 0 gives 1 to 4, link 1 gives 1 or 2.
    made.panel = 1 + below(panelsBehind(made.link));
    return made;
}

QList<OrderStep> COrderHistory::generate(int length)
{
    QList<OrderStep> steps;
    int sinceCheck = 0;
    const int checkEvery = 30 + below(20);
    while (steps.size() < length) {
        // A checkpoint that falls due while the server is down stays due until next() has started
        // it again.
        if (sinceCheck >= checkEvery && m_serverUp) {
            steps.append(step(OrderStep::Check));
            sinceCheck = 0;
            continue;
        }
        steps.append(next());
        ++sinceCheck;
    }
    // These closing steps come on top of length, so the list can be up to two longer.
    if (!m_serverUp)
        steps.append(step(OrderStep::Start));
    steps.append(step(OrderStep::Check));
    return steps;
}

// Mostly the controllers' events and heartbeats, with the network's and
// the server's faults between them.
OrderStep COrderHistory::next()
{
    // A count of 2 lets one step through before the start, 13 lets twelve.
    if (!m_serverUp && --m_downFor <= 0) {
        m_serverUp = true;
        return step(OrderStep::Start);
    }
    // The bounds are cumulative, and a roll whose fault is off falls through to the later tests:
    // restarts take 25 rolls in 1000 with delay on, 75 with it off.
    const int roll = below(1000);
    if (roll < 180) {
        OrderStep made = controllerStep(OrderStep::Fire);
        made.value = 1 + below(devicesPerPanel());
        return made;
    }
    if (roll < 360) {
        OrderStep made = controllerStep(OrderStep::Fault);
        made.value = 1 + below(devicesPerPanel());
        return made;
    }
    if (roll < 540) {
        OrderStep made = controllerStep(OrderStep::FaultEnd);
        made.value = 1 + below(devicesPerPanel());
        return made;
    }
    if (roll < 600)
        return controllerStep(OrderStep::Reset);
    if (roll < 720) {
        OrderStep made = controllerStep(OrderStep::Beats);
        made.value = 1 + below(4);
        if (on("quiet") && chance(12))
            made.value = 150 + below(450);
        return made;
    }
    if (roll < 800) {
        OrderStep made = step(OrderStep::Resend);
        made.link = below(linkCount());
        return made;
    }
    if (roll < 850 && on("delay")) {
        OrderStep made = step(OrderStep::Release);
        made.link = below(linkCount());
        return made;
    }
    if (roll < 875 && on("restart")) {
        OrderStep made = controllerStep(OrderStep::Restart);
        made.mode = on("silent") && chance(30) ? QStringLiteral("silent") : QStringLiteral("report");
        made.value = chance(40) ? 1 + below(3) : 0;
        return made;
    }
    if (roll < 915 && (on("still") || on("timeset"))) {
        OrderStep made = controllerStep(OrderStep::Clock);
        const int mode = below(3);
        if (mode == 2 && on("timeset")) {
            made.mode = QStringLiteral("back");
            made.value = 1 + below(120);
        } else {
            made.mode = mode == 0 && on("still") ? QStringLiteral("still") : QStringLiteral("run");
        }
        return made;
    }
    if (roll < 935 && m_serverUp && (on("term") || on("kill"))) {
        OrderStep made = step(OrderStep::Kill);
        // With both faults on, half the kills are term and a quarter each hard and hardnow.
        const bool hard = on("kill") && (!on("term") || chance(50));
        made.mode = hard ? (chance(50) ? QStringLiteral("hardnow") : QStringLiteral("hard")) : QStringLiteral("term");
        m_serverUp = false;
        m_downFor = 2 + below(12);
        return made;
    }
    if (roll < 950 && m_serverUp && on("drop"))
        return step(OrderStep::Drop);
    OrderStep made = controllerStep(OrderStep::Beats);
    made.value = 1 + below(3);
    return made;
}
