#pragma once

// The run log's rows as another program reads them from the file: action,
// content and user of each, in the order written.
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

inline QList<QStringList> storedRunLog(const QString &path)
{
    QList<QStringList> rows;
    {
        QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("log reader"));
        reader.setDatabaseName(path);
        if (reader.open()) {
            QSqlQuery query(QStringLiteral("select action, content, user from EventRecord order by id"), reader);
            while (query.next())
                rows.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("log reader"));
    return rows;
}
