/*
 * Holds one panel's keys and LEDs as in-memory records backed by KeyInfo rows. The constructor
 * calls load() and, when that finds no rows, createKeys() makes both the records and their rows. A
 * vector owns the records, while two hashes, one for LEDs (Type 1) and one for keys (Type 2), find
 * them by number. Changed records go back to the database through updateRow(), singly or as a list
 * inside one transaction.
 */
#include "HandKeyPanel.h"

#include "CHandKey.h"
#include "CTransactionGuard.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {

// Binds the values to the ? marks in list order, so a caller's list must follow the order of its
// SQL text exactly. A failure is logged and reported by the return value.
bool execBound(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    qWarning().noquote() << "hand-key panel statement failed:" << query.lastQuery() << query.lastError().text();
    return false;
}

} // namespace

HandKeyPanel::HandKeyPanel(quint8 controllerNumber, quint8 panelNumber)
    : panelNo(panelNumber)
    , controllerId(controllerNumber)
{
    if (!load())
        createKeys();
}

HandKeyPanel::~HandKeyPanel() = default;

QSqlDatabase HandKeyPanel::database() const
{
    // The model exists only once load() has built it; until then the default connection is used.
    return model ? model->database() : QSqlDatabase::database();
}

// Returns false when the KeyInfo query fails or yields no rows, which the constructor takes as the
// cue for createKeys(). A PanelInfo row is inserted first when none was found, so setColorMode()
// has a row to update.
bool HandKeyPanel::load()
{
    {
        QSqlQuery select;
        select.prepare(QStringLiteral("select panelname from PanelInfo where PanelNo = ? and ControllerId = ? "
                                      "and paneltype = 3"));
        bool found = false;
        if (execBound(select, {panelNo, controllerId}) && select.next()) {
            found = true;
            // A null or empty panelname converts to 0 and so means colour; "1" gives false.
            colour = select.value(0).toInt() == 0;
        } else {
            colour = true;
        }
        if (!found) {
            QSqlQuery insert;
            insert.prepare(QStringLiteral("insert into PanelInfo(ControllerID, PanelNo, paneltype) values(?, ?, 3)"));
            execBound(insert, {controllerId, panelNo});
        }
    }

    model = std::make_unique<QSqlTableModel>(nullptr, QSqlDatabase::database());
    model->setTable(QStringLiteral("KeyInfo"));
    // Plain integers, so the filter text carries no outside input.
    model->setFilter(QStringLiteral("panelNo = %1 and ControllerId = %2").arg(panelNo).arg(controllerId));
    model->setSort(model->record().indexOf(QStringLiteral("KeyNo")), Qt::AscendingOrder);
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!model->select() || model->rowCount() == 0)
        return false;
    // Some drivers make the model fetch its result in batches. Fetching the rest first lets the
    // loop below run over the whole result.
    while (model->canFetchMore())
        model->fetchMore();

    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord r = model->record(row);
        const int type = r.value(QStringLiteral("Type")).toInt();
        if (type != 1 && type != 2)
            continue;
        CHandKey *record = makeRecord(static_cast<quint8>(type),
                                      static_cast<quint8>(r.value(QStringLiteral("KeyNo")).toInt()));
        record->keyType = r.value(QStringLiteral("KeyType")).toInt();
        record->keyEventType = r.value(QStringLiteral("KeyEventType")).toInt();
        record->deviceType = static_cast<quint8>(r.value(QStringLiteral("DeviceType")).toInt());
        record->lightColor = static_cast<quint8>(r.value(QStringLiteral("LightColor")).toInt());
        record->zoneNo = r.value(QStringLiteral("ZoneNo")).toString();
        record->deviceNumber = r.value(QStringLiteral("DeviceNumber")).toString();
        record->endZoneNo = r.value(QStringLiteral("EndZoneNo")).toString();
        record->endDeviceNumber = r.value(QStringLiteral("EndDeviceNumber")).toString();
        (type == 1 ? ledRecords : keyRecords).insert(record->keyNo, record);
    }
    return true;
}

// The vector owns the record and the hashes hold plain pointers. If load() runs again, new records
// replace the hash entries, but the old ones live until the panel is destroyed, so pointers handed
// out earlier stay valid.
CHandKey *HandKeyPanel::makeRecord(quint8 type, quint8 number)
{
    m_records.push_back(std::make_unique<CHandKey>());
    CHandKey *record = m_records.back().get();
    record->type = type;
    record->controllerId = controllerId;
    record->panelNo = panelNo;
    record->keyNo = number;
    return record;
}

// Inserts 40 LED and 20 key rows in one transaction. A failed insert does not end the loop, so the
// in-memory records are still made in full while the method returns false. If the transaction
// cannot start, no record is made.
bool HandKeyPanel::createKeys()
{
    const QSqlDatabase db = database();
    CTransactionGuard transaction(db, QStringLiteral("hand-key panel rows"));
    if (!transaction.isActive())
        return false;
    bool done = true;
    // LEDs first, then keys: the order the rows have always been made in.
    for (quint8 type : {quint8(1), quint8(2)}) {
        const int last = type == 1 ? LedCount : KeyCount;
        for (int n = 1; n <= last; ++n) {
            CHandKey *record = makeRecord(type, static_cast<quint8>(n));
            (type == 1 ? ledRecords : keyRecords).insert(record->keyNo, record);
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("insert into KeyInfo (type, controllerId, panelNo, keyNo, KeyType) "
                                          "values(?, ?, ?, ?, 0)"));
            if (!execBound(insert, {type, controllerId, panelNo, n})) {
                transaction.fail(QStringLiteral("database Error:----------") + insert.lastError().text());
                done = false;
            }
        }
    }
    if (!done || !transaction.commit())
        return false;
    // The model was selected before these rows existed, so it is read again.
    if (model)
        model->select();
    return true;
}

void HandKeyPanel::setColorMode(quint8 mode)
{
    // The number is stored as text, and load() applies the same rule when reading it: 0 is colour,
    // another value is not.
    colour = mode == 0;
    QSqlQuery update;
    update.prepare(QStringLiteral("update PanelInfo set panelname = ? where ControllerId = ? and PanelType = 3 "
                                  "and PanelNo = ?"));
    execBound(update, {QString::number(mode), controllerId, panelNo});
}

// The row is found by panel, key number, type and controller together, since a key and an LED can
// share a number. True means that the statement ran, not that a row matched.
bool HandKeyPanel::updateRow(const QSqlDatabase &database, const CHandKey &record, quint8 controllerNumber,
                             quint8 panelNumber)
{
    QSqlQuery update(database);
    update.prepare(QStringLiteral("update KeyInfo set KeyType = ?, KeyEventType = ?, DeviceType = ?, "
                                  "LightColor = ?, ZoneNo = ?, DeviceNumber = ?, EndZoneNo = ?, "
                                  "EndDeviceNumber = ? where PanelNo = ? and KeyNo = ? and Type = ? "
                                  "and ControllerID = ?"));
    // Texts go in as text even when empty, never as null.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    return execBound(update, {record.keyType, record.keyEventType, record.deviceType, record.lightColor,
                              text(record.zoneNo), text(record.deviceNumber), text(record.endZoneNo),
                              text(record.endDeviceNumber), panelNumber, record.keyNo, record.type,
                              controllerNumber});
}

bool HandKeyPanel::saveKey(const CHandKey &record)
{
    qDebug() << "hand-key update: panel" << panelNo << "controller" << controllerId << "type" << record.type
             << "number" << record.keyNo;
    return updateRow(database(), record, controllerId, panelNo);
}

bool HandKeyPanel::saveKeys(const QList<CHandKey *> &records)
{
    const QSqlDatabase db = database();
    CTransactionGuard transaction(db, QStringLiteral("hand-key panel keys"));
    if (!transaction.isActive())
        return false;
    // Null entries are skipped. The first failed update marks the transaction as failed and ends
    // the loop, so later records are not tried.
    for (const CHandKey *record : records) {
        if (record && !updateRow(db, *record, controllerId, panelNo)) {
            transaction.fail(QStringLiteral("database Error:----------") + db.lastError().text());
            break;
        }
    }
    return transaction.commit();
}
