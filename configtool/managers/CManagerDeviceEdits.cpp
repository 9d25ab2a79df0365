// Cell edits of the device table, the capture of the old values before an
// edit and their undo.

#include "CManagerDevice.h"

#include "CConfig.h"
#include "CDeviceOptionWords.h"
#include "CGlobal.h"
#include "CLoopRowsModel.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QStandardItem>

namespace {

// A row already edited since the last save comes back with only its edited
// fields marked for writing, and setRecord() passes over unmarked fields: a
// second column edited before the delayed save would show in the table and
// never reach the database. Every field of the row is offered; unchanged
// values are left alone by the model.
QSqlRecord editableRecord(const QSqlTableModel *model, int row)
{
    QSqlRecord record = model->record(row);
    for (int i = 0; i < record.count(); ++i)
        record.setGenerated(i, true);
    return record;
}

QString field(const QSqlRecord &record, const char *name)
{
    return record.value(QLatin1String(name)).toString();
}

} // namespace

QStringList CManagerDevice::encodeConfig(int row, const QString &deviceTypeText, bool *known)
{
    m_listProperty1.clear();
    m_listProperty2.clear();
    m_listProperty3.clear();
    const QString text5 = cell(row, 5);
    const QString text6 = cell(row, 6);
    const QString text7 = cell(row, 7);
    m_listProperty1 << text5;
    m_listProperty2 << text6;
    m_listProperty3 << text7;
    const CDeviceOptionWords::Encoding encoding = CDeviceOptionWords::encode(
        m_nControllerType, CDeviceOptionWords::typeCode(deviceTypeText), text5, text6, text7);
    if (known)
        *known = encoding.known;
    return encoding.words;
}

QStringList CManagerDevice::encodeIoModes(const QString &inputMode, const QString &outputMode)
{
    return CDeviceOptionWords::encodeIoModes(inputMode, outputMode);
}

void CManagerDevice::applyTypeDefaults(const QString &deviceTypeText, const QSqlRecord &record, int row)
{
    const int deviceType = CDeviceOptionWords::typeCode(deviceTypeText);
    const QStringList texts = CDeviceOptionWords::typeDefaults(m_nControllerType, deviceType);
    for (int i = 0; i < 3; ++i)
        setCell(row, 5 + i, texts.at(i));
    updateConfig(record, row, deviceType);

    showSwitches(record, row, deviceType);
}

// The PAS and day/night cells of a row of that type show what the stored
// row holds, as the table's own rows do: anything but 1 is off, and a type
// without the switch shows none.
void CManagerDevice::showSwitches(const QSqlRecord &record, int row, int deviceType)
{
    const auto onOff = [](const QString &stored) { return stored == QLatin1String("1") ? onText() : offText(); };
    setCell(row, 8, hasPasProperty(deviceType) ? onOff(field(record, "PASProperty")) : QString());
    if (m_nControllerType == 240)
        setCell(row, 9, hasDayNight(deviceType) ? onOff(field(record, "PanelNo")) : QString());
}

// A later edit of a row's words wins over the reset a type change queued
// for it, which would otherwise run after the rows are saved.
void CManagerDevice::dropQueuedReset(const QSqlRecord &record)
{
    const QString suffix = QStringLiteral(" where id = %1").arg(record.value(QStringLiteral("id")).toLongLong());
    for (int i = m_listPendingSql.size() - 1; i >= 0; --i) {
        if (m_listPendingSql.at(i).endsWith(suffix))
            m_listPendingSql.removeAt(i);
    }
}

void CManagerDevice::writeOptionWords(QSqlRecord *record, int row, const QString &firstType)
{
    const QString type = cell(row, 4);
    if (type != firstType) {
        m_pViewModel->setData(m_pViewModel->index(row, 0), QBrush(QColor(255, 255, 255, 255)), Qt::BackgroundRole);
        return;
    }
    bool known = true;
    const QStringList words = encodeConfig(row, type, &known);
    if (!known) {
        // A text that is no option of its column would store a wrong word.
        qWarning() << "device" << m_nControllerId << m_nLoopId << row + 1 << "keeps its option words:"
                   << m_listProperty1 << m_listProperty2 << m_listProperty3 << "hold no option";
        emit sendWarning(tr("选项无效，保留原有设置！"));
        return;
    }
    dropQueuedReset(*record);
    if (words.size() == 2) {
        record->setValue(QStringLiteral("config3"), words.at(0));
        record->setValue(QStringLiteral("config4"), words.at(1));
    } else {
        record->setValue(QStringLiteral("config3"), 0);
        record->setValue(QStringLiteral("config4"), 0);
    }
}

void CManagerDevice::writeEdit(QSqlRecord *record, int row, int column, const QString &text, const QString &firstType)
{
    switch (column) {
    case 2:
        record->setValue(QStringLiteral("zoneno"), text.left(6));
        break;
    case 3:
        record->setValue(QStringLiteral("zonelocalNo"), text.toInt());
        break;
    case 4: {
        const QString stored = field(*record, "devicetype").rightJustified(3, QLatin1Char('0'));
        if (stored != text.left(3)) {
            applyTypeDefaults(text, *record, row);
            // The row itself carries the new words too: a download reads the
            // kept rows, not the database.
            setTypeDefaultWords(record, CDeviceOptionWords::typeCode(text));
        }
        record->setValue(QStringLiteral("devicetype"), text.left(3).toInt());
        break;
    }
    case 8:
        record->setValue(QStringLiteral("PASProperty"), text);
        break;
    case 9:
        record->setValue(QStringLiteral("PanelNo"), text);
        break;
    case 10:
        record->setValue(QStringLiteral("Description"), text);
        break;
    case 11:
        record->setValue(QStringLiteral("isonline"), text);
        paintRegistration(text, row);
        break;
    default:
        writeOptionWords(record, row, firstType);
        break;
    }
}

void CManagerDevice::openEditProgress(int count)
{
    m_pEditProgressDialog = new QProgressDialog(QString(), tr("取消"), 0, 0);
    m_pEditProgressDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_pEditProgressDialog->setWindowModality(Qt::ApplicationModal);
    m_pEditProgressDialog->show();
    m_nProgressValue = 0;
    m_pEditProgressDialog->setMinimumDuration(0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!m_pEditProgressDialog)
        return;
    m_pEditProgressDialog->setLabelText(tr("保存中..."));
    m_pEditProgressDialog->setMaximum(count);
}

void CManagerDevice::receiveUpdate(QString text, int firstRow, int count, int column)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pViewModel)
        return;
    const QString firstType = cell(firstRow == -1 ? count : firstRow, 4);
    if (!m_pModel)
        return;

    if (firstRow == -1) {
        if (count < 0 || count >= m_pModel->rowCount())
            return;
        QSqlRecord record = editableRecord(m_pModel, count);
        const bool ownRule = (column >= 2 && column <= 4) || (column >= 8 && column <= 11);
        if (ownRule)
            writeEdit(&record, count, column, text, firstType);
        CLoopRowsModel::setRow(m_pModel, count, record);
        scheduleSave();
        return;
    }

    if (m_nDevicesPerLoop == 0)
        m_nDevicesPerLoop = 242;
    const bool wholeLoop = count == m_nDevicesPerLoop;
    if (wholeLoop)
        openEditProgress(count);
    const int rows = m_pModel->rowCount();
    for (int row = firstRow; row < firstRow + count && row < rows; ++row) {
        if (wholeLoop && m_pEditProgressDialog)
            m_pEditProgressDialog->setValue(row + 1);
        QSqlRecord record = editableRecord(m_pModel, row);
        writeEdit(&record, row, column, text, firstType);
        CLoopRowsModel::setRow(m_pModel, row, record);
    }
    if (m_pEditProgressDialog)
        m_pEditProgressDialog->close();
    scheduleSave();
}

// The stored row is kept whole: a type change also resets the option words
// and switches, and every one of them goes back with the row.
void CManagerDevice::beforeUpdate(int row, int column, int count)
{
    Q_UNUSED(column)
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    m_undo.capture(undoScope(), m_pModel, row, count, m_pViewModel ? m_pViewModel->rowCount() : 0);
    if (!m_undo.isEmpty())
        emit sendUnDoEvent(true);
}

QString CManagerDevice::undoScope() const
{
    return CRowUndo::scopeOf(m_nControllerId, m_nLoopId);
}

// The table shows the row as the loop's table is built from what is stored.
void CManagerDevice::showStoredRow(int row)
{
    if (row < 0 || row >= m_pViewModel->rowCount())
        return;
    StoredRows rows = storedRows();
    const QList<QStandardItem *> items = storedRowItems(row, rows);
    for (int column = 0; column < items.size(); ++column)
        m_pViewModel->setItem(row, column, items.at(column));
    if (row < rows.count)
        dropQueuedReset(m_pModel->record(row));
}

bool CManagerDevice::undo()
{
    // Without a table shown there is nothing an undo could be seen to restore.
    if (!m_pModel || !m_pViewModel)
        return false;
    const QList<int> rows = m_undo.restore(undoScope(), m_pModel);
    for (int row : rows)
        showStoredRow(row);
    if (!CGlobal::instance()->submitModel(m_pModel, CLoopRowsModel::submitRows))
        return false;
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    m_undo.forget(undoScope());
    return false;
}
