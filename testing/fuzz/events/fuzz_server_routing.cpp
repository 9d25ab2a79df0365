// The server's routing fed controller event sequences on the shipped event
// catalogue: occurrences and restorations of catalogued and unknown codes,
// resets, value events and clients' reset requests, with pacing ticks in
// between.  Once the ticks have drained the queues no queued event may be
// left waiting.
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CEventProcess.h"
#include "CServerFixture.h"
#include "FuzzSupport.h"

#include <QFile>

namespace {

CServerFixture *g_fixture = nullptr;
QList<qint32> g_codes;

CEvent eventOf(FuzzSupport::Input &input)
{
    CEvent event;
    const quint8 pick = input.byte();
    // Mostly catalogued codes, now and then any code at all.
    event.eventCode = pick < 224 && !g_codes.isEmpty() ? g_codes.at(pick % g_codes.size()) : qint32(input.word());
    event.eventProperty = input.byte() % 4;
    event.panelId = input.byte() % 4;
    event.com = input.byte() % 3;
    event.panelType = input.byte() % 2 ? 150 : 250;
    event.loop = input.byte();
    event.address = input.byte();
    event.deviceType = input.byte();
    event.value = qint32(input.word()) - 32768;
    const quint8 code = input.byte();
    // Device codes from a small set so that restorations meet occurrences;
    // some carry the "*" of a pattern.
    event.code = code < 200 ? QStringLiteral("0%1010%2").arg(code % 4).arg(code % 8)
                            : QStringLiteral("0%1*1*%2").arg(code % 4).arg(code % 8);
    event.time = QStringLiteral("2026-12-13 08:30:00");
    return event;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    g_fixture = new CServerFixture;
    if (!g_fixture->isValid())
        FuzzSupport::fail("the server fixture cannot be set up");
    g_fixture->appFolder().writeFile(QStringLiteral("EventConfig.xml"),
                                     FuzzSupport::readFile(QStringLiteral(ZYN_SOURCE_DIR "/data/EventConfig.xml")));
    if (!eventCatalog->load())
        FuzzSupport::fail("the shipped event catalogue does not load");
    g_codes = eventCatalog->byCode.keys();
    std::sort(g_codes.begin(), g_codes.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    CEventProcess router(g_fixture->routerTiming());
    int sent = 0;
    QObject::connect(&router, &CEventProcess::sendEventToClient, [&sent] { ++sent; });
    for (int step = 0; step < 64 && !input.atEnd(); ++step) {
        const quint8 op = input.byte();
        if (op < 200) {
            router.handleEvent(eventOf(input).toVariant());
        } else if (op < 240) {
            router.pacingTick();
        } else if (op < 250) {
            router.slotHandleClientReset();
            router.resendAfterClientReset();
        } else {
            router.resetState(input.byte() % 3);
        }
    }
    // Every queued event goes out one tick at a time; far more ticks than
    // events were fed must empty every queue.
    for (int tick = 0; tick < 200; ++tick)
        router.pacingTick();
    for (qint32 number : eventCatalog->namesByEventData.keys() + g_codes) {
        if (!router.pendingEvents(number).isEmpty())
            FuzzSupport::fail("a queued event never reached the clients",
                              QByteArray::number(number) + " still queued");
    }
    router.flushLog();
    return 0;
}
