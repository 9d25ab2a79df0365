#pragma once

#include "CDevice.h"
#include "CEvent.h"

#include <QByteArray>
#include <QList>

// Bytes of the serial controller link: query and data frames going out, the
// controller's acknowledgements and data replies coming in.  Every frame is
// CB BC A0 A0, a command byte, two sequence bytes (high first), a length
// byte, the payload and a sum byte over everything from the command byte on.
class CSerialFrame
{
public:
    static constexpr int headerSize = 8;
    static constexpr int recordSize = 52;
    static constexpr int maxRecordsPerFrame = 4;
    static constexpr int queryFrameSize = 17;
    // Bytes that can gather before a reply is given up as noise.
    static constexpr int maxReplyBytes = 4096;

    enum Command : quint8 { Data = 0x30, Query = 0x40, Acknowledge = 0x80 };

    // Two hexadecimal characters to one byte; decimal digits read as packed BCD.
    static quint8 hexToByte(const QString &text);
    // Hundreds as a plain byte, then the last two digits as packed BCD.
    static QByteArray controllerBytes(int number);
    static quint8 checksum(const QByteArray &frame, int end);

    // Advances the 16-bit counter (0xFFFF wraps to 0) and returns the new value.
    static int nextSequence(int &sequence);
    // A frame takes two advances: the high byte of the first, the low byte of the second.
    static quint16 frameSequence(int &sequence);

    static QByteArray queryFrame(const CEvent &event, quint16 sequence);
    // One to four records back to back; records beyond the fourth are not sent.
    static QByteArray dataFrame(const QList<CDevice> &records, quint16 sequence);
    static QByteArray record(const CDevice &device);

    static bool hasFrameHeader(const QByteArray &bytes);

    // Takes the first whole reply with a correct sum from the front of
    // buffer.  Bytes before a header and frames whose sum is wrong are
    // dropped; a reply still arriving stays in buffer for the next read.
    static QByteArray takeReply(QByteArray &buffer);
    static bool isAcknowledgement(const QByteArray &reply);
    // The records of a data reply, up to the first all-zero zone code.
    static QList<CDevice> parseRecords(const QByteArray &reply);

private:
    static int sumCandidate(const QByteArray &buffer);
};
