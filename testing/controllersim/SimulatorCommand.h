#pragma once

#include "SimulatorMessages.h"

#include <QString>

// One command of the controller simulator, read from a command-line
// argument or a line of standard input: "fire 1/5" (a device by loop and
// address, its code the one the download gave it), "fire 000002003023",
// "fault-restore 000002003023 1 3", "reset", "quiet", "wait 5".
struct SimulatorCommand
{
    enum Kind { DeviceEvent, ControllerEvent, Speak, Quiet, Resume, Restart, RestartUnreported, Wait, List, Help, Quit, Empty, Invalid };

    Kind kind = Empty;
    QString name;
    quint8 eventCode = 0;
    SimulatorMessages::DeviceCode code;
    int loop = 1;
    int address = 0;
    // Named by loop and address: the code is looked up when the command runs.
    bool byPlace = false;
    int seconds = 0;
    // Speak: the controller of the network whose events follow.
    int controller = 0;
    QString error;

    static SimulatorCommand parse(SimulatorMessages::Series series, const QString &line);
    // The commands and what each sends, for the usage text and "help".
    static QString table();
    // The catalogue name of an event code the simulator sends ("火警"), or empty.
    static QString eventName(quint8 eventCode);
};
