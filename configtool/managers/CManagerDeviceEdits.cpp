// Cell edits of the device table, the capture of the old values before an
// edit and their undo.

#include "CManagerDevice.h"

#include "CConfig.h"
#include "CDeviceOptionWords.h"
#include "CGlobal.h"
#include "modeDevice.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

const QString kFireTest = QStringLiteral("FT&RoR");

// The parts of a capture joined by "&", with "FT&RoR" kept as one part.
QStringList splitComposite(const QString &composite)
{
    const int fireTest = composite.indexOf(kFireTest);
    if (fireTest <= 0)
        return composite.split(QLatin1Char('&'));
    QStringList parts = composite.left(fireTest - 1).split(QLatin1Char('&'));
    parts << kFireTest;
    const int rest = fireTest + kFireTest.size() + 1;
    if (rest <= composite.size())
        parts << composite.mid(rest);
    return parts;
}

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
        m_pModel->setRecord(count, record);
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
        m_pModel->setRecord(row, record);
    }
    if (m_pEditProgressDialog)
        m_pEditProgressDialog->close();
    scheduleSave();
}

// Option texts are captured from the stored words, never from the cells: an
// editor has written its choice into the cells before the capture is asked for.
QString CManagerDevice::captureOf(const QSqlRecord &record, int column)
{
    const QString amp = QStringLiteral("&");
    const auto storedTexts = [&record, this]() {
        return propertyTexts(field(record, "devicetype"), field(record, "config3"), field(record, "config4"), -1);
    };
    switch (column) {
    case 2:
        return field(record, "zoneno");
    case 3:
        return field(record, "zonelocalNo");
    case 4:
        return (QStringList{field(record, "devicetype"), field(record, "Config3")} + storedTexts()
                + QStringList{field(record, "config4")})
            .join(amp);
    case 8:
        return field(record, "PASProperty");
    case 9:
        return field(record, "PanelNo");
    case 10:
        return field(record, "Description");
    case 11:
        return field(record, "isonline");
    default:
        return (QStringList{field(record, "config3")} + storedTexts() + QStringList{field(record, "config4")})
            .join(amp);
    }
}

void CManagerDevice::beforeUpdate(int row, int column, int count)
{
    if (m_nControllerId != CGlobal::instance()->selectedControllerId() || !m_pModel)
        return;
    const int stored = m_pModel->rowCount();
    const int shown = m_pViewModel ? m_pViewModel->rowCount() : 0;
    for (int k = 0; k < count; ++k) {
        const int r = row + k;
        // A row the table shows without a stored row captures what an empty
        // record gives, which is what the table shows for it.
        if (r < 0 || (r >= stored && r >= shown))
            continue;
        const QSqlRecord record = r < stored ? m_pModel->record(r) : m_pModel->record();
        const QStringList capture{QString::number(m_nControllerId), QString::number(m_nLoopId), QString::number(r),
                                  QString::number(column), captureOf(record, column)};
        m_hashUndo.insert(r, capture);
    }
    if (!m_hashUndo.isEmpty())
        emit sendUnDoEvent(true);
}

void CManagerDevice::restore(const QStringList &capture)
{
    const int row = capture.at(2).toInt();
    const int column = capture.at(3).toInt();
    const QString value = capture.at(4);
    const bool storedRow = row >= 0 && row < m_pModel->rowCount();
    const bool rowCell = row >= 0 && row < m_pViewModel->rowCount();
    if (!storedRow && !rowCell)
        return;
    // Without a stored row only the table is restored: there is no row to write.
    QSqlRecord record = storedRow ? editableRecord(m_pModel, row) : m_pModel->record();
    const auto set = [&](int c, const QString &text) {
        if (rowCell)
            setCell(row, c, text);
    };
    switch (column) {
    case 2: {
        bool found = false;
        const QString zoneNo = value.rightJustified(6, QLatin1Char('0'));
        const QString description = zoneDescription(zoneNo, &found);
        set(2, found ? description + QLatin1Char('(') + zoneNo + QLatin1Char(')') : QString());
        record.setValue(QStringLiteral("zoneno"), value.left(6));
        break;
    }
    case 3:
        set(3, value.rightJustified(2, QLatin1Char('0')));
        record.setValue(QStringLiteral("zonelocalNo"), value.toInt());
        break;
    case 4: {
        const QStringList parts = splitComposite(value);
        const int deviceType = parts.value(0).toInt();
        set(4, parts.value(0).rightJustified(3, QLatin1Char('0')) + QLatin1Char('-')
                   + CConfig::instance()->deviceTypeName(deviceType));
        for (int i = 0; i < 3; ++i)
            set(5 + i, parts.value(2 + i));
        record.setValue(QStringLiteral("devicetype"), deviceType);
        record.setValue(QStringLiteral("config3"), parts.value(1));
        const QString word4 = parts.value(5);
        record.setValue(QStringLiteral("config4"), word4.isEmpty() ? QVariant() : QVariant(word4));
        if (rowCell)
            showSwitches(record, row, deviceType);
        // The reset the type change queued would overwrite the words restored here.
        dropQueuedReset(record);
        break;
    }
    case 8:
    case 9:
        set(column, value == QLatin1String("1") ? onText() : offText());
        record.setValue(column == 8 ? QStringLiteral("PASProperty") : QStringLiteral("PanelNo"), value);
        break;
    case 10:
        set(10, value);
        record.setValue(QStringLiteral("Description"), value);
        break;
    case 11:
        set(11, value == QLatin1String("1") ? tr("   已注册") : tr("   未注册"));
        if (rowCell)
            paintRegistration(value == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0"), row);
        record.setValue(QStringLiteral("isonline"), value);
        break;
    default: {
        const QStringList parts = splitComposite(value);
        for (int i = 0; i < 3; ++i)
            set(5 + i, parts.value(1 + i));
        const QString word3 = parts.value(0);
        record.setValue(QStringLiteral("config3"), word3.isEmpty() ? QStringLiteral("0") : word3);
        if (m_nControllerType != 240) {
            const QString word4 = parts.value(4);
            record.setValue(QStringLiteral("config4"), word4.isEmpty() ? QStringLiteral("0") : word4);
        }
        dropQueuedReset(record);
        break;
    }
    }
    if (storedRow)
        m_pModel->setRecord(row, record);
}

bool CManagerDevice::undo()
{
    // Without a table shown there is nothing an undo could be seen to restore.
    if (!m_pModel || !m_pViewModel)
        return false;
    const QHash<int, QStringList> captures = m_hashUndo;
    QList<int> restored;
    for (auto it = captures.cbegin(); it != captures.cend(); ++it) {
        const QStringList &capture = it.value();
        if (capture.size() != 5 || capture.at(1).toInt() != m_nLoopId || capture.at(0).toInt() != m_nControllerId)
            continue;
        restore(capture);
        restored << it.key();
    }
    if (!CGlobal::instance()->submitModel(m_pModel))
        return false;
    CGlobal::instance()->setModified(false);
    emit sendUnDoEvent(false);
    for (int row : qAsConst(restored))
        m_hashUndo.remove(row);
    return false;
}
