// The bytes a remote centre sends on a query connection: cut into a request
// as the service's socket handler does, from every length received so far,
// then parsed.  Once complete, a frame stays complete and holds exactly the
// length its header gives.
#include "CRemoteQuery.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    CRemoteQuery::Frame::Status previous = CRemoteQuery::Frame::Incomplete;
    for (int received = 0; received <= bytes.size(); ++received) {
        const CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(bytes.left(received));
        if (previous != CRemoteQuery::Frame::Incomplete && frame.status != previous)
            FuzzSupport::fail("a frame changed its verdict with more bytes", bytes.left(received).toHex());
        previous = frame.status;
        if (frame.status != CRemoteQuery::Frame::Complete)
            continue;
        if (frame.length < 1 || frame.length > quint32(CRemoteQuery::kMaxRequestSize)
            || frame.text.size() != int(frame.length))
            FuzzSupport::fail("a complete frame of a wrong length", bytes.left(received).toHex());
        CRemoteQuery::parseRequest(frame.text);
    }
    return 0;
}
