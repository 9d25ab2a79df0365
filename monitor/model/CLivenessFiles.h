#pragma once

#include <QDateTime>
#include <QString>

// Two files in the application folder that hold the moment the client was
// last alive: "config1.cfg" and "config2.cfg", each one time stamp
// "yyyy-MM-dd hh:mm:ss" of 19 Latin-1 bytes without a line end.  Two copies
// so that a power cut while one is written still leaves the other.
class CLivenessFiles
{
public:
    // Failures are left alone: the other file is still tried.
    static void write(const QString &appFolder, const QDateTime &now);
    // The stamp of config1.cfg when it is a valid time stamp, else the text
    // of config2.cfg as it stands (empty when missing).
    static QString lastAlive(const QString &appFolder);

    static QString firstPath(const QString &appFolder);
    static QString secondPath(const QString &appFolder);
};
