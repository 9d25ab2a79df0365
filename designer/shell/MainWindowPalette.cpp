// The main window's palette: the controller, loop, zone and type filters
// and the device entries they select.
#include "MainWindow.h"

#include "CDevice.h"
#include "CDeviceCode.h"
#include "CDeviceList.h"
#include "CGlobal.h"
#include "CProject.h"
#include "DesignerLog.h"

#include <QComboBox>
#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Data of the first entry in the loop, zone and type filters, meaning no restriction. It travels
// to the query builder like an ordinary value.
const int kAllEntries = -10000;
const int kDirectPanels = 101;
const int kDisplayPanels = 102;
const int kDisplayPanelType = 40;

} // namespace

// ---- device selection ----

void MainWindow::connectFilters(bool connected)
{
    // The three filters that depend on the controller are switched together. Qt::UniqueConnection
    // lets this be called with true repeatedly without a slot running twice for one change.
    const std::pair<QComboBox *, const char *> filters[] = {
        {m_pLoopCombo, SLOT(SelectLoop(int))}, {m_pZoneCombo, SLOT(SelectZone(int))}, {m_pTypeCombo, SLOT(SelectType(int))}};
    for (const auto &filter : filters) {
        if (connected)
            connect(filter.first, SIGNAL(currentIndexChanged(int)), this, filter.second, Qt::UniqueConnection);
        else
            disconnect(filter.first, SIGNAL(currentIndexChanged(int)), this, filter.second);
    }
}

// Clearing and refilling emit currentIndexChanged, so the caller disconnects the filters first.
// For project kinds 3 and 4 the entry is the panel number, both as text and data. Otherwise
// columns 2 and 1 form the text: 2 and 5 give "2-5", with 2 as the data.
void MainWindow::fillLoopFilter(int controller)
{
    const int projectKind = CGlobal::instance()->m_nProjectKind;
    const bool panels = projectKind == 3 || projectKind == 4;
    m_pLoopCombo->clear();
    m_pLoopCombo->addItem(tr("全部回路"), kAllEntries);
    QSqlQuery rows;
    if (QDatabaseLoad::run(m_dbLoad.loopQuery(controller), &rows)) {
        while (rows.next()) {
            if (panels) {
                const QVariant panel = rows.value(QStringLiteral("panelNo"));
                m_pLoopCombo->addItem(panel.toString(), panel.toInt());
            } else {
                m_pLoopCombo->addItem(rows.value(2).toString() + QLatin1Char('-') + rows.value(1).toString(),
                                      rows.value(2).toInt());
            }
        }
    }
    // Not a row of the database: SelectDevices recognises this value and swaps in the query for
    // direct panels.
    if (projectKind == 4)
        m_pLoopCombo->addItem(tr("直控盘"), kDirectPanels);
}

// An entry for zone 7 named Hall reads "7-Hall" and carries the number 7, which SelectDevices pads
// before querying. If the query fails, the entry for all zones still stands.
void MainWindow::fillZoneFilter()
{
    m_pZoneCombo->clear();
    m_pZoneCombo->addItem(tr("全部分区"), kAllEntries);
    QSqlQuery rows;
    if (!QDatabaseLoad::run(m_dbLoad.zoneQuery(0), &rows))
        return;
    while (rows.next())
        m_pZoneCombo->addItem(rows.value(0).toString() + QLatin1Char('-') + rows.value(1).toString(), rows.value(0).toInt());
}

void MainWindow::fillTypeFilter(int controllerType)
{
    m_pTypeCombo->clear();
    m_pTypeCombo->addItem(tr("全部设备类型"), kAllEntries);
    // Every named type of the catalogue, gaps in its numbering or not; the
    // entry carries its type number, which the device query filters by.
    const QHash<int, QString> names = CGlobal::instance()->deviceTypeNames(controllerType);
    // A QHash gives its keys in no defined order, so they are sorted to list the types by number.
    QList<int> types = names.keys();
    std::sort(types.begin(), types.end());
    for (int type : qAsConst(types)) {
        const QString name = names.value(type);
        if (type > 0 && !name.isEmpty())
            m_pTypeCombo->addItem(CDeviceCode::typeLabel(type, name, controllerType), type);
    }
}

// The other filters are refilled while disconnected; otherwise each clear and first insert would
// start a device query against half-filled filters. Afterwards one call with positions 0, 0, 0
// loads the controller's devices unrestricted. With no controller selected the index is -1, whose
// missing data converts to controller number 0.
void MainWindow::SelectCtrolller(int index)
{
    const int controller = m_pCtrlCombo->itemData(index).toString().toInt();
    connectFilters(false);
    fillLoopFilter(controller);
    fillZoneFilter();
    fillTypeFilter(controllerTypeOf(controller));
    connectFilters(true);
    SelectDevices(index, 0, 0, 0);
}

// The signal brings only the changed filter's position; the other three are read from their combo
// boxes. SelectZone and SelectType work the same way.
void MainWindow::SelectLoop(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), index, m_pZoneCombo->currentIndex(), m_pTypeCombo->currentIndex());
}

void MainWindow::SelectZone(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), m_pLoopCombo->currentIndex(), index, m_pTypeCombo->currentIndex());
}

void MainWindow::SelectType(int index)
{
    SelectDevices(m_pCtrlCombo->currentIndex(), m_pLoopCombo->currentIndex(), m_pZoneCombo->currentIndex(), index);
}

// The arguments are positions in the filters, not controller, loop, zone or type numbers; those
// are read from the entries' data. Each call rebuilds the whole palette.
void MainWindow::SelectDevices(int controller, int loop, int zone, int type)
{
    if (controller == -1) controller = m_pCtrlCombo->currentIndex();
    if (loop == -1) loop = m_pLoopCombo->currentIndex();
    if (zone == -1) zone = m_pZoneCombo->currentIndex();
    if (type == -1) type = m_pTypeCombo->currentIndex();
    const int controllerNumber = m_pCtrlCombo->itemData(controller).toString().toInt();
    const QString loopCode = m_pLoopCombo->itemData(loop).toString();
    const int zoneValue = m_pZoneCombo->itemData(zone).toInt();
    // Zones are matched as text of six digits, so zone 7 becomes "000007". The value for all zones
    // must stay unpadded, as "-10000".
    const QString zoneText = zoneValue == kAllEntries ? QString::number(kAllEntries)
                                                      : QStringLiteral("%1").arg(zoneValue, 6, 10, QLatin1Char('0'));
    const int deviceType = m_pTypeCombo->itemData(type).toInt();
    // Provisional: the direct panel choice below replaces it, and the display panel choice returns
    // without running it.
    QDatabaseLoad::Query query = m_dbLoad.deviceQuery(controllerNumber, loopCode.toInt(), zoneText, deviceType);
    qCDebug(lcDesigner) << "strQuery------" << query.text;
    if (loopCode.toInt() == kDirectPanels) {
        // When another type was selected, this emits the change signal and SelectType re-enters
        // this method. The nested pass finds position 0 already set, so it goes no deeper, and the
        // outer pass clears the list before filling it again, leaving no doubled entries.
        m_pTypeCombo->setCurrentIndex(0);
        query = m_dbLoad.panelDeviceQuery(controllerNumber);
    }
    // This list holds display panels only, so the type filter is set to their type and locked. The
    // list is filled by its own method, which clears it first, so a nested call through SelectType
    // cannot double the entries.
    if (loopCode.toInt() == kDisplayPanels) {
        selectDisplayPanels(controller);
        m_pTypeCombo->setCurrentIndex(m_pTypeCombo->findData(kDisplayPanelType));
        m_pTypeCombo->setEnabled(false);
        return;
    }
    // Releases the lock that a display panel choice leaves on the type filter.
    m_pTypeCombo->setEnabled(true);
    m_pDeviceList->clear();
    QSqlQuery rows;
    qCDebug(lcDesigner) << "MainWindow::SelectDevices() Query String:" << query.text;
    if (QDatabaseLoad::run(query, &rows)) {
        while (rows.next()) {
            const QSqlRecord row = rows.record();
            const int controllerType = controllerTypeOf(row.value(QStringLiteral("ControllerID")).toInt());
            // Offline devices are greyed for zone-based controller types, except when type 250 is
            // showing its direct panels.
            const bool grayOffline = CDeviceCode::zoneBased(controllerType)
                                     && !(controllerType == 250 && loopCode.toInt() == kDirectPanels);
            addPaletteEntry(row, controllerType, grayOffline);
        }
    }
    m_pDeviceList->resizeColumnToContents(CDeviceList::TypeName);
}

// Turns one database row into a palette entry, or, when the open project already holds a device
// with that code, refreshes the placed device instead. A device is thus offered only while it is
// not placed.
void MainWindow::addPaletteEntry(const QSqlRecord &row, int controllerType, bool grayOffline)
{
    CGlobal *global = CGlobal::instance();
    if (global->m_listProjects.isEmpty())
        return;
    // The open project; a project being merged is never the palette's.
    CProject *project = global->m_listProjects.first();
    const int controllerNumber = row.value(QStringLiteral("ControllerID")).toInt();
    qCDebug(lcDesigner) << "ctrType" << controllerType << controllerNumber;
    // Set before the skip test, so a row that yields no entry still fixes the project's code
    // length: 10 for type 240, 12 for the other zone-based types.
    if (CDeviceCode::zoneBased(controllerType))
        project->m_nCodeLength = controllerType == 240 ? 10 : 12;
    if (CDeviceCode::skipped(row, controllerType))
        return;
    const QString code = CDeviceCode::deviceCode(row, controllerType);
    const int deviceType = row.value(QStringLiteral("DeviceType")).toInt();
    const QString description = row.value(QStringLiteral("Description")).toString();
    const QString label = CDeviceCode::typeLabel(deviceType, global->deviceTypeNames(controllerType).value(deviceType),
                                                 controllerType);
    // Only the description and type name are renewed. m_strText, which a new record starts with as
    // a copy of the description, is left alone here.
    if (CDevice *placed = project->m_hashAllDevices.value(code)) {
        // A placed device follows the database's current wording.
        placed->m_strMark = description;
        placed->m_strDeviceTypeName = label;
        return;
    }
    auto *record = new CDevice;
    // Fields are read by column name. A column that is absent or null converts to 0 or an empty
    // string, so a query need not supply them all.
    record->m_nControllerId = controllerNumber;
    record->m_nControllerType = controllerType;
    record->m_nOneCode = row.value(QStringLiteral("DevOneCode")).toInt();
    record->m_nLoopNumber = row.value(QStringLiteral("LoopId")).toInt();
    qCDebug(lcDesigner) << "---------m_nZoneNo-------------" << row.value(QStringLiteral("ZoneNo")).toString();
    // The record keeps the zone number worked out for the controller type, while the Zone column
    // further down shows the raw ZoneNo text.
    record->m_nZoneNo = CDeviceCode::zoneNumber(row, controllerType);
    record->m_nDeviceTypeId = deviceType;
    record->m_strDeviceTypeName = label;
    record->m_nDevProp = row.value(QStringLiteral("DeviceTypeName")).toInt();
    record->m_strMark = description;
    record->m_nLoopId = row.value(QStringLiteral("LoopId")).toInt();
    record->m_nPanelNo = row.value(QStringLiteral("panelNo")).toInt();
    record->m_nKeyNo = row.value(QStringLiteral("KeyNo")).toInt();
    record->m_nType = row.value(QStringLiteral("type")).toInt();
    record->m_strDeviceNumber = code;
    record->m_nImageId = global->deviceImageId(deviceType, controllerType);
    record->m_strText = description;
    QTreeWidgetItem *entry = m_pDeviceList->addDevice(record, global->cachedDeviceImageId(deviceType, controllerType));
    entry->setText(CDeviceList::Code, CDeviceCode::zoneCode(row, controllerType));
    entry->setText(CDeviceList::OneCode, row.value(QStringLiteral("DevOneCode")).toString());
    entry->setText(CDeviceList::Loop, row.value(QStringLiteral("LoopId")).toString());
    entry->setText(CDeviceList::Zone, row.value(QStringLiteral("ZoneNo")).toString());
    // Anything but 1 counts as offline, including a null. The colour belongs to each column of a
    // tree item separately, hence the loop over the columns.
    if (grayOffline && row.value(QStringLiteral("IsOnline")).toInt() != 1) {
        for (int column = 0; column < CDeviceList::ColumnCount; ++column)
            entry->setForeground(column, QBrush(Qt::gray, Qt::SolidPattern));
    }
}

// Lists the repeater panels of one controller, given by its position in the filter, with -1 for
// the current one. It fills the palette from a query of its own instead of going through
// addPaletteEntry.
void MainWindow::selectDisplayPanels(int controller)
{
    if (controller == -1)
        controller = m_pCtrlCombo->currentIndex();
    const QString controllerText = m_pCtrlCombo->itemData(controller).toString();
    const int controllerNumber = controllerText.toInt();
    const int controllerType = controllerTypeOf(controllerNumber);
    CGlobal *global = CGlobal::instance();
    QSqlQuery rows;
    const bool ran = QDatabaseLoad::run(m_dbLoad.repeaterQuery(controllerNumber), &rows);
    // Cleared even when the query failed, so entries of the previous selection do not stay on
    // show.
    m_pDeviceList->clear();
    if (!ran)
        return;
    const QString label = QStringLiteral("40-显示盘");
    while (rows.next()) {
        const QString number = rows.value(QStringLiteral("Number")).toString();
        // Controller number, panel number and type 40 joined as text: controller 1 with panel "05"
        // gives "10540".
        const QString key = controllerText + number + QStringLiteral("40");
        bool placed = false;
        // Looks through all loaded projects, whereas addPaletteEntry checks the first one only.
        for (const CProject *project : global->m_listProjects)
            placed = placed || project->m_hashAllDevices.contains(key);
        if (placed)
            continue;
        auto *record = new CDevice;
        record->m_nControllerId = controllerNumber;
        record->m_nOneCode = rows.value(QStringLiteral("KeyNo")).toInt();
        record->m_strDeviceNumber = number;
        record->m_nDeviceTypeId = kDisplayPanelType;
        record->m_strDeviceTypeName = label;
        record->m_strMark = rows.value(QStringLiteral("Description")).toString();
        record->m_strText = record->m_strMark;
        record->m_nControllerType = controllerType;
        record->m_nImageId = global->deviceImageId(kDisplayPanelType, controllerType);
        record->m_nType = 2;
        // The panel number takes the loop's place: panel 3 is stored as loop number 3 and shown as
        // "R3" in the Loop column.
        record->m_nLoopNumber = rows.value(QStringLiteral("panelNo")).toInt();
        QTreeWidgetItem *entry = m_pDeviceList->addDevice(record, global->cachedDeviceImageId(kDisplayPanelType, 240));
        entry->setText(CDeviceList::OneCode, QString::number(record->m_nOneCode));
        entry->setText(CDeviceList::Controller, rows.value(QStringLiteral("KeyNo")).toString());
        entry->setText(CDeviceList::Loop, QStringLiteral("R") + rows.value(QStringLiteral("panelNo")).toString());
        entry->setText(CDeviceList::Zone, QStringLiteral("0"));
    }
    m_pDeviceList->resizeColumnToContents(CDeviceList::TypeName);
}
