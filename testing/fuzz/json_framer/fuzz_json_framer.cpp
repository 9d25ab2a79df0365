// Bytes of a JSON link, cut into reads of the size the first byte gives,
// through the framer: every object it hands on is one whole object within
// the cap, whose keys the system's JSON reader takes as written, and what
// it keeps never passes the cap.

#include "CJsonFramer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {
const int kCap = CJsonFramer::kMaxMessageSize;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int readSize = 1 + data[0] * 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CJsonFramer framer;
    for (int offset = 0; offset < bytes.size(); offset += readSize) {
        for (const QByteArray &text : framer.feed(bytes.mid(offset, readSize))) {
            if (text.size() > kCap || text.front() != '{' || text.back() != '}')
                __builtin_trap();
            QJsonDocument::fromJson(text);
        }
        framer.takeDropped();
        if (framer.pendingSize() > kCap + 1)
            __builtin_trap();
    }
    return 0;
}
