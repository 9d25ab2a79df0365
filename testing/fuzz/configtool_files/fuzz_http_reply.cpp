// The body of an HTTP controller reply, as the transport hands it over.
#include "CHttpReplyParser.h"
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
    const QByteArray body(reinterpret_cast<const char *>(data), int(size));
    const QList<CEvent> events = CHttpReplyParser::parse(body);
    // Each event stands for at least one field of the body.
    if (events.size() > body.size())
        FuzzSupport::fail("more events than bytes", body);
    return 0;
}
