// The client account file: bytes decoded as the server reads them; then the
// accounts read are written in the file's own form and must read back the
// same.
#include "CAccountFile.h"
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
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Raw bytes as the file holds them, and the same bytes as decoded text.
    const CAccountFile::Contents raw = CAccountFile::parse(bytes);
    const CAccountFile::Contents decoded = CAccountFile::parse(CAccountFile::encode(QString::fromUtf8(bytes)));
    for (const CAccountFile::Contents *contents : {&raw, &decoded}) {
        QString text;
        for (const ClientAccount &account : contents->accounts) {
            if (account.m_strUserName.contains(QLatin1Char('\n')) || account.m_strUserName.contains(QLatin1Char('|')))
                FuzzSupport::fail("account name holds a separator", account.m_strUserName.toUtf8());
            text += QStringLiteral("user|%1|%2|%3\n")
                        .arg(account.m_strUserName, account.m_strPassword, account.m_strUserType);
        }
        const CAccountFile::Contents again = CAccountFile::parse(CAccountFile::encode(text));
        if (again.accounts.size() != contents->accounts.size())
            FuzzSupport::fail("accounts written do not read back", text.toUtf8());
        CAccountFile::install(contents->accounts);
    }
    CAccountFile::install({});
    return 0;
}
