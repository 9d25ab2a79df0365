#pragma once

#include <QString>

// What the run log files for a controller's event (the untranslated words
// CEventWords keeps), whether the station saw it live or the server's record
// of a gap tells it.
namespace ControllerEventTexts {

// Empty when the event is not filed on this kind of controller, or has no
// meaning for the top panel.
QString content(int code, int value, int controllerType);
// Whether the top panel takes the code at all (it may still file no text,
// as a power report of an unknown value).
bool isTaken(int code);

} // namespace ControllerEventTexts
