/*
 * Replaces the RecordInfo rows of the project by those of the panel database in the program
 * folder. The panel file is opened read-only on a connection of its own, and the delete and the
 * inserts share one transaction on the project database. It is committed only after copyRecords
 * has stored every row.
 */
#include "CPanelRecordImport.h"

#include "CTransactionGuard.h"

#include <QDebug>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kConnection = QStringLiteral("KorPanelRecords");
// Matches the number of columns and placeholders in the insert below; the three have to change
// together.
constexpr int kRecordColumns = 9;

// Copies the rows in the panel database's own column order, which is the
// order of the insert's columns.
bool copyRecords(const QSqlDatabase &panel, const QSqlDatabase &project)
{
    QSqlQuery source(panel);
    // Rows are read once from first to last, so Qt need not cache those already passed.
    source.setForwardOnly(true);
    if (!source.exec(QStringLiteral("select * from RecordInfo "))) {
        qWarning().noquote() << "records of KorPanelData.db cannot be read:" << source.lastError().text();
        return false;
    }
    // Columns are taken by position, so a table with fewer cannot fill the insert. Columns beyond
    // the ninth are ignored.
    if (source.record().count() < kRecordColumns) {
        qWarning() << "RecordInfo of KorPanelData.db has" << source.record().count() << "columns";
        return false;
    }
    // Prepared once and run again for each row with new values.
    QSqlQuery insert(project);
    if (!insert.prepare(QStringLiteral("insert into RecordInfo(OperateType, RecordType, RecordName, OccurTime, "
                                       "ControllerId, DeviceNumber, DeviceType, Content, ShowTime) "
                                       "values(?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        qWarning().noquote() << "records cannot be stored:" << insert.lastError().text();
        return false;
    }
    while (source.next()) {
        for (int i = 0; i < kRecordColumns; ++i)
            insert.bindValue(i, source.value(i).toString());
        if (!insert.exec()) {
            qWarning().noquote() << "a record cannot be stored:" << insert.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

bool CPanelRecordImport::importPanelRecords(const QSqlDatabase &project, const QString &programFolder)
{
    const QString path = programFolder + QStringLiteral("/KorPanelData.db");
    if (!QFileInfo(path).isFile())
        return false;
    bool imported = false;
    {
        // The handle lives in this block, because it must be gone before removeDatabase runs.
        QSqlDatabase panel = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        panel.setDatabaseName(path);
        panel.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!panel.open()) {
            qWarning().noquote() << "KorPanelData.db cannot be opened:" << panel.lastError().text();
        } else {
            // The old records go only together with the arrival of the new ones.
            CTransactionGuard transaction(project, QStringLiteral("import of the panel records"));
            // The delete runs inside the transaction, so a later failure can bring the old rows
            // back.
            if (transaction.isActive() && transaction.exec(QStringLiteral("delete from RecordInfo "))) {
                if (copyRecords(panel, project))
                    imported = transaction.commit();
                else
                    transaction.rollback(QStringLiteral("the panel records could not be copied"));
            }
            panel.close();
        }
    }
    QSqlDatabase::removeDatabase(kConnection);
    return imported;
}
