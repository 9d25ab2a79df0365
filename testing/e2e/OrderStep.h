#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One step of a site's history as the order model plays it: what one
// controller of a link does, what the network does with a link's
// datagrams, what happens to the server and its clients, or a quiet
// checkpoint.  A step is one line of text, so that a history can be
// printed, stored and cut down by hand or by a script.
struct OrderStep
{
    enum Kind {
        Fire,      // the controller's device reports a fire
        Fault,     // ... a fault
        FaultEnd,  // ... the fault's end
        Reset,     // the controller is reset
        Beats,     // value heartbeats of the controller
        Resend,    // the link's controllers send again what waits
        Release,   // the network delivers what it held back
        Restart,   // the link's count starts afresh (mode "report" or "silent"; value: datagrams lost first)
        Clock,     // the controller's clock: mode "still", "run" or "back" (value minutes)
        Kill,      // the server ends: mode "term", "hard" or "hardnow"
        Start,     // the server starts again
        Drop,      // the long-lived client is dropped and logs in again
        Check      // a quiet checkpoint
    };

    Kind kind = Check;
    int link = 0;
    int panel = 1;
    int value = 0;
    QString mode = QStringLiteral("-");
    // Decides what the network does with this step's datagrams.
    quint32 salt = 0;

    QString toText() const;
    // False for a line that is no step.
    static bool fromText(const QString &line, OrderStep *step);
    static QStringList kindNames();
};

namespace OrderSteps {
QString toText(const QList<OrderStep> &steps);
QList<OrderStep> fromText(const QString &text);
} // namespace OrderSteps
