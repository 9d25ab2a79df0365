#pragma once

#include <QDateTime>
#include <QHostAddress>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QDomNode;
class QMutex;
class QThread;

// The server's process-wide state: database, system mode, network address
// and what the main thread shares with the remote-centre threads.
class CServerContext
{
public:
    static CServerContext &instance();

    // Waits with the calling thread's event loop running.
    static void waitMs(unsigned milliseconds);
    static QString controllerModelName(quint8 typeCode);
    static QMap<QString, QString> elementAttributes(const QDomNode &node);
    static QString databaseFile(const QString &folder);
    static QHostAddress networkAddress(const QString &interfaceName);
    // Every connection costs a descriptor, and the usual soft limit (1,024)
    // is reached by a crowd of them long before the hard limit the system
    // grants: the soft limit is raised to the hard one.  Returns the soft
    // limit in force afterwards (-1 when it cannot be read).
    static qint64 raiseDescriptorLimit();
    // Without TZ the C library looks at the zone file again on every
    // reading of the local time (a file status per event in a storm): the
    // machine's zone file is named once, so it is read once and kept.  The
    // local time is the same; a zone the operator changes while the server
    // runs is taken at its next start.  A TZ already set is left as it is.
    static void keepTimeZone();

    // Opens the server database of the installation in the given application
    // folder; an already set-up connection is simply opened again.
    bool openDatabase(const QString &folder);
    // Closes the default connection and forgets it, so the next open starts
    // from the folder again.
    void closeDatabase();
    // The Access database is reached read-only, and so is an SQLite file
    // opened for reading only.
    bool databaseReadOnly() const;
    // True only on the thread that opened the connection.
    bool databaseUsableHere() const;

    QSqlDatabase database;
    bool databaseOpen = false;
    QDateTime lastRemoteTime;
    bool remoteServicesEnabled = false;
    QMutex *remoteQueueMutex = nullptr;
    qint32 remoteThreadCount = 0;
    QString netName;
    QHostAddress netAddress;
    bool remoteLinkUp = false;
    quint8 mode = 2;
    bool showHeartbeat = false;
    QMap<int, QStringList *> remoteQueue;

private:
    CServerContext() = default;
    QThread *m_databaseThread = nullptr;
};
