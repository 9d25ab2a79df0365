/*
 * Replaces the project's RecordInfo rows with those of a panel's SQLite file. The source rows are
 * first copied into memory over a separate connection, which is then closed. Only after that does
 * one transaction on the project connection delete the old rows and insert the new ones, so a
 * missing file or a failed select returns false before the project is touched.
 */
#include "CPanelRecordImport.h"

#include "CTransactionGuard.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kConnection = QStringLiteral("KorPanelRecords");
// Used for both the select and the insert, so value i of a source row belongs to placeholder i. A
// column added here also needs another question mark in the insert and a higher kRecordColumns.
const QString kColumns = QStringLiteral("OperateType, RecordType, RecordName, OccurTime, ControllerId, "
                                        "DeviceNumber, DeviceType, Content, ShowTime");
constexpr int kRecordColumns = 9;

// Everything is read before anything is deleted: an unreadable panel
// database leaves the project's records as they were.
bool readRecords(const QString &path, QList<QSqlRecord> *rows)
{
    bool read = false;
    {
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        panel.setDatabaseName(path);
        // With this option SQLite does not create an empty database when the file is absent;
        // opening fails instead.
        panel.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!panel.open()) {
            qWarning().noquote() << "KorPanelData.db cannot be opened:" << panel.lastError().text();
        } else {
            QSqlQuery source(panel);
            source.setForwardOnly(true);
            read = source.exec(QStringLiteral("select %1 from RecordInfo").arg(kColumns));
            if (!read)
                qWarning().noquote() << "panel database records cannot be read:" << source.lastError().text();
            while (read && source.next())
                rows->append(source.record());
            source.finish();
            panel.close();
        }
    }
    // The inner block has ended by now, so no QSqlDatabase or QSqlQuery object still uses the
    // connection. Qt warns and breaks such objects if the connection is removed while they exist.
    QSqlDatabase::removeDatabase(kConnection);
    return read;
}

} // namespace

bool CPanelRecordImport::importPanelRecords(const QSqlDatabase &project, const QString &programFolder)
{
    const QString path = programFolder + QStringLiteral("/KorPanelData.db");
    QList<QSqlRecord> rows;
    if (!QFileInfo(path).isFile() || !readRecords(path, &rows))
        return false;

    // The old records go only together with the arrival of the new ones.
    CTransactionGuard guard(project, QStringLiteral("import of the panel records"));
    guard.exec(QStringLiteral("delete from RecordInfo"));
    QSqlQuery insert(project);
    if (!insert.prepare(QStringLiteral("insert into RecordInfo(%1) values(?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColumns)))
        guard.fail(insert.lastError().text());
    // With an empty panel table this loop does nothing, and the delete alone is committed.
    for (const QSqlRecord &row : qAsConst(rows)) {
        if (!guard.isActive())
            break;
        for (int column = 0; column < kRecordColumns; ++column)
            insert.bindValue(column, row.value(column));
        if (!insert.exec())
            guard.fail(insert.lastError().text());
    }
    return guard.commit();
}
