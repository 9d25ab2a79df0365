#pragma once

#include "CCurrentEvents.h"
#include "CEvent.h"

#include <QString>

// A controller event as the router takes it: classified once, as it enters,
// from the event catalogue, so no later step asks again what it is.
struct CRoutedEvent
{
    enum class Kind {
        Unknown,    // no catalogue event: nothing is done
        Unnumbered, // a catalogue event without an event number: logged only
        Clearing,   // code 9 in mode 0: ends the device's feedback, request and fault
        Value,      // a device's measured value, kept as it changes
        Group15,
        Silence,    // told at once, never kept
        Reset,      // ends what the controller reported, isolations excepted
        State,      // sets or ends a state, or is told in the clients' order
    };

    // Classifies the event as a link reports it; the copy it keeps carries
    // the catalogue's group and event number.
    static CRoutedEvent classify(const CEvent &reported);
    // What a state is current by (CEventIdentity): its controller, its
    // device and its event number (link states, mains and battery reports:
    // the controller alone).
    static QString identityOf(const CEvent &event);
    // The device's label as it reports it: its code, and the second code
    // when that names more.  It finds the symbol and matches patterns; it
    // never tells two devices apart (every device without a zone, and every
    // device a download did not define, reports the same code).
    static QString deviceIdentifier(const CEvent &event);
    // The controller an event belongs to: the link's source byte and the
    // number the message carries (controllers of one controller network
    // share a link and differ by that number).
    static quint16 controllerOf(const CEvent &event) { return quint16(event.com) << 8 | event.panelId; }
    // Whether a reset ends what the event set (CEventIdentity::resetCovers).
    static bool resetCovers(const CEvent &reset, const CEvent &event);

    bool isOccurrence() const { return event.eventProperty % 2 == 1 && event.eventProperty > 0; }
    bool isRestoration() const { return event.eventProperty % 2 == 0; }
    // What comes again at a restart, when the system log is replayed.
    bool isReplayable() const;
    // Ordered by what the controller says of its messages.
    bool isOrdered() const { return !identity.isEmpty() && !linkState; }

    CEvent event;
    Kind kind = Kind::Unknown;
    // Empty for an event that keeps no state.
    QString identity;
    // Kept current while active, found by its identity.
    bool tracked = false;
    bool linkState = false;
    // Fire alarms and the links' verdicts, with their ends: never paced.
    bool atOnce = false;
    // Told again although the device is already in that state.
    bool alwaysListed = false;
};

// A pattern with "*" matches, ignoring case, texts of its own length in which
// each "*" stands for one character; without "*" only the identical text.
// Patterns name devices by their label (CRoutedEvent::deviceIdentifier).
bool matchesDevicePattern(const QString &pattern, const QString &text);

// One event on its way to the clients: the entry it made current (0 for a
// restoration, a repeat, a resend) and the stamp of the routing step that
// sent it (0 for an event that touches no state).
struct CPacedEvent
{
    CEvent event;
    CCurrentEvents::Serial serial = 0;
    quint64 stamp = 0;
};
