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

} // namespace ProtocolKeys
