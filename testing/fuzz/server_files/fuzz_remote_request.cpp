// A remote centre's query request: parsed as the service reads it and
// answered from an empty application folder; a document it names must lie
// inside that folder.
#include "CRemoteQuery.h"
#include "FuzzSupport.h"

#include <QDateTime>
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
    const CRemoteQuery::Request request = CRemoteQuery::parseRequest(bytes);
    if (!request.valid)
        return 0;
    CRemoteQuery::requestName(request.kind);
    const QString folder = FuzzSupport::freshFolder();
    QString documentPath;
    CRemoteQuery::collectAnswer(request, folder, QDateTime(QDate(2026, 12, 14), QTime(8, 30)), &documentPath);
    if (!documentPath.isEmpty() && !documentPath.startsWith(folder + QLatin1Char('/')))
        FuzzSupport::fail("a document outside the application folder", documentPath.toUtf8());
    return 0;
}
