/*
 * Holds the one shared context of the process and the helpers around it: process limits, time
 * zone, controller names, network address and the default database connection. Opening looks for a
 * database file in the folder, picks the driver by the file found and records the calling thread.
 * The state queries then answer from that connection and thread, and closing resets both.
 */
#include "CServerContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QNetworkInterface>
#include <QThread>

#include <limits>

#include <sys/resource.h>

namespace {
const char *const kAccessFile = "ZynFireSystem.mdb";
const char *const kSqliteFile = "ZynServerSet.db";
// The ODBC driver that reads Access files on this platform (MDB Tools).
const char *const kAccessOdbcDriver = "MDBTools";
} // namespace

qint64 CServerContext::raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
        else
            qWarning("Descriptor limit stays at %llu: %s", static_cast<unsigned long long>(limit.rlim_cur),
                     qPrintable(qt_error_string()));
    }
    // An unlimited value is mapped first: on Linux it has every bit set, and a plain cast would
    // give -1, the answer for a limit that cannot be read.
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max() : qint64(limit.rlim_cur);
}

void CServerContext::keepTimeZone()
{
    // A TZ that is set but empty counts as set. The leading colon makes the C library take the
    // rest as a file.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}

CServerContext &CServerContext::instance()
{
    // Never deleted, so the connection it holds is not torn down among the static objects at exit,
    // after the application object has gone.
    static CServerContext *context = new CServerContext;
    return *context;
}

void CServerContext::waitMs(unsigned milliseconds)
{
    // Handlers run inside this wait and may change state the caller relies on. The time is a
    // minimum, as a long handler is not cut short; 0 returns without handling events.
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < qint64(milliseconds))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString CServerContext::controllerModelName(quint8 typeCode)
{
    static const QHash<int, QString> names = {
        {10, QStringLiteral("ZYNE14")},       {11, QStringLiteral("ZYNLV314")},
        {20, QStringLiteral("ZYNE28")},       {30, QStringLiteral("ZYNLV071")},
        {31, QStringLiteral("ZYNLVP071")},    {32, QStringLiteral("ZYNLVP6620")},
        {40, QStringLiteral("ZYNMXK17")},     {41, QStringLiteral("ZYNMXK12")},
        {50, QStringLiteral("ZYNR2400")},     {150, QStringLiteral("ZYNE736")},
        {190, QStringLiteral("ZYNE952")},     {200, QStringLiteral("ZYNWT9524")},
        {230, QStringLiteral("ZYNR2400")},    {231, QStringLiteral("ZYNRVP2716")},
        {232, QStringLiteral("ZYNP6620")},    {233, QStringLiteral("ZYNRVP6620")},
        {234, QStringLiteral("ZYNPKS730CH")}, {240, QStringLiteral("ZYNOrvx")},
        {250, QStringLiteral("Malvo")},
    };
    // An unlisted code gives an empty name. Names do not lead back to a code: 50 and 230 share
    // one.
    return names.value(typeCode);
}

QMap<QString, QString> CServerContext::elementAttributes(const QDomNode &node)
{
    QMap<QString, QString> result;
    const QDomNamedNodeMap attributes = node.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomNode attribute = attributes.item(i);
        result.insert(attribute.nodeName(), attribute.nodeValue());
    }
    return result;
}

QString CServerContext::databaseFile(const QString &folder)
{
    const QDir dir(folder);
    // The order is the priority: with both files in the folder the Access one wins. The name must
    // match in case too.
    for (const char *name : {kAccessFile, kSqliteFile}) {
        if (!dir.entryList({QLatin1String(name)}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::CaseSensitive).isEmpty())
            return QLatin1String(name);
    }
    return QString();
}

QHostAddress CServerContext::networkAddress(const QString &interfaceName)
{
    if (interfaceName.isEmpty())
        return QHostAddress(QHostAddress::LocalHost);
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        if (networkInterface.humanReadableName() != interfaceName)
            continue;
        // The first IPv4 address of the interface is taken; one that has none ends at the loopback
        // address, like an unknown name.
        for (const QNetworkAddressEntry &entry : networkInterface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip();
        }
    }
    return QHostAddress(QHostAddress::LocalHost);
}

bool CServerContext::openDatabase(const QString &folder)
{
    // Fails on a connection not set up yet, and the setup below follows.
    if (database.open()) {
        databaseOpen = true;
        return true;
    }
    const QString file = databaseFile(folder);
    const QString path = folder + QLatin1Char('/') + file;
    QString driver = QStringLiteral("QSQLITE");
    QString name = path;
    // The file found decides, not the folder: a folder whose name holds
    // "mdb" still has the server's own database.
    if (file == QLatin1String(kAccessFile)) {
        driver = QStringLiteral("QODBC");
        name = QStringLiteral("DRIVER={%1};DBQ=%2/Project/%3;UID=;PWD=")
                   .arg(QLatin1String(kAccessOdbcDriver), folder, QLatin1String(kAccessFile));
    }
    closeDatabase();
    database = QSqlDatabase::addDatabase(driver);
    database.setDatabaseName(name);
    // SQLite would create a missing file as an empty database; opened for reading only, it fails
    // instead.
    if (driver == QLatin1String("QODBC"))
        database.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    else if (!QFileInfo(path).isFile())
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    databaseOpen = database.open();
    // Recorded even when opening failed, so that a later call which just opens this connection
    // again already has its thread.
    m_databaseThread = QThread::currentThread();
    return databaseOpen;
}

void CServerContext::closeDatabase()
{
    const QString connection = QLatin1String(QSqlDatabase::defaultConnection);
    database.close();
    // The member's handle must go before removeDatabase, which otherwise finds the connection
    // still in use.
    database = QSqlDatabase();
    databaseOpen = false;
    m_databaseThread = nullptr;
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::removeDatabase(connection);
}

bool CServerContext::databaseReadOnly() const
{
    // Without a connection both texts are empty and the answer is false, so callers such as
    // canCommit ask databaseUsableHere first.
    return database.driverName() == QLatin1String("QODBC")
           || database.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"));
}

bool CServerContext::databaseUsableHere() const
{
    return databaseOpen && database.isOpen() && m_databaseThread == QThread::currentThread();
}
