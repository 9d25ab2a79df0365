#pragma once

#include <QString>
#include <QStringList>

// The 24 one-letter member names of the JSON messages between the server and
// the monitoring clients; "b" always carries the command word.
namespace ProtocolKeys {

inline const QString KeyA = QStringLiteral("a");
inline const QString KeyB = QStringLiteral("b");
inline const QString KeyC = QStringLiteral("c");
inline const QString KeyD = QStringLiteral("d");
inline const QString KeyE = QStringLiteral("e");
inline const QString KeyF = QStringLiteral("f");
inline const QString KeyG = QStringLiteral("g");
inline const QString KeyH = QStringLiteral("h");
inline const QString KeyI = QStringLiteral("i");
inline const QString KeyJ = QStringLiteral("j");
inline const QString KeyK = QStringLiteral("k");
inline const QString KeyL = QStringLiteral("l");
inline const QString KeyM = QStringLiteral("m");
inline const QString KeyN = QStringLiteral("n");
inline const QString KeyO = QStringLiteral("o");
inline const QString KeyP = QStringLiteral("p");
inline const QString KeyQ = QStringLiteral("q");
inline const QString KeyR = QStringLiteral("r");
inline const QString KeyS = QStringLiteral("s");
inline const QString KeyT = QStringLiteral("t");
inline const QString KeyU = QStringLiteral("u");
inline const QString KeyV = QStringLiteral("v");
inline const QString KeyW = QStringLiteral("w");
inline const QString KeyX = QStringLiteral("x");

// All keys in order, "a" first.
inline QStringList allKeys()
{
    return {KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL,
            KeyM, KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX};
}

// The event number ("g") of the two markers of a "NewEvent" that frame the
// list of current events the server sends a client after its login and after
// a reset request: "h" 1 opens the list, 0 closes it. Once the list is closed
// the client shows exactly the events it held, whatever it showed before.
constexpr int CurrentListMarker = -1;
constexpr int CurrentListOpens = 1;
constexpr int CurrentListCloses = 0;

// What a station's messages carry for the freshness of its commands: "p",
// the station's monotonic clock in milliseconds when it wrote the message
// (a whole number from 0 to 2^53), and in "SetControl" "c", the station's
// number of the command.  The server answers a "SetControl" that names its
// number with "ControlDone" (passed on to the controllers) or "ControlLate"
// (held too long on the way: refused), "c" naming it again.
inline const QString StampKey = QStringLiteral("p");
inline const QString CommandNumberKey = QStringLiteral("c");
inline const QString ControlDone = QStringLiteral("ControlDone");
inline const QString ControlLate = QStringLiteral("ControlLate");
constexpr qint64 LargestStamp = qint64(1) << 53;

// "h" of a controller link's state ("NewEvent" of event 17) that the server
// has not heard yet, as after its own start: neither a fault (1) nor
// normal (0).
constexpr int LinkStateUnknown = 2;

// "v" of a "LogFailed" whose password was right but whose account another
// station holds; any other refusal says "FAILED".
inline const QString LoginRefusedInUse = QStringLiteral("INUSE");
inline const QString LoginRefused = QStringLiteral("FAILED");

} // namespace ProtocolKeys
