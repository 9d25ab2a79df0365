#pragma once

#include <QString>
#include <QVariant>

// What the order of a link's messages needs to know of one message.
struct COrderedMessage
{
    // The controller's sequence byte; -1 for a message without one.
    qint32 sequence = -1;
    // What a copy of the message repeats, field for field.
    QString fingerprint;
    // The state the message sets or ends; empty for none.
    QString identity;
    // The controller of the link's network that sent it (0: none named).
    quint8 controller = 0;
    bool reset = false;
    // The state is one a reset ends (isolations outlive it).
    bool endedByReset = true;
    // A heartbeat: the controller never sends one again, so its place is
    // where the controller's count stands now.
    bool beat = false;
    // It makes a state current (a fire, a fault), as opposed to ending one.
    bool shows = false;
    // The controller's report that it started (its count starts afresh with
    // this message).
    bool started = false;
    // What the caller takes anew should a message kept as history turn out
    // to be one of a count started afresh.
    QVariant payload;
};
