#pragma once

#include <QString>

class QFile;

// A file a program reads at start may be replaced by anyone who can write
// its folder: by a named pipe, whose opening waits for a writer and would
// hold the program before it serves anyone, by a directory or a device.
// Such a file is opened without waiting and read only when it is a regular
// file.
namespace CRegularFile {
// Opens the path for reading into file; false (with why set) when it is
// missing, no regular file, or, unless followLinks, a symbolic link.
bool open(const QString &path, QFile &file, bool followLinks = true, QString *why = nullptr);
// Whether the path may be read: it is missing, or a regular file.  Looked
// at without waiting, for a reader that opens the path itself.
bool isMissingOrRegular(const QString &path);
} // namespace CRegularFile
