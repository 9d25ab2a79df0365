/*
 * Shows a project's devices in a table, narrows them by five combo boxes or a code search, and
 * returns the code of the row that is double-clicked. The constructor takes a snapshot of devices
 * and zone names, and build fills the boxes and lists the first result. A new choice in a box runs
 * refreshList, which empties the table and tests each code again; a new system first reloads the
 * controller and device type boxes. SearchRecord fills the same table but leaves the zone and type
 * boxes out of account. choose wraps the whole run and yields an empty string when nothing was
 * picked.
 */
#include "QDlgDeviceList.h"

#include "CDevice.h"
#include "CEventConfig.h"
#include "CMessageSink.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "MainWindow.h"
#include "QDeviceListModel.h"
#include "QDeviceTable.h"
#include "XMLProject.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>

namespace {
// fillCombo uses LoopKind and SystemKind as the ends of its range check, so a new kind has to lie
// between them or that check must change too.
enum FillKind { LoopKind = 0, ControllerKind = 1, ZoneKind = 2, DeviceTypeKind = 3, SystemKind = 4 };
// The two values of a device's m_nPanelType that loopAdmits tells apart.
constexpr int LoopDevice = 0;
constexpr int MultiLineDevice = 1;
// In the order of the values in listDevice: running number, code, type, description, zone,
// controller. build reads one width for each model column, so there must be at least ColumnCount
// of them. They add up to 960, which fits the table's 980.
const int ColumnWidths[] = {60, 100, 120, 300, 300, 80};

// Every "*" stands for exactly one character; the rest is taken literally.
QRegularExpression codePattern(const QString &text)
{
    // For example "01010*0012" becomes "01010.0012", which matches "0101070012". Escaping keeps
    // any other special character from acting as a pattern.
    QString pattern;
    for (const QChar c : text)
        pattern += c == QLatin1Char('*') ? QStringLiteral(".") : QRegularExpression::escape(QString(c));
    return QRegularExpression(pattern);
}
}

// With a parent that is not a MainWindow the reader is null: the system box then stays empty and
// the device type box offers only the "all" entry.
QDlgDeviceList::QDlgDeviceList(CProject *project, QWidget *parent)
    : QDlgDeviceList(project, qobject_cast<MainWindow *>(parent) ? qobject_cast<MainWindow *>(parent)->xmlProject
                                                                  : nullptr,
                     parent)
{
}

// The reader is held as a plain pointer and used again whenever the system changes, so it must
// outlive the dialog. A null project is allowed and gives an empty device list.
QDlgDeviceList::QDlgDeviceList(CProject *project, const XMLProject *reader, QWidget *parent)
    : QDialog(parent)
    , m_pProject(project)
    , m_pMainWindow(qobject_cast<MainWindow *>(parent))
    , m_pLayoutReader(reader)
{
    if (project) {
        for (auto it = project->m_hashDevices.cbegin(); it != project->m_hashDevices.cend(); ++it)
            m_hashDevices.insert(it.key(), it.value());
        for (const CZone *zone : qAsConst(project->m_mapZones))
            if (zone)
                m_listZones.append(zone->m_strName);
    }
    // One listing order for every run: the codes in text order.
    m_listCodes = m_hashDevices.keys();
    std::sort(m_listCodes.begin(), m_listCodes.end());
    // Has to come last, because it fills the zone box from m_listZones and lists the devices
    // through m_listCodes.
    build();
}

QString QDlgDeviceList::all() const
{
    return tr("全部");
}

QString QDlgDeviceList::multiLine() const
{
    return tr("多线制");
}

void QDlgDeviceList::build()
{
    m_pComboSystem = new QComboBox(this);
    // Filled before the others because its current text decides which controllers and device types
    // are loaded below.
    fillCombo(m_pComboSystem, SystemKind);
    m_pComboCtr = new QComboBox(this);
    // Must run before the loop box is filled: the controller case of fillCombo is also what loads
    // m_listLoops. The controller numbers it adds here are replaced by loadControllers a few lines
    // on.
    fillCombo(m_pComboCtr, ControllerKind);
    m_pComboLoop = new QComboBox(this);
    fillCombo(m_pComboLoop, LoopKind);
    if (!CSysConfig::instance().m_bEnglishUi)
        m_pComboLoop->addItem(multiLine());
    m_pComboZone = new QComboBox(this);
    fillCombo(m_pComboZone, ZoneKind);
    m_pComboDevType = new QComboBox(this);
    loadControllers(m_pComboSystem->currentText());
    loadDeviceTypes(m_pComboSystem->currentText());

    m_pCodeEdit = new QLineEdit(this);
    m_pCodeEdit->setFixedWidth(250);
    // Limits typing to digits and "*"; the exact length is left to SearchRecord.
    m_pCodeEdit->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral("[0-9*]{1,") + QString::number(MaxCodeLength) + QStringLiteral("}")), m_pCodeEdit));
    auto *view = new QPushButton(tr("查看"), this);
    view->setFixedWidth(60);
    connect(view, &QPushButton::clicked, this, &QDlgDeviceList::SearchRecord);
    auto *close = new QPushButton(tr("关闭"), this);
    close->setFixedWidth(60);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    m_pTable = new QDeviceTable(this);
    connect(m_pTable, &QTableView::doubleClicked, this, &QDlgDeviceList::viewdevice);
    m_pTable->setFixedWidth(980);
    m_pModel = new QDeviceListModel(this);
    m_pTable->horizontalHeader()->setSectionsMovable(true);
    m_pTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The widths can be set only after this, since the header has no columns to resize until the
    // table has its model.
    m_pTable->setModel(m_pModel);
    for (int column = 0; column < QDeviceListModel::ColumnCount; ++column)
        m_pTable->setColumnWidth(column, ColumnWidths[column]);
    m_pTable->adjustSize();
    // Needs the model and all five boxes, because it reads every filter and writes rows.
    refreshList();
    buildLayout(view, close);

    setWindowTitle(tr("设备信息列表"));
    // Centres a 1000 by 700 window in the usable area: on a desk of 1920 by 1040 starting at 0,0
    // it lands at 460,170. Without a primary screen the position is left to the system.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        setGeometry(desk.x() + (desk.width() - 1000) / 2, desk.y() + (desk.height() - 700) / 2, 1000, 700);
    }
    setFixedWidth(1000);

    // activated fires only when the user picks an entry, not when code changes the box. Reloading
    // the boxes therefore does not set off extra refreshes, as currentIndexChanged would.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    connect(m_pComboSystem, activated, this, &QDlgDeviceList::comboSystem_currentIndexChanged);
    connect(m_pComboCtr, activated, this, &QDlgDeviceList::comboCtr_currentIndexChanged);
    connect(m_pComboLoop, activated, this, &QDlgDeviceList::comboLoop_currentIndexChanged);
    connect(m_pComboZone, activated, this, &QDlgDeviceList::comboZone_currentIndexChanged);
    connect(m_pComboDevType, activated, this, &QDlgDeviceList::comboDevType_currentIndexChanged);
}

void QDlgDeviceList::buildLayout(QPushButton *view, QPushButton *close)
{
    auto *group = new QGroupBox(tr("快速查看"), this);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(10, 10, 10, 10);
    // Makes right-aligned captions so that each stands close to the box on its right.
    const auto label = [group](const QString &text) {
        auto *l = new QLabel(text, group);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(label(tr("系统：")), 0, 0);
    grid->addWidget(m_pComboSystem, 0, 1, 1, 2);
    grid->addWidget(label(tr("控制器地址：")), 0, 3);
    grid->addWidget(m_pComboCtr, 0, 4, 1, 2);
    grid->addWidget(label(tr("回路号：")), 0, 6);
    grid->addWidget(m_pComboLoop, 0, 7, 1, 2);
    grid->addWidget(label(tr("设备编码：")), 0, 9);
    grid->addWidget(m_pCodeEdit, 0, 10, 1, 2);
    grid->addWidget(label(tr("图形分区：")), 1, 0);
    grid->addWidget(m_pComboZone, 1, 1, 1, 2);
    grid->addWidget(label(tr("设备类型：")), 1, 3);
    grid->addWidget(m_pComboDevType, 1, 4, 1, 2);
    grid->addWidget(view, 1, 9, Qt::AlignCenter);
    grid->addWidget(close, 1, 10, Qt::AlignCenter);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(group, 0, 0);
    layout->addWidget(m_pTable, 1, 0);
}

// Pads 7 to "007" for width 3; a number that is already longer is returned whole, not cut.
QString QDlgDeviceList::zeroPad(int value, int width)
{
    QString text = QString::number(value);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

QList<int> QDlgDeviceList::sortedControllers() const
{
    // Hash keys come in no fixed order. Sorting them as numbers puts 2 before 10, which sorting as
    // text would not.
    QList<int> numbers = CSysConfig::instance().m_hashControllers.keys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void QDlgDeviceList::fillCombo(QComboBox *box, int kind)
{
    if (!box || kind < LoopKind || kind > SystemKind)
        return;
    switch (kind) {
    case SystemKind:
        if (m_pLayoutReader) {
            QStringList names = m_pLayoutReader->systemsInUse().keys();
            std::sort(names.begin(), names.end());
            box->addItems(names);
        }
        if (box->count() > 0)
            box->setCurrentIndex(0);
        break;
    case ControllerKind:
        box->clear();
        box->addItem(all());
        for (int number : sortedControllers())
            box->addItem(QString::number(number));
        // A side effect the loop box depends on: the configured loop numbers are taken over here
        // and nowhere else.
        m_listLoops = CSysConfig::instance().m_listLoopNumbers;
        break;
    case LoopKind:
    case ZoneKind:
    case DeviceTypeKind:
        // The device type box is refilled at each change of system and must lose its old entries.
        // The loop and zone boxes are filled once, by build, and need no clearing.
        if (kind == DeviceTypeKind)
            box->clear();
        box->addItem(all());
        box->addItems(kind == LoopKind ? m_listLoops : kind == ZoneKind ? m_listZones : m_listDevTypes);
        box->setCurrentIndex(0);
        break;
    }
}

// The controllers of every controller type of the named system.
QStringList QDlgDeviceList::controllersOfSystem(const QString &systemName) const
{
    QStringList numbers;
    const CSysConfig &config = CSysConfig::instance();
    const QList<int> controllers = sortedControllers();
    for (const EventTypeInfo &system : config.eventConfig().m_mapSystems) {
        // Several controller types may share one system name, so the search goes on after a match.
        // The result is grouped by type, with ascending numbers inside each group.
        if (system.m_strSecondText != systemName)
            continue;
        for (int number : controllers) {
            const ControllerStatus *status = config.m_hashControllers.value(number);
            if (status && status->m_uchControllerType == system.m_nEventCode)
                numbers.append(QString::number(number));
        }
    }
    return numbers;
}

// Falls back to "all", so a controller of the previous system cannot stay chosen.
void QDlgDeviceList::loadControllers(const QString &systemName)
{
    m_pComboCtr->clear();
    m_pComboCtr->addItem(all());
    m_pComboCtr->addItems(controllersOfSystem(systemName));
    m_pComboCtr->setCurrentIndex(0);
}

void QDlgDeviceList::loadDeviceTypes(const QString &systemName)
{
    m_listDevTypes.clear();
    // For an unknown system or without a reader the type list stays empty, and refreshList then
    // lists no device even under "all".
    if (m_pLayoutReader && m_pLayoutReader->systemsInUse().contains(systemName)) {
        const int controllerType = m_pLayoutReader->systemsInUse().value(systemName).m_nEventCode;
        // The width matters beyond looks, because refreshList compares the whole entry with the
        // device's m_strTypeText. Id 7 is written as "007-" plus the name for controller type 250
        // and as "07-" plus the name for the others.
        const int width = controllerType == 250 ? 3 : 2;
        const CSysConfig &config = CSysConfig::instance();
        // An id can have several entries in this hash. uniqueKeys gives each id once; with keys
        // the inner loop would add the same entries again for each repeat.
        QList<qint32> ids = config.m_hashDeviceTypes.uniqueKeys();
        std::sort(ids.begin(), ids.end());
        for (qint32 id : qAsConst(ids)) {
            const QList<DeviceTypeEntry> entries = config.m_hashDeviceTypes.values(id);
            for (const DeviceTypeEntry &entry : entries)
                if (entry.m_listControllerTypes.contains(controllerType))
                    m_listDevTypes.append(zeroPad(id, width) + QLatin1Char('-') + entry.m_strName);
        }
    }
    fillCombo(m_pComboDevType, DeviceTypeKind);
}

void QDlgDeviceList::updateControllerFilter(const QString &systemName)
{
    m_listControllerFilter.clear();
    const QString chosen = m_pComboCtr->currentText();
    // "All" means the controllers of the chosen system, not those of the whole configuration.
    if (chosen == all())
        m_listControllerFilter = controllersOfSystem(systemName);
    else
        m_listControllerFilter.append(chosen.section(QLatin1Char('-'), 0, 0));
}

void QDlgDeviceList::clearRows()
{
    // Goes from the last row up, so a removal does not shift the rows still to be removed.
    for (int row = m_pModel->rowCount() - 1; row >= 0; --row)
        m_pModel->removeRows(row, 1);
}

QStringList QDlgDeviceList::loopChoice() const
{
    const QString chosen = m_pComboLoop->currentText();
    if (chosen == all())
        return m_listLoops;
    // For the multi-line entry this returns its caption, which does no harm because loopAdmits
    // settles that case before it looks at the list.
    return {chosen};
}

// Decides by the loop box: the multi-line entry admits by panel type alone, "all" admits both
// kinds, and a single loop needs a loop device with that number. The panel type is tested as well
// so that a multi-line device with an equal m_uchLoopNumber is not taken for part of the loop.
bool QDlgDeviceList::loopAdmits(const CDevice *device, const QStringList &loops) const
{
    const QString chosen = m_pComboLoop->currentText();
    if (chosen == multiLine())
        return device->m_nPanelType == MultiLineDevice;
    if (chosen == all())
        return true;
    return device->m_nPanelType == LoopDevice && loops.contains(QString::number(device->m_uchLoopNumber));
}

void QDlgDeviceList::listDevice(const CDevice *device)
{
    // Read before the insertion, so it is the new row's index, and row + 1 is the running number
    // shown from 1.
    const int row = m_pModel->rowCount();
    m_pModel->insertRows(row, 1);
    // The order must match the model's columns, and viewdevice relies on the code being in column
    // 1. A device without a zone gets an empty cell.
    const QVariant values[] = {row + 1,
                               device->m_strDeviceCode,
                               device->m_strTypeText,
                               device->m_strDescription,
                               device->m_pZone ? device->m_pZone->m_strName : QString(),
                               QString::number(device->m_uchControllerId)};
    for (int column = 0; column < QDeviceListModel::ColumnCount; ++column)
        m_pModel->setData(m_pModel->index(row, column), values[column], Qt::EditRole);
}

// Lists the devices that pass every filter, in the order of m_listCodes. It reads the boxes
// itself, so they must be up to date before the call.
void QDlgDeviceList::refreshList()
{
    clearRows();
    updateControllerFilter(m_pComboSystem->currentText());
    const QStringList loops = loopChoice();
    const QString zone = m_pComboZone->currentText();
    const QStringList zones = zone == all() ? m_listZones : QStringList{zone};
    const QString type = m_pComboDevType->currentText();
    const QStringList types = type == all() ? m_listDevTypes : QStringList{type};
    for (const QString &code : qAsConst(m_listCodes)) {
        // Null for a device deleted since the dialog opened; its code is still in m_listCodes and
        // is skipped.
        const CDevice *device = m_hashDevices.value(code);
        if (!device)
            continue;
        if (!m_listControllerFilter.contains(QString::number(device->m_uchControllerId)))
            continue;
        if (!loopAdmits(device, loops))
            continue;
        // "All" zones stands for the project's zone names, so a device without a zone is left out
        // here, although SearchRecord can list it.
        if (!device->m_pZone || !zones.contains(device->m_pZone->m_strName))
            continue;
        if (!types.contains(device->m_strTypeText))
            continue;
        listDevice(device);
    }
}

void QDlgDeviceList::refuse(const QString &text)
{
    CMessageSink::show(this, {CMessageSink::Critical, tr("提示"), text, {tr("确定")}, 0});
}

void QDlgDeviceList::SearchRecord()
{
    const QString text = m_pCodeEdit->text().trimmed();
    if (text.size() != SearchCodeLength) {
        refuse(tr("Please enter 10 device code!"));
        return;
    }
    updateControllerFilter(m_pComboSystem->currentText());
    const QStringList loops = loopChoice();
    QStringList candidates;
    if (!text.contains(QLatin1Char('*'))) {
        // An exact code is not looked up yet; the loop below skips it if the snapshot has no such
        // device.
        candidates.append(text);
    } else {
        const QRegularExpression pattern = codePattern(text);
        for (const QString &code : qAsConst(m_listCodes))
            if (pattern.match(code).hasMatch())
                candidates.append(code);
        // Refusing before clearRows leaves the previous list on screen.
        if (candidates.isEmpty()) {
            refuse(tr("输入的设备编码不存在，请重新输入！"));
            m_pCodeEdit->selectAll();
            return;
        }
    }
    clearRows();
    for (const QString &code : qAsConst(candidates)) {
        const CDevice *device = m_hashDevices.value(code);
        // The system, controller and loop choices still apply, so a matching code outside them is
        // not listed.
        if (!device || !m_listControllerFilter.contains(QString::number(device->m_uchControllerId)))
            continue;
        if (loopAdmits(device, loops))
            listDevice(device);
    }
}

// The project is asked again: a device that left it while the dialog was
// open is refused like an unknown code.
void QDlgDeviceList::viewdevice(QModelIndex index)
{
    if (!index.isValid())
        return;
    // The row is taken from the table's current index; the index passed in only has to be valid.
    const QModelIndex current = m_pTable->currentIndex();
    if (!current.isValid())
        return;
    // Column 1 is the model's own number for the code column, so it holds even after the user has
    // dragged the header sections into another order.
    deviceCode = m_pModel->index(current.row(), 1).data().toString();
    // The first test is needed because two missing devices would compare equal as null pointers.
    // The last one also refuses a code that now belongs to a different device object.
    const bool known = m_hashDevices.value(deviceCode) && m_pProject
        && m_pProject->m_hashDevices.value(deviceCode) == m_hashDevices.value(deviceCode);
    if (!known) {
        refuse(tr("设备编码不存在，请重新打开！"));
        m_pCodeEdit->selectAll();
        return;
    }
    accept();
}

void QDlgDeviceList::comboSystem_currentIndexChanged(int)
{
    // Both loads reset their boxes to "all" and have to precede refreshList, which reads them. The
    // loop and zone choices are kept.
    loadControllers(m_pComboSystem->currentText());
    loadDeviceTypes(m_pComboSystem->currentText());
    refreshList();
}

void QDlgDeviceList::comboCtr_currentIndexChanged(int)
{
    refreshList();
}

void QDlgDeviceList::comboLoop_currentIndexChanged(int)
{
    refreshList();
}

void QDlgDeviceList::comboZone_currentIndexChanged(int)
{
    refreshList();
}

void QDlgDeviceList::comboDevType_currentIndexChanged(int)
{
    refreshList();
}

QString QDlgDeviceList::choose(CProject *project, QWidget *parent)
{
    auto *window = qobject_cast<MainWindow *>(parent);
    return choose(project, window ? window->xmlProject : nullptr, parent);
}

QString QDlgDeviceList::choose(CProject *project, const XMLProject *reader, QWidget *parent)
{
    // The dialog may be destroyed while exec is running, for instance together with its parent;
    // the guarded pointer shows that, and the result is then empty as after a cancel.
    QPointer<QDlgDeviceList> dialog = new QDlgDeviceList(project, reader, parent);
    const int result = dialog->exec();
    if (!dialog)
        return QString();
    // The code is copied out before the dialog that holds it is deleted.
    const QString code = result == QDialog::Accepted ? dialog->deviceCode : QString();
    delete dialog;
    return code;
}
