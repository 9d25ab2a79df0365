// Bytes a server sends to the monitoring client, cut into reads of the size
// the first byte gives, through the JSON framer; every complete message is
// then read as the client's link reads it, and a control command built from
// each decoded event must load again.

#include "CClientMessages.h"
#include "CJsonFramer.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

namespace {
void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

constexpr int MaxMessage = 4096;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silence);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int readSize = 1 + data[0] % 128;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CJsonFramer framer(MaxMessage);
    for (int offset = 0; offset < bytes.size(); offset += readSize) {
        for (const QByteArray &raw : framer.feed(bytes.mid(offset, readSize))) {
            if (raw.size() > MaxMessage || raw.front() != '{' || raw.back() != '}')
                __builtin_trap();
            QJsonObject object;
            QString error;
            if (!CClientMessages::parse(raw, &object, &error))
                continue;
            const QString command = CClientMessages::command(object);
            CClientMessages::remoteLinkState(command);
            const CEvent event = CClientMessages::toEvent(object);
            QJsonObject reply;
            if (!CClientMessages::parse(CClientMessages::build(QStringLiteral("SetControl"),
                                                               QVariant::fromValue(event)),
                                        &reply, &error)
                || CClientMessages::toEvent(reply).m_strDeviceCode != event.m_strDeviceCode)
                __builtin_trap();
        }
        framer.takeDropped();
        if (framer.pendingSize() > MaxMessage + 1)
            __builtin_trap();
    }
    return 0;
}
