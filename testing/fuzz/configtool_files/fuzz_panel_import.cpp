// A panel database as a controller uploads it: the bytes become
// KorPanelData.db and are read by the import of both controller series.
// A file the import takes must plan its boards inside what a slot byte holds.
#include "CPanelImport.h"
#include "FuzzSupport.h"

#include <QSqlDatabase>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzSupport::freshFolder() + QStringLiteral("/KorPanelData.db");
    FuzzSupport::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    {
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("KorPanelData"));
        panel.setDatabaseName(path);
        panel.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        panel.open();
        for (int series : {240, 250}) {
            CPanelImport import(1, series);
            QString problem;
            if (!import.read(panel, &problem))
                continue;
            const auto table = import.slotTable();
            if (!table.isEmpty() && (table.firstKey() < 1 || table.lastKey() > 255))
                FuzzSupport::fail("a slot outside a byte", QByteArray::number(table.lastKey()));
        }
        panel.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("KorPanelData"));
    return 0;
}
