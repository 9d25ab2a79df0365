/*
 * Runs a select statement and turns its rows into text cells of one workbook sheet. writeSheet
 * classifies the columns by their headings, then convertCell keeps a value, names a device type or
 * asks propertyText for one of a device's texts. Those texts are computed once per id and cached.
 * The caches and the current sheet name are state of the running sheet, reset by writeSheet,
 * because the same device can read differently on another sheet. The workbook has to be open
 * before a sheet is written.
 */
#include "QWriteToExcel.h"

#include "CConfig.h"
#include "CGlobal.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

namespace {

const QString kRecordTable = QStringLiteral("RecordInfo");
// Must equal the title writeDeviceSheets gives the sheet, since computePropertyTexts chooses its
// branch by comparing the two.
const QString kPanelSheet = QStringLiteral("直控盘信息表");
// The columns of a device row its property texts are made from.
const QString kDeviceFields =
    QStringLiteral("select id, DeviceType, PASProperty, PanelNo, config3, config4 from DeviceInfo ");

// "7" becomes "007"; a text of three or more characters stays as it is.
QString padded3(const QString &text)
{
    return text.rightJustified(3, QLatin1Char('0'));
}

QString part(const QStringList &parts, int index)
{
    // value() gives an empty string for an index past the end, so an option text with too few
    // words leaves the property empty.
    return parts.value(index);
}

// KorSeries device types whose third property is left empty.
bool hasNoThirdProperty(const QString &d3)
{
    static const QStringList fixed{"031", "032", "072", "074", "082", "083", "084",
                                   "153", "154", "155", "161", "162"};
    if (fixed.contains(d3))
        return true;
    const int type = d3.toInt();
    return type >= 180 && type <= 209;
}

} // namespace

QString QWriteToExcel::workbookFileName(const QString &chosen)
{
    // An empty name stays empty, so that openWorkbook still refuses it. "plan.XLSX" is kept, while
    // "plan.xls" becomes "plan.xls.xlsx".
    if (chosen.isEmpty() || chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1String(".xlsx");
}

// A parent that is not a widget leaves m_mainWindow null. The default look-up captures this and
// reads m_projectDB when it is called, not here.
QWriteToExcel::QWriteToExcel(QObject *parent, const QSqlDatabase &projectDatabase)
    : QWriteToDevice(parent)
    , m_mainWindow(qobject_cast<QWidget *>(parent))
    , m_projectDB(projectDatabase)
    , m_controllerId(CGlobal::instance()->selectedControllerId())
{
    m_boardMapLookup = [this](int controllerId) {
        return boardMapFromDatabase(m_projectDB, controllerId);
    };
}

QWriteToExcel::~QWriteToExcel() = default;

bool QWriteToExcel::openWorkbook(const QString &fileName)
{
    if (m_isOpen)
        return true;
    if (fileName.isEmpty())
        return false;
    if (!m_workbook.open(fileName)) {
        qWarning().noquote() << "the workbook" << fileName << "cannot be created:" << m_workbook.errorText();
        return false;
    }
    m_isOpen = true;
    return true;
}

bool QWriteToExcel::writeSheet(const QString &sql, const QString &sheetName)
{
    QSqlQuery source(m_projectDB);
    // Has to be set before exec(); the rows are read once from first to last, so the driver need
    // not keep them.
    source.setForwardOnly(true);
    // A sheet left out makes the export incomplete: the caller must not
    // report it as done.
    if (!source.exec(sql)) {
        qWarning().noquote() << "export query failed:" << source.lastError().text() << sql;
        ++m_nMissingSheets;
        return false;
    }
    // One read transaction for the sheet's statement and the property look-ups.
    const bool reading = m_projectDB.transaction();
    m_sheetName = sheetName;
    // Property texts depend on the sheet's name, so texts cached for the previous sheet must not
    // be reused. Clearing the flag as well makes deviceRow read the controller's rows again.
    m_propertyCache.clear();
    m_deviceRows.clear();
    m_bDeviceRowsRead = false;
    qDebug().noquote() << "Input strSQL" << sql;

    const QSqlRecord record = source.record();
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    // One kind per column, worked out before the rows, spares comparing headings for every cell.
    QVector<int> kinds;
    for (const QString &column : qAsConst(columns))
        kinds << cellKind(column);
    const bool added = m_workbook.addSheet(sheetName);
    if (!added) {
        // Nothing of this sheet can be written; later sheets still can.
        qWarning().noquote() << "the sheet" << sheetName << "cannot be added to the workbook";
        ++m_nMissingSheets;
    } else if (!columns.isEmpty()) {
        m_workbook.writeRow(columns);
        QStringList cells;
        while (source.next()) {
            cells.clear();
            for (int i = 0; i < columns.size(); ++i)
                cells << convertCell(kinds.at(i), source.value(i).toString());
            // Counts data rows, not the heading row; exportProject uses the sum over its sheets to
            // tell whether there was anything to export.
            if (m_workbook.writeRow(cells))
                ++m_rowCount;
        }
    }
    // An id that was not found leaves the look-up statement unfinished; finish() releases it but
    // keeps it prepared for the next sheet.
    if (m_deviceQuery)
        m_deviceQuery->finish();
    // Commits just the transaction begun here; if transaction() failed, there is none of ours to
    // end.
    if (reading)
        m_projectDB.commit();
    return added;
}

// The headings are the aliases given in the export statements. The property columns all select the
// device id there, so a heading changed in a statement but not here would put the bare id into the
// cells.
int QWriteToExcel::cellKind(const QString &column)
{
    if (column == QStringLiteral("属性1") || column == QStringLiteral("输出属性"))
        return 1;
    if (column == QStringLiteral("属性2") || column == QStringLiteral("检线使能"))
        return 2;
    if (column == QStringLiteral("属性3"))
        return 3;
    if (column == QLatin1String("PAS"))
        return 4;
    if (column == QStringLiteral("昼夜模式"))
        return 5;
    if (column == QStringLiteral("设备类型"))
        return DeviceTypeCell;
    return PlainCell;
}

// For the property kinds, value is a DeviceInfo id and not a text to show.
QString QWriteToExcel::convertCell(int kind, const QString &value)
{
    if (kind == PlainCell)
        return value;
    if (kind != DeviceTypeCell)
        return propertyText(value, kind);
    // In records an unknown type keeps its stored value. On the other sheets the number comes
    // first, so type 2 gives "002-" and then its name.
    if (m_tableName == kRecordTable)
        return m_deviceTypeNames.value(value.toInt(), value);
    return QStringLiteral("%1-").arg(value, 3, QLatin1Char('0')) + CConfig::instance()->deviceTypeName(value.toInt());
}

// The first request for an id computes all five texts and the other four come from the cache. The
// empty texts of an unknown id are cached too.
QString QWriteToExcel::propertyText(const QString &id, int kind)
{
    auto cached = m_propertyCache.constFind(id);
    if (cached == m_propertyCache.cend())
        cached = m_propertyCache.insert(id, computePropertyTexts(id));
    switch (kind) {
    case 1: return cached->first;
    case 2: return cached->second;
    case 3: return cached->third;
    case 4: return cached->pas;
    case 5: return cached->dayNight;
    default: return QString();
    }
}

// Reads the device's row, sets the two switch texts, then takes the property words from the option
// text, which separates them with '&'. A device that is not found gives five empty texts.
QWriteToExcel::PropertyTexts QWriteToExcel::computePropertyTexts(const QString &id)
{
    PropertyTexts texts;
    DeviceFields row;
    if (!deviceRow(id, &row))
        return texts;
    const int type = row.type;
    CConfig *config = CConfig::instance();
    const int family = config->controllerType();
    const QString on = QObject::tr("   开");
    const QString off = QObject::tr("   关");

    bool pas = false;
    // Family 240 keeps its PAS types as a list of number strings; other families have a flag per
    // type, and a type missing from the map counts as having no PAS.
    if (family == 240) {
        pas = CGlobal::instance()->pasDeviceTypes.contains(QString::number(type));
    } else {
        const auto it = config->m_mapDeviceType.constFind(type);
        pas = it != config->m_mapDeviceType.cend() && it->isPASProperty;
    }
    // A type without PAS leaves the cell empty, which differs from the "off" text of a type that
    // has it switched off.
    if (pas)
        texts.pas = row.pas == QLatin1String("1") ? on : off;
    if (type == 1 || type == 51 || type == 52)
        texts.dayNight = row.panelNo == QLatin1String("1") ? on : off;

    QString c3 = row.config3;
    const QString c4 = row.config4;
    QString code = c3 + c4;
    // For this family two zeros mean the same as no configuration, so the device gets the default
    // texts further down.
    if (family == 240 && code == QLatin1String("00"))
        code.clear();
    const QString d3 = padded3(QString::number(type));

    // This sheet has two property columns, so the third text stays empty, and its option text is
    // asked for with mode 1 instead of 0.
    if (m_sheetName == kPanelSheet) {
        if (!code.isEmpty()) {
            const QStringList parts = optionText(1, d3, c3, c4).split(QLatin1Char('&'));
            texts.first = part(parts, 0);
            texts.second = part(parts, 1);
        }
        return texts;
    }
    if (code.isEmpty()) {
        if (family == 240) {
            if (type == 1 || type == 51 || type == 52) {
                texts.first = QObject::tr("灵敏度1级");
                texts.second = QObject::tr("Led正常");
            } else if (type == 2) {
                texts.second = QObject::tr("Led开启");
                texts.third = QObject::tr("定温");
            } else if (type == 3) {
                texts.second = QObject::tr("Led正常");
            }
        }
        return texts;
    }
    const bool level = d3 == QLatin1String("023") || d3 == QLatin1String("050");
    // Drops leading zeros before the look-up: "07" becomes "7", and an empty text becomes "0".
    if (family == 250 && level)
        c3 = QString::number(c3.toInt());
    const QString text = optionText(0, d3, c3, c4);
    const QString heat = QStringLiteral("FT&RoR");
    const int heatAt = text.indexOf(heat);
    if (heatAt > 0) {
        // The heat phrase contains the separator itself, so it is cut off before splitting.
        // "A&B&FT&RoR" gives A, B and the whole phrase as the third text.
        const QStringList parts = text.left(heatAt).split(QLatin1Char('&'));
        texts.first = part(parts, 0);
        texts.second = part(parts, 1);
        texts.third = heat;
        return texts;
    }
    const QStringList parts = text.split(QLatin1Char('&'));
    texts.first = part(parts, 0);
    texts.second = part(parts, 1);
    if (family == 250) {
        // Both level types have a third word of their own. Other types of this family repeat the
        // second word, so "A&B" gives B twice, unless the type is listed as having no third
        // property.
        if (level)
            texts.third = part(parts, 2);
        else if (!hasNoThirdProperty(d3))
            texts.third = part(parts, 1);
    } else if (type == 2) {
        // The Orvx heat detector's third word is its own (定温/差定温), as the table shows it.
        texts.third = part(parts, 2);
    }
    return texts;
}

QWriteToExcel::DeviceFields QWriteToExcel::deviceFields(const QSqlQuery &query)
{
    DeviceFields fields;
    // The indexes follow the select list of kDeviceFields; index 0 is the id, which deviceRow uses
    // as the key.
    fields.type = query.value(1).toInt();
    fields.pas = query.value(2).toString();
    fields.panelNo = query.value(3).toString();
    fields.config3 = query.value(4).toString();
    fields.config4 = query.value(5).toString();
    return fields;
}

// Looks in the selected controller's rows first and asks the database for a single id that is not
// among them. On false, row is left unchanged.
bool QWriteToExcel::deviceRow(const QString &id, DeviceFields *row)
{
    if (!m_bDeviceRowsRead) {
        // Set before the query runs, so a failed read is not repeated for each id; the single
        // look-up then serves the sheet.
        m_bDeviceRowsRead = true;
        QSqlQuery all(m_projectDB);
        all.setForwardOnly(true);
        all.prepare(kDeviceFields + QStringLiteral("where ControllerID = ?"));
        all.addBindValue(m_controllerId);
        if (all.exec()) {
            while (all.next())
                m_deviceRows.insert(all.value(0).toString(), deviceFields(all));
        }
    }
    const auto it = m_deviceRows.constFind(id);
    if (it != m_deviceRows.cend()) {
        *row = it.value();
        return true;
    }
    if (!m_deviceQuery) {
        m_deviceQuery = std::make_unique<QSqlQuery>(m_projectDB);
        m_deviceQuery->prepare(kDeviceFields + QStringLiteral("where id = ?"));
    }
    m_deviceQuery->bindValue(0, id);
    if (!m_deviceQuery->exec() || !m_deviceQuery->next())
        return false;
    *row = deviceFields(*m_deviceQuery);
    m_deviceQuery->finish();
    return true;
}

QString QWriteToExcel::optionText(int mode, const QString &d3, const QString &c3, const QString &c4)
{
    // The separators keep different arguments apart: without them "1" with "23" and "12" with "3"
    // would share a key.
    const QString key = QString::number(CConfig::instance()->controllerType()) + QLatin1Char('|')
        + QString::number(mode) + QLatin1Char('|') + d3 + QLatin1Char('|') + c3
        + QLatin1Char('|') + c4;
    auto it = m_optionTextCache.constFind(key);
    if (it == m_optionTextCache.cend())
        it = m_optionTextCache.insert(key, CGlobal::instance()->devicePropertyText(mode, d3, c3, c4));
    return it.value();
}

// A failed query gives an empty map, from which boardFilter builds no loop condition. If a PanelNo
// occurs twice, the later row replaces the earlier one.
QWriteToExcel::BoardMap QWriteToExcel::boardMapFromDatabase(const QSqlDatabase &database,
                                                          int controllerId)
{
    BoardMap boards;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("select PanelNo, PanelName, PanelType from PanelInfo where "
                                 "ControllerID = ? and (PanelType = 6 or PanelType = 106) "
                                 "order by PanelNo"));
    query.addBindValue(controllerId);
    if (!query.exec()) {
        qWarning().noquote() << "boards of controller" << controllerId << "cannot be read:"
                             << query.lastError().text();
        return boards;
    }
    while (query.next()) {
        const int slot = query.value(0).toInt();
        BoardEntry entry;
        // A PanelName of 99 overrides the stored type, so such a slot adds no loops to the filter.
        entry.type = quint8(query.value(1).toInt() == 99 ? 99 : query.value(2).toInt());
        entry.firstLoop = quint8(slot);
        boards.insert(slot, entry);
    }
    return boards;
}
