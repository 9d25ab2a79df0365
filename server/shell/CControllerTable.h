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

    // The rows in ID order, as link settings; rows that cannot become a link
    // (unknown type, unusable port or address) are left out with a log line.
    // The caller owns the records.
    QList<ControllerLinkInfo *> loadLinks() const;
    static ControllerLinkInfo *linkInfoFor(const Row &row, QString *whyNot);

    bool insert(const Row &row, QString *error) const;
    // previousId: the row's ID before the change.
    bool update(int previousId, const Row &row, QString *error) const;
    bool remove(int controllerId, QString *error = nullptr) const;
    bool setOpenBefore(int controllerId, bool open) const;

    // The serial port number stored in CommValue ("USB3" and "3" both give 3).
    static int portNumberOf(const QString &commValue);

private:
    QSqlDatabase m_database;
};
