#pragma once

#include "CEvent.h"

#include <QByteArray>

class CEventCatalog;

// What one UDP message asks of the link.  Code 1 is acknowledged ("B") at
// once; every other decoded message is acknowledged ("M") after the link's
// short delay, then handed on; what cannot be decoded is refused with "M"
// and gives no event.  A time that is no date (a broken controller clock, a
// layout the sender did not use) is never stored: the event keeps the
// server's receive time instead, because an alarm must not be lost for its
// clock.
struct OrvxDecodeResult
{
    int ackKind = 2;
    quint8 sequence = 0;
    bool immediate = false;
    bool hasEvent = false;
    // The message's own time was no date: the event carries the receive time.
    bool timeReplaced = false;
    CEvent event;
};

// Turns a checked UDP message (head and data, without its CRC) into an event.
// Bytes past the message's end read as 0.
class COrvxMessageDecoder
{
public:
    static OrvxDecodeResult decode(const QByteArray &message, const CEventCatalog *catalog);

private:
    static void decodeDevice(const QByteArray &message, const QString &entryName, CEvent &event);
    static void decodeController(const QByteArray &message, qint32 code, const QString &entryName, CEvent &event);
    static void decodeLine(const QByteArray &message, const QString &entryName, CEvent &event);
};
