// Bytes from the serial controller as the poll steps read them: the input is
// cut into reads, each appended to the receive buffer and scanned for whole
// replies, whose records are then parsed.  Plain byte work: no application
// object is needed.
#include "CSerialFrame.h"

#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray header("\xCB\xBC\xA0\xA0", 4);

[[noreturn]] void fail(const char *what, const QByteArray &detail = QByteArray())
{
    std::fprintf(stderr, "%s: %s\n", what, detail.toHex().constData());
    std::abort();
}

// One read of the port: a length byte, then up to that many bytes.
QByteArray nextRead(const uint8_t *data, size_t size, size_t &offset)
{
    const size_t length = data[offset++];
    const size_t taken = qMin(length, size - offset);
    const QByteArray read(reinterpret_cast<const char *>(data + offset), static_cast<int>(taken));
    offset += taken;
    return read;
}

void checkReply(const QByteArray &reply)
{
    if (!reply.startsWith(header) || reply.size() < CSerialFrame::headerSize + 1)
        fail("a reply without a whole header was taken", reply);
    if (CSerialFrame::checksum(reply, reply.size() - 1) != static_cast<quint8>(reply.back()))
        fail("a reply with a wrong sum was taken", reply);
    const int unit = static_cast<quint8>(reply.at(7));
    const int payload = reply.size() - CSerialFrame::headerSize - 1;
    if (unit == 0 ? payload != 0 : payload == 0 || payload % unit != 0)
        fail("a reply whose payload is not whole units was taken", reply);
    const QList<CDevice> records = CSerialFrame::parseRecords(reply);
    if (records.size() > reply.size() / CSerialFrame::recordSize + 1)
        fail("more records than the reply can hold", reply);
    for (const CDevice &record : records) {
        if (record.m_strCode == QLatin1String("00000000") || record.m_strCode.size() != 8)
            fail("a record without a zone code was parsed", reply);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer;
    size_t offset = 0;
    while (offset < size) {
        const QByteArray read = nextRead(data, size, offset);
        buffer += read;
        for (QByteArray reply = CSerialFrame::takeReply(buffer); !reply.isEmpty();
             reply = CSerialFrame::takeReply(buffer))
            checkReply(reply);
        if (buffer.size() > CSerialFrame::maxReplyBytes + read.size())
            fail("the receive buffer grew past its bound");
    }
    // Whatever the bytes, the record parser stays inside them.
    CSerialFrame::parseRecords(QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size)));
    return 0;
}
