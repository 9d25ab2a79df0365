// Serial controller bytes, cut into reads of the size the first byte gives,
// through the frame scanner and the serial decoder.

#include "CFrameScanner.h"
#include "CVexMessageDecoder.h"
#include "FuzzCatalog.h"

#include <QByteArray>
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
    const int readSize = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CFrameScanner scanner;
    for (int offset = 0; offset < bytes.size(); offset += readSize) {
        scanner.append(bytes.mid(offset, readSize));
        for (const QByteArray &frame : scanner.takeFrames()) {
            const VexDecodeResult result = CVexMessageDecoder::decode(frame, eventCatalog);
            if (result.hasEvent && result.event.panelType != 250)
                __builtin_trap();
        }
        // Kept bytes never reach one frame's size.
        if (scanner.pending().size() >= 134)
            __builtin_trap();
    }
    // Every frame is also decoded as it stands, CRC or not.
    CVexMessageDecoder::decode(bytes, eventCatalog);
    return 0;
}
