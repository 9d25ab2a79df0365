#pragma once

#include <QLoggingCategory>

// Where an event's time goes inside the server (a datagram's wait in the
// system, its routing, the log's commits, the start's steps, the logins'
// answers): off unless an engineer turns it on
// (QT_LOGGING_RULES="zyn.server.timing.debug=true"); each line carries the
// milliseconds since the process began, so lines of one run line up.
Q_DECLARE_LOGGING_CATEGORY(lcServerTiming)

namespace ServerTiming {
// Milliseconds since the process began (since this library was loaded).
qint64 sinceStartMs();
}
