#pragma once

#include "CEventCatalog.h"

// Every message code known to the server's catalogue, so the fuzzers reach
// every layout of both decoders.
inline void installFuzzCatalog()
{
    static CEventCatalog catalog(QStringLiteral("/nonexistent"));
    for (int code = -128; code < 128; ++code) {
        EventCatalogEntry entry;
        entry.group = code & 7;
        entry.comData = code;
        entry.property = code & 3;
        entry.name = QStringLiteral("event %1").arg(code);
        catalog.byCode.insert(code, entry);
    }
    eventCatalog = &catalog;
}
