// The device table of a loop: the texts of its rows, built from the loop's
// DeviceInfo rows, the zone descriptions and the device-type catalogue.

#include "CManagerDevice.h"

#include "CConfig.h"
#include "CDeviceOptionWords.h"
#include "CGlobal.h"
#include "CLoopRowsModel.h"
#include "modeDevice.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>

namespace {

// Edits address cells by number: 2 zone, 3 local number, 4 type, 5 to 7 properties, 8 PAS, 9
// day/night, 10 description, 11 registration. The headers and the texts in rowItems() must keep
// this order.
constexpr int kColumns = 13;
constexpr int kDefaultDevicesPerLoop = 242;
const QColor kUnregistered(220, 220, 220, 255);
// The text contains the & that separates the options, so propertyTexts() has to look for it before
// splitting.
const QString kFireTest = QStringLiteral("FT&RoR");

// Types whose third property text is always empty.
const QStringList &twoOptionTypes()
{
    // Codes are stored with three digits and must be compared in that form: "74" would not match
    // "074".
    static const QStringList types{
        "074", "153", "154", "155", "162", "180", "181", "182", "183", "184", "185",
        "186", "190", "191", "194", "195", "196", "197", "198", "199", "200", "201",
        "202", "203", "204", "205", "206", "207", "208", "209", "031", "032", "082",
        "083", "084", "072", "161", "187", "188", "189", "192", "193"};
    return types;
}

// Fills with zeros on the left and never shortens: "5" at width 3 gives "005", and an empty text
// at width 6 gives "000000".
QString pad(const QString &text, int width)
{
    return text.rightJustified(width, QLatin1Char('0'));
}

bool isDetectorCode(const QString &code)
{
    return code == QLatin1String("023") || code == QLatin1String("050");
}

} // namespace

// The leading blanks are part of the cell text, so a comparison with a cell needs this function
// and not the bare word.
QString CManagerDevice::onText()
{
    return tr("   开");
}

QString CManagerDevice::offText()
{
    return tr("   关");
}

// Stores the model under its loop id without making it current; getModel() does that afterwards.
void CManagerDevice::createLoopModel(int controllerId, int loopId)
{
    QSqlTableModel *model = newLoopModel(
        QStringLiteral("loopid=%1 and type=0 and ControllerId=%2").arg(loopId).arg(controllerId), true);
    model->select();
    m_hashModels.insert(loopId, model);
}

// Edits still waiting for the delayed save belong to the loop shown; they are
// written before another table takes its place instead of being dropped by
// the new select.
void CManagerDevice::flushPendingEdits()
{
    // The timer alone is not enough to go by: after a failed save it can be idle while edits or
    // queued statements still wait.
    const bool dirty = CLoopRowsModel::hasEdits(m_pModel);
    if (!isQuietSavePending() && !dirty && m_listPendingSql.isEmpty())
        return;
    // Stopped first, so the timer does not fire again for edits that are being saved now.
    stopQuietSave();
    saveNow();
}

QAbstractItemModel *CManagerDevice::getModel(int loopId, int controllerId)
{
    // Must come before m_nLoopId and m_pModel change, because saveNow() writes the model that is
    // current at that moment.
    flushPendingEdits();
    m_nLoopId = loopId;
    m_pViewModel = new modeDevice(4, this);
    m_pViewModel->setColumnCount(kColumns);
    auto *proxy = new QSortFilterProxyModel(this);
    qDebug() << "---------------------------------------------0: <<<<<<";
    m_nControllerId = controllerId;
    // Without a real loop the caller gets an empty table of 13 columns, with no headers set and no
    // rows.
    if (loopId <= 0) {
        proxy->setSourceModel(m_pViewModel);
        return proxy;
    }

    const QStringList headers{tr("回路"), tr("一次码"), tr("分区"),  tr("区内码"), tr("设备类型"),
                              tr("属性1"), tr("属性2"),  tr("属性3"), tr("PAS"),    tr("昼/夜"),
                              tr("描述"), tr("注册"),   tr("脏度值")};
    for (int column = 0; column < kColumns; ++column)
        m_pViewModel->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);

    if (!m_hashModels.contains(loopId))
        createLoopModel(controllerId, loopId);
    m_pModel = m_hashModels.value(loopId);
    // On a model that already holds rows, setFilter() selects again, which drops unsubmitted
    // edits; that is why they were flushed above.
    m_pModel->setFilter(
        QStringLiteral("loopid=%1 and type=0 and  ControllerId = %2").arg(loopId).arg(controllerId));
    // Only a model that was never selected, or whose select failed, still needs this; the others
    // were just read again by setFilter().
    if (!m_pModel->query().isActive())
        m_pModel->select();

    QSqlQuery name;
    name.prepare(QStringLiteral("select ControllerName,ControllerId,Description from ControllerInfo "
                                "where ControllerID=?"));
    name.addBindValue(QString::number(controllerId));
    if (name.exec() && name.next())
        m_strControllerName = name.value(0).toString();
    // Depends on the name read just above; if that query fails, the name from an earlier call is
    // used.
    m_nDevicesPerLoop = CConfig::instance()->controllerTypeEntry(m_strControllerName).deviceInLoop;
    if (m_nDevicesPerLoop == 0)
        m_nDevicesPerLoop = kDefaultDevicesPerLoop;

    // The table always gets m_nDevicesPerLoop rows, whatever is stored: with 100 stored rows and a
    // size of 242, rows 100 to 241 are built from empty values. The zone cache lives only for this
    // build.
    StoredRows rows = storedRows();
    // The rows go in before the proxy watches the table: one reset instead
    // of one insertion per row.
    for (int row = 0; row < m_nDevicesPerLoop; ++row)
        m_pViewModel->appendRow(storedRowItems(row, rows));
    proxy->setSourceModel(m_pViewModel);
    return proxy;
}

// Needs a current model. The order of the names below is the order in which storedValues() reads
// them, so a new column has to be added in both places.
CManagerDevice::StoredRows CManagerDevice::storedRows() const
{
    StoredRows rows;
    rows.count = m_pModel->rowCount();
    const QSqlRecord fields = m_pModel->record();
    // A column the table lacks gives -1 here, which storedValues() turns into an empty value.
    for (const char *name : {"loopid", "devonecode", "ZoneNo", "ZoneLocalNo", "devicetype", "config3", "config4",
                             "PASProperty", "PanelNo", "Description", "IsOnline"})
        rows.columns << fields.indexOf(QLatin1String(name));
    // Prepared once and run again with a new number for each zone not yet cached.
    rows.zoneQuery.prepare(QStringLiteral("select description,zoneno from zoneinfo where zoneno = ?"));
    return rows;
}

QList<QStandardItem *> CManagerDevice::storedRowItems(int row, StoredRows &rows)
{
    const RowValues values = row < rows.count ? storedValues(row, rows.columns) : RowValues();
    return rowItems(values, row, &rows.zoneQuery, &rows.zones);
}

CManagerDevice::RowValues CManagerDevice::storedValues(int row, const QVector<int> &columns) const
{
    const auto value = [&](int field) {
        const int column = columns.at(field);
        // Read through the model, so edits that are not yet submitted show as well.
        return column < 0 ? QVariant() : m_pModel->data(m_pModel->index(row, column), Qt::EditRole);
    };
    // The values fill RowValues by position, so they must follow the order of its members.
    return {value(0), value(1), value(2), value(3), value(4),  value(5),
            value(6), value(7), value(8), value(9), value(10)};
}

QList<QStandardItem *> CManagerDevice::rowItems(const RowValues &values, int row, QSqlQuery *zoneQuery,
                                                QHash<QString, QString> *zones)
{
    QStringList texts;
    texts.reserve(kColumns);
    texts << values.loopId.toString() << values.oneCode.toString();

    const QString zoneNo = values.zoneNo.toString();
    // The padded number is the cache key, so "12" and "000012" share one lookup.
    const QString paddedZone = pad(zoneNo, 6);
    auto known = zones->constFind(paddedZone);
    if (known == zones->cend())
        known = zones->insert(paddedZone, zoneDescription(paddedZone, nullptr, zoneQuery));
    const QString description = known.value();
    // Shows the number as stored, not padded: zone 12 described as "Hall" gives "Hall(12)". A zone
    // without a description leaves the cell empty even though the row has a number.
    texts << (description.isEmpty() ? QString() : description + QLatin1Char('(') + zoneNo + QLatin1Char(')'));
    // Local number 7 shows as "007" on a 250 controller and as "07" on others; a missing one shows
    // as zeros.
    texts << pad(values.zoneLocalNo.toString(), m_nControllerType == 250 ? 3 : 2);

    const QString storedType = values.deviceType.toString();
    const int deviceType = storedType.toInt();
    texts << typeText(deviceType);
    texts << propertyTexts(storedType, values.config3.toString(), values.config4.toString(), row);

    const auto onOff = [](const QVariant &value) { return value.toString() == QLatin1String("1") ? onText() : offText(); };
    texts << (hasPasProperty(deviceType) ? onOff(values.pas) : QString());
    texts << (hasDayNight(deviceType) ? onOff(values.panelNo) : QString());
    texts << values.description.toString();
    const bool registered = values.isOnline.toString() == QLatin1String("1");
    texts << (registered ? tr("已注册") : tr("未注册")) << QString();

    // The items have no owner yet: the caller must hand them to a table, as appendRow() and
    // setItem() do.
    QList<QStandardItem *> items;
    items.reserve(kColumns);
    for (int column = 0; column < kColumns; ++column) {
        auto *item = new QStandardItem;
        item->setData(texts.at(column), Qt::EditRole);
        // The last column keeps its background, as in paintRegistration(). Rows past the stored
        // ones have no registration value and so turn grey too.
        if (!registered && column < 12)
            item->setData(QBrush(kUnregistered), Qt::BackgroundRole);
        items << item;
    }
    return items;
}

// A prepared query must have one placeholder and the description as its first column. The found
// flag tells a missing zone from one whose description is empty.
QString CManagerDevice::zoneDescription(const QString &zoneNo, bool *found, QSqlQuery *prepared)
{
    QSqlQuery own;
    QSqlQuery &query = prepared ? *prepared : own;
    if (!prepared)
        query.prepare(QStringLiteral("select description,zoneno from zoneinfo where zoneno = ?"));
    query.addBindValue(zoneNo);
    const bool hasRow = query.exec() && query.next();
    if (found)
        *found = hasRow;
    const QString description = hasRow ? query.value(0).toString() : QString();
    // Ends the result so that a shared query can run again; the description has to be copied out
    // before this.
    query.finish();
    return description;
}

QString CManagerDevice::typeText(int deviceType) const
{
    const auto &types = CConfig::instance()->m_mapDeviceType;
    const auto it = types.constFind(deviceType);
    // A code the catalogue lacks is shown as it is, never as another type.
    if (it == types.cend())
        return deviceType > 0 ? tr("%1-未知类型").arg(pad(QString::number(deviceType), 3)) : QString();
    // writeEdit() reads the type back from the first three characters, so the code has to lead and
    // be padded: type 1 starts with "001-".
    return pad(QString::number(deviceType), 3) + QLatin1Char('-') + it->name;
}

bool CManagerDevice::hasPasProperty(int deviceType) const
{
    // For 240 the list holds codes as plain numbers, so "1" is looked up and not "001". Other
    // controllers take the flag from the catalogue, and an unknown type has no PAS.
    if (m_nControllerType == 240)
        return CGlobal::instance()->pasDeviceTypes.contains(QString::number(deviceType));
    const auto &types = CConfig::instance()->m_mapDeviceType;
    const auto it = types.constFind(deviceType);
    return it != types.cend() && it->isPASProperty;
}

bool CManagerDevice::hasDayNight(int deviceType)
{
    return deviceType == 1 || deviceType == 51 || deviceType == 52;
}

QStringList CManagerDevice::propertyTexts(const QString &deviceType, const QString &config3,
                                          const QString &config4, int row)
{
    const int typeNumber = deviceType.toInt();
    QString option = config3 + config4;
    // On a 240 controller two zero words count as unset and show the type's defaults. Other
    // controllers look "00" up like any other pair and show blanks only when both words are empty.
    if (m_nControllerType == 240 && option == QLatin1String("00"))
        option.clear();
    if (option.isEmpty()) {
        if (m_nControllerType == 240)
            return CDeviceOptionWords::typeDefaults(240, typeNumber);
        return {QString(), QString(), QString()};
    }

    const QString code = pad(deviceType, 3);
    const bool detector = isDetectorCode(code) && m_nControllerType == 250;
    // Passing the word through a number makes "02" and "2" the same, and turns an empty word into
    // "0".
    const QString word3 = detector ? QString::number(config3.toInt()) : config3;
    // Formatting a line per row costs more than the row itself when the log drops it.
    if (row >= 0 && QLoggingCategory::defaultCategory()->isDebugEnabled())
        qDebug() << "---------------------------------------------4------" << row;
    // The slashes keep the words 1 and 12 apart from 11 and 2. The controller type is not in the
    // key because it is fixed for this manager.
    const QString key = code + QLatin1Char('/') + word3 + QLatin1Char('/') + config4;
    auto cached = m_hashPropertyTexts.constFind(key);
    if (cached == m_hashPropertyTexts.cend()) {
        // Uploaded words are arbitrary: the cache must not grow without bound.
        if (m_hashPropertyTexts.size() > 1024)
            m_hashPropertyTexts.clear();
        cached = m_hashPropertyTexts.insert(key, CGlobal::instance()->devicePropertyText(0, code, word3, config4));
    }
    const QString text = cached.value();

    QStringList parts;
    QString third;
    const int fireTest = text.indexOf(kFireTest);
    // A text "a&b&FT&RoR" gives a, b and FT&RoR; splitting it whole would tear the last option in
    // two.
    if (fireTest > 0) {
        parts = text.left(fireTest).split(QLatin1Char('&'));
        third = kFireTest;
    } else {
        parts = text.split(QLatin1Char('&'));
        if (!twoOptionTypes().contains(code) && m_nControllerType == 250)
            third = parts.value(1);
        // Has to follow the check above, which has already set the third text for these codes:
        // from "a&b&c" a detector ends up with c.
        if (detector)
            third = parts.value(2);
        if (m_nControllerType == 240)
            third = typeNumber == 2 ? parts.value(2) : QString();
    }
    // value() gives an empty text for a part that is not there, so short texts need no check.
    return {parts.value(0), parts.value(1), third};
}

// Changes only the table shown, not the stored row. Unlike cell(), it needs an existing view
// model.
void CManagerDevice::setCell(int row, int column, const QString &text)
{
    m_pViewModel->setData(m_pViewModel->index(row, column), text, Qt::EditRole);
}

// Without a table, or for a cell outside it, the result is an empty text.
QString CManagerDevice::cell(int row, int column) const
{
    return m_pViewModel ? m_pViewModel->index(row, column).data(Qt::EditRole).toString() : QString();
}

void CManagerDevice::paintRegistration(const QString &registered, int row)
{
    const QBrush brush(registered == QLatin1String("1") ? QColor(255, 255, 255, 255) : kUnregistered);
    for (int column = 0; column < 12; ++column)
        m_pViewModel->setData(m_pViewModel->index(row, column), brush, Qt::BackgroundRole);
}
