// Bytes from the serial controller as the poll steps read them: the input is
// cut into reads, each appended to the receive buffer and scanned for whole
// replies, whose records are then parsed.  Plain byte work: no application
// object is needed.
#include "CSerialFrame.h"
#include "FuzzSupport.h"

namespace {

const QByteArray header("\xCB\xBC\xA0\xA0", 4);

void checkReply(const QByteArray &reply)
{
    if (!reply.startsWith(header) || reply.size() < CSerialFrame::headerSize + 1)
        FuzzSupport::fail("a reply without a whole header was taken", reply);
    if (CSerialFrame::checksum(reply, reply.size() - 1) != static_cast<quint8>(reply.back()))
        FuzzSupport::fail("a reply with a wrong sum was taken", reply);
    const int unit = static_cast<quint8>(reply.at(7));
    const int payload = reply.size() - CSerialFrame::headerSize - 1;
    if (unit == 0 ? payload != 0 : payload == 0 || payload % unit != 0)
        FuzzSupport::fail("a reply whose payload is not whole units was taken", reply);
    const QList<CDevice> records = CSerialFrame::parseRecords(reply);
    if (records.size() > reply.size() / CSerialFrame::recordSize + 1)
        FuzzSupport::fail("more records than the reply can hold", reply);
    for (const CDevice &record : records) {
        if (record.m_strCode == QLatin1String("00000000") || record.m_strCode.size() != 8)
            FuzzSupport::fail("a record without a zone code was parsed", reply);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    QByteArray buffer;
    while (!input.atEnd()) {
        const QByteArray read = input.bytes();
        buffer += read;
        for (QByteArray reply = CSerialFrame::takeReply(buffer); !reply.isEmpty();
             reply = CSerialFrame::takeReply(buffer))
            checkReply(reply);
        if (buffer.size() > CSerialFrame::maxReplyBytes + read.size())
            FuzzSupport::fail("the receive buffer grew past its bound");
    }
    // Whatever the bytes, the record parser stays inside them.
    CSerialFrame::parseRecords(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    return 0;
}
