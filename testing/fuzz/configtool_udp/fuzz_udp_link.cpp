// The configuration tool's UDP link fed hostile datagrams over loopback:
// replies, file data and stray traffic from a foreign port, mixed with the
// jobs and direct commands that make the link listen for them.  The fake
// controller stays the link's peer and answers as a controller does.
#include "CConfig.h"
#include "CFakeController.h"
#include "CIOUDP.h"
#include "FakeControllerLinkSettings.h"
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

struct LinkUnderFuzz
{
    QTemporaryDir folder;
    CFakeController fake;
    std::unique_ptr<CIOUDP> link;
};

LinkUnderFuzz *g_link = nullptr;

// Lets the sockets and the link's deferred handling run.  Loopback datagrams
// are there as soon as they are written; a few passes take every one in.
void settle()
{
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    // No event loop runs here, so objects the link handed to deleteLater
    // (its progress dialogs) would otherwise pile up for the whole run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CEvent jobEvent(int command, int kind, int jobMode)
{
    CEvent e;
    e.m_nCommand = command;
    e.m_nIoKey = 4;
    e.m_uchKind = static_cast<quint8>(kind);
    e.m_uchJobMode = static_cast<quint8>(jobMode);
    e.m_uchControllerId = 1;
    return e;
}

CDevice loopDevice(FuzzSupport::Input &input)
{
    CDevice d;
    d.m_uchRecordKind = 13;
    d.m_nControllerId = 1;
    d.m_uchLoopId = input.byte();
    d.m_uchOneCode = input.byte();
    d.m_strCode = QStringLiteral("00000101");
    d.m_strDescription = input.text();
    return d;
}

// The direct commands that make the link wait for an answer or a file;
// the heartbeat (18) and the picture (25) are left out, as they reset the
// peer's address or read a file of the operator.
void directCommand(FuzzSupport::Input &input)
{
    static const int kinds[] = {19, 20, 21, 22, 24};
    CEvent e;
    e.m_uchKind = static_cast<quint8>(kinds[input.byte() % 5]);
    e.m_uchControllerId = 1;
    e.m_uchAddress = input.byte();
    e.m_nCount = input.byte();
    e.m_strText1 = input.text();
    e.m_strText2 = input.text();
    g_link->link->sendCommand(QVariant::fromValue(e));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    CConfig::instance()->m_uchMode = 0;
    CConfig::instance()->m_nControllerType = 250;
    g_link = new LinkUnderFuzz;
    if (!g_link->fake.bind())
        FuzzSupport::fail("the fake controller cannot bind on loopback");
    CUdpLinkSettings settings = fakeControllerLinkSettings(g_link->fake);
    g_link->link = std::make_unique<CIOUDP>(settings, g_link->folder.path());
    // Reply time-outs of tens of seconds become tens of milliseconds.
    g_link->link->setTimeScale(0.001);
    g_link->fake.setToolFilePort(g_link->link->filePort());
    CEvent heartbeat;
    heartbeat.m_uchKind = 18;
    heartbeat.m_uchControllerId = 1;
    g_link->link->sendCommand(QVariant::fromValue(heartbeat));
    QElapsedTimer waited;
    waited.start();
    while (g_link->link->controllerAddress().isNull() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (g_link->link->controllerAddress().isNull())
        FuzzSupport::fail("the link never found the fake controller");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::Input input(data, size);
    CIOUDP &link = *g_link->link;
    link.clearJobState();
    for (int step = 0; step < 32 && !input.atEnd(); ++step) {
        switch (input.byte() % 7) {
        case 0:
            g_link->fake.sendToTool(input.bytes());
            break;
        case 1:
            g_link->fake.sendFileDatagram(input.bytes());
            break;
        case 2:
            g_link->fake.sendToToolFromForeignPort(input.bytes());
            break;
        case 3: {
            CEvent query = jobEvent(1, input.byte(), 0);
            query.m_uchAddress = input.byte();
            query.m_uchFirst = input.byte();
            query.m_nLast = input.byte();
            link.receiveEvent(QVariant::fromValue(query));
            break;
        }
        case 4:
            link.receiveData(QVariant::fromValue(loopDevice(input)));
            link.receiveEvent(QVariant::fromValue(jobEvent(0, 4, 0)));
            break;
        case 5:
            link.receiveEvent(QVariant::fromValue(jobEvent(0, 4, input.byte() % 2 ? 5 : 8)));
            break;
        default:
            directCommand(input);
            break;
        }
        settle();
    }
    link.clearJobState();
    settle();
    // The fake keeps every command it took for the tests that read them;
    // over a fuzz run that record alone would grow the process without end
    // and hide whether the link itself holds on to anything.
    g_link->fake.clearCommands();
    return 0;
}
