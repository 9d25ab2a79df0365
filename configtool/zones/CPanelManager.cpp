/*
 * Keeps the panels of one kind on one controller as SQL table models, one per panel number in
 * m_hashModels. getModel makes one panel current and copies its rows into a separate grid for the
 * view, so a change to a model reaches the screen only through writeGridRow. Edits arrive through
 * receiveUpdate for the current panel, uploads through upLoadDataUpdate for whichever panel the
 * record names, and savePanels submits every model that is still dirty. What differs between kinds
 * comes from m_kind and from hooks such as writeField, writeGridRow, fillNewRow and uploadFields.
 */
#include "CPanelManager.h"

#include "CGlobal.h"
#include "CPanelRows.h"
#include "CTransactionGuard.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTimer>

#include <memory>

namespace {

using R = CPanelRows;

} // namespace

CPanelManager::CPanelManager(int controllerId, Kind kind)
    : CManager(nullptr), m_kind(std::move(kind)), m_nControllerId(controllerId), m_pUploadTimer(new QTimer(this))
{
    // Each uploaded row restarts the timer, so a long upload is saved once, after its last row.
    // The virtual DataSubmit reaches this class's override.
    m_pUploadTimer->setSingleShot(true);
    connect(m_pUploadTimer, &QTimer::timeout, this, &CManager::DataSubmit);
}

CPanelManager::~CPanelManager()
{
    // The panel models have no parent: the manager made them and lets them go.
    qDeleteAll(m_hashModels);
    m_hashModels.clear();
    qDeleteAll(m_hashPanels);
}

QString CPanelManager::controllerName() const
{
    return R::controllerName(m_nControllerId);
}

void CPanelManager::loadTree()
{
    const QString name = controllerName();
    QSqlQuery panels = R::boundQuery(QStringLiteral("select panelNo from PanelInfo where ControllerId = ? and "
                                                    "panelType = ?"),
                                     {m_nControllerId, m_kind.panelType});
    while (panels.next()) {
        const int panelNo = panels.value(0).toInt();
        QSqlTableModel *old = m_hashModels.take(panelNo);
        // The current model may be the one about to be deleted. Null makes beforeUpdate,
        // receiveUpdate and undo return early until getModel picks a panel again.
        if (old == m_pModel)
            m_pModel = nullptr;
        delete old;
        m_hashModels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, m_kind.rowType));
        CEvent event;
        event.m_nCommand = 2;
        event.m_uchKind = static_cast<quint8>(m_kind.dataKind);
        event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        event.m_uchAddress = static_cast<quint8>(panelNo);
        event.m_strText1 = m_kind.treeText;
        event.m_strText2 = name;
        emit sendEvent(QVariant::fromValue(event));
    }
}

bool CPanelManager::makeRows(int panelNo)
{
    // The number of rows stored for a new panel is asked for separately from the number shown,
    // which getModel gets with ShownRows.
    const int rows = rowsPerPanel(MadeRows);
    std::unique_ptr<QSqlTableModel> model(R::panelModel(m_nControllerId, panelNo, m_kind.rowType));
    for (int number = 1; number <= rows; ++number) {
        QSqlRecord record = model->record();
        // Without the field the insert names no id, which leaves the key to the database.
        record.remove(record.indexOf(QStringLiteral("id")));
        record.setValue(QStringLiteral("DevOneCode"), number);
        record.setValue(QStringLiteral("LoopId"), panelNo);
        record.setValue(QStringLiteral("ControllerId"), QString::number(m_nControllerId));
        record.setValue(QStringLiteral("ZoneNo"), QStringLiteral("000000"));
        record.setValue(QStringLiteral("ZoneLocalNo"), QStringLiteral("0"));
        record.setValue(QStringLiteral("type"), QString::number(m_kind.rowType));
        record.setValue(QStringLiteral("keyno"), QStringLiteral("0"));
        record.setValue(QStringLiteral("PanelNo"), QStringLiteral("0"));
        // Called after the common fields are set, so a kind can replace any of them as well as add
        // its own.
        fillNewRow(record);
        // Row -1 appends, which keeps the rows in the order of DevOneCode.
        model->insertRecord(-1, record);
    }
    return CGlobal::instance()->submitModel(model.get());
}

// The panel's rows and its PanelInfo row land together: a panel whose rows
// could not be stored is not added at all.
bool CPanelManager::storeNewPanel(int panelNo)
{
    CTransactionGuard transaction(QSqlDatabase::database(), m_kind.logName + QStringLiteral(": new panel"));
    if (!transaction.isActive())
        return false;
    // Rows left from an earlier life of the panel are kept: new ones are made only when the probe
    // finds none.
    std::unique_ptr<QSqlTableModel> probe(R::panelModel(m_nControllerId, panelNo, m_kind.rowType));
    if (probe->rowCount() == 0 && !makeRows(panelNo))
        transaction.fail(QStringLiteral("rows of panel %1 not stored").arg(panelNo));
    // Numbering with gaps names panels that already have their row: one row per panel.
    else if (!R::hasPanelRow(m_nControllerId, panelNo, m_kind.panelType)
             && !R::insertPanelRow(m_nControllerId, panelNo, m_kind.panelType))
        transaction.fail(QStringLiteral("PanelInfo row of panel %1 not stored").arg(panelNo));
    // A failed step is only noted with fail; control still arrives here, and the result of commit
    // is what addItem acts on.
    return transaction.commit();
}

void CPanelManager::addItem(CEvent event)
{
    // Requests for another kind, or with another m_nIoKey, are passed over silently; only a wrong
    // controller is logged.
    if (event.m_uchKind != m_kind.dataKind || event.m_nIoKey != 1)
        return;
    if (event.m_uchControllerId != m_nControllerId) {
        qWarning().noquote() << m_kind.logName + QStringLiteral(": add request of controller")
                             << event.m_uchControllerId << "ignored by" << m_nControllerId;
        return;
    }
    for (int i = 0; i < event.m_nCount; ++i) {
        // The event names the first panel and a count: address 3 with count 2 adds panels 3 and 4.
        // A panel that fails is reported and the loop goes on with the next.
        const int panelNo = event.m_uchAddress + i;
        if (!storeNewPanel(panelNo)) {
            warnSaveFailed();
            continue;
        }
        // A panel added again keeps and shows its earlier rows.
        if (!m_hashModels.contains(panelNo))
            m_hashModels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, m_kind.rowType));
        // m_hashPanels holds a second model of the same rows, separate from the one in
        // m_hashModels, and it is made afresh on every add.
        delete m_hashPanels.take(panelNo);
        m_hashPanels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, m_kind.rowType));
    }
}

void CPanelManager::deleteItem(int panelNo)
{
    // The panel's device rows and its entry in m_hashModels are not touched here, which is why a
    // panel added again can show its earlier rows.
    R::deletePanelRow(m_nControllerId, panelNo, m_kind.panelType);
    delete m_hashPanels.take(panelNo);
}

bool CPanelManager::acceptRecord(uchar)
{
    return true;
}

void CPanelManager::setCell(int row, int column, const QString &text)
{
    // m_pGrid is null until getModel has built a grid, and a row past its end is ignored instead
    // of extending it.
    if (m_pGrid && row >= 0 && row < m_pGrid->rowCount())
        m_pGrid->setData(m_pGrid->index(row, column), text, Qt::EditRole);
}

void CPanelManager::writeZoneCells(int row, const QSqlRecord &record)
{
    // The column numbers here must agree with those in writeZoneField, which turns the texts of
    // columns 2 to 4 back into fields.
    setCell(row, 0, record.value(QStringLiteral("loopid")).toString());
    setCell(row, 1, record.value(QStringLiteral("devonecode")).toString());
    setCell(row, 2, R::zoneCell(record.value(QStringLiteral("ZoneNo")).toString()));
    setCell(row, 3, R::padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2));
    setCell(row, 4, R::deviceTypeCell(record.value(QStringLiteral("DeviceType")).toInt()));
}

void CPanelManager::writeZoneField(QSqlRecord &record, const QString &text, int column)
{
    switch (column) {
    case 2: R::setField(record, QStringLiteral("zoneno"), text.left(6)); break;
    case 3: R::setField(record, QStringLiteral("zonelocalNo"), text.toInt()); break;
    // Only the leading digits count: a cell starting with 013 stores 13. Columns 0 and 1 have no
    // case, so the panel and device numbers cannot be changed this way.
    case 4: R::setField(record, QStringLiteral("devicetype"), text.left(3).toInt()); break;
    default: break;
    }
}

QAbstractItemModel *CPanelManager::getModel(int panelNo, int controllerId)
{
    // Set before anything else because undoScope and upLoadDataUpdate use it to tell which panel
    // is on show.
    m_nCurrentPanel = panelNo;
    m_nControllerId = controllerId;
    const int columns = m_kind.captions.size();
    m_pGrid = new modeDevice(m_kind.gridKind, this, 0);
    m_pGrid->setColumnCount(columns);
    m_pProxy = new QSortFilterProxyModel(this);
    m_pProxy->setSourceModel(m_pGrid);
    // Without a panel number the view gets a grid with the right number of columns but no captions
    // and no rows.
    if (panelNo <= 0)
        return m_pProxy;
    for (int column = 0; column < columns; ++column)
        m_pGrid->setHeaderData(column, Qt::Horizontal, m_kind.captions.at(column), Qt::EditRole);
    // An unknown panel gives null, and the view then shows the captions over an empty grid.
    m_pModel = m_hashModels.value(panelNo);
    if (!m_pModel)
        return m_pProxy;
    m_pModel->setFilter(QStringLiteral("loopid=%1 and type=%2 and ControllerId = %3")
                            .arg(panelNo)
                            .arg(m_kind.rowType)
                            .arg(controllerId));
    // Where the database cannot report the size of a result, rowCount covers only the rows fetched
    // so far. Stored rows not yet fetched would be shown as blank below.
    while (m_pModel->canFetchMore())
        m_pModel->fetchMore();
    m_nKeysPerPanel = rowsPerPanel(ShownRows);
    m_pGrid->setRowCount(m_nKeysPerPanel);
    // The grid may have more rows than the table: with 8 shown and 6 stored, the last two are
    // written from an empty record.
    for (int row = 0; row < m_nKeysPerPanel; ++row)
        writeGridRow(row, row < m_pModel->rowCount() ? m_pModel->record(row) : m_pModel->record());
    return m_pProxy;
}

QString CPanelManager::undoScope() const
{
    return CRowUndo::scopeOf(m_nControllerId, m_nCurrentPanel);
}

// Whole rows are kept, per panel: a second column, a block after a single
// cell and the same row of another panel each keep what they held.
void CPanelManager::beforeUpdate(int row, int column, int count)
{
    Q_UNUSED(column)
    if (!m_pModel || count < 1)
        return;
    // Must be asked before capture, which adds the row to the undo store. Only the first row of
    // the block is looked up.
    m_bAlreadyCaptured = m_undo.contains(undoScope(), m_pModel, row);
    m_undo.capture(undoScope(), m_pModel, row, count);
    if (!m_undo.isEmpty())
        emit sendUnDoEvent(true);
}

bool CPanelManager::acceptText(const QString &, int)
{
    return true;
}

// Writes every row of the range or none: a range reaching past the panel's
// rows, or a text the kind refuses, changes nothing.
bool CPanelManager::writeRows(const QString &text, int first, int rows, int column)
{
    // All checks come before the first write. With 6 stored rows, first 4 and rows 3 would end at
    // 7, so the whole request is refused.
    if (first < 0 || rows < 1 || first + rows > m_pModel->rowCount()) {
        qWarning().noquote() << m_kind.logName + QStringLiteral(": rows") << first << "to" << first + rows - 1
                             << "of panel" << m_nCurrentPanel << "do not all exist; nothing written";
        return false;
    }
    if (!acceptText(text, column))
        return false;
    std::unique_ptr<QProgressDialog> progress;
    // Only a write over the whole shown panel gets a progress dialog; shorter ranges run without
    // one.
    if (rows == m_nKeysPerPanel) {
        progress = std::make_unique<QProgressDialog>(QObject::tr("保存中..."), QObject::tr("取消"), 0, rows);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->show();
        m_pSaveProgress = progress.get();
        // Lets the dialog paint before the loop starts, while clicks and key presses are held back
        // so they cannot start another edit.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    for (int r = first; r < first + rows; ++r) {
        if (progress)
            progress->setValue(r - first + 1);
        // The full record is read, changed in one column and put back, so the row's other fields
        // keep their values.
        QSqlRecord record = m_pModel->record(r);
        writeField(record, text, column);
        m_pModel->setRecord(r, record);
        qDebug() << "receiveUpdate----" << r << column << text;
    }
    return true;
}

void CPanelManager::receiveUpdate(QString text, int firstRow, int count, int column)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    // Two call forms share the parameters. With firstRow -1, count is the row itself, so -1 and 4
    // mean row 4 alone; 2 and 3 mean rows 2 to 4. A negative count with -1 is taken as a range and
    // refused by writeRows.
    const bool singleRow = firstRow == -1 && count >= 0;
    if (writeRows(text, singleRow ? count : firstRow, singleRow ? 1 : count, column))
        startQuietSave();
}

// Uploads may fill panels other than the one on show: every panel with
// unsaved rows is saved.
void CPanelManager::DataSubmit()
{
    savePanels();
}

bool CPanelManager::savePanels()
{
    // This save includes the uploaded rows, so a pending timeout would only repeat it.
    m_pUploadTimer->stop();
    // Cleared before the loop so that a panel that fails can set it again; clearing it afterwards
    // would hide the failure. The remaining panels are still tried.
    CGlobal::instance()->setModified(false);
    bool saved = true;
    for (QSqlTableModel *model : qAsConst(m_hashModels)) {
        if (model && model->isDirty() && !CGlobal::instance()->submitModel(model)) {
            CGlobal::instance()->setModified(true);
            warnSaveFailed();
            saved = false;
        }
    }
    return saved;
}

bool CPanelManager::undo()
{
    if (!m_pModel)
        return false;
    // restore returns the rows it put back, and only those are redrawn; rows beyond the shown part
    // have no grid row to update.
    for (int row : m_undo.restore(undoScope(), m_pModel)) {
        if (row < m_nKeysPerPanel)
            writeGridRow(row, row < m_pModel->rowCount() ? m_pModel->record(row) : m_pModel->record());
    }
    // A failed save returns before forget, so the captured rows stay available for another undo.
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


// Does nothing by default; a kind with further uploaded fields overrides it.
void CPanelManager::uploadFields(QSqlRecord &, const CEvent &) {}

void CPanelManager::upLoadDataUpdate(CEvent event)
{
    const int panelNo = event.m_uchAddress;
    // The controller counts rows from 1 and the model from 0. An m_uchFirst of 0 becomes -1 and is
    // refused below.
    const int row = event.m_uchFirst - 1;
    const QString packed = event.m_strText3;
    // The rows of the panel the record names, whichever panel is on show.
    QSqlTableModel *model = m_hashModels.value(panelNo);
    // Eleven characters are the zone's six, the local number's two and the device type's three, so
    // every mid() below finds its full part.
    if (!model || row < 0 || row >= model->rowCount() || packed.size() < 11) {
        qWarning().noquote() << m_kind.logName + QStringLiteral(": uploaded row") << event.m_uchFirst << "of panel"
                             << panelNo << "has no stored row or no data; ignored";
        return;
    }
    // Started only once the record has passed the checks, so an ignored record neither triggers
    // nor delays a save.
    m_pUploadTimer->start(m_nUploadDelayMs);
    QSqlRecord record = model->record(row);
    R::setField(record, QStringLiteral("Description"), event.m_strText2);
    // For example, 00001203045 splits into zone 000012, local number 03 and device type 045.
    R::setField(record, QStringLiteral("zoneno"), R::padded(packed.mid(0, 6), 6));
    R::setField(record, QStringLiteral("devicetype"), packed.mid(8, 3));
    R::setField(record, QStringLiteral("zonelocalNo"), packed.mid(6, 2));
    // Runs after the common fields and receives the whole event, so a kind can add to or replace
    // what was set above.
    uploadFields(record, event);
    model->setRecord(row, record);
    // The panel on show has its table row say what the controller gave back.
    if (model == m_pModel && panelNo == m_nCurrentPanel)
        writeGridRow(row, model->record(row));
}

CDevice CPanelManager::toDevice(QSqlRecord record)
{
    return R::zoneDevice(record);
}

QSqlRecord CPanelManager::toRecord(CDevice device)
{
    return R::clipboardRecord(device);
}
