// UDP controller datagrams, cut where the first byte says, through the frame
// scanner and the UDP decoder.

#include "CFrameScanner.h"
#include "COrvxMessageDecoder.h"
#include "FuzzCatalog.h"

#include <QByteArray>
#include <QDateTime>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    installFuzzCatalog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int datagramSize = 1 + data[0] % 96;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CFrameScanner scanner(0);
    for (int offset = 0; offset < bytes.size(); offset += datagramSize) {
        scanner.append(bytes.mid(offset, datagramSize));
        for (const QByteArray &message : scanner.takeFrames()) {
            const OrvxDecodeResult result = COrvxMessageDecoder::decode(message, eventCatalog);
            if (result.hasEvent && (result.event.panelType != 240 || result.event.panelId == 0xFB))
                __builtin_trap();
            // Every event but the time-less code 1 carries a real date.
            if (result.hasEvent && !result.event.time.isEmpty()
                && !QDateTime::fromString(result.event.time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
                __builtin_trap();
        }
        if (scanner.pending().size() >= 134)
            __builtin_trap();
    }
    COrvxMessageDecoder::decode(bytes, eventCatalog);
    return 0;
}
