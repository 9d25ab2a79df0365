/*
 * Turns one typed line into a command for the controller simulator, and writes the help that lists
 * those commands. A single table ties each command word to its kind, event code and event name;
 * parsing, name lookup and the event part of the help read that same table. Parsing finds the
 * word, then checks the arguments its kind takes. Nothing is sent or run here: a bad line comes
 * back as a command of kind Invalid with the error text, and a blank or comment line as kind
 * Empty.
 */
#include "SimulatorCommand.h"

#include <QStringList>

namespace {
// A word has to be in lower case, as parse lowers what was typed before comparing. Entries that
// are neither device nor controller events have code 0 and no name.
struct Entry
{
    const char *word;
    SimulatorCommand::Kind kind;
    quint8 eventCode;
    const char *eventName;
};

// Event codes as the shipped event catalogue (EventConfig.xml) names them.
const Entry kEntries[] = {
    {"fire", SimulatorCommand::DeviceEvent, 2, "火警"},
    {"prealarm", SimulatorCommand::DeviceEvent, 3, "预警"},
    {"supervise", SimulatorCommand::DeviceEvent, 4, "监管"},
    {"supervise-restore", SimulatorCommand::DeviceEvent, 33, "监管恢复"},
    {"start", SimulatorCommand::DeviceEvent, 5, "启动"},
    {"stop", SimulatorCommand::DeviceEvent, 35, "停止"},
    {"feedback", SimulatorCommand::DeviceEvent, 6, "反馈"},
    {"request", SimulatorCommand::DeviceEvent, 34, "请求"},
    {"fault", SimulatorCommand::DeviceEvent, 7, "故障"},
    {"fault-restore", SimulatorCommand::DeviceEvent, 9, "设备恢复正常"},
    {"disable", SimulatorCommand::DeviceEvent, 8, "屏蔽"},
    {"enable", SimulatorCommand::DeviceEvent, 38, "屏蔽解除"},
    {"reset", SimulatorCommand::ControllerEvent, 11, "控制器复位"},
    {"silence", SimulatorCommand::ControllerEvent, 37, "控制器消音"},
    {"mains-fault", SimulatorCommand::ControllerEvent, 13, "主电故障"},
    {"mains-restore", SimulatorCommand::ControllerEvent, 14, "主电正常"},
    {"battery-fault", SimulatorCommand::ControllerEvent, 15, "备电故障"},
    {"battery-restore", SimulatorCommand::ControllerEvent, 16, "备电正常"},
    {"controller", SimulatorCommand::Speak, 0, nullptr},
    {"quiet", SimulatorCommand::Quiet, 0, nullptr},
    {"resume", SimulatorCommand::Resume, 0, nullptr},
    {"restart", SimulatorCommand::Restart, 0, nullptr},
    {"restart-unreported", SimulatorCommand::RestartUnreported, 0, nullptr},
    {"wait", SimulatorCommand::Wait, 0, nullptr},
    {"list", SimulatorCommand::List, 0, nullptr},
    {"help", SimulatorCommand::Help, 0, nullptr},
    {"quit", SimulatorCommand::Quit, 0, nullptr},
};

// The help text states this limit in figures of its own, so both have to change together.
const int kMaxWaitSecs = 3600;

// Starts from a fresh command, so nothing already read from the refused line, such as its name or
// event code, reaches the caller.
SimulatorCommand invalid(const QString &error)
{
    SimulatorCommand command;
    command.kind = SimulatorCommand::Invalid;
    command.error = error;
    return command;
}

// The range includes both ends. The value is written even on failure (0 for text that is no
// number), so callers give up the command when this returns false.
bool readNumber(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok && *value >= low && *value <= high;
}

// "LOOP/ADDRESS": the device as the download defined it.
SimulatorCommand placeCommand(const QString &place, SimulatorCommand command)
{
    // "1/5" gives loop 1 and address 5; "1/5/2" makes three parts and "1/" an empty second one,
    // and both are refused.
    const QStringList parts = place.split(QLatin1Char('/'));
    if (parts.size() != 2 || !readNumber(parts.at(0), 0, 65535, &command.loop)
        || !readNumber(parts.at(1), 0, 65535, &command.address))
        return invalid(QStringLiteral("%1 takes LOOP/ADDRESS with numbers from 0 to 65535, not \"%2\"")
                           .arg(command.name, place));
    command.byPlace = true;
    return command;
}

SimulatorCommand deviceCommand(SimulatorMessages::Series series, const QStringList &words, SimulatorCommand command)
{
    // The slash decides the form, and has to be looked for before the code is parsed, since a code
    // is digits only.
    if (words.size() == 2 && words.at(1).contains(QLatin1Char('/')))
        return placeCommand(words.at(1), command);
    if (words.size() != 2 && words.size() != 4)
        return invalid(QStringLiteral("%1 takes LOOP/ADDRESS, or a device code optionally followed by loop and address")
                           .arg(command.name));
    if (!SimulatorMessages::parseDeviceCode(series, words.at(1), &command.code, &command.error))
        return invalid(command.error);
    // A zone event puts the zone itself in a two-byte field, so LOOP and ADDRESS after the code
    // cannot help here as they do in the check below. With orvx, "request 0700000101" has zone
    // 70000 and is refused.
    if (SimulatorMessages::isZoneEvent(series, command.eventCode) && SimulatorMessages::zoneOf(command.code) > 65535)
        return invalid(QStringLiteral("%1 names the device's zone, which must be below 65536 here").arg(command.name));
    // A code names one device: its zone is the loop and its zone-local
    // number and type make the address, so distinct codes are distinct
    // devices wherever the server keys them by loop and address.
    const int zone = SimulatorMessages::zoneOf(command.code);
    // The zone is about to become the loop, which has two bytes in the message. With four words
    // the zone may be larger, because the loop given replaces it.
    if (words.size() == 2 && zone > 65535)
        return invalid(QStringLiteral("the zone of %1 is above 65535: give the device's LOOP and ADDRESS after the code")
                           .arg(words.at(1)));
    command.loop = zone;
    // Number and type are single bytes, so the address is at most 255 x 256 + 255 = 65535 and fits
    // its two bytes. Kor code 000001001023 gives loop 1 and address 1 x 256 + 23 = 279.
    command.address = command.code.parts[3] * 256 + command.code.type;
    // The code is kept as parsed; only the place derived from it is replaced.
    if (words.size() == 4
        && (!readNumber(words.at(2), 0, 65535, &command.loop) || !readNumber(words.at(3), 0, 65535, &command.address)))
        return invalid(QStringLiteral("loop and address are numbers from 0 to 65535"));
    return command;
}
} // namespace

SimulatorCommand SimulatorCommand::parse(SimulatorMessages::Series series, const QString &line)
{
    // Runs of spaces and tabs count as one separator, and those at the ends are dropped.
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.first().startsWith(QLatin1Char('#')))
        return SimulatorCommand();
    const QString word = words.first().toLower();
    for (const Entry &entry : kEntries) {
        if (word != QLatin1String(entry.word))
            continue;
        SimulatorCommand command;
        command.kind = entry.kind;
        command.name = word;
        command.eventCode = entry.eventCode;
        if (entry.kind == DeviceEvent)
            return deviceCommand(series, words, command);
        // Only the range is checked; whether the number belongs to the simulated network is not
        // known here.
        if (entry.kind == Speak) {
            if (words.size() != 2 || !readNumber(words.at(1), 1, 255, &command.controller))
                return invalid(QStringLiteral("controller takes a controller number from 1 to 255"));
            return command;
        }
        if (entry.kind == Wait) {
            if (words.size() != 2 || !readNumber(words.at(1), 1, kMaxWaitSecs, &command.seconds))
                return invalid(QStringLiteral("wait takes a number of seconds from 1 to %1").arg(kMaxWaitSecs));
            return command;
        }
        // What is left are controller events and the plain words such as quiet, list or quit.
        // Extra words are refused, not ignored, so "reset 1" is an error and does not reset.
        if (words.size() != 1)
            return invalid(QStringLiteral("%1 takes no arguments").arg(word));
        return command;
    }
    return invalid(QStringLiteral("unknown command \"%1\" (\"help\" lists the commands)").arg(words.first()));
}

QString SimulatorCommand::eventName(quint8 eventCode)
{
    for (const Entry &entry : kEntries) {
        // The name is tested too because the entries without one share code 0. The codes of the
        // others differ, so the first match is the one match.
        if (entry.eventName && entry.eventCode == eventCode)
            return QString::fromUtf8(entry.eventName);
    }
    return QString();
}

QString SimulatorCommand::table()
{
    QString text;
    text += QStringLiteral(
        "Device events.  LOOP/ADDRESS names the device where it is wired (\"fire 1/5\"):\n"
        "the event carries the code and description the configuration tool's\n"
        "download gave that device; a device the download did not define is\n"
        "reported as a controller reports it, with code 0 (all digits 0, type 0).\n"
        "CODE names the device by its code instead, as the controller reports it and\n"
        "the layout holds it as the device number: zone (6 digits), zone-local number\n"
        "and device type; kor 3 + 3 digits (000001001023), orvx 2 + 2 (0000010101).\n"
        "A code alone is reported at loop = its zone and address = zone-local number\n"
        "x 256 + device type (0000020101: loop 2, address 257), so distinct codes are\n"
        "distinct devices; LOOP and ADDRESS after the code give the device's place\n"
        "instead (a zone above 65535 needs them):\n");
    // Event lines are made from the table, so a new event entry shows up in the help by itself.
    // The negative width pads the word on the right to 17 characters, the length of
    // "supervise-restore".
    for (const Entry &entry : kEntries) {
        if (entry.kind == DeviceEvent)
            text += QStringLiteral("  %1 LOOP/ADDRESS | CODE [LOOP ADDRESS]  %2 (event code %3)\n")
                        .arg(QString::fromLatin1(entry.word), -17)
                        .arg(QString::fromUtf8(entry.eventName))
                        .arg(entry.eventCode);
    }
    text += QStringLiteral("Controller events:\n");
    for (const Entry &entry : kEntries) {
        if (entry.kind == ControllerEvent)
            text += QStringLiteral("  %1  %2 (event code %3)\n")
                        .arg(QString::fromLatin1(entry.word), -32)
                        .arg(QString::fromUtf8(entry.eventName))
                        .arg(entry.eventCode);
    }
    // These commands are described by hand: an added entry that is neither a device nor a
    // controller event needs its line written here.
    text += QStringLiteral(
        "The server's 对时 is answered by every controller of the network with\n"
        "控制器对时, as its 复位 with 控制器复位.\n"
        "Others:\n"
        "  controller N                      the events that follow come from controller N\n"
        "                                    of the network (--members; default: --id)\n"
        "  quiet                             go silent: no heartbeats, no events (the server\n"
        "                                    reports 控制器通讯故障 after 70 s)\n"
        "  resume                            talk again after quiet\n"
        "  restart                           orvx: the count starts afresh, what was not\n"
        "                                    acknowledged is forgotten, and each controller\n"
        "                                    reports 控制器开机 first (nothing new is\n"
        "                                    numbered until it is acknowledged); the\n"
        "                                    report carries the controller's start number,\n"
        "                                    one more at each restart, the first of a run\n"
        "                                    the seconds since 1970 modulo 65536\n"
        "  restart-unreported                the same with a heartbeat first, no report\n"
        "  wait SECONDS                      hold the following commands (1-3600 s)\n"
        "  list                              what the configuration tool's download\n"
        "                                    defined here: devices (code, type, zone,\n"
        "                                    description), fire display panels, keys;\n"
        "                                    the tool's upload (上传) of loop devices, fire\n"
        "                                    display panels and keys gives this back\n"
        "  help                              this list\n"
        "  quit                              end the simulator\n"
        "A fire has no restore message: a controller reset (reset) ends it.\n"
        "After a reset the controller reports again what is still active: faults,\n"
        "disablements and supervision without their restore.\n"
        "orvx: every message, heartbeats included, takes the link's next sequence\n"
        "byte; the first is each controller's report that it started (控制器开机).\n"
        "An event the server does not acknowledge is sent again every 2 s until\n"
        "it is; none goes 64 places past the oldest unacknowledged one (no\n"
        "heartbeat then, and new events wait their turn).\n"
        "orvx: supervise-restore and request are reported for the device's zone\n"
        "(below 65536) as a line event, without the device.\n");
    return text;
}
