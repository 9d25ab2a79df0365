#include "CManagerPanelMulti.h"

#include "CConfig.h"
#include "CGlobal.h"
#include "CPanelRows.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QSqlField>
#include <QSqlTableModel>
#include <QTimer>
#include <QTimerEvent>

#include <memory>

namespace {

const int kPanelType = 11;
const int kRowType = 1;
const int kSaveIntervalMs = 300;
const int kQuietTicks = 3;
const int kUploadDelayMs = 2000;
const int kGridColumns = 8;

using R = CPanelRows;

bool isPropertyColumn(int column)
{
    return column != 2 && column != 3 && column != 4 && column != 7;
}

} // namespace

CManagerPanelMulti::CManagerPanelMulti(int controllerId)
    : CManager(nullptr), m_nControllerId(controllerId), m_pUploadTimer(new QTimer(this))
{
    m_pUploadTimer->setSingleShot(true);
    connect(m_pUploadTimer, &QTimer::timeout, this, &CManager::DataSubmit);
}

CManagerPanelMulti::~CManagerPanelMulti()
{
    // The panel models have no parent: the manager made them and lets them go.
    qDeleteAll(m_hashModels);
    m_hashModels.clear();
    qDeleteAll(m_hashPanels);
}

int CManagerPanelMulti::outputsPerPanel(int mulDeviceInPanel)
{
    return mulDeviceInPanel == 0 ? 16 : qMax(0, mulDeviceInPanel);
}

int CManagerPanelMulti::outputs() const
{
    return outputsPerPanel(CConfig::instance()->controllerTypeEntry(R::controllerName(m_nControllerId)).mulDeviceInPanel);
}

void CManagerPanelMulti::loadTree()
{
    const QString name = R::controllerName(m_nControllerId);
    QSqlQuery panels = R::boundQuery(QStringLiteral("select panelNo from PanelInfo where ControllerId = ? and "
                                                    "panelType = ?"),
                                     {m_nControllerId, kPanelType});
    while (panels.next()) {
        const int panelNo = panels.value(0).toInt();
        QSqlTableModel *old = m_hashModels.take(panelNo);
        if (old == m_pModel)
            m_pModel = nullptr;
        delete old;
        m_hashModels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, kRowType));
        CEvent event;
        event.m_nCommand = 2;
        event.m_uchKind = BranchMultiLine;
        event.m_uchControllerId = static_cast<quint8>(m_nControllerId);
        event.m_uchAddress = static_cast<quint8>(panelNo);
        event.m_strText1 = QObject::tr("直控盘");
        event.m_strText2 = name;
        emit sendEvent(QVariant::fromValue(event));
    }
}

void CManagerPanelMulti::makeOutputRows(int panelNo)
{
    const int rows = outputs();
    std::unique_ptr<QSqlTableModel> model(R::panelModel(m_nControllerId, panelNo, kRowType));
    for (int output = 1; output <= rows; ++output) {
        QSqlRecord record = model->record();
        record.remove(record.indexOf(QStringLiteral("id")));
        record.setValue(QStringLiteral("DevOneCode"), output);
        record.setValue(QStringLiteral("LoopId"), panelNo);
        record.setValue(QStringLiteral("ControllerId"), QString::number(m_nControllerId));
        record.setValue(QStringLiteral("ZoneNo"), QStringLiteral("000000"));
        record.setValue(QStringLiteral("ZoneLocalNo"), QStringLiteral("0"));
        record.setValue(QStringLiteral("DeviceType"), QStringLiteral("3"));
        record.setValue(QStringLiteral("DevProperty"), QStringLiteral("00-未定义"));
        record.setValue(QStringLiteral("type"), QString::number(kRowType));
        record.setValue(QStringLiteral("keyno"), QStringLiteral("0"));
        record.setValue(QStringLiteral("PanelNo"), QStringLiteral("0"));
        model->insertRecord(-1, record);
    }
    if (!CGlobal::instance()->submitModel(model.get()))
        warnSaveFailed();
}

void CManagerPanelMulti::addItem(CEvent event)
{
    if (event.m_uchKind != m_nKind || event.m_nIoKey != 1)
        return;
    if (event.m_uchControllerId != m_nControllerId) {
        qWarning() << "multi-line panels: add request of controller" << event.m_uchControllerId << "ignored by"
                   << m_nControllerId;
        return;
    }
    for (int i = 0; i < event.m_nCount; ++i) {
        const int panelNo = event.m_uchAddress + i;
        std::unique_ptr<QSqlTableModel> probe(R::panelModel(m_nControllerId, panelNo, kRowType));
        if (probe->rowCount() == 0)
            makeOutputRows(panelNo);
        // A panel added again keeps and shows its earlier outputs.
        if (!m_hashModels.contains(panelNo))
            m_hashModels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, kRowType));
        delete m_hashPanels.take(panelNo);
        m_hashPanels.insert(panelNo, R::panelModel(m_nControllerId, panelNo, kRowType));
        // Numbering with gaps names panels that already have their row: one row per panel.
        if (!R::hasPanelRow(m_nControllerId, panelNo, kPanelType))
            R::insertPanelRow(m_nControllerId, panelNo, kPanelType);
    }
}

void CManagerPanelMulti::deleteItem(int panelNo)
{
    R::deletePanelRow(m_nControllerId, panelNo, kPanelType);
    delete m_hashPanels.take(panelNo);
}

bool CManagerPanelMulti::acceptRecord(uchar)
{
    return true;
}

QStringList CManagerPanelMulti::propertyTexts(const QSqlRecord &record)
{
    const QString config3 = record.value(QStringLiteral("config3")).toString();
    const QString config4 = record.value(QStringLiteral("config4")).toString();
    if (config3.isEmpty() && config4.isEmpty())
        return {QString(), QString()};
    const QString type = R::padded(record.value(QStringLiteral("DeviceType")).toString(), 3);
    const QStringList parts = CGlobal::instance()->devicePropertyText(1, type, config3, config4).split(QLatin1Char('&'));
    return {parts.value(0), parts.value(1)};
}

void CManagerPanelMulti::setCell(int row, int column, const QString &text)
{
    if (m_pGrid && row >= 0 && row < m_pGrid->rowCount())
        m_pGrid->setData(m_pGrid->index(row, column), text, Qt::EditRole);
}

void CManagerPanelMulti::writeGridRow(int row, const QSqlRecord &record)
{
    const QStringList property = propertyTexts(record);
    setCell(row, 0, record.value(QStringLiteral("loopid")).toString());
    setCell(row, 1, record.value(QStringLiteral("devonecode")).toString());
    setCell(row, 2, R::zoneCell(record.value(QStringLiteral("ZoneNo")).toString()));
    setCell(row, 3, R::padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2));
    setCell(row, 4, R::deviceTypeCell(record.value(QStringLiteral("DeviceType")).toInt()));
    setCell(row, 5, property.at(0));
    setCell(row, 6, property.at(1));
    setCell(row, 7, record.value(QStringLiteral("Description")).toString());
}

QAbstractItemModel *CManagerPanelMulti::getModel(int panelNo, int controllerId)
{
    m_nCurrentPanel = panelNo;
    m_nControllerId = controllerId;
    m_pGrid = new modeDevice(BranchDirectPanel, this, 0);
    m_pGrid->setColumnCount(kGridColumns);
    m_pProxy = new QSortFilterProxyModel(this);
    m_pProxy->setSourceModel(m_pGrid);
    if (panelNo <= 0)
        return m_pProxy;
    const QStringList captions{QObject::tr("盘号"), QObject::tr("键号"), QObject::tr("分区"),
                               QObject::tr("区内码"), QObject::tr("设备类型"), QObject::tr("输出属性"),
                               QObject::tr("检线使能"), QObject::tr("描述")};
    for (int column = 0; column < kGridColumns; ++column)
        m_pGrid->setHeaderData(column, Qt::Horizontal, captions.at(column), Qt::EditRole);
    m_pModel = m_hashModels.value(panelNo);
    if (!m_pModel)
        return m_pProxy;
    m_pModel->setFilter(QStringLiteral("loopid=%1 and type=%2 and ControllerId = %3").arg(panelNo).arg(kRowType).arg(controllerId));
    while (m_pModel->canFetchMore())
        m_pModel->fetchMore();
    m_nKeysPerPanel = outputs();
    m_pGrid->setRowCount(m_nKeysPerPanel);
    for (int row = 0; row < m_nKeysPerPanel; ++row)
        writeGridRow(row, row < m_pModel->rowCount() ? m_pModel->record(row) : m_pModel->record());
    return m_pProxy;
}

QString CManagerPanelMulti::capturedValue(const QSqlRecord &record, int column)
{
    switch (column) {
    case 2: return record.value(QStringLiteral("zoneno")).toString();
    case 3: return record.value(QStringLiteral("zonelocalNo")).toString();
    case 4: return record.value(QStringLiteral("devicetype")).toString();
    case 7: return record.value(QStringLiteral("Description")).toString();
    default:
        return record.value(QStringLiteral("config3")).toString() + QLatin1Char('&')
               + record.value(QStringLiteral("config4")).toString() + QLatin1Char('&')
               + propertyTexts(record).join(QLatin1Char('&'));
    }
}

void CManagerPanelMulti::beforeUpdate(int row, int column, int count)
{
    if (!m_pModel || count < 1)
        return;
    const QStringList first = m_hashUndo.value(row);
    m_bAlreadyCaptured = first.size() >= 5 && first.at(3).toInt() == column;
    if (!m_bAlreadyCaptured) {
        for (int r = row; r < row + count; ++r) {
            if (r < 0 || r >= m_pModel->rowCount())
                continue;
            m_hashUndo.insert(r, {QString::number(m_nControllerId), QString::number(m_nCurrentPanel),
                                  QString::number(r), QString::number(column),
                                  capturedValue(m_pModel->record(r), column)});
        }
    }
    if (!m_hashUndo.isEmpty())
        emit sendUnDoEvent(true);
}

// Writes every row of the range or none: a range reaching past the panel's
// outputs, or a property text without its two codes, changes nothing.
bool CManagerPanelMulti::writeRows(const QString &text, int first, int rows, int column)
{
    if (first < 0 || rows < 1 || first + rows > m_pModel->rowCount()) {
        qWarning() << "multi-line panels: rows" << first << "to" << first + rows - 1 << "of panel" << m_nCurrentPanel
                   << "do not all exist; nothing written";
        return false;
    }
    if (isPropertyColumn(column)) {
        const QStringList parts = text.split(QLatin1Char('&'));
        if (parts.size() < 2) {
            qWarning().noquote() << "multi-line panels: property text without \"&\" refused:" << text;
            return false;
        }
        m_listPropertyParts = parts;
    }
    std::unique_ptr<QProgressDialog> progress;
    if (rows == m_nKeysPerPanel) {
        progress = std::make_unique<QProgressDialog>(QObject::tr("保存中..."), QObject::tr("取消"), 0, rows);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    for (int r = first; r < first + rows; ++r) {
        if (progress)
            progress->setValue(r - first + 1);
        QSqlRecord record = m_pModel->record(r);
        switch (column) {
        case 2: R::setField(record, QStringLiteral("zoneno"), text.left(6)); break;
        case 3: R::setField(record, QStringLiteral("zonelocalNo"), text.toInt()); break;
        case 4: R::setField(record, QStringLiteral("devicetype"), text.left(3).toInt()); break;
        case 7: R::setField(record, QStringLiteral("Description"), text); break;
        default:
            R::setField(record, QStringLiteral("config3"), m_listPropertyParts.at(0));
            R::setField(record, QStringLiteral("config4"), m_listPropertyParts.at(1));
            break;
        }
        m_pModel->setRecord(r, record);
        qDebug() << "receiveUpdate----" << r << column << text;
    }
    return true;
}

void CManagerPanelMulti::receiveUpdate(QString text, int firstRow, int count, int column)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    const bool singleRow = firstRow == -1 && count >= 0;
    if (writeRows(text, singleRow ? count : firstRow, singleRow ? 1 : count, column))
        restartSave();
}

void CManagerPanelMulti::restartSave()
{
    if (!m_saveTimer.isActive())
        m_saveTimer.start(kSaveIntervalMs, this);
    m_nTicks = 0;
}

void CManagerPanelMulti::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_saveTimer.timerId()) {
        CManager::timerEvent(event);
        return;
    }
    if (++m_nTicks < kQuietTicks)
        return;
    m_saveTimer.stop();
    DataSubmit();
}

// Uploads may fill panels other than the one on show: every panel with
// unsaved rows is saved.
void CManagerPanelMulti::DataSubmit()
{
    m_pUploadTimer->stop();
    CGlobal::instance()->setModified(false);
    for (QSqlTableModel *model : qAsConst(m_hashModels)) {
        if (model && model->isDirty() && !CGlobal::instance()->submitModel(model)) {
            CGlobal::instance()->setModified(true);
            warnSaveFailed();
        }
    }
}

bool CManagerPanelMulti::undo()
{
    if (!m_pModel)
        return false;
    QList<int> applied;
    for (auto it = m_hashUndo.cbegin(); it != m_hashUndo.cend(); ++it) {
        const QStringList &entry = it.value();
        if (entry.size() < 5 || entry.at(0).toInt() != m_nControllerId || entry.at(1).toInt() != m_nCurrentPanel)
            continue;
        const int r = entry.at(2).toInt();
        const int column = entry.at(3).toInt();
        const QString value = entry.at(4);
        if (r < 0 || r >= m_pModel->rowCount())
            continue;
        QSqlRecord record = m_pModel->record(r);
        switch (column) {
        case 2:
            R::setField(record, QStringLiteral("zoneno"), value.left(6));
            setCell(r, 2, R::zoneCell(R::padded(value, 6)));
            break;
        case 3:
            R::setField(record, QStringLiteral("zonelocalNo"), value.toInt());
            setCell(r, 3, R::padded(value, 2));
            break;
        case 4:
            R::setField(record, QStringLiteral("devicetype"), value.toInt());
            setCell(r, 4, R::deviceTypeCell(value.toInt()));
            break;
        case 7:
            R::setField(record, QStringLiteral("Description"), value);
            setCell(r, 7, value);
            break;
        default:
            m_listPropertyParts = value.split(QLatin1Char('&'));
            // Empty codes stay empty (NULL), as a new output has them.
            R::setField(record, QStringLiteral("config3"),
                        m_listPropertyParts.value(0).isEmpty() ? QVariant() : QVariant(m_listPropertyParts.value(0)));
            R::setField(record, QStringLiteral("config4"),
                        m_listPropertyParts.value(1).isEmpty() ? QVariant() : QVariant(m_listPropertyParts.value(1)));
            setCell(r, 5, m_listPropertyParts.value(2));
            setCell(r, 6, m_listPropertyParts.value(3));
            break;
        }
        m_pModel->setRecord(r, record);
        applied << it.key();
    }
    if (!CGlobal::instance()->submitModel(m_pModel)) {
        warnSaveFailed();
        return false;
    }
    for (int key : qAsConst(applied))
        m_hashUndo.remove(key);
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    return false;
}

void CManagerPanelMulti::receiveEvent(QVariant value)
{
    CManager::receiveEvent(value);
    CEvent event;
    if (takeEvent(value, &event) && event.m_nCommand == 9 && event.m_uchKind == BranchMultiLine)
        upLoadDataUpdate(event);
}

void CManagerPanelMulti::receiveData(QVariant device)
{
    CManager::receiveData(device);
}

void CManagerPanelMulti::upLoadDataUpdate(CEvent event)
{
    const int panelNo = event.m_uchAddress;
    const int row = event.m_uchFirst - 1;
    const QString packed = event.m_strText3;
    // The panel's own rows, whichever panel is on show.
    QSqlTableModel *model = m_hashModels.value(panelNo);
    if (!model || row < 0 || row >= model->rowCount() || packed.size() < 11) {
        qWarning().noquote() << "multi-line panels: uploaded output" << event.m_uchFirst << "of panel" << panelNo
                             << "has no stored row or no data; ignored";
        return;
    }
    m_pUploadTimer->start(kUploadDelayMs);
    QSqlRecord record = model->record(row);
    R::setField(record, QStringLiteral("Description"), event.m_strText2);
    R::setField(record, QStringLiteral("zoneno"), R::padded(packed.mid(0, 6), 6));
    R::setField(record, QStringLiteral("devicetype"), packed.mid(8, 3));
    R::setField(record, QStringLiteral("zonelocalNo"), packed.mid(6, 2));
    R::setField(record, QStringLiteral("config3"), event.m_nNumber4);
    R::setField(record, QStringLiteral("config4"), event.m_nNumber5);
    model->setRecord(row, record);
}

CDevice CManagerPanelMulti::toDevice(QSqlRecord record)
{
    CDevice device;
    device.m_nControllerId = record.value(QStringLiteral("controllerId")).toInt();
    device.m_uchLoopId = static_cast<quint8>(record.value(QStringLiteral("loopId")).toInt());
    device.m_uchOneCode = static_cast<quint8>(record.value(QStringLiteral("devonecode")).toInt());
    device.m_uchDevType = static_cast<quint8>(record.value(QStringLiteral("DeviceType")).toInt());
    device.m_uchConfig3 = static_cast<quint8>(record.value(QStringLiteral("config3")).toInt());
    device.m_uchConfig4 = static_cast<quint8>(record.value(QStringLiteral("config4")).toInt());
    device.m_strCode = R::padded(record.value(QStringLiteral("ZoneNo")).toString(), 6).left(6)
                       + R::padded(record.value(QStringLiteral("ZoneLocalNo")).toString(), 2);
    device.m_strDescription = record.value(QStringLiteral("description")).toString();
    device.m_nOnline = 1;
    device.m_uchRecordKind = 1;
    return device;
}

QSqlRecord CManagerPanelMulti::toRecord(CDevice device)
{
    QSqlRecord record;
    auto add = [&record](const QString &name, const QVariant &value) {
        QSqlField field(name, value.type());
        field.setValue(value);
        record.append(field);
    };
    add(QStringLiteral("devnumber"), device.m_strCode);
    add(QStringLiteral("description"), device.m_strDescription);
    add(QStringLiteral("devtype"), static_cast<int>(device.m_uchDevType));
    add(QStringLiteral("devproperty"), static_cast<int>(device.m_uchConfig3));
    return record;
}
