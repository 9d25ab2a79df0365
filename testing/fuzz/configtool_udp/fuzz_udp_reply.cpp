// The controller's answers on the configuration tool's reply port: a datagram
// is decoded, parsed, and an upload record turned into events as the link
// does it.
#include "CUdpReplyParser.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const CUdpReplyParser::Reply reply = CUdpReplyParser::parse(CUdpReplyParser::decodeDatagram(datagram));
    if (reply.type == CUdpReplyParser::Upload) {
        const CUdpReplyParser::UploadResult upload = CUdpReplyParser::upload(reply.fields, reply.uploadCount, 1);
        if (!upload.accepted && (!upload.events.isEmpty() || !upload.recordInfo.isEmpty()))
            FuzzSupport::fail("a refused upload record still produced events");
    }
    // Decoding never grows the bytes: each escape shrinks three to one.
    if (CUdpReplyParser::decodePercent(datagram).size() > datagram.size())
        FuzzSupport::fail("percent decoding grew the datagram", datagram);
    return 0;
}
