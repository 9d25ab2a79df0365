#pragma once

#include <QLoggingCategory>

// The operational lines an installer reads in a program's daily log: start and
// stop, links opened, lost and back, logins and refusals, commands sent and
// files refused.  They are debug messages of their own category, which stays
// on while the programs' traces are off, and they never reach the terminal.
Q_DECLARE_LOGGING_CATEGORY(lcOperation)

namespace COperationLog {
// True for a message of the operational category.
bool isOperational(const QMessageLogContext &context);
}
