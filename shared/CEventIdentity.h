#pragma once

#include <QString>

// What makes one controller event the same state as another, at the server
// and at every client alike.  A controller is the source byte its link sets
// (the link's row number; 0 for none) and the number the message carries:
// the controllers of one controller network share a link and differ by
// their number, and two links may each have a controller of one number.  A device is where its
// controller finds it, its loop and address; its code is only the label
// that finds its symbol (every device without a zone, and every device a
// download did not define, reports the same code), and names the device
// only in a pattern or an event that carries no address.
class CEventIdentity
{
public:
    static QString controllerKey(int com, int controller);
    static QString deviceKey(int com, int controller, int loop, int address, const QString &label);
    // The device's key and the event number.
    static QString stateKey(int com, int controller, int number, int loop, int address, const QString &label);
    static QString stateKey(const QString &deviceKey, int number);
    // Whether a reset reported with that source and controller number ends
    // what the other controller reported: a reset ends its own controller's;
    // one that names no controller (number 0) every controller behind its
    // link (on a link of one controller, that controller's), every
    // controller at all for source 0.  The one rule the live state, the
    // clients and the state rebuilt at start all ask.
    static bool resetCovers(int resetCom, int resetController, int com, int controller);
    // A line message of the UDP series (controller type 240) names no device
    // but a zone (line) of its controller: the zone's number stands where the
    // loop would, with address 0 and no device code.  It concerns the devices
    // whose code begins with the zone's six digits.  Elsewhere such a
    // message names a loop.
    static bool namesZone(int controllerType, int loop, int address, const QString &code);
    static bool isInZone(int zone, int address, const QString &code);
};
