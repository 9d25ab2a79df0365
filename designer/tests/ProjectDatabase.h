#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The statements run in order on the SQLite database at the path, which is
// made when missing: the project databases of the configuration tool the
// designer's tests read.  Whether it opened and every statement ran.
inline bool executeOnDatabase(const QString &path, const QStringList &statements)
{
    const QString connection = QStringLiteral("fixture");
    bool ok = false;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        ok = database.open();
        QSqlQuery query(database);
        for (const QString &statement : statements)
            ok = ok && query.exec(statement);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
