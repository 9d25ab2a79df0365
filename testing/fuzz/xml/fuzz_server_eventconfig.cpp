// The server's event catalogue read from EventConfig.xml.
#include "CEvent.h"
#include "CEventCatalog.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString folder = FuzzSupport::freshFolder();
    FuzzSupport::writeFile(folder + QStringLiteral("/EventConfig.xml"), content);
    CEventCatalog catalog(folder);
    const bool loaded = catalog.load();
    // A refusal must be all or nothing: load() returning false with some codes already in byCode
    // counts as a failure.
    if (!loaded && !catalog.byCode.isEmpty())
        FuzzSupport::fail("a refused catalogue still knows events");
    for (auto it = catalog.byCode.cbegin(); it != catalog.byCode.cend(); ++it) {
        // The event carries nothing but the code, so contains() has to find it by that alone. The
        // two calls after the check have no expected result; they only run the lookups on whatever
        // event numbers the input produced.
        CEvent event;
        event.eventCode = it.key();
        if (!catalog.contains(event))
            FuzzSupport::fail("a catalogued code is not contained");
        catalog.nameOfEvent(it.value().eventNumber());
        isAlwaysListedEventCode(it.value().eventNumber());
    }
    return 0;
}
