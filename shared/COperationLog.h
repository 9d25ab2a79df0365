#pragma once

#include <QLoggingCategory>

// The operational lines an installer reads in a program's daily log: start and
// stop, links opened, lost and back, logins and refusals, commands sent and
// files refused.  They are debug messages of their own category, which stays
// on while the programs' traces are off, and they never reach the terminal.
Q_DECLARE_LOGGING_CATEGORY(lcOperation)

// The lines an outsider causes (bad input, refused connections and logins,
// connections closed unwanted): throttled where they are written, and
// together given one share of a day's log, so an outsider never crowds out
// the site's own lines.
Q_DECLARE_LOGGING_CATEGORY(lcOutsider)

namespace COperationLog {
// True for a message of the operational category.
bool isOperational(const QMessageLogContext &context);
// True for a message of the outsiders' category.
bool isOutsider(const QMessageLogContext &context);
}
