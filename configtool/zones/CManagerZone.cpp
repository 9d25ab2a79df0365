#include "CManagerZone.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "CUdpDownloadText.h"
#include "CZoneDownload.h"
#include "CZoneTable.h"
#include "CZoneTexts.h"
#include "QProject.h"
#include "ZoneItem.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStandardItemModel>

Q_LOGGING_CATEGORY(lcZone, "zyn.zones")

namespace {

constexpr int columnCount = 6;
const QString noZone = QStringLiteral("000000");


bool isConnectionMode1()
{
    return CConfig::instance()->m_uchMode == 1;
}

// The link's wait for the answer to a zone query: a silence between two
// zones of an answer is borne as long as one before the first.
int zoneAnswerWaitMs()
{
    return isConnectionMode1() ? 60000 : 30000;
}

} // namespace

CManagerZone::CManagerZone(QObject *parent)
    : CManager(parent)
{
    connect(&m_saveTimer, SIGNAL(timeout()), this, SLOT(DataSubmit()));
    m_nextZoneWait.setSingleShot(true);
    QObject::connect(&m_nextZoneWait, &QTimer::timeout, this, [this] { endSilentUpload(); });
}

CManagerZone::~CManagerZone()
{
    closeSavingDialog();
    delete m_pModel;
    delete m_pProxy;
    delete m_pViewModel;
}

int CManagerZone::zoneLimit()
{
    return CConfig::instance()->controllerType() == 240 ? 2000 : 1000;
}

QSqlTableModel *CManagerZone::openZoneTable()
{
    auto *model = new QSqlTableModel(nullptr, QSqlDatabase::database());
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(QStringLiteral("zoneInfo"));
    model->setSort(0, Qt::AscendingOrder);
    if (!model->select())
        qCWarning(lcZone) << "zone table cannot be read:" << model->lastError().text();
    fetchAll(model);
    return model;
}

// A table read only in part keeps its statement unfinished, and SQLite then
// refuses to drop any table of the project (a controller's formula tables
// when the controller is deleted): the kept zone table is always read whole.
void CManagerZone::fetchAll(QSqlTableModel *model)
{
    while (model->canFetchMore())
        model->fetchMore();
}

// ---------------------------------------------------------------- zone records

void CManagerZone::refreshZoneMap()
{
    m_pProject = CGlobal::instance()->project();
    m_mapZones = m_pProject ? m_pProject->zoneMap() : QMap<int, ZoneItem *>();
    // Zones added here count until the project loads records of its own for them.
    for (auto it = m_mapAdded.cbegin(); it != m_mapAdded.cend(); ++it) {
        if (!m_mapZones.contains(it.key()))
            m_mapZones.insert(it.key(), it.value());
    }
}

ZoneItem *CManagerZone::zoneOfRow(int row) const
{
    return m_mapZones.value(row + 1);
}

// ---------------------------------------------------------------- opening

void CManagerZone::loadTree()
{
    if (!m_pModel)
        m_pModel = openZoneTable();
    if (m_pModel->rowCount() == 0) {
        const int zones = zoneLimit();
        QSqlRecord record = m_pModel->record();
        record.clearValues();
        for (int i = 1; i <= zones; ++i) {
            record.setValue(QStringLiteral("id"), i);
            record.setValue(QStringLiteral("ZoneNo"), ZoneItem::sixDigits(i));
            record.setValue(QStringLiteral("Description"), CZoneTexts::defaultDescription(i));
            for (const char *name : {"PAS", "Silence", "AutoSilence", "WalkTest"})
                record.setValue(QLatin1String(name), QStringLiteral("0"));
            m_pModel->insertRecord(i - 1, record);
        }
        if (!CGlobal::instance()->submitModel(m_pModel))
            warnSaveFailed();
        // Submitting selected the table again.
        fetchAll(m_pModel);
    }
    refreshZoneMap();

    CEvent node;
    node.m_nCommand = 2;
    node.m_uchKind = BranchZone;
    node.m_uchFirst = 255;
    node.m_nCount = 1;
    emit sendEvent(QVariant::fromValue(node));
}

QAbstractItemModel *CManagerZone::getModel(int, int)
{
    // Edits the quiet save has not reached yet go in before the table is
    // read again; edits that cannot be saved stay in the table kept.
    if (m_pZoneTable && m_pZoneTable->isDirty() && !m_pZoneTable->submit())
        warnSaveFailed();
    if (!m_pZoneTable || !m_pZoneTable->isDirty()) {
        m_pZoneTable = std::make_unique<CZoneTable>();
        m_pZoneTable->select();
    }
    QStandardItemModel *oldView = m_pViewModel;
    QSortFilterProxyModel *oldProxy = m_pProxy;

    m_nMaxZone = qMax(1, CConfig::instance()->m_nMaxZone);
    // Filled before the proxy watches it: one reset instead of a signal per row.
    m_pViewModel = new modeDevice(BranchZone);
    m_pViewModel->setColumnCount(columnCount);
    m_pViewModel->setRowCount(m_nMaxZone);
    const QStringList headers{tr("分区号"), tr("分区名"), tr("报警确认"), tr("声光警报"), tr("复响"), tr("单人测试")};
    m_pViewModel->setHorizontalHeaderLabels(headers);
    fillViewModel();
    m_pProxy = new QSortFilterProxyModel;
    m_pProxy->setSourceModel(m_pViewModel);
    // A view may still show the old models until it takes the new ones.
    if (oldProxy)
        oldProxy->deleteLater();
    if (oldView)
        oldView->deleteLater();
    return m_pProxy;
}

void CManagerZone::fillViewModel()
{
    // Nothing watches the new model yet: its signals would only cost time.
    const QSignalBlocker quiet(m_pViewModel);
    const int rows = m_pZoneTable->rowCount();
    for (int r = 0; r < m_nMaxZone; ++r) {
        for (int c = 0; c < columnCount; ++c) {
            const QString text = CZoneTexts::displayText(c, r < rows ? m_pZoneTable->value(r, c) : QString());
            m_pViewModel->setItem(r, c, new QStandardItem(text));
        }
    }
}

// ---------------------------------------------------------------- events

// Taken before the upload's progress, which ends the upload with its
// notice once the last zone is in: the notice never precedes the zone.
bool CManagerZone::takesUpload(const CEvent &event) const
{
    return event.m_uchKind == m_nKind;
}

void CManagerZone::receiveData(QVariant device)
{
    CManager::receiveData(device);
}

bool CManagerZone::acceptRecord(uchar)
{
    return true;
}

void CManagerZone::deleteItem(int) {}

void CManagerZone::addItem(CEvent event)
{
    addZones(event);
}

int CManagerZone::addZones(const CEvent &event)
{
    refreshZoneMap();
    if (event.m_uchKind != m_nKind)
        return 0;
    bool ok = false;
    const int first = event.m_strText3.toInt(&ok);
    const int count = event.m_nNumber1;
    if (!ok || count < 1 || count > zoneLimit() || first < 1 || first > 899999 - (count - 1)) {
        qCWarning(lcZone) << "zones not added: no run of valid numbers from" << event.m_strText3 << "count" << count;
        return 0;
    }
    // Every number of the run is tested, not only the first: a run that
    // overlaps existing zones would store their numbers twice.
    QSqlQuery check;
    check.prepare(QStringLiteral("select count(*) from ZoneInfo where cast(ZoneNo as integer) between ? and ? "
                                 "and ZoneNo <> '' and ZoneNo not glob '*[^0-9]*'"));
    check.addBindValue(first);
    check.addBindValue(first + count - 1);
    if (!check.exec() || !check.next()) {
        qCWarning(lcZone) << "zones not added:" << check.lastError().text();
        return 0;
    }
    const int found = check.value(0).toInt();
    if (found > 0)
        return found;

    QSqlTableModel model(nullptr, QSqlDatabase::database());
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    model.setTable(QStringLiteral("zoneInfo"));
    model.select();
    QSqlRecord record = model.record();
    record.clearValues();
    for (int k = 0; k < count; ++k) {
        const int n = first + k;
        const QString description = CZoneTexts::addedDescription(n);
        record.setValue(QStringLiteral("ZoneNo"), ZoneItem::sixDigits(n));
        record.setValue(QStringLiteral("Description"), description);
        model.insertRecord(k, record);
        auto zone = std::make_unique<ZoneItem>(m_pProject, n);
        zone->description = description;
        zone->zoneNo = ZoneItem::sixDigits(n);
        m_mapAdded.insert(n, zone.get());
        m_mapZones.insert(n, zone.get());
        m_addedZones.push_back(std::move(zone));
    }
    const bool saved = CGlobal::instance()->submitModel(&model);
    if (!saved)
        warnSaveFailed();
    reloadZoneModel();
    return saved ? 1 : 0;
}

void CManagerZone::deleteItems(int first, int count)
{
    refreshZoneMap();
    // Only zone numbers can match: the run ends at the last one there is.
    const int last = qMin(899999LL, qint64(first) + count - 1);
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from zoneInfo where ZoneNo = ?"));
    for (int n = qMax(first, 0); n <= last; ++n) {
        query.addBindValue(ZoneItem::sixDigits(n));
        if (query.exec())
            m_mapZones.remove(n);
        else
            qCWarning(lcZone) << "zone" << n << "not deleted:" << query.lastError().text();
    }
    // Rows after the deleted ones move up: the edit table must not write
    // into the rows it held before.
    reloadZoneModel();
}

// Pending edits are saved first: they belong to the rows as they were read.
void CManagerZone::reloadZoneModel()
{
    if (!m_pZoneTable)
        return;
    if (m_pZoneTable->isDirty() && !m_pZoneTable->submit())
        warnSaveFailed();
    m_pZoneTable->select();
}

// ---------------------------------------------------------------- edits

void CManagerZone::ensureZoneModel()
{
    if (m_pZoneTable)
        return;
    m_pZoneTable = std::make_unique<CZoneTable>();
    m_pZoneTable->select();
}

void CManagerZone::queueQuietSave()
{
    CGlobal::instance()->setModified(true);
    startQuietSave();
}

void CManagerZone::restoreViewCell(int row, int column, const QString &text)
{
    if (m_pViewModel && row >= 0 && row < m_pViewModel->rowCount())
        m_pViewModel->setData(m_pViewModel->index(row, column), text, Qt::EditRole);
}

QString CManagerZone::viewText(int row, int column) const
{
    if (!m_pViewModel || row < 0 || row >= m_pViewModel->rowCount())
        return QString();
    return m_pViewModel->data(m_pViewModel->index(row, column), Qt::EditRole).toString();
}

void CManagerZone::warnOnce(const QString &text)
{
    CGlobal *global = CGlobal::instance();
    if (global->m_bZoneWarningShown)
        return;
    global->m_bZoneWarningShown = true;
    emit sendWarning(text);
}

// Whole rows are kept, each as it was before its first edit since the last
// undo: a second cell of the row, a quiet save between two edits or a list
// stepped through never replace what the row held.
void CManagerZone::beforeUpdate(int row, int column, int count)
{
    if (column < 0 || column >= columnCount || row < 0 || count < 1)
        return;
    ensureZoneModel();
    m_undo.capture(undoScope(), *m_pZoneTable, row, count);
    if (!m_undo.isEmpty())
        emit sendUnDoEvent(true);
}

QString CManagerZone::undoScope()
{
    return CRowUndo::scopeOf(0, BranchZone);
}

bool CManagerZone::checkZoneNumber(QString &text, int row)
{
    refreshZoneMap();
    const ZoneItem *own = zoneOfRow(row);
    QString old = own ? own->zoneNo : QString();
    if (!own && m_pZoneTable && row >= 0 && row < m_pZoneTable->rowCount())
        old = m_pZoneTable->value(row, 0);
    if (text.isEmpty())
        text = noZone;
    // Anything but one to six digits below 900000 is a wrong number too: it
    // would read as zone 0 and slip past the range check.
    if (!CZoneTexts::isZoneNumber(text)) {
        restoreViewCell(row, 0, old);
        warnOnce(tr("分区号错误！"));
        return false;
    }
    text = CZoneTexts::sixDigits(text);
    if (text != noZone) {
        for (const ZoneItem *zone : qAsConst(m_mapZones)) {
            if (zone && CZoneTexts::sixDigits(zone->zoneNo) == text) {
                restoreViewCell(row, 0, old);
                warnOnce(tr("分区号不能重复"));
                return false;
            }
        }
    }
    return true;
}

bool CManagerZone::writeCell(int row, int column, const QString &text)
{
    switch (column) {
    case 0: {
        QString number = text;
        if (text == m_pZoneTable->value(row, 0) || !checkZoneNumber(number, row))
            return false;
        // The name a cleared number takes along comes back with the row,
        // also where no old values were asked for (a block edit).
        if (number == noZone)
            m_undo.capture(undoScope(), *m_pZoneTable, row, 1);
        m_pZoneTable->setValue(row, 0, number);
        if (ZoneItem *zone = zoneOfRow(row))
            zone->zoneNo = number;
        if (number == noZone)
            dropNameOfClearedZone(row);
        return true;
    }
    case 1:
    case 5: {
        // The text travels inside a controller record whose fields these
        // characters separate.
        const QString error = CUdpDownloadText::separatorError(column == 1 ? tr("分区名") : tr("单人测试"), text);
        if (!error.isEmpty()) {
            restoreViewCell(row, column, m_pZoneTable->value(row, column));
            warnOnce(error);
            return false;
        }
        m_pZoneTable->setValue(row, column, text);
        return true;
    }
    case 2:
    case 3:
    case 4:
        m_pZoneTable->setValue(row, column, text.left(1));
        return true;
    default:
        return false;
    }
}

// Devices without a zone carry the number 000000 too: a cleared zone row
// keeping its name would lend that name to all of them.  The row kept for
// the undo holds the name, whichever cell of the row was edited first.
void CManagerZone::dropNameOfClearedZone(int row)
{
    const QString name = m_pZoneTable->value(row, 1);
    if (name.isEmpty())
        return;
    m_pZoneTable->setValue(row, 1, QString());
    restoreViewCell(row, 1, QString());
    if (ZoneItem *zone = zoneOfRow(row))
        zone->description.clear();
}

void CManagerZone::receiveUpdate(QString text, int first, int count, int column)
{
    if (column < 0 || column >= columnCount)
        return;
    ensureZoneModel();
    int firstRow = first;
    int rows = count;
    if (first == -1 && count >= 0) {
        firstRow = count;
        rows = 1;
    }
    if (m_nMaxZone < 1)
        m_nMaxZone = 1;
    const bool wholeColumn = first != -1 && count == m_nMaxZone;
    // The modal dialog runs the event loop while it shows progress: the
    // project may close meanwhile.
    QPointer<CManagerZone> self(this);
    if (wholeColumn) {
        openSavingDialog(count);
        QCoreApplication::processEvents();
        if (!self)
            return;
    }
    for (int row = firstRow; row < firstRow + rows; ++row) {
        if (wholeColumn && m_pProgressDialog) {
            m_pProgressDialog->setValue(row + 1);
            if (!self)
                return;
        }
        if (row < 0 || row >= m_pZoneTable->rowCount()) {
            qCWarning(lcZone) << "edit of zone row" << row << "dropped: the table has no such row";
            continue;
        }
        writeCell(row, column, text);
    }
    queueQuietSave();
}

void CManagerZone::openSavingDialog(int rows)
{
    closeSavingDialog();
    auto *dialog = new QProgressDialog(tr("保存中..."), tr("取消"), 0, rows);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(0);
    // It stays until the quiet save has stored the rows.
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    m_pProgressDialog = dialog;
    m_pSavingDialog = dialog;
}

// The quiet save closes its own dialog only: an upload's wait for its next
// zone stays on screen until the zone comes or its bound runs out.
void CManagerZone::closeSavingDialog()
{
    if (!m_pSavingDialog)
        return;
    QProgressDialog *dialog = m_pSavingDialog;
    m_pSavingDialog = nullptr;
    if (m_pProgressDialog == dialog)
        m_pProgressDialog = nullptr;
    dialog->cancel();
    dialog->deleteLater();
}

// ---------------------------------------------------------------- undo and saving

bool CManagerZone::undo()
{
    // The edit table itself takes the old rows: a fresh table next to it
    // would be overwritten again by the edits it still holds.
    ensureZoneModel();
    refreshZoneMap();
    for (int row : m_undo.restore(undoScope(), *m_pZoneTable))
        showRow(row);
    if (!m_pZoneTable->submit()) {
        warnSaveFailed();
        return false;
    }
    if (!m_bMaxZonePending)
        stopQuietSave();
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    // Spent: a later undo must not put these rows back over newer edits.
    m_undo.forget(undoScope());
    return true;
}

// The view and the zone record show the row as the edit table holds it.
void CManagerZone::showRow(int row)
{
    for (int c = 0; c < columnCount; ++c)
        restoreViewCell(row, c, CZoneTexts::displayText(c, m_pZoneTable->value(row, c)));
    if (ZoneItem *zone = zoneOfRow(row)) {
        zone->zoneNo = m_pZoneTable->value(row, 0);
        zone->description = m_pZoneTable->value(row, 1);
        zone->pas = m_pZoneTable->value(row, 2);
        zone->sounderMode = static_cast<quint8>(m_pZoneTable->value(row, 3).toInt() & 0xFF);
        zone->resounderMode = static_cast<quint8>(m_pZoneTable->value(row, 4).toInt() & 0xFF);
        zone->walkTest = m_pZoneTable->value(row, 5);
    }
}

bool CManagerZone::saveZoneModel()
{
    return !m_pZoneTable || m_pZoneTable->submit();
}

void CManagerZone::quietSave()
{
    CGlobal::instance()->setModified(false);
    if (!saveZoneModel()) {
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
    }
    if (m_bMaxZonePending) {
        if (CConfig::instance()->saveMaxZone(m_nMaxZone)) {
            m_bMaxZonePending = false;
            emit sendrefreshZone();
        } else {
            qCWarning(lcZone) << "zone count" << m_nMaxZone << "not written to SysSet.xml";
            emit sendWarning(tr("分区数量未能写入SysSet.xml！"));
        }
    }
    closeSavingDialog();
}

void CManagerZone::DataSubmit()
{
    CGlobal::instance()->setModified(false);
    if (!saveZoneModel()) {
        CGlobal::instance()->setModified(true);
        warnSaveFailed();
    }
    if (m_saveTimer.isActive())
        m_saveTimer.stop();
}

// ---------------------------------------------------------------- upload

void CManagerZone::uploadZones(int firstRow, int count)
{
    QList<int> rows;
    for (int row = firstRow; row < firstRow + count; ++row)
        rows.append(row);
    uploadZoneRows(rows);
}

// Each request carries its ordinal among the rows and their count, which
// the controller's answer gives back: the upload ends with the last.
void CManagerZone::uploadZoneRows(const QList<int> &rows)
{
    CEvent request;
    request.m_nCommand = 1;
    request.m_nIoKey = 4;
    request.m_uchKind = BranchZone;
    request.m_nCount = 0;
    // A wait left from an earlier upload must not end this one.
    m_nextZoneWait.stop();
    if (rows.isEmpty()) {
        request.m_nNumber1 = 1;
        CManager::receiveEvent(QVariant::fromValue(request));
        wait(100);
        return;
    }
    QPointer<CManagerZone> self(this);
    for (int i = 0; i < rows.size(); ++i) {
        if (CGlobal::instance()->m_bTransferStopped)
            break;
        const int position = rows.at(i) + 1;
        request.m_uchFirst = static_cast<quint8>(position & 0xFF);
        request.m_nNumber3 = position;
        request.m_nCount = int(rows.size());
        request.m_nLast = i + 1;
        request.m_strText3 = viewText(position - 1, 0);
        CManager::receiveEvent(QVariant::fromValue(request));
        wait(100);
        if (!self)
            return;
    }
}

// The progress ends the upload with its last zone; a zone before it
// restarts the wait for the next.
void CManagerZone::awaitNextZone(const CEvent &event)
{
    if (event.m_nLast >= qMin(event.m_nTotal, event.m_nCount)) {
        m_nextZoneWait.stop();
        return;
    }
    m_nextZoneWait.start(qMax(1, qRound(zoneAnswerWaitMs() * m_answerWaitScale)));
}

// The controller fell silent partway: the zones it gave are kept and
// stored, the link stops listening as on the person's 取消, and the person
// is told as when the query goes unanswered.
void CManagerZone::endSilentUpload()
{
    // The upload ended otherwise: cancelled, timed out by the link, closed.
    if (!m_pProgressDialog || CGlobal::instance()->m_bTransferStopped)
        return;
    qCWarning(lcZone) << "zone upload: the controller stopped answering partway";
    ProgressDialogCancel();
    storeUpload();
    CMessageSink::information(nullptr, tr("提示"), tr("上传失败：控制器没有应答"), QStringLiteral("OK"));
}

void CManagerZone::upLoadDataUpdate(CEvent event)
{
    awaitNextZone(event);
    const int position = event.m_nNumber3;
    // A controller count beyond the family's zones would make the view
    // build rows that no table row backs.
    if (event.m_nTotal >= 0 && event.m_nTotal <= zoneLimit()) {
        m_nMaxZone = event.m_nTotal;
        m_bMaxZonePending = true;
    } else {
        qCWarning(lcZone) << "zone count" << event.m_nTotal << "of an upload ignored";
    }
    queueQuietSave();

    const QString zoneNo = CZoneTexts::sixDigits(event.m_strText3);
    if (!CZoneTexts::isZoneNumber(event.m_strText3) || event.m_strText3.isEmpty()) {
        qCWarning(lcZone) << "uploaded zone at position" << position << "ignored: bad zone number"
                          << event.m_strText3;
        return;
    }
    const QStringList items = event.m_strText4.split(QLatin1Char('*'));
    const QString pas = items.value(0);
    const QString sounder = items.value(1);
    const QString resound = items.value(2);
    const QString walkTest = items.value(3);

    ensureZoneModel();
    if (!m_pViewModel) {
        m_pViewModel = new modeDevice(BranchZone);
        m_pViewModel->setColumnCount(columnCount);
    }
    const int row = m_pZoneTable->rowOfId(position);
    if (row < 0) {
        qCWarning(lcZone) << "uploaded zone" << zoneNo << "ignored: no zone row with id" << position;
        return;
    }
    // The controller's values are newer than any capture of the row.
    m_undo.forgetRow(undoScope(), *m_pZoneTable, row);
    const QStringList values{zoneNo, event.m_strText2, pas, sounder, resound, walkTest};
    for (int c = 0; c < columnCount; ++c)
        restoreViewCell(row, c, CZoneTexts::displayText(c, values[c]));
    for (int c = 0; c < columnCount; ++c)
        m_pZoneTable->setValue(row, c, values[c]);

    refreshZoneMap();
    if (ZoneItem *zone = zoneOfRow(row)) {
        zone->zoneNo = zoneNo;
        zone->description = event.m_strText2;
        zone->resounderMode = static_cast<quint8>(resound.toInt() & 0xFF);
        zone->sounderMode = static_cast<quint8>(sounder.toInt() & 0xFF);
        zone->pas = pas;
        zone->walkTest = walkTest;
    }
}

// ---------------------------------------------------------------- download

bool CManagerZone::checkDescriptions(int firstRow, int lastRow)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        const QString error = CUdpDownloadText::separatorError(tr("分区名"), viewText(row, 1));
        if (!error.isEmpty()) {
            emit sendWarning(error);
            return false;
        }
    }
    return true;
}

void CManagerZone::sendBlocks(CEvent event, const QList<QStringList> &passes)
{
    QPointer<CManagerZone> self(this);
    int ordinal = 0;
    for (const QStringList &blocks : passes) {
        for (const QString &block : blocks) {
            if (CGlobal::instance()->m_bTransferStopped)
                return;
            event.m_strText2 = block;
            event.m_strText3 = QString::number(++ordinal);
            CManager::receiveEvent(QVariant::fromValue(event));
            if (!self)
                return;
        }
    }
}

void CManagerZone::downloadZones(int firstRow, int count, int controllerId)
{
    const CZoneDownload::Selection rows =
        CZoneDownload::selection(firstRow, count, m_pViewModel ? m_pViewModel->rowCount() : 0);
    if (rows.isEmpty())
        return;
    if (!checkDescriptions(rows.first, rows.last))
        return;
    const bool mode1 = isConnectionMode1();
    QStringList controllers;
    if (mode1) {
        if (QProject *project = CGlobal::instance()->project()) {
            for (int id : project->controllerManagers().keys())
                controllers << QString::number(id);
        }
    }
    const CEvent job = CZoneDownload::selectionJob(rows, controllerId, mode1, controllers);
    sendBlocks(job, CZoneDownload::selectionPasses(rows, controllerId, mode1,
                                                   [this](int row, int column) { return viewText(row, column); }));
}

void CManagerZone::downloadControllerZones(int controllerId)
{
    refreshZoneMap();
    const int zones = m_mapZones.size();
    for (int key = 1; key <= zones; ++key) {
        const ZoneItem *zone = m_mapZones.value(key);
        const QString error = zone ? CUdpDownloadText::separatorError(tr("分区名"), zone->description) : QString();
        if (!error.isEmpty()) {
            emit sendWarning(error);
            return;
        }
    }
    CEvent job = CZoneDownload::controllerJob(controllerId, zones);
    QPointer<CManagerZone> self(this);
    for (int b = 0; b <= zones / 100; ++b) {
        job.m_strText2 = CZoneDownload::controllerBlock(m_mapZones, zones, b, controllerId);
        job.m_strText3 = QString::number(b + 1);
        CManager::receiveEvent(QVariant::fromValue(job));
        if (!self)
            return;
        wait(800);
        if (!self)
            return;
    }
}

// ---------------------------------------------------------------- device records

CDevice CManagerZone::toDevice(QSqlRecord record)
{
    CDevice device;
    device.m_nControllerId = record.value(QStringLiteral("controllerId")).toInt();
    device.m_uchLoopId = static_cast<quint8>(record.value(QStringLiteral("loopId")).toInt() & 0xFF);
    device.m_uchOneCode = static_cast<quint8>(record.value(QStringLiteral("devonecode")).toInt() & 0xFF);
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("devproperty")).toInt() & 0xFF);
    device.m_strCode = record.value(QStringLiteral("ZoneNo")).toString()
        + record.value(QStringLiteral("ZoneLocalNo")).toString().rightJustified(2, QLatin1Char('0'));
    device.m_uchDevType = static_cast<quint8>(record.value(QStringLiteral("DeviceType")).toInt() & 0xFF);
    device.m_strDescription = record.value(QStringLiteral("description")).toString();
    return device;
}

QSqlRecord CManagerZone::toRecord(CDevice device)
{
    QSqlRecord record;
    const QList<QPair<QString, QVariant>> fields{{QStringLiteral("devnumber"), device.m_strCode},
                                                  {QStringLiteral("description"), device.m_strDescription},
                                                  {QStringLiteral("devtype"), int(device.m_uchDevType)},
                                                  {QStringLiteral("devproperty"), int(device.m_uchConfig3)}};
    for (const auto &field : fields) {
        record.append(QSqlField(field.first, field.second.type()));
        record.setValue(field.first, field.second);
    }
    return record;
}
