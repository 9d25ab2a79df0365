#pragma once

#include <QString>

// A settings file that holds a password the program needs back in clear is
// readable and writable by its owner alone.
namespace CPrivateFile {
bool keepToOwner(const QString &path);
}
