/*
 * Writes one time stamp to two files in turn and reads it back, preferring the first file while
 * its text is a valid time.
 */
#include "CLivenessFiles.h"

#include <QFile>
#include <QSaveFile>

namespace {
const QString StampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr qint64 ReadLimit = 50;

void writeStamp(const QString &path, const QByteArray &stamp)
{
    // QSaveFile replaces the old file on commit() only, so a failed or short write leaves the
    // previous stamp in place.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(stamp) == stamp.size())
        file.commit();
}

QString readStamp(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.read(ReadLimit));
}
}

QString CLivenessFiles::firstPath(const QString &appFolder)
{
    return appFolder + QStringLiteral("/config1.cfg");
}

QString CLivenessFiles::secondPath(const QString &appFolder)
{
    return appFolder + QStringLiteral("/config2.cfg");
}

void CLivenessFiles::write(const QString &appFolder, const QDateTime &now)
{
    const QByteArray stamp = now.toString(StampFormat).toLatin1();
    writeStamp(firstPath(appFolder), stamp);
    writeStamp(secondPath(appFolder), stamp);
}

QString CLivenessFiles::lastAlive(const QString &appFolder)
{
    const QString first = readStamp(firstPath(appFolder));
    // A damaged first file must not hide the second, so its text is parsed and not merely tested
    // for being empty.
    if (!first.isEmpty() && QDateTime::fromString(first, StampFormat).isValid())
        return first;
    return readStamp(secondPath(appFolder));
}
