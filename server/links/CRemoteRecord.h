#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QString>

class CEvent;
class CEventCatalog;

// The text records of the remote monitoring centre and their frames: a
// little-endian 32-bit length, then the record's UTF-8 bytes.
class CRemoteRecord
{
public:
    // Empty when the event gives no record (class 0, or a code the
    // catalogue lacks).
    // Whether the event makes a record at all (a known event of a group).
    static bool isForwarded(const CEvent &event, const CEventCatalog *catalog);
    static QString build(const CEvent &event, const CEventCatalog *catalog, const QDateTime &now,
                         const QHostAddress &serverAddress);
    static QString systemName(qint32 panelType);
    static QByteArray frame(const QString &record);
    static QByteArray keepAliveFrame() { return frame(QStringLiteral("a")); }
};
