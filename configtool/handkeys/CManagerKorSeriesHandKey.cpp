/*
 * Keeps the bus control panels of one controller, the PanelInfo rows of PanelType 4, and their
 * keys in KeyInfo. Each panel has a manually submitted table model filed in m_hashModels; getModel
 * makes one of them the shown model and builds a text grid beside it, row for row. A user edit
 * passes through beforeUpdate, which captures the stored rows, then receiveUpdate and applyEdit,
 * which check the range and change both grid and model. Uploads write into the same models and
 * restart a timer whose expiry saves them. Undo puts captured rows back, redraws them and submits.
 */
#include "CManagerKorSeriesHandKey.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CManagerController.h"
#include "CMessageSink.h"
#include "modeDevice.h"

#include <QDebug>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTimer>

namespace {

// A failed statement is only logged. The query comes back inactive, so next() gives false and the
// caller goes on as if no row matched.
QSqlQuery boundQuery(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning().noquote() << "bus control manager statement failed:" << statement;
    return query;
}

// This word is both written into cells and compared with cell text to recognise an open range, so
// both uses must take it from here.
QString allText()
{
    return CManager::tr("全部");
}

// Like the word above, it is shown in cells and later compared: applyEdit recognises an undefined
// type by it.
QString undefinedText()
{
    return CManager::tr("未定义");
}

// A stored or shown number; "全部", empty and other words read as 0.
int numberOf(const QString &text)
{
    return text.toInt();
}

// An open limit is stored as empty text; fillGridRow turns the empty value of a defined key back
// into "全部".
QString rangeValue(const QString &text)
{
    return text == allText() ? QString() : text;
}

// A record taken from a row with pending edits marks only the edited fields
// as generated, and setRecord writes generated fields only.
void setField(QSqlRecord &record, const QString &name, const QVariant &value)
{
    record.setValue(name, value);
    record.setGenerated(name, true);
}

// "*" stands for all devices in a key text.
QString deviceField(const QString &text)
{
    return text == QLatin1String("*") ? QString() : text;
}

} // namespace

CManagerKorSeriesHandKey::CManagerKorSeriesHandKey(int controllerNumber)
    : CManager(nullptr)
    , m_nControllerId(controllerNumber)
{
    // The timer has no parent, so the destructor deletes it. It is single-shot, and each upload
    // event starts it afresh.
    m_pUploadTimer = new QTimer;
    m_pUploadTimer->setSingleShot(true);
    QObject::connect(m_pUploadTimer, &QTimer::timeout, this, [this] { DataSubmit(); });
}

// m_ownModels is the owning list. m_hashModels, m_uploadModels and m_pModel only point at models
// in it, so a model replaced in the hash stays alive until here.
CManagerKorSeriesHandKey::~CManagerKorSeriesHandKey()
{
    delete m_pUploadTimer;
    qDeleteAll(m_ownModels);
}

void CManagerKorSeriesHandKey::registerWithControllers()
{
    CManagerController::setChildFactory(CManagerController::KorSeriesHandKeyChild,
                                        [](int controllerId) -> CManager * {
                                            return new CManagerKorSeriesHandKey(controllerId);
                                        });
}

// The first delay paces the quiet save after edits, the second is how long an upload must pause
// before its keys are saved.
void CManagerKorSeriesHandKey::setSaveDelays(int editTickMs, int uploadMs)
{
    setQuietSaveTickMs(editTickMs);
    m_nUploadMs = uploadMs;
}

// The caller owns the returned model and must add it to m_ownModels, or it is never deleted.
QSqlTableModel *CManagerKorSeriesHandKey::panelModel(int controller, int panelNo, const QString &order) const
{
    auto *model = new QSqlTableModel(nullptr, QSqlDatabase::database());
    // With manual submit, changes stay pending in the model until submitModel; setRecord alone
    // never reaches the database.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(QStringLiteral("KeyInfo"));
    // fieldIndex needs the table's columns, so setTable comes first. Sorting by KeyNo puts key 1
    // in row 0 and key 2 in row 1 when the panel has all its keys.
    model->setSort(model->fieldIndex(QStringLiteral("KeyNo")), Qt::AscendingOrder);
    model->setFilter(QStringLiteral("ControllerId=%1 and PanelNo=%2%3").arg(controller).arg(panelNo).arg(order));
    model->select();
    return model;
}

void CManagerKorSeriesHandKey::loadTree()
{
    QSqlQuery rows = boundQuery(QStringLiteral("select PanelNo, controllerId from PanelInfo "
                                               "where controllerId = ? and paneltype = 4"),
                                {m_nControllerId});
    while (rows.next()) {
        const int panelNo = rows.value(0).toInt();
        const int controller = rows.value(1).toInt();
        // A second call files new models over the earlier ones under the same panel numbers;
        // pointers to the old ones stay valid because m_ownModels keeps them.
        QSqlTableModel *model = panelModel(controller, panelNo);
        m_ownModels << model;
        m_hashModels.insert(panelNo, model);
        QSqlQuery name = boundQuery(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"),
                                    {controller});
        CEvent node;
        node.m_nCommand = 2;
        node.m_uchKind = ManagerKind;
        node.m_uchControllerId = static_cast<quint8>(controller);
        node.m_uchAddress = static_cast<quint8>(panelNo);
        node.m_nCount = 1;
        node.m_strText1 = tr("总线控制盘");
        node.m_strText2 = name.next() ? name.value(0).toString() : QString();
        emit sendEvent(QVariant::fromValue(node));
    }
}

void CManagerKorSeriesHandKey::addItem(CEvent event)
{
    addPanels(event);
}

// Works in two passes: first each panel gets its model and key rows, then its PanelInfo row.
// Address 1 with count 2 makes panels 1 and 2, with KeysPerPanel keys each. A foreign or non-add
// event gives 0.
int CManagerKorSeriesHandKey::addPanels(const CEvent &event)
{
    if (event.m_uchKind != ManagerKind || event.m_nIoKey != 1)
        return 0;
    const int n = event.m_nCount;
    for (int i = 0; i < n; ++i) {
        const int panelNo = event.m_uchAddress + i;
        QSqlTableModel *model = panelModel(m_nControllerId, panelNo);
        m_ownModels << model;
        // Keys kept from an earlier panel of this number come back as they were.
        if (model->rowCount() == 0) {
            for (int row = 0; row < KeysPerPanel; ++row) {
                QSqlRecord record = model->record();
                record.setValue(QStringLiteral("KeyNo"), row + 1);
                record.setValue(QStringLiteral("PanelNo"), panelNo);
                record.setValue(QStringLiteral("ControllerID"), m_nControllerId);
                setField(record, QStringLiteral("KeyType"), 0);
                for (const char *name : {"ZoneNo", "EndZoneNo", "DeviceNumber", "EndDeviceNumber", "DeviceType",
                                         "Description"})
                    record.setValue(QLatin1String(name), QStringLiteral(""));
                // Leaving id out of the INSERT lets the database assign it.
                record.setGenerated(QStringLiteral("id"), false);
                model->insertRecord(row, record);
            }
            // The new rows are only pending until this submit, which stores a whole panel's keys
            // together.
            CGlobal::instance()->submitModel(model);
        }
        m_hashModels.insert(panelNo, model);
    }
    for (int i = 0; i < n; ++i) {
        const int panelNo = event.m_uchAddress + i;
        // The check keeps a repeated add from giving the panel a second row, which loadTree would
        // show as a second tree node.
        QSqlQuery existing = boundQuery(QStringLiteral("select 1 from PanelInfo where ControllerID = ? and PanelNo = ? "
                                                       "and PanelType = 4"),
                                        {event.m_uchControllerId, panelNo});
        if (!existing.next())
            boundQuery(QStringLiteral("insert into PanelInfo (ControllerID, PanelNo, PanelType) values (?, ?, 4)"),
                       {event.m_uchControllerId, panelNo});
    }
    return n;
}

// Only the PanelInfo row goes. The KeyInfo rows stay, and this is what lets addPanels bring the
// keys back when the number is added again.
void CManagerKorSeriesHandKey::deleteItem(int panelNo)
{
    boundQuery(QStringLiteral("delete from PanelInfo where PanelNo = ? and PanelType = 4 and ControllerId = ?"),
               {panelNo, m_nControllerId});
}

// Pads on the left: "5" at width 6 gives "000005". Text already longer than the width is returned
// whole.
QString CManagerKorSeriesHandKey::padded(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

// Code 5 gives "005-" and the configured name. The three digits must stay in front, because
// applyEdit reads the code back from the first three characters. A code the configuration doesn't
// list gives empty text.
QString CManagerKorSeriesHandKey::typeText(int code)
{
    const auto &types = CConfig::instance()->m_mapDeviceType;
    const auto it = types.constFind(code);
    if (it == types.cend())
        return QString();
    return QStringLiteral("%1-%2").arg(code, 3, 10, QLatin1Char('0')).arg(it->name);
}

// Without a grid this is null; cell() then reads empty text and setCell() does nothing, so range
// checks can run with no grid shown.
QStandardItem *CManagerKorSeriesHandKey::item(int row, int column) const
{
    return m_pGrid ? m_pGrid->item(row, column) : nullptr;
}

QString CManagerKorSeriesHandKey::cell(int row, int column) const
{
    const QStandardItem *it = item(row, column);
    return it ? it->text() : QString();
}

void CManagerKorSeriesHandKey::setCell(int row, int column, const QString &text)
{
    if (QStandardItem *it = item(row, column))
        it->setText(text);
}

// The type cell is left out on purpose of the loop's list: it has to stay editable so that an
// undefined key can be given a type again.
void CManagerKorSeriesHandKey::setRangeCellsEnabled(int row, bool enabled)
{
    for (int column : {int(ColStartZone), int(ColEndZone), int(ColStartDevice), int(ColEndDevice)}) {
        if (QStandardItem *it = item(row, column)) {
            it->setEnabled(enabled);
            it->setEditable(enabled);
        }
    }
}

QAbstractItemModel *CManagerKorSeriesHandKey::getModel(int panelNo, int controllerNumber)
{
    // The current panel and the controller number set further down decide whether an upload counts
    // as shown and which scope undo uses, so both must match the grid being built.
    m_nCurrentPanel = panelNo;
    m_pGrid = new modeDevice(ManagerKind, this, 0);
    m_pGrid->setColumnCount(ColumnCount);
    qDebug() << "getModel" << m_pGrid;
    auto *proxy = new QSortFilterProxyModel(this);
    // The proxy can be attached before the rows exist, since it follows the inserts of its source.
    proxy->setSourceModel(m_pGrid);
    m_nControllerId = controllerNumber;
    if (panelNo < 1)
        return proxy;
    const QStringList captions{tr("盘号"), tr("键值"), tr("设备类型"), tr("起始分区"),
                               tr("起始设备编号"), tr("结束分区"), tr("结束设备编号")};
    for (int c = 0; c < ColumnCount; ++c)
        m_pGrid->setHeaderData(c, Qt::Horizontal, captions.at(c), Qt::EditRole);
    m_pModel = m_hashModels.value(panelNo);
    // A panel with no filed model gets a grid with headings and no rows.
    if (!m_pModel)
        return proxy;
    m_pModel->setFilter(QStringLiteral("panelno=%1  and  ControllerId = %2").arg(panelNo).arg(controllerNumber));
    // Selecting again reads the stored rows and drops changes not yet submitted, so the grid
    // starts from what the database holds.
    m_pModel->select();
    // The grid has KeysPerPanel rows even if fewer keys are stored. A missing key passes an empty
    // record, whose DeviceType reads as 0, so its row looks undefined with blank panel and key
    // cells.
    for (int row = 0; row < KeysPerPanel; ++row) {
        m_pGrid->insertRow(row);
        fillGridRow(row, row < m_pModel->rowCount() ? m_pModel->record(row) : QSqlRecord());
    }
    return proxy;
}

// Builds new items for the whole row, which replace and delete the old ones, so item pointers must
// not be kept across a call. The device type drives the row: 0 shows the range cells as undefined
// and locks them.
void CManagerKorSeriesHandKey::fillGridRow(int row, const QSqlRecord &record)
{
    const int t = record.value(QStringLiteral("DeviceType")).toInt();
    const auto put = [&](int column, const QString &text, bool enabled = true) {
        auto *it = new QStandardItem(text);
        it->setEnabled(enabled);
        it->setEditable(enabled);
        m_pGrid->setItem(row, column, it);
    };
    // The type is tested before the stored value. For a key of type 5, ZoneNo "12" shows as
    // "000012" and an empty EndZoneNo as "全部"; for type 0 both read "未定义".
    const auto rangeText = [&](const QString &field, int width) {
        const QString stored = record.value(field).toString();
        if (t == 0)
            return undefinedText();
        if (!stored.isEmpty())
            return padded(stored, width);
        return t > 0 ? allText() : QString();
    };
    put(ColPanel, record.value(QStringLiteral("PanelNo")).toString());
    put(ColKey, record.value(QStringLiteral("KeyNo")).toString());
    put(ColType, t == 0 ? undefinedText() : typeText(t));
    put(ColStartZone, rangeText(QStringLiteral("ZoneNo"), 6), t != 0);
    const QString device = record.value(QStringLiteral("DeviceNumber")).toString();
    if (!device.isEmpty())
        put(ColStartDevice, padded(device, 2), t != 0);
    else
        put(ColStartDevice, t > 0 ? allText() : t == 0 ? undefinedText() : QString(), t != 0);
    put(ColEndZone, rangeText(QStringLiteral("EndZoneNo"), 6), t != 0);
    put(ColEndDevice, rangeText(QStringLiteral("EndDeviceNumber"), 2), t != 0);
}


// The number of fields alone tells the layout. "5 000001 * 000003 * 130" defines key 5 for zones
// 000001 to 000003, all devices, type 130. With four fields there is only a start zone and device,
// with three only the type is taken.
CManagerKorSeriesHandKey::KeyFields CManagerKorSeriesHandKey::parseKey(const QString &key)
{
    const QStringList f = key.split(QLatin1Char(' '));
    KeyFields k;
    k.keyNo = f.value(0).toInt();
    const auto type = [&](int i) { return int(quint8(f.value(i).toInt())); };
    switch (f.size()) {
    case 3:
        k.deviceType = type(2);
        k.keyType = KeyDefined;
        break;
    case 4:
        k.zone = f.at(1);
        k.device = deviceField(f.at(2));
        k.deviceType = type(3);
        k.keyType = KeyDefined;
        break;
    case 6:
        k.zone = f.at(1);
        k.device = deviceField(f.at(2));
        k.endZone = f.at(3);
        k.endDevice = deviceField(f.at(4));
        k.deviceType = type(5);
        k.keyType = KeyDefined;
        break;
    // Any other field count sets just the key number; the remaining values keep their KeyFields
    // defaults.
    default:
        break;
    }
    return k;
}

void CManagerKorSeriesHandKey::upLoadDataUpdate(CEvent event)
{
    // Restarting on each event means the save runs only once m_nUploadMs has passed without a
    // further one.
    m_pUploadTimer->start(m_nUploadMs);
    const int controller = event.m_uchControllerId;
    const int panelNo = event.m_uchAddress;
    // The keys belong to the event's own panel: the shown model only when it
    // is that panel, else the panel's own model (made here when none is filed).
    const bool shown = m_pModel && panelNo == m_nCurrentPanel && controller == m_nControllerId;
    QSqlTableModel *model = shown ? m_pModel : m_hashModels.value(panelNo);
    if (!model) {
        model = panelModel(controller, panelNo, QStringLiteral(" order by keyno"));
        m_ownModels << model;
        m_hashModels.insert(panelNo, model);
    }
    // saveKeys submits the shown model by itself, so only the others need noting here. The set
    // holds a model once, however many events fill it.
    if (!shown)
        m_uploadModels.insert(model);
    const QStringList keys = event.m_strText2.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    for (const QString &key : keys) {
        const KeyFields k = parseKey(key);
        // The row is found by KeyNo rather than computed from it, because a missing key would
        // shift the rows after it.
        int position = -1;
        for (int row = 0; row < model->rowCount() && position < 0; ++row) {
            if (model->record(row).value(QStringLiteral("KeyNo")).toInt() == k.keyNo)
                position = row;
        }
        if (position < 0) {
            qWarning().noquote() << "bus control upload: no key" << k.keyNo << "on panel" << panelNo
                                 << "of controller" << controller << "- dropped";
            continue;
        }
        // The controller's definition is newer than any capture of the key.
        m_undo.forgetRow(CRowUndo::scopeOf(controller, panelNo), model, position);
        // All six definition fields are overwritten, also with empty values. A key uploaded with
        // three fields therefore loses any zone or device range it had before.
        QSqlRecord record = model->record(position);
        setField(record, QStringLiteral("KeyType"), k.keyType);
        setField(record, QStringLiteral("ZoneNo"), k.zone);
        setField(record, QStringLiteral("DeviceNumber"), k.device);
        setField(record, QStringLiteral("EndZoneNo"), k.endZone);
        setField(record, QStringLiteral("EndDeviceNumber"), k.endDevice);
        setField(record, QStringLiteral("DeviceType"), k.deviceType);
        // The model must take the record before the grid row is filled, since fillGridRow is given
        // the model's copy. The change stays pending until the save.
        model->setRecord(position, record);
        // The row reads, and is editable, as a grid built afresh from the
        // stored key: a key the controller holds undefined reads undefined.
        if (shown && event.m_nNumber1 != 1 && m_pGrid)
            fillGridRow(position, model->record(position));
    }
}

void CManagerKorSeriesHandKey::DataSubmit()
{
    saveKeys();
}

// The shown panel and every panel an upload filled; a refusal is told and
// leaves the project unsaved.
bool CManagerKorSeriesHandKey::saveKeys()
{
    // Stopping the timer keeps an explicit save from being followed by a second one for the same
    // upload.
    m_pUploadTimer->stop();
    // With no shown panel there is nothing to store, which counts as saved.
    bool saved = !m_pModel || CGlobal::instance()->submitModel(m_pModel);
    // The submit stands to the left of && so that each remaining model is still submitted after
    // one has been refused.
    for (QSqlTableModel *model : qAsConst(m_uploadModels))
        saved = CGlobal::instance()->submitModel(model) && saved;
    m_uploadModels.clear();
    CGlobal::instance()->setModified(!saved);
    if (!saved)
        warnSaveFailed();
    return saved;
}

// Submits the shown panel alone; panels filled by an upload wait for saveKeys.
void CManagerKorSeriesHandKey::quietSave()
{
    CGlobal::instance()->setModified(false);
    if (m_pModel)
        CGlobal::instance()->submitModel(m_pModel);
}

// Has to run before receiveUpdate for the same rows, otherwise the capture would already hold the
// edited values.
void CManagerKorSeriesHandKey::beforeUpdate(int row, int column, int count)
{
    takeSnapshot(row, column, count);
}

// The key's stored row is kept whole, before its first edit since the last
// undo: a type change also clears the key's range.
bool CManagerKorSeriesHandKey::takeSnapshot(int first, int column, int count)
{
    // The column doesn't matter, as whole rows are captured.
    Q_UNUSED(column)
    if (m_pModel)
        m_undo.capture(undoScope(), m_pModel, first, count);
    // Undo is announced as available whenever a capture is held, even if this call added none.
    if (!m_undo.isEmpty())
        emit sendUnDoEvent(true);
    return !m_undo.isEmpty();
}

// The scope joins controller and panel, so rows captured on one panel aren't restored into another
// panel's model. Uploads drop captures using the same pair.
QString CManagerKorSeriesHandKey::undoScope() const
{
    return CRowUndo::scopeOf(m_nControllerId, m_nCurrentPanel);
}

// Takes two call forms. With firstRow -1, count is itself the row: (-1, 4) edits row 4. Otherwise
// it is a number of rows: (2, 3) edits rows 2, 3 and 4.
void CManagerKorSeriesHandKey::receiveUpdate(QString text, int firstRow, int count, int column)
{
    // A "set" left by an earlier update would make applyEdit treat a plain refusal as a range
    // across zones.
    m_strRangeMarker.clear();
    // Edits count only while this manager's controller is the selected one.
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    if (firstRow == -1 && count >= 0)
        applyEdit(text, count, column);
    else
        for (int row = firstRow; row < firstRow + count; ++row)
            applyEdit(text, row, column);
    startQuietSave();
}

// Changes a copy of the key's record and writes it back at the very end. Until then
// isRangeAccepted, which reads the model, still sees the values from before this edit and can
// restore them in a refused cell.
void CManagerKorSeriesHandKey::applyEdit(const QString &text, int row, int column)
{
    if (row < 0 || row >= m_pModel->rowCount())
        return;
    QSqlRecord record = m_pModel->record(row);
    const auto set = [&](const char *name, const QVariant &value) { setField(record, QLatin1String(name), value); };
    const auto clearDevices = [&] {
        set("DeviceNumber", QString());
        set("EndDeviceNumber", QString());
    };
    const auto showAllDevices = [&] {
        setCell(row, ColStartDevice, allText());
        setCell(row, ColEndDevice, allText());
    };
    switch (column) {
    // Choosing the undefined type empties the stored range and locks its cells. Choosing a real
    // type unlocks them and turns only cells reading "未定义" into "全部", so a change from one type to
    // another keeps the range.
    case ColType: {
        const bool undefined = text == undefinedText();
        if (undefined) {
            for (const char *name : {"ZoneNo", "EndZoneNo", "DeviceNumber", "EndDeviceNumber"})
                set(name, QString());
        }
        set("KeyType", undefined ? 0 : int(KeyDefined));
        setRangeCellsEnabled(row, !undefined);
        for (int c : {int(ColStartZone), int(ColEndZone), int(ColStartDevice), int(ColEndDevice)}) {
            if (undefined)
                setCell(row, c, undefinedText());
            else if (cell(row, c) == undefinedText())
                setCell(row, c, allText());
        }
        set("DeviceType", undefined ? 0 : text.left(3).toInt());
        break;
    }
    // An accepted zone is stored. A refusal with the marker "set" also stores the zone but drops
    // the device limits: with end zone 000003 and devices 02 to 05, moving the start from 000003
    // to 000001 clears both devices. A refusal without the marker stores nothing.
    case ColStartZone:
        if (text == allText()) {
            for (const char *name : {"ZoneNo", "EndZoneNo", "DeviceNumber", "EndDeviceNumber"})
                set(name, QString());
            setCell(row, ColEndZone, allText());
            showAllDevices();
        } else if (isRangeAccepted(text, row, column)) {
            set("ZoneNo", text);
        } else if (m_strRangeMarker == QLatin1String("set")) {
            set("ZoneNo", text);
            clearDevices();
            showAllDevices();
        }
        break;
    case ColEndZone:
        if (isRangeAccepted(text, row, column)) {
            set("EndZoneNo", rangeValue(text));
        } else if (m_strRangeMarker == QLatin1String("set")) {
            set("EndZoneNo", text);
            clearDevices();
            showAllDevices();
        }
        break;
    // With the marker "set" the typed device is discarded and both device limits are emptied,
    // because the zones differ.
    case ColStartDevice:
    case ColEndDevice:
        if (isRangeAccepted(text, row, column))
            set(column == ColStartDevice ? "DeviceNumber" : "EndDeviceNumber", rangeValue(text));
        else if (m_strRangeMarker == QLatin1String("set"))
            clearDevices();
        break;
    // Panel number and key number can't be edited, so the record isn't written back.
    default:
        return;
    }
    m_pModel->setRecord(row, record);
}

void CManagerKorSeriesHandKey::warn(const QString &text) const
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = tr("警告！");
    message.text = text;
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(nullptr, message);
}

// Runs the check for its effects only: the warnings and the restored cells.
void CManagerKorSeriesHandKey::checkRange(QString text, int row, int column)
{
    isRangeAccepted(text, row, column);
}

// True means the text may be stored. False has two meanings, told apart by m_strRangeMarker: empty
// is a refusal with the cell put back, "set" means the range spans zones and its device limits
// must go. Open limits are recognised by cell text, the numeric limits come from the stored
// record.
bool CManagerKorSeriesHandKey::isRangeAccepted(const QString &text, int row, int column)
{
    const QSqlRecord record = m_pModel ? m_pModel->record(row) : QSqlRecord();
    const QString zone = record.value(QStringLiteral("ZoneNo")).toString();
    const QString endZone = record.value(QStringLiteral("EndZoneNo")).toString();
    const QString device = record.value(QStringLiteral("DeviceNumber")).toString();
    const QString endDevice = record.value(QStringLiteral("EndDeviceNumber")).toString();
    // Comparison is by number, so "12" and "000012" are equal and an empty limit counts as 0.
    const int s = numberOf(zone), e = numberOf(endZone), ds = numberOf(device), de = numberOf(endDevice);
    // A refused cell shows the stored value again as the grid shows it, so
    // an empty value reads "全部" rather than a padded "00".
    const auto shown = [](const QString &stored, int width) { return stored.isEmpty() ? allText() : padded(stored, width); };
    const QString sameZoneStart = tr("同一分区内，开始编号不能大于结束编号");
    // An empty message restores the cell without a warning, for input that simply has no effect.
    const auto refuse = [&](const QString &message, int cellColumn, const QString &restore) {
        if (!message.isEmpty())
            warn(message);
        setCell(row, cellColumn, restore);
        return false;
    };
    // Device numbers are limits within one zone, so a range over several zones is accepted
    // outright only if neither device is set.
    const auto acrossZones = [&] {
        if (ds == 0 && de == 0)
            return true;
        m_strRangeMarker = QStringLiteral("set");
        return false;
    };
    const auto crossZoneDevice = [&](int cellColumn) {
        warn(tr("跨区，设备不能指定范围"));
        m_strRangeMarker = QStringLiteral("set");
        setCell(row, cellColumn, allText());
        return false;
    };
    switch (column) {
    case ColStartZone:
        // An open end must be let through before the numeric test: it reads as 0, and any start
        // zone above 0 would exceed it.
        if (cell(row, ColEndZone) == allText())
            return true;
        if (numberOf(text) > e)
            return refuse(tr("起始分区不能大于结束分区"), ColStartZone, shown(zone, 6));
        // Moving the start onto the end zone makes the device numbers comparable again, so stored
        // devices 05 to 02 are refused here.
        if (cell(row, ColEndZone) == text)
            return ds > de ? refuse(sameZoneStart, ColStartZone, shown(zone, 6)) : true;
        return acrossZones();
    // A device limit needs a zone: while the start zone is "全部", the cell goes back to "全部"
    // without a message. In a single zone a start of 05 is refused against an end of 03.
    case ColStartDevice:
        if (cell(row, ColStartZone) == allText())
            return refuse(QString(), ColStartDevice, allText());
        if (zone == endZone)
            return numberOf(text) > de ? refuse(sameZoneStart, ColStartDevice, shown(device, 2)) : true;
        if (endZone.isEmpty())
            return true;
        return crossZoneDevice(ColStartDevice);
    case ColEndZone:
        // An end zone has no meaning without a start zone, so the cell silently returns to "全部".
        if (cell(row, ColStartZone) == allText())
            return refuse(QString(), ColEndZone, allText());
        if (text == allText()) {
            setCell(row, ColEndZone, allText());
            return true;
        }
        // With start zone 000005, an end of 000003 is refused and the cell shows the stored end
        // zone again.
        if (s > numberOf(text))
            return refuse(tr("结束分区不能小于起始分区"), ColEndZone, shown(endZone, 6));
        if (cell(row, ColStartZone) == text)
            return ds > de ? refuse(sameZoneStart, ColEndZone, shown(endZone, 6)) : true;
        return acrossZones();
    case ColEndDevice:
        if (cell(row, ColStartZone) == allText())
            return refuse(QString(), ColEndDevice, allText());
        // Mirrors the start-device check: with start 04, an end of 02 in the same zone is refused.
        if (zone == endZone)
            return numberOf(text) < ds
                       ? refuse(tr("同一分区内，结束编号不能小于开始编号"), ColEndDevice, shown(endDevice, 2))
                       : true;
        // Without an end zone an end device isn't kept, whereas a start device is accepted in that
        // case.
        if (endZone.isEmpty())
            return refuse(QString(), ColEndDevice, allText());
        return crossZoneDevice(ColEndDevice);
    default:
        return true;
    }
}

bool CManagerKorSeriesHandKey::undo()
{
    if (!m_pModel)
        return false;
    // The returned row numbers serve model and grid alike, because grid row n shows model row n.
    const QList<int> rows = m_undo.restore(undoScope(), m_pModel);
    // The grid shows each restored key as it is stored.
    if (m_pGrid) {
        for (int row : rows) {
            if (row < m_pGrid->rowCount())
                fillGridRow(row, m_pModel->record(row));
        }
    }
    // Restored keys are submitted straight away. If the submit is refused, the unsaved flag and
    // the captures are left as they are here.
    if (CGlobal::instance()->submitModel(m_pModel)) {
        CGlobal::instance()->setModified(false);
        emit sendUnDoEvent(false);
        // Every capture of this step is spent: a later undo must not put
        // these keys back over what was edited or uploaded since.
        m_undo.forget(undoScope());
    }
    return false;
}
