#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

class CAlarmSite;

// One step of a storm: a controller's message about one of its devices.
struct StormStep
{
    int controller = 0;
    int loop = 0;
    int address = 0;
    quint8 code = 0;
};

// A device's state as the clients are told it: event number, controller,
// loop and address.
struct StormState
{
    int number = 0;
    int controller = 0;
    int loop = 0;
    int address = 0;
    bool operator==(const StormState &other) const
    {
        return number == other.number && controller == other.controller && loop == other.loop
               && address == other.address;
    }
};

uint qHash(const StormState &state, uint seed = 0);

// What the storm benches share: the site's controllers' codes and the
// numbers the clients are told, the order of the devices' steps, the
// picture they leave and the site's accounts.
namespace StormPlan {
// A controller sends again what is not acknowledged after this long.
const int kResendMs = 1000;
// The controllers' clocks run this far ahead until a time set.
const int kClockAheadSecs = 3600;
// The controllers' event codes, and the numbers the clients are told.
const quint8 kFire = 2;
const quint8 kFault = 7;
const quint8 kFaultEnds = 9;
const quint8 kIsolation = 8;
const quint8 kIsolationEnds = 38;
const int kFireNumber = 1;
const int kFaultNumber = 7;
const int kIsolationNumber = 8;

// The account of the station that sends the time sets.
QString timeStation();

// How the steps are drawn: every device goes through fire, fault, fault's
// end, isolation and isolation's end in an order of its own (from the
// seed); with firelessThird, every third device has no fire, so that its
// picture can end empty.
struct Shape
{
    int controllers = 0;
    int devicesPerController = 0;
    quint32 seed = 0;
    bool firelessThird = false;
};

// Each controller's devices take their steps a block of eight at a time,
// interleaved across the controllers, so a device's next step comes eight
// of its controller's messages after its last, at every scale: well inside
// the 64 a controller keeps in flight, so a message sent again (after a
// lost datagram, or after a kill, in whatever order the controller resends
// its window) can arrive behind a newer one about the same device, which
// the server must keep as history.
QList<StormStep> steps(const Shape &shape);

StormState stateOf(const StormStep &step, int number);

// What the site shows after the step, as an operator reads it: a fire
// stays, a fault and an isolation last until their own end.
void apply(QSet<StormState> &states, const StormStep &step);

// A smoke detector's event on the step's loop and address, stamped with
// the controller's clock.  Its layout number (the four code bytes) names
// this device alone, as a site's layout does: the server keys a device's
// states by that number.
QByteArray deviceRest(const StormStep &step, const QDateTime &time);

// The step a link's numbered datagram carries: its code, its controller
// (the panel byte), loop and address; code 0 for a datagram too short to
// carry a device's event.
StormStep stepOf(const QByteArray &datagram);

// The site in network mode, with the accounts op0 … op<clients - 1> and
// the time station's, every password "pw".
bool prepareSite(CAlarmSite &site, int clients);
} // namespace StormPlan
