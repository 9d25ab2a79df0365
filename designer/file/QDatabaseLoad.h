#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// The designer's read-only access to the configuration tool's project
// database (ZynFireSystem.db, or an Access ZynFireSystem.mdb): chooses the
// file of a project folder, opens the default connection on it and builds
// the queries that list controllers, loops, zones and devices.  Every value
// goes in as a bound parameter, never spliced into the text.
class QDatabaseLoad : public QObject
{
    Q_OBJECT
public:
    enum Kind { SQLite = 1, Access = 2 };

    // A query text with its values, in placeholder order; an empty text gives no rows.
    struct Query
    {
        QString text;
        QVariantList values;
        bool isEmpty() const { return text.isEmpty(); }
    };

    explicit QDatabaseLoad(QObject *parent = nullptr);

    bool openDatabase(const QString &folder);
    static QString databaseFileName(const QString &folder);
    int kind() const { return m_nKind; }

    Query controllerQuery() const;
    Query zoneQuery(int controller) const;
    Query loopQuery(int controller) const;
    // loop 0: any loop; below 0: the loops of the controller's loop boards
    // (kinds 3 and 4).  A negative zone number: any zone.  Type 0 or less: any type.
    Query deviceQuery(int controller, int loop, const QString &zone, int deviceType) const;
    Query panelDeviceQuery(int controller) const;
    Query repeaterQuery(int controller) const;
    Query controllerDeviceQuery(int controller) const;
    bool checkControllerTypes() const;

    // Runs a query on the default connection; false (and no rows) for an
    // empty text or one the database refuses.
    static bool run(const Query &query, QSqlQuery *result);

private:
    bool fullTexts() const { return m_nKind == SQLite; }
    static bool boardsHoldLoops();
    // " and (loopid = ? or ...)" over the panel numbers the query returns;
    // a controller without such panels matches no device.
    static void appendLoopCondition(const Query &panels, Query *query);

    QSqlDatabase m_database;
    int m_nKind = SQLite;
    bool m_bEnglishSystem = false;
};
