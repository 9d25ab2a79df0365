#pragma once

#include <QColor>

// Row colours of the server window's lists: open or normal, stopped, and the
// fault colours of the serial (red) and network (yellow) installations.
namespace ServerWindowColours {
inline const QColor green(0, 255, 0);
inline const QColor white(255, 255, 255);
inline const QColor red(255, 0, 0);
inline const QColor yellow(255, 255, 0);
} // namespace ServerWindowColours
