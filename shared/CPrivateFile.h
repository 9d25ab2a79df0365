#pragma once

#include <QByteArray>
#include <QString>

// A file that holds a secret (a password the program needs back in clear,
// digests a reader could reverse) is readable and writable by its owner
// alone, and a symbolic link put in its place is never followed: whoever may
// write the folder cannot have it read from, or written over, another file.
namespace CPrivateFile {
bool keepToOwner(const QString &path);
// The file's first maxBytes; empty when it is missing, unreadable, a
// symbolic link or no regular file (it never waits for a pipe's writer).
QByteArray read(const QString &path, qint64 maxBytes);
// The bytes go to a new file beside the path, readable by its owner alone,
// that is renamed over it: a link in its place is replaced, not followed,
// and a reader meets the old text or the new one whole.
bool replace(const QString &path, const QByteArray &bytes);
} // namespace CPrivateFile
