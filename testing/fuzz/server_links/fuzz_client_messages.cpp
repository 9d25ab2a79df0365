// Bytes a monitoring client sends, cut into reads of the size the first byte
// gives, through the JSON framer; every complete message is then decoded and
// handled by a client object that has no socket.

#include "CClient.h"
#include "CClientProtocol.h"
#include "CJsonFramer.h"
#include "ClientRecords.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

namespace {
// Made once in LLVMFuzzerInitialize and shared by every input, so state that one message leaves in
// it is still there for later inputs.
CClient *client = nullptr;

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Static because QCoreApplication must outlive this function and keeps a reference to argc.
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(silence);
    // clientAccounts is given this object's address, so it has to last as long as the process.
    static ClientAccount account;
    account.m_strUserName = QStringLiteral("duty");
    account.m_strPassword = QStringLiteral("pw");
    account.m_strUserType = QStringLiteral("Local");
    clientAccounts.insert(account.m_strUserName, &account);
    client = new CClient(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The added 1 keeps the loop's step above zero: a first byte of 0 or 128 gives 1-byte reads,
    // 127 gives 128-byte reads.
    const int readSize = 1 + data[0] % 128;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CJsonFramer framer(4096);
    for (int offset = 0; offset < bytes.size(); offset += readSize) {
        for (const QByteArray &text : framer.feed(bytes.mid(offset, readSize))) {
            if (text.size() > 4096 || text.front() != '{' || text.back() != '}')
                __builtin_trap();
            // Text that does not parse becomes an empty object and still goes through the decoding
            // and dispatch below.
            const QJsonObject object = QJsonDocument::fromJson(text).object();
            const QString command = CClientProtocol::jsonString(object, QStringLiteral("b"));
            const QVariant record = CClientProtocol::decodeMessage(command, object);
            CClientProtocol::describeMessage(command, record);
            CClientProtocol::documentText(CClientProtocol::buildMessage(QStringLiteral("1"), command, record));
            client->dispatchMessage(nullptr, QString(), command, record);
        }
        framer.takeDropped();
        // Up to 4097 bytes may wait here, one more than a message handed on may hold.
        if (framer.pendingSize() > 4096 + 1)
            __builtin_trap();
    }
    return 0;
}
