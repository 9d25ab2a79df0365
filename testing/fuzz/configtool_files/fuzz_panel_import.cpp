// A panel database as a controller uploads it: the bytes become
// KorPanelData.db and are read by the import of both controller series; a
// file the import takes is written into a project database, as the tool does.
// A file the import takes must plan its boards inside what a slot byte holds,
// and write no more device rows than the file holds.
#include "CPanelImport.h"
#include "FuzzSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <cstddef>
#include <cstdint>

namespace {

const QString kPanelConnection = QStringLiteral("KorPanelData");
const QString kProjectConnection = QStringLiteral("Project");

// The tables and columns the import writes, as a project database has them.
bool createProject(const QSqlDatabase &project)
{
    QSqlQuery query(project);
    return query.exec(QStringLiteral("create table PanelInfo (id integer primary key, ControllerID integer, "
                                     "PanelNo integer, PanelType integer, PanelName text)"))
           && query.exec(QStringLiteral(
               "create table DeviceInfo (id integer primary key, ControllerID integer, LoopId integer, "
               "DevOneCode integer, ZoneNo text, ZoneLocalNo integer, DeviceType integer, PASProperty integer, "
               "Description text, PanelNo text, type integer, IsOnline integer, config1 integer, config2 integer, "
               "config3 integer, config4 integer)"))
           && query.exec(QStringLiteral(
               "create table KeyInfo (id integer primary key, ControllerID integer, PanelNo integer, keyno integer, "
               "keyType integer, ZoneNo text, KeyEventType integer, DeviceNumber text, EndZoneNo text, "
               "EndDeviceNumber text, DeviceType integer, DeviceTypeName text, Description text, Type integer, "
               "LightColor integer)"));
}

qint64 count(const QSqlDatabase &database, const QString &statement)
{
    QSqlQuery query(database);
    return query.exec(statement) && query.next() ? query.value(0).toLongLong() : -1;
}

void importInto(const QString &folder, const QSqlDatabase &panel, int series)
{
    CPanelImport import(1, series);
    QString problem;
    if (!import.read(panel, &problem))
        return;
    const auto table = import.slotTable();
    if (!table.isEmpty() && (table.firstKey() < 1 || table.lastKey() > 255))
        FuzzSupport::fail("a slot outside a byte", QByteArray::number(table.lastKey()));
    {
        QSqlDatabase project = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kProjectConnection);
        project.setDatabaseName(folder + QStringLiteral("/project%1.db").arg(series));
        if (!project.open() || !createProject(project))
            FuzzSupport::fail("the project database cannot be made");
        if (import.write(project, &problem)) {
            const qint64 inFile = count(panel, QStringLiteral("select count(*) from DeviceInfo"));
            const qint64 written = count(project, QStringLiteral("select count(*) from DeviceInfo"));
            if (written > inFile)
                FuzzSupport::fail("more device rows written than the file holds", QByteArray::number(written));
        }
        if (count(project, QStringLiteral("select count(*) from pragma_database_list where name = 'panel'")) != 0)
            FuzzSupport::fail("the panel database stays attached");
        project.close();
    }
    QSqlDatabase::removeDatabase(kProjectConnection);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString folder = FuzzSupport::freshFolder();
    const QString path = folder + QStringLiteral("/KorPanelData.db");
    FuzzSupport::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    {
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kPanelConnection);
        panel.setDatabaseName(path);
        panel.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        panel.open();
        for (int series : {240, 250})
            importInto(folder, panel, series);
        panel.close();
    }
    QSqlDatabase::removeDatabase(kPanelConnection);
    return 0;
}
