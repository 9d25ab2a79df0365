#pragma once

#include "CEvent.h"

#include <QByteArray>

class CEventCatalog;

// What one serial frame asks of the link: the answer to write and the event
// to hand on (the answer goes out first).
struct VexDecodeResult
{
    enum Answer { NoAnswer, TimeAnswer, Acknowledge };
    Answer answer = NoAnswer;
    bool hasEvent = false;
    CEvent event;
};

// Turns a checked serial frame (without its CRC) into an event.  The
// catalogue is the list of codes the server understands: any other code is
// answered with the time and gives no event.  Bytes past the frame's end
// read as 0.
class CVexMessageDecoder
{
public:
    static VexDecodeResult decode(const QByteArray &frame, const CEventCatalog *catalog, qint32 panelType = 250);

private:
    static void decodeCode1(const QByteArray &frame, CEvent &event);
    static void decodeDevice(const QByteArray &frame, const QString &entryName, CEvent &event);
    static void decodeLoop(const QByteArray &frame, const QString &entryName, CEvent &event);
    static void decodeController(const QByteArray &frame, const QString &entryName, CEvent &event);
};
