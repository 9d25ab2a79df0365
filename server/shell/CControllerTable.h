#pragma once

#include "ControllerLinkInfo.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The table ServerControllerInfo of the server database: one row per
// controller the server links to.  Every value goes in as a bound parameter.
class CControllerTable
{
public:
    struct Row
    {
        int controllerId = 1;
        QString name;
        int type = 0;
        QString commValue;
    };

    explicit CControllerTable(const QSqlDatabase &database = QSqlDatabase::database());

    // Every row in ID order, as link settings.  A row that cannot become a
    // link (ID outside 1-255, unknown type, unusable port or address) carries
    // its problem and is logged, so the operator can see, change or delete it.
    // The caller owns the records.
    QList<ControllerLinkInfo *> loadLinks() const;
    static ControllerLinkInfo *linkInfoFor(const Row &row);

    bool insert(const Row &row, QString *error) const;
    // previousId: the row's ID before the change.
    bool update(int previousId, const Row &row, QString *error) const;
    bool remove(int controllerId, QString *error = nullptr) const;
    bool setOpenBefore(int controllerId, bool open) const;

    // The serial port number stored in CommValue ("USB3" and "3" both give 3).
    static int portNumberOf(const QString &commValue);

private:
    static QString problemOf(const Row &row, const ControllerLinkInfo &info);

    QSqlDatabase m_database;
};
