#pragma once

#include "CGroupTexts.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The groupinfo rows of the open project (default connection).  Every value
// that comes from an operator or from the database goes in as a bound value.
class CGroupStore
{
public:
    // The distinct group numbers, ascending.
    static QStringList groupNumbers();
    // Rows in ascending id.
    static QList<GroupRow> rowsOfGroup(const QString &number);
    static QList<GroupRow> rowsOfNamedGroup(const QString &number, const QString &name);
    static QList<GroupRow> rowsOfController(int controllerId);

    // Empty, with *found false, when the controller has no ControllerInfo row.
    static QString controllerName(const QString &controllerId, bool *found = nullptr);

    // Another group (another name than exceptName) already has the number.
    static bool numberTaken(const QString &number, const QString &exceptName);
    // A group of that name exists; in modify mode the loaded group's own name is no conflict.
    static bool nameTaken(const QString &name, const QString *exceptName);

    // Removes every row of the named group, on every controller.
    static bool deleteGroup(const QString &name);

    // Writes one group inside one transaction: removes the rows of the
    // dropped controllers, inserts the added ones and rewrites the kept rows.
    struct Change
    {
        QString number;
        QString name;
        QString loadedName;           // modify mode: the group's stored name
        QStringList writtenFlags;     // Action, FireAlarm, Supervise, Fault, Quarantine
        QStringList droppedControllers;
        QStringList addedControllers;
        QStringList rewrittenRowIds;
    };
    // True when the change was stored; *changed tells whether any row was touched.
    static bool write(const Change &change, bool *changed, QString *error);
};
