/*
 * Shows a project's devices in a table, narrows them down and returns one pick. The constructor
 * copies the project's tables, then buildForm fills the four boxes and lists the devices once.
 * From then on a choice in a box runs FilterRecord and the search button runs SearchRecord; both
 * empty the model and refill it through fillRow. A double-click stores the key of the device and
 * closes the dialog as accepted.
 */
#include "QDeviceList.h"

#include "CDevice.h"
#include "CGlobal.h"
#include "CItemView.h"
#include "CProject.h"
#include "CZone.h"
#include "DesignerLog.h"
#include "QDeviceListModel.h"
#include "QDeviceTable.h"

#include "CMessageSink.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace {

int typeFamilyOf(int projectKind)
{
    if (projectKind == 3)
        return 240;
    if (projectKind == 4)
        return 250;
    return 230;
}

// "3-Hall" gives "3"; a text without a dash comes back whole.
QString beforeDash(const QString &text)
{
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? text : text.left(dash);
}

} // namespace

QDeviceList::QDeviceList(CProject *project, QWidget *parent)
    : QDialog(parent)
{
    if (project) {
        for (auto entry = project->m_mapControllers.cbegin(); entry != project->m_mapControllers.cend(); ++entry) {
            if (entry.value())
                m_mapControllers.insert(entry.key(), *entry.value());
        }
        // Copies the hash but not the devices: the pointers are shared with the project, so the
        // devices must outlive the dialog.
        m_hashDevices = project->m_hashAllDevices;
        m_nProjectKind = project->m_nProjectKind;
        m_nCodeLength = project->m_nCodeLength;
        for (const CZone *zone : project->m_listZones)
            m_listZones.append(zone->name());
    }
    const QHash<int, QString> names = CGlobal::instance()->deviceTypeNames(typeFamilyOf(m_nProjectKind));
    QList<int> numbers = names.keys();
    std::sort(numbers.begin(), numbers.end());
    // Number 7 becomes "07-" plus its name, or "007-" in a project of kind 4. FilterRecord
    // compares these texts whole with m_strDeviceTypeName, so both must have the same form.
    for (int number : qAsConst(numbers))
        m_listTypes.append(PadNumber(number, m_nProjectKind == 4 ? 3 : 2) + QLatin1Char('-') + names.value(number));
    buildForm();
}

void QDeviceList::buildForm()
{
    auto *group = new QGroupBox(tr("快速查看"), this);
    comboCtr = new QComboBox(group);
    comboCtr->setObjectName(QStringLiteral("comboCtr"));
    // Has to come before the loop box is filled: this call also loads m_listLoops, without which
    // that box would lack the plain loops.
    InitCombo(comboCtr, ControllerEntries);
    comboLoop = new QComboBox(group);
    comboLoop->setObjectName(QStringLiteral("comboLoop"));
    InitCombo(comboLoop, LoopEntries);
    // The two fixed entries carry their number as item data. Plain loops carry none, which toInt
    // reads as 0, so the filters can tell them apart.
    if (m_nProjectKind != 3)
        comboLoop->addItem(tr("多线制"), kMultiLine);
    if (m_nProjectKind != 3 && m_nProjectKind != 4)
        comboLoop->addItem(tr("显示盘"), kDisplayPanels);
    comboZone = new QComboBox(group);
    comboZone->setObjectName(QStringLiteral("comboZone"));
    InitCombo(comboZone, ZoneEntries);
    comboDevType = new QComboBox(group);
    comboDevType->setObjectName(QStringLiteral("comboDevType"));
    InitCombo(comboDevType, TypeEntries);

    lineEditCode = new QLineEdit(group);
    lineEditCode->setFixedWidth(300);
    // A code length of 8 gives the pattern [0-9*]{1,8}. Shorter codes pass it too, so SearchRecord
    // still checks the full length.
    lineEditCode->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9*]{1,%1}").arg(m_nCodeLength)), lineEditCode));
    pushButtonSearch = new QPushButton(tr("查看"), group);
    pushButtonClose = new QPushButton(tr("关闭"), group);
    connect(pushButtonSearch, &QPushButton::clicked, this, &QDeviceList::SearchRecord);
    connect(pushButtonClose, &QPushButton::clicked, this, &QDialog::reject);

    m_pView = new QDeviceTable(this);
    connect(m_pView, &QAbstractItemView::doubleClicked, this, &QDeviceList::viewdevice);
    m_pView->setFixedWidth(1110);
    m_pView->horizontalHeader()->setSectionsMovable(true);
    m_pModel = new QDeviceListModel(this);
    m_pView->setModel(m_pModel);
    const int widths[] = {60, 100, 140, 300, 300, 60};
    // The widths take effect only because the model has already given the header its columns. They
    // add up to 960 in a table 1110 wide; the last column stretches over the rest.
    for (int column = 0; column < 6; ++column)
        m_pView->setColumnWidth(column, widths[column]);
    m_pView->adjustSize();
    InitDeviceInfo();

    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(10, 10, 10, 10);
    const auto label = [group](const QString &text) {
        auto *shown = new QLabel(text, group);
        shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return shown;
    };
    grid->addWidget(label(tr("控制器地址：")), 0, 0);
    grid->addWidget(comboCtr, 0, 1, 1, 2);
    grid->addWidget(label(tr("回路号：")), 0, 3);
    grid->addWidget(comboLoop, 0, 4, 1, 2);
    grid->addWidget(label(tr("设备编码：")), 0, 6);
    grid->addWidget(lineEditCode, 0, 7, 1, 2);
    grid->addWidget(label(tr("图形分区：")), 1, 0);
    grid->addWidget(comboZone, 1, 1, 1, 2);
    grid->addWidget(label(tr("设备类型：")), 1, 3);
    grid->addWidget(comboDevType, 1, 4, 1, 2);
    grid->addWidget(pushButtonSearch, 1, 7, Qt::AlignCenter);
    grid->addWidget(pushButtonClose, 1, 8, Qt::AlignCenter);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(group, 0, 0);
    layout->addWidget(m_pView, 1, 0);

    setWindowTitle(tr("设备信息列表"));
    setFixedSize(1130, 700);
    // The signal activated comes only from a choice by the user, so setting an index from code
    // does not refilter.
    const auto activated = QOverload<int>::of(&QComboBox::activated);
    connect(comboCtr, activated, this, &QDeviceList::comboCtr_currentIndexChanged);
    connect(comboLoop, activated, this, &QDeviceList::comboLoop_currentIndexChanged);
    connect(comboZone, activated, this, &QDeviceList::comboZone_currentIndexChanged);
    connect(comboDevType, activated, this, &QDeviceList::comboDevType_currentIndexChanged);
}

// PadNumber(7, 3) gives "007"; a number already as long as the width stays uncut.
QString QDeviceList::PadNumber(int value, int width)
{
    QString text = QString::number(value);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

// Outside kinds 3 and 4, code "0101" with type 12 gives "0101012". The device must not be null, as
// it is read unchecked.
QString QDeviceList::findKey(const CDevice *device, int projectKind)
{
    if (projectKind == 3 || projectKind == 4)
        return device->m_strDeviceNumber;
    return device->m_strDeviceNumber + PadNumber(device->m_nDeviceTypeId, 3);
}

// Puts the entry for all first, so that index 0 means no restriction to the filters. Entries are
// appended, not replaced, so a second call on the same box would repeat them.
void QDeviceList::InitCombo(QComboBox *combo, int list)
{
    if (!combo || list < LoopEntries || list > TypeEntries)
        return;
    combo->addItem(tr("全部"), 0);
    switch (list) {
    case LoopEntries:
        combo->addItems(m_listLoops);
        break;
    case ControllerEntries:
        for (auto entry = m_mapControllers.cbegin(); entry != m_mapControllers.cend(); ++entry) {
            if (entry.value().nControllerType != kTextControllerType)
                combo->addItem(entry.key());
        }
        m_listLoops = CGlobal::instance()->m_strListLoops;
        break;
    case ZoneEntries:
        combo->addItems(m_listZones);
        break;
    case TypeEntries:
        combo->addItems(m_listTypes);
        break;
    default:
        break;
    }
    combo->setCurrentIndex(0);
}

// A device without an item view gets an empty name, which matches only a zone whose name is empty.
QString QDeviceList::zoneOf(const CDevice *device) const
{
    return device->m_pItemView ? device->m_pItemView->name() : QString();
}

// Appends a blank row, then fills it cell by cell. The values must stand in the order of
// QDeviceListModel::Column, since the column number is their index.
void QDeviceList::fillRow(const CDevice *device)
{
    const int row = m_pModel->rowCount();
    m_pModel->insertRows(row, 1);
    const QVariant values[] = {PadNumber(row + 1, 6), device->m_strDeviceNumber, device->m_strDeviceTypeName,
                               device->m_strMark, zoneOf(device), QString::number(device->m_nControllerId)};
    for (int column = 0; column < QDeviceListModel::ColumnCount; ++column)
        m_pModel->setData(m_pModel->index(row, column), values[column], Qt::EditRole);
}

// Goes from the last row to the first, so that a removal does not shift the rows still to go.
void QDeviceList::clearRows()
{
    for (int row = m_pModel->rowCount() - 1; row >= 0; --row)
        m_pModel->removeRows(row, 1);
}

void QDeviceList::InitDeviceInfo()
{
    for (const CDevice *device : qAsConst(m_hashDevices)) {
        if (device && device->m_nControllerType != kTextControllerType)
            fillRow(device);
    }
}

// With the first entry or nothing selected, all keys count, even those of text controllers, which
// the box leaves out.
QStringList QDeviceList::controllerValues() const
{
    if (comboCtr->currentIndex() <= 0)
        return m_mapControllers.keys();
    return QStringList{beforeDash(comboCtr->currentText())};
}

// Rebuilds the table from the state of all four boxes. A box at its first entry stands for its
// full list, so the zone and type checks still look for a known value then.
void QDeviceList::FilterRecord()
{
    clearRows();
    const QStringList controllers = controllerValues();
    qCDebug(lcDesigner) << "FilterRecord controllers" << controllers;
    const int loopChoice = comboLoop->currentData().toInt();
    const bool allLoops = comboLoop->currentIndex() <= 0;
    const QStringList zones = comboZone->currentIndex() <= 0 ? m_listZones : QStringList{comboZone->currentText()};
    const QStringList types = comboDevType->currentIndex() <= 0 ? m_listTypes : QStringList{comboDevType->currentText()};
    for (const CDevice *device : qAsConst(m_hashDevices)) {
        if (!device)
            continue;
        bool shown = false;
        const bool common = controllers.contains(QString::number(device->m_nControllerId))
                            && zones.contains(zoneOf(device)) && types.contains(device->m_strDeviceTypeName);
        // Multi-line devices must also pass the controller, zone and type boxes. Display panels
        // are chosen by kind and a type name starting with "40" alone. For a plain loop the chosen
        // text, say "5", must equal the device's loop number.
        if (loopChoice == kMultiLine)
            shown = device->m_nType == 1 && common;
        else if (loopChoice == kDisplayPanels)
            shown = device->m_nType == 2 && device->m_strDeviceTypeName.startsWith(QLatin1String("40"));
        else
            shown = common
                    && (allLoops
                        || (device->m_nType == 0 && comboLoop->currentText() == QString::number(device->m_nLoopNumber)));
        if (shown)
            fillRow(device);
    }
}

// Code "01*3" becomes the pattern "01.3" and yields the keys it is found in. A code without "*" is
// returned without a lookup, so the caller must allow for a key with no device.
QStringList QDeviceList::candidates(const QString &code) const
{
    if (!code.contains(QLatin1Char('*')))
        return QStringList{code};
    QString pattern;
    for (const QChar character : code)
        pattern += character == QLatin1Char('*') ? QStringLiteral(".") : QRegularExpression::escape(QString(character));
    const QRegularExpression wildcard(pattern, QRegularExpression::CaseInsensitiveOption);
    QStringList keys;
    for (auto entry = m_hashDevices.cbegin(); entry != m_hashDevices.cend(); ++entry) {
        if (wildcard.match(entry.key()).hasMatch())
            keys.append(entry.key());
    }
    return keys;
}

// Selects the typed code after the message, so that the next key typed replaces it.
void QDeviceList::refuse(const QString &text)
{
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = tr("提示");
    message.text = text;
    message.buttons = QStringList{tr("确定")};
    CMessageSink::show(this, message);
    lineEditCode->selectAll();
}

// The checks return before clearRows, so a refused code leaves the earlier results in the table.
// The controller and loop boxes still restrict the search; zone and type are not consulted.
void QDeviceList::SearchRecord()
{
    const QString code = lineEditCode->text().trimmed();
    if (code.size() != m_nCodeLength) {
        refuse(tr("请输入正确的") + QString::number(m_nCodeLength) + tr("位设备编码！"));
        return;
    }
    const QStringList keys = candidates(code);
    if (keys.isEmpty()) {
        refuse(tr("输入的") + QString::number(m_nCodeLength) + tr("位设备编码不存在，请重新输入！"));
        return;
    }
    const QStringList controllers = controllerValues();
    const int loopChoice = comboLoop->currentData().toInt();
    const bool allLoops = comboLoop->currentIndex() <= 0;
    clearRows();
    for (const QString &key : keys) {
        const CDevice *device = m_hashDevices.value(key);
        if (!device || !controllers.contains(QString::number(device->m_nControllerId)))
            continue;
        bool shown = allLoops;
        if (loopChoice == kMultiLine)
            shown = device->m_nType == 1;
        else if (loopChoice == kDisplayPanels)
            shown = device->m_nType == 2 && device->m_strDeviceTypeName.startsWith(QLatin1String("40"));
        else if (!allLoops)
            shown = device->m_nType == 0 && comboLoop->currentText() == QString::number(device->m_nLoopNumber);
        if (shown)
            fillRow(device);
    }
}

// Takes the code from its own column of the current row, so a double-click on any cell of the row
// works. The key is stored before accept, ready for pickedKey once the dialog closes.
void QDeviceList::viewdevice(const QModelIndex &index)
{
    const QModelIndex current = m_pView->currentIndex();
    if (!index.isValid() || !current.isValid())
        return;
    const QString code = m_pModel->index(current.row(), QDeviceListModel::DeviceCode).data().toString();
    // A project of kind 3 keys its devices by ten-character codes.
    if (m_nProjectKind == 3 && code.size() != 10)
        return;
    const CDevice *device = m_hashDevices.value(code);
    if (!device) {
        refuse(tr("设备编码不存在，请重新打开！"));
        return;
    }
    m_strPickedKey = findKey(device, m_nProjectKind);
    accept();
}

// The index is not needed, because FilterRecord reads all the boxes itself.
void QDeviceList::comboCtr_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    FilterRecord();
}

void QDeviceList::comboLoop_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    FilterRecord();
}

void QDeviceList::comboZone_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    FilterRecord();
}

void QDeviceList::comboDevType_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    FilterRecord();
}
