/*
 * Keeps the network node cards of one controller, each card being a set of DeviceInfo rows of type
 * 4 held in its own table model. addItem creates missing rows, loadTree opens the stored cards and
 * announces them, and getModel makes one card current and copies it into a display grid. Edits and
 * uploads change the table models first and then start a delayed save; DataSubmit writes the
 * models to the database. m_pModel, m_pGrid and m_nCurrentCard belong together as the card on
 * show, so edits and undo have an effect only after getModel has found a card.
 */
#include "CManagerNetNode.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CPanelRows.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <memory>

namespace {

const int kGridColumns = 7;

using R = CPanelRows;

QString padded(int value, int width)
{
    return R::padded(QString::number(value), width);
}

// A failed statement is logged and comes back as a query without rows, so callers that test next()
// take their fallback in that case too.
QSqlQuery boundQuery(const QString &statement, const QVariantList &values)
{
    QSqlQuery query;
    query.prepare(statement);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning().noquote() << "network nodes:" << statement << query.lastError().text();
    return query;
}

// A table model may fetch a large result in blocks and report just the rows loaded so far. Row
// numbers stand for nodes here, so the whole card has to be loaded before rowCount() or a row
// index is used.
void selectAll(QSqlTableModel *model)
{
    model->select();
    while (model->canFetchMore())
        model->fetchMore();
}

} // namespace

CManagerNetNode::CManagerNetNode(int controllerId)
    : CManager(nullptr), m_nControllerId(controllerId)
{
}

CManagerNetNode::~CManagerNetNode()
{
    // The card models have no parent: the manager made them and lets them go.
    qDeleteAll(m_hashModels);
    m_hashModels.clear();
    // addItem builds separate models for the two hashes even for the same card, so nothing is
    // deleted twice.
    qDeleteAll(m_hashRegistered);
}

// Family 240 has 250 nodes whatever the model says. For other families a positive count is used as
// it is, so 32 gives 32; a count of 0 gives 100 stored rows of which 99 are shown, and a negative
// count gives none.
int CManagerNetNode::nodeRows(int family, int netnodeInPanel, RowUse use)
{
    if (family == 240)
        return 250;
    if (netnodeInPanel > 0)
        return netnodeInPanel;
    if (netnodeInPanel == 0)
        return use == ShownRows ? 99 : 100;
    return 0;
}

QString CManagerNetNode::controllerName() const
{
    QSqlQuery query = boundQuery(QStringLiteral("select ControllerName from ControllerInfo where ControllerId = ?"),
                                 {m_nControllerId});
    return query.next() ? query.value(0).toString() : QString();
}

// The family comes from the configuration as a whole, the nodes per card from the model of this
// controller, looked up by its name.
int CManagerNetNode::rowsFor(RowUse use)
{
    CConfig *config = CConfig::instance();
    const int perCard = config->controllerTypeEntry(controllerName()).netnodeInPanel;
    return nodeRows(config->controllerType(), perCard, use);
}

// Card numbers and controller numbers are integers, so the filter holds no outside text.
QSqlTableModel *CManagerNetNode::cardModel(int cardNo) const
{
    // The model has no parent, so whoever calls this must delete it or put it into one of the two
    // hashes.
    auto *model = new QSqlTableModel(nullptr, QSqlDatabase::database());
    // Edits stay in memory until they are submitted, so a change over many rows is written in one
    // go.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(QStringLiteral("DeviceInfo"));
    model->setFilter(QStringLiteral("loopid=%1 and type=4 and ControllerId=%2").arg(cardNo).arg(m_nControllerId));
    // Row r holds node r + 1: uploads and edits address nodes by row.
    model->setSort(model->fieldIndex(QStringLiteral("DevOneCode")), Qt::AscendingOrder);
    selectAll(model);
    return model;
}

QString CManagerNetNode::defaultDeviceType()
{
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapSlaveType;
    // A QMap is sorted by key, so this is the lowest slave type code; without slave types the new
    // rows get an empty type.
    return types.isEmpty() ? QString() : padded(types.firstKey(), 3);
}

void CManagerNetNode::loadTree()
{
    const QString name = controllerName();
    QSqlQuery cards = boundQuery(QStringLiteral("select panelNo,ControllerId,panelName from PanelInfo where "
                                                "ControllerId = ? and panelType='7' order by panelName"),
                                 {m_nControllerId});
    while (cards.next()) {
        // For these rows the card number is read from panelName, the third selected column, not
        // from panelNo.
        const int cardNo = cards.value(2).toInt();
        // Loading the tree again replaces the card's model. For a card not yet in the hash take()
        // gives null, and deleting null does nothing.
        delete m_hashModels.take(cardNo);
        m_hashModels.insert(cardNo, cardModel(cardNo));
        CEvent event;
        event.m_nCommand = 2;
        event.m_uchKind = BranchNetNode;
        // The casts keep the low 8 bits, so controller and card numbers have to stay within 0 to
        // 255 to arrive unchanged.
        event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        event.m_uchAddress = static_cast<quint8>(cardNo);
        event.m_nCount = 1;
        event.m_strText1 = QObject::tr("网络节点");
        event.m_strText2 = name;
        // The model is already in the hash when the card is announced, so a receiver that opens
        // the card at once finds it.
        emit sendEvent(QVariant::fromValue(event));
    }
}

// Stores a full set of default rows for a card that has none. The rows are collected in a
// temporary model and submitted together, with DevOneCode counting from 1 so that the sort in
// cardModel puts node 1 in row 0.
void CManagerNetNode::makeNodeRows(int cardNo)
{
    const int rows = rowsFor(MadeRows);
    QSqlTableModel *model = cardModel(cardNo);
    const QString type = defaultDeviceType();
    for (int j = 0; j < rows; ++j) {
        QSqlRecord record = model->record();
        // Without the id field in the record, the database assigns the id of the new row.
        record.remove(record.indexOf(QStringLiteral("id")));
        record.setValue(QStringLiteral("DevOneCode"), j + 1);
        record.setValue(QStringLiteral("LoopId"), cardNo);
        record.setValue(QStringLiteral("ControllerId"), QString::number(m_nControllerId));
        record.setValue(QStringLiteral("ZoneNo"), QStringLiteral("000000"));
        record.setValue(QStringLiteral("ZoneLocalNo"), QStringLiteral("0"));
        record.setValue(QStringLiteral("DeviceType"), type);
        record.setValue(QStringLiteral("DevProperty"), QStringLiteral("40"));
        record.setValue(QStringLiteral("type"), QStringLiteral("4"));
        record.setValue(QStringLiteral("keyno"), QStringLiteral("0"));
        record.setValue(QStringLiteral("PanelNo"), QStringLiteral("0"));
        // Row -1 appends the record at the end.
        model->insertRecord(-1, record);
    }
    if (!CGlobal::instance()->submitModel(model))
        warnSaveFailed();
    delete model;
}

void CManagerNetNode::addItem(CEvent event)
{
    // Requests for other branches, or with an io key other than 1, are not meant for this manager
    // and pass without a message.
    if (event.m_uchKind != m_nKind || event.m_nIoKey != 1)
        return;
    if (event.m_uchControllerId != m_nControllerId) {
        qWarning() << "network nodes: add request of controller" << event.m_uchControllerId << "ignored by"
                   << m_nControllerId;
        return;
    }
    // One request may cover several cards: address 3 with a count of 2 handles cards 3 and 4.
    for (int i = 0; i < event.m_nCount; ++i) {
        const int cardNo = event.m_uchAddress + i;
        // A throwaway model tells whether the card already has rows; default rows are made only
        // when it has none, so stored nodes are not doubled.
        QSqlTableModel *probe = cardModel(cardNo);
        const bool stored = probe->rowCount() > 0;
        delete probe;
        if (!stored)
            makeNodeRows(cardNo);
        // Existing rows of a card added again come back unchanged.
        delete m_hashRegistered.take(cardNo);
        // Built after makeNodeRows, so that it reads the rows just stored.
        m_hashRegistered.insert(cardNo, cardModel(cardNo));
        // The grid of a card added while the project is open reads these rows.
        if (!m_hashModels.contains(cardNo))
            m_hashModels.insert(cardNo, cardModel(cardNo));
    }
    // Only family 240 has its card entry ensured here: if the controller has no panel row of type
    // 7, one with number and name 1 is inserted. Adding again finds that row and inserts nothing.
    if (CConfig::instance()->controllerType() != 240)
        return;
    QSqlQuery card = boundQuery(
        QStringLiteral("select paneltype from panelinfo where ControllerId = ? and paneltype='7'"), {m_nControllerId});
    if (!card.next())
        boundQuery(QStringLiteral("insert into panelinfo (ControllerID,paneltype,panelno,panelName) "
                                  "values (?,'7','1','1')"),
                   {QString::number(m_nControllerId)});
}

// Takes the card out of the registered models and, for family 240, deletes its panel row. The node
// rows in DeviceInfo are not deleted here, so addItem finds them when the card is added again.
void CManagerNetNode::deleteItem(int number)
{
    if (CConfig::instance()->controllerType() == 240)
        boundQuery(QStringLiteral("delete from panelinfo where panelno = ? and paneltype='7' and ControllerId = ?"),
                   {number, m_nControllerId});
    QSqlTableModel *registered = m_hashRegistered.take(number);
    // The pointer has to leave the upload set before the model is deleted, or DataSubmit would
    // later submit a model that no longer exists.
    m_setUploadedCards.remove(registered);
    delete registered;
    CGlobal::instance()->m_hashLoopModels.remove(number);
}

// Does no saving of its own; the models are written by DataSubmit.
bool CManagerNetNode::submitModel()
{
    return true;
}

bool CManagerNetNode::acceptRecord(uchar)
{
    return true;
}

QString CManagerNetNode::zoneDescription(const QString &zone)
{
    QSqlQuery query = boundQuery(QStringLiteral("select description from zoneinfo where zoneno = ?"),
                                 {R::padded(zone, 6)});
    return query.next() ? query.value(0).toString() : QString();
}

// A zone 000012 described as Hall reads Hall(000012). Without a description the cell stays empty
// and the bare code is not shown.
QString CManagerNetNode::zoneCell(const QString &zone)
{
    const QString description = zoneDescription(zone);
    return description.isEmpty() ? QString() : description + QLatin1Char('(') + zone + QLatin1Char(')');
}

// A code that is not among the device types leaves the cell untouched, so the caller has to empty
// it beforehand.
void CManagerNetNode::setDeviceTypeCell(int row, int code)
{
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    if (types.contains(code))
        m_pGrid->setData(m_pGrid->index(row, 4), padded(code, 3) + QLatin1Char('-') + types.value(code).name,
                         Qt::EditRole);
}

// Loading, undo and uploads all write rows through here, so a row looks the same whichever way it
// was changed.
void CManagerNetNode::writeGridRow(int row, const QSqlRecord &record)
{
    auto set = [this, row](int column, const QString &text) {
        m_pGrid->setData(m_pGrid->index(row, column), text, Qt::EditRole);
    };
    set(0, record.value(QStringLiteral("loopid")).toString());
    set(1, record.value(QStringLiteral("devonecode")).toString());
    set(2, zoneCell(record.value(QStringLiteral("ZoneNo")).toString()));
    set(3, R::padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2));
    set(4, QString());
    // Column 4 was emptied just above, so an unknown type code does not leave the previous type
    // standing.
    setDeviceTypeCell(row, record.value(QStringLiteral("DeviceType")).toInt());
    set(5, record.value(QStringLiteral("devproperty")).toString());
    set(6, record.value(QStringLiteral("Description")).toString());
}

// Makes a new grid and proxy on every call and fills them from the card's table model. The proxy
// is returned on each path: a card number below 1 gives an empty grid without captions, an unknown
// card one with captions but no rows.
QAbstractItemModel *CManagerNetNode::getModel(int cardNo, int controllerId)
{
    m_nCurrentCard = cardNo;
    m_pGrid = new modeDevice(BranchNetNode, this, 0);
    m_pGrid->setColumnCount(kGridColumns);
    m_pProxy = new QSortFilterProxyModel(this);
    m_pProxy->setSourceModel(m_pGrid);
    m_nControllerId = controllerId;
    if (cardNo < 1)
        return m_pProxy;
    const QStringList captions{QObject::tr("节点号"), QObject::tr("节点"), QObject::tr("分区"), QObject::tr("区内码"),
                               QObject::tr("设备类型"), QObject::tr("属性"), QObject::tr("描述")};
    for (int column = 0; column < kGridColumns; ++column)
        m_pGrid->setHeaderData(column, Qt::Horizontal, captions.at(column), Qt::EditRole);
    // Only cards put into this hash by loadTree or addItem can be shown.
    QSqlTableModel *model = m_hashModels.value(cardNo);
    if (!model)
        return m_pProxy;
    m_pModel = model;
    // Selecting again drops changes that were not submitted, so pending edits of the card have to
    // be saved before it is opened again.
    m_pModel->setFilter(QStringLiteral("loopid=%1 and type=4 and ControllerId = %2").arg(cardNo).arg(controllerId));
    selectAll(m_pModel);
    m_nRowCount = rowsFor(ShownRows);
    if (m_nRowCount < 1)
        return m_pProxy;
    m_pGrid->setRowCount(m_nRowCount);
    // If fewer rows are stored than the card should show, the rest of the grid is filled from an
    // empty record: with 40 stored and 99 shown, rows 40 to 98 hold no node data.
    for (int row = 0; row < m_nRowCount; ++row)
        writeGridRow(row, row < m_pModel->rowCount() ? m_pModel->record(row) : m_pModel->record());
    return m_pProxy;
}

// An empty name marks a column that is not stored, such as the card and node numbers;
// receiveUpdate then skips the row. Column 7 lies outside the seven grid columns and carries the
// online state.
QString CManagerNetNode::fieldOfColumn(int column)
{
    switch (column) {
    case 2: return QStringLiteral("zoneno");
    case 3: return QStringLiteral("zonelocalNo");
    case 4: return QStringLiteral("devicetype");
    case 5: return QStringLiteral("devproperty");
    case 6: return QStringLiteral("Description");
    case 7: return QStringLiteral("isonline");
    default: return QString();
    }
}

// Writes one text into a column of one or more rows of the card on show. There are two call forms:
// with firstRow -1 the count is itself the row, so -1 and 4 change row 4; otherwise 4 and 3 change
// rows 4, 5 and 6.
void CManagerNetNode::receiveUpdate(QString text, int firstRow, int count, int column)
{
    // Only the manager of the selected controller acts on the update, and only once a card has
    // been opened.
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    const bool singleRow = firstRow == -1 && count >= 0;
    const int first = singleRow ? count : firstRow;
    const int rows = singleRow ? 1 : count;
    if (!singleRow && m_nRowCount == 0)
        m_nRowCount = 99;
    // A block over the whole card takes a while: the operator sees it being saved.
    std::unique_ptr<QProgressDialog> progress;
    if (!singleRow && rows > 0 && rows == m_nRowCount) {
        progress = std::make_unique<QProgressDialog>(QString(), CManager::tr("取消"), 0, 0);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->show();
        // Lets the dialog be drawn before the loop keeps the thread busy. User input is held back,
        // so no further edit can start in between.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        progress->setLabelText(QObject::tr("保存中..."));
        progress->setMaximum(rows);
    }
    const QString field = fieldOfColumn(column);
    for (int r = first; r < first + rows; ++r) {
        if (progress)
            progress->setValue(r - first + 1);
        // The grid may show more rows than are stored, so rows without a record are skipped
        // instead of treated as errors.
        if (r < 0 || r >= m_pModel->rowCount() || field.isEmpty())
            continue;
        QSqlRecord record = m_pModel->record(r);
        switch (column) {
        // The zone, type and property texts begin with their code, and just the code is stored: a
        // type text starting 013- is stored as 13. Text whose leading part is no number becomes 0
        // in the integer columns.
        case 2: R::setField(record, field, text.left(6)); break;
        case 3: R::setField(record, field, text.toInt()); break;
        case 4: R::setField(record, field, text.left(3).toInt()); break;
        case 5: R::setField(record, field, text.left(2).toInt()); break;
        default: R::setField(record, field, text); break;
        }
        m_pModel->setRecord(r, record);
        qDebug() << "receiveUpdate----" << r << column << text;
        // The online state has no cell of its own and shows as the row's background: white for 1,
        // grey for anything else.
        if (column == 7 && m_pGrid && r < m_pGrid->rowCount()) {
            const QBrush brush(text == QLatin1String("1") ? QColor(255, 255, 255) : QColor(220, 220, 220));
            for (int c = 0; c < kGridColumns; ++c)
                m_pGrid->setData(m_pGrid->index(r, c), brush, Qt::BackgroundRole);
        }
    }
    startQuietSave();
}

// The models that getModel shows come first, so an upload for the card on show changes the same
// model the grid was filled from; a registered model is used only for a card missing there.
QSqlTableModel *CManagerNetNode::modelOfCard(int cardNo) const
{
    if (QSqlTableModel *model = m_hashModels.value(cardNo))
        return model;
    return m_hashRegistered.value(cardNo);
}

void CManagerNetNode::DataSubmit()
{
    QSet<QSqlTableModel *> models;
    // The swap empties the upload set, so each uploaded card is submitted once. The current model
    // joins the local set, which also prevents submitting it twice.
    models.swap(m_setUploadedCards);
    if (m_pModel)
        models.insert(m_pModel);
    if (models.isEmpty())
        return;
    CGlobal::instance()->setModified(false);
    bool saved = true;
    // submitModel stands on the left of the && so that every model is submitted even after an
    // earlier one failed.
    for (QSqlTableModel *model : qAsConst(models))
        saved = CGlobal::instance()->submitModel(model) && saved;
    if (!saved) {
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
    }
}

// Whole rows are kept, per card: a second column and the same row of
// another card each keep what they held before their first edit.
void CManagerNetNode::beforeUpdate(int row, int column, int count)
{
    Q_UNUSED(column)
    if (count < 1 || !m_pModel)
        return;
    // Has to happen before the edit reaches the model, because the rows are kept as they stand
    // now.
    m_undo.capture(undoScope(), m_pModel, row, count);
    if (!m_undo.isEmpty())
        emit sendUnDoEvent(true);
}

// The scope is made of controller and card, so undo on one card does not bring back rows kept for
// another.
QString CManagerNetNode::undoScope() const
{
    return CRowUndo::scopeOf(m_nControllerId, m_nCurrentCard);
}

// Puts the kept rows back into the table model, redraws them in the grid and submits the model. If
// the save fails, the kept rows are not forgotten and undo stays available for another try.
bool CManagerNetNode::undo()
{
    if (!m_pModel)
        return false;
    for (int row : m_undo.restore(undoScope(), m_pModel)) {
        // A restored row may lie beyond the shown rows, as row 99 does when 100 are stored and 99
        // shown; it is then restored in the model without a grid update.
        if (m_pGrid && row < m_pGrid->rowCount() && row < m_pModel->rowCount())
            writeGridRow(row, m_pModel->record(row));
    }
    if (!CGlobal::instance()->submitModel(m_pModel)) {
        warnSaveFailed();
        return false;
    }
    // Spent: a later undo must not put these rows back over newer edits.
    m_undo.forget(undoScope());
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    return true;
}


void CManagerNetNode::receiveData(QVariant device)
{
    CManager::receiveData(device);
}

// Files one uploaded node in the model of its card. The packed text holds the zone in characters 0
// to 5, the zone-local number in 6 and 7 and the device type in 8 to 10: 00001205013 gives zone
// 000012, number 05 and type 013.
void CManagerNetNode::upLoadDataUpdate(CEvent event)
{
    const QString packed = event.m_strText3;
    // Seven characters or fewer cannot hold both the zone and the zone-local number, so the stored
    // node is left as it is.
    if (packed.size() <= 7) {
        qWarning().noquote() << "network nodes: uploaded node" << event.m_uchFirst << "of card" << event.m_uchAddress
                             << "without node data ignored:" << packed;
        return;
    }
    const int cardNo = event.m_uchAddress;
    const int node = event.m_uchFirst;
    // Nodes count from 1 and rows from 0; this relies on the sort by DevOneCode and on the card's
    // rows having no gaps.
    const int row = node - 1;
    const QString zone = packed.mid(0, 6);
    const QString localNo = packed.mid(6, 2);
    const QString type = packed.mid(8, 3);
    // A quiet upload changes the stored data but leaves the grid row alone.
    const bool quiet = event.m_nNumber1 == 1;
    // A record is filed by the card it names; only the card on show has its grid row rewritten.
    QSqlTableModel *model = modelOfCard(cardNo);
    // Node 0 would give row -1, and a node above the stored rows has no record to change; both are
    // logged and ignored.
    if (!model || row < 0 || row >= model->rowCount()) {
        qWarning().noquote() << "network nodes: uploaded node" << node << "of card" << cardNo
                             << "has no stored row; ignored";
        return;
    }
    const bool shown = model == m_pModel && cardNo == m_nCurrentCard;
    QSqlRecord record = model->record(row);
    R::setField(record, QStringLiteral("Description"), event.m_strText2);
    R::setField(record, QStringLiteral("zoneno"), R::padded(zone, 6));
    R::setField(record, QStringLiteral("devicetype"), type);
    R::setField(record, QStringLiteral("isOnline"), static_cast<int>(event.m_uchExtra1));
    R::setField(record, QStringLiteral("zonelocalNo"), localNo);
    model->setRecord(row, record);
    // The row reads as the grid built afresh from the stored node reads.
    if (!quiet && shown && m_pGrid && row < m_pGrid->rowCount())
        writeGridRow(row, model->record(row));
    // DataSubmit adds the current model by itself; the model of another card has to be remembered
    // here to be saved.
    if (model != m_pModel)
        m_setUploadedCards.insert(model);
    startQuietSave();
}

// Starts from the fields common to zone devices and adds the property byte, the online state and
// record kind 4, the same number that marks node rows in DeviceInfo.
CDevice CManagerNetNode::toDevice(QSqlRecord record)
{
    CDevice device = R::zoneDevice(record);
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("devproperty")).toInt());
    device.m_nOnline = record.value(QStringLiteral("isonline")).toInt();
    device.m_uchRecordKind = 4;
    return device;
}

QSqlRecord CManagerNetNode::toRecord(CDevice device)
{
    return R::clipboardRecord(device);
}
