/*
 * Edits one device element of a formula: its address or range, step, neighbour flag, state and
 * delay. setElement borrows the element, shows the rows that fit its formula type and controller,
 * and fills the boxes; choosing a zone refills the device box beside it. The hidden flags of the
 * rows serve as state, as isRange and adjustHeight read them. On OK the widgets are read into a
 * DeviceElementChoices, checkChoices tests it, normalisedAddress orders it and writeElement stores
 * the result. sendOk then reports the outcome, and until that OK the element is unchanged.
 */
#include "QWidgetDefineElement.h"

#include "CConfig.h"
#include "CElement.h"
#include "CGlobal.h"
#include "CIntRangeValidator.h"
#include "ElementEditorParts.h"
#include "FormulaCodes.h"
#include "FormulaResources.h"
#include "QComboBoxEx.h"
#include "QProject.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ElementEditorParts;

namespace {

constexpr int EditorWidth = 491;
constexpr int TitleHeight = 31;
constexpr int RowHeight = 65;
// The editor without optional rows: title, start address and buttons.
constexpr int BaseHeight = 176;
constexpr int BaseLayoutHeight = 146;

constexpr char CheckBoxStyle[] = "border: 1px solid gray;\nborder-radius:5px;\npadding-left:5px;";

QToolButton *rangeButton(const char *name, const QString &icon)
{
    auto *button = named(new QToolButton, name);
    // A free function has no translation context of its own, so it borrows the editor's.
    button->setText(QWidgetDefineElement::tr("范围"));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
}

QLabel *label(const QString &text, const char *name)
{
    auto *widget = named(new QLabel(text), name);
    widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return widget;
}

QComboBoxEx *addressBox(const char *name, const QStringList &placeholders)
{
    auto *box = named(new QComboBoxEx, name);
    box->setEditable(true);
    // These items are replaced as soon as setElement fills the box.
    box->addItems(placeholders);
    return box;
}

void setIntValidator(QWidget *owner, QComboBox *box, int bottom, int top)
{
    box->setValidator(new CIntRangeValidator(bottom, top, owner));
}

// Without a selection the code is 0, the value of NoState.
int stateCode(const QComboBox *states)
{
    return states->currentIndex() < 0 ? 0 : states->currentData().toInt();
}

} // namespace

QWidgetDefineElement::QWidgetDefineElement(QWidget *parent)
    : CDraggablePanel(parent),
      ui(new QWidgetDefineElementForm)
{
    // Has to run before buildForm, whose range buttons load their icons from these resources.
    initFormulaResources();
    buildForm();

    m_nControllerType = CConfig::instance()->controllerType();
    // The family decides the numbers: a fault is 3 on type 240 and 7 otherwise, a start 8 or 4.
    // Compare with these members, not with literals.
    const CFormulaCodes codes = CFormulaCodes::forControllerType(m_nControllerType);
    m_uchAlarm = codes.alarm;
    m_uchSupervise = codes.supervise;
    m_uchAction = codes.action;
    m_uchFault = codes.fault;
    m_uchStart = codes.start;

    // Keyed by event code; the five codes differ from each other in both families, so no name
    // overwrites another.
    m_hashStateName.insert(m_uchAlarm, tr("火警"));
    m_hashStateName.insert(m_uchSupervise, tr("监管"));
    m_hashStateName.insert(m_uchFault, tr("故障"));
    m_hashStateName.insert(m_uchAction, tr("动作"));
    m_hashStateName.insert(m_uchStart, tr("启动"));

    m_pProject = CGlobal::instance()->project();

    m_mapDeviceType = CConfig::instance()->m_mapDeviceType;
    for (const auto &pseudo : {qMakePair(int(FireDevice1), tr("火警设备1")), qMakePair(int(FireDevice2), tr("火警设备2"))}) {
        DeviceTypeInfo info(pseudo.first, pseudo.second, QString(), false);
        // The two pseudo types count as alarm devices, so fillStates offers them the alarm states.
        info.eventType = m_uchAlarm;
        m_mapDeviceType.insert(pseudo.first, info);
    }

    setIntValidator(this, ui->comboBox_zone0, 0, 899999);
    setIntValidator(this, ui->comboBox_zone1, 0, 899999);
    for (QComboBox *box : {static_cast<QComboBox *>(ui->comboBox_dev0), static_cast<QComboBox *>(ui->comboBox_dev1)})
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,2}$")), this));
    setIntValidator(this, ui->comboBox_step, 0, 10000);
    ui->lineEdit_delay->setValidator(new CIntRangeValidator(0, 600, this));

    for (QComboBoxEx *box : {ui->comboBox_zone0, ui->comboBox_zone1, ui->comboBox_dev0, ui->comboBox_dev1})
        box->setItemMode(true);

    // Comes after buildForm, which sets the object names that the slots are matched by.
    QMetaObject::connectSlotsByName(this);
    showRange(false);
}

QWidgetDefineElement::~QWidgetDefineElement()
{
    delete ui;
}

void QWidgetDefineElement::buildForm()
{
    setObjectName(QStringLiteral("QWidgetDefineElement"));
    setWindowTitle(QStringLiteral("Form"));
    resize(EditorWidth, 501);
    QWidgetDefineElementForm &f = *ui;
    f.frame_set = new QFrame(this);
    f.frame_set->setObjectName(QStringLiteral("frame_set"));
    f.frame_set->setGeometry(0, 0, EditorWidth, 501);
    styleFrame(f.frame_set);
    // A first text; fillStates replaces it with the input or output title.
    f.labSetTitle = named(new QLabel(QStringLiteral("Define Windows"), this), "labSetTitle", 14);
    f.labSetTitle->setGeometry(0, 0, EditorWidth, TitleHeight);
    styleTitle(f.labSetTitle);
    addRowColumn(this, QRect(0, 30, EditorWidth, 501 - 30), f.verticalLayoutWidget_2, f.verticalLayout_2);

    const QStringList devices{tr("任1"), "01", "02", "03", "04", "05", "06", "07"};
    f.label_from = label(tr("从"), "label_from");
    f.label_zone0 = label(tr("区:"), "label_zone0");
    f.comboBox_zone0 = addressBox("comboBox_zone0", {"010001", "010002"});
    f.label_dev0 = label(tr("设备:"), "label_dev0");
    f.comboBox_dev0 = addressBox("comboBox_dev0", devices);
    f.pButton_addRange = rangeButton("pButton_addRange", QStringLiteral(":/ico/Ico/add.png"));
    f.widget_zone0 = row(f.verticalLayoutWidget_2, "widget_zone0",
                         {f.label_from, f.label_zone0, f.comboBox_zone0, f.label_dev0, f.comboBox_dev0,
                          f.pButton_addRange});

    f.label_to = label(tr("到"), "label_to");
    f.label_zone1 = label(tr("区:"), "label_zone1");
    f.comboBox_zone1 = addressBox("comboBox_zone1", {"010001", "010002"});
    f.label_dev1 = label(tr("设备:"), "label_dev1");
    f.comboBox_dev1 = addressBox("comboBox_dev1", devices);
    f.pButton_delRange = rangeButton("pButton_delRange", QStringLiteral(":/ico/Ico/del.png"));
    f.widget_zone1 = row(f.verticalLayoutWidget_2, "widget_zone1",
                         {f.label_to, f.label_zone1, f.comboBox_zone1, f.label_dev1, f.comboBox_dev1,
                          f.pButton_delRange});

    f.checkBox_alarmStatus = named(new QCheckBox(tr("隔离状态火警")), "checkBox_alarmStatus");
    f.checkBox_alarmStatus->setStyleSheet(QLatin1String(CheckBoxStyle));
    f.widget_alarmState = row(f.verticalLayoutWidget_2, "widget_alarmState", {f.checkBox_alarmStatus});

    f.label_step = label(tr("步长:"), "label_step");
    f.comboBox_step = named(new QComboBox, "comboBox_step");
    f.comboBox_step->setEditable(true);
    f.comboBox_step->addItems({"0", "1", "10", "100", "1000"});
    f.widget_step = row(f.verticalLayoutWidget_2, "widget_step", {f.label_step, f.comboBox_step});

    f.checkBox_neighbor = named(new QCheckBox(tr("输出至邻区")), "checkBox_neighbor");
    f.checkBox_neighbor->setStyleSheet(QLatin1String(CheckBoxStyle));
    f.widget_neighbor = row(f.verticalLayoutWidget_2, "widget_neighbor", {f.checkBox_neighbor});

    f.label_state = label(tr("行为:"), "label_state");
    f.comboBox_state = named(new QComboBox, "comboBox_state");
    f.label_delay = label(tr("延时:"), "label_delay");
    f.lineEdit_delay = named(new QLineEdit(QStringLiteral("0")), "lineEdit_delay");
    f.widget_state = row(f.verticalLayoutWidget_2, "widget_state",
                         {f.label_state, f.comboBox_state, f.label_delay, f.lineEdit_delay});

    f.widget_button = addErrorAndButtons(f.verticalLayoutWidget_2, f.label_err, f.pButton_ok, f.pButton_cancel);
    QFont bold = pointFont(12);
    bold.setBold(true);
    f.label_err->setFont(bold);
    f.label_err->setAlignment(Qt::AlignCenter);

    // The layout order from top to bottom. Each of these rows gets RowHeight, which adjustHeight
    // counts on.
    for (QWidget *w : {f.widget_zone0, f.widget_zone1, f.widget_alarmState, f.widget_step, f.widget_neighbor,
                       f.widget_state}) {
        w->setFixedHeight(RowHeight);
        f.verticalLayout_2->addWidget(w);
    }
    f.widget_button->setFixedHeight(80);
    f.verticalLayout_2->addWidget(f.widget_button);
}

// The item is found by comparing texts, so all places that add or look for it must take the text
// from here.
QString QWidgetDefineElement::allText() const
{
    return tr("全部");
}

// Call this after setElement, which resets the context to zero. checkChoices needs the step: an
// output range over several zones may have one when the context step is not 0.
void QWidgetDefineElement::setContext(int zone0, int zone1, int step)
{
    m_nContextZone0 = zone0;
    m_nContextZone1 = zone1;
    m_nContextStep = step;
}

// The element stays the caller's and must live while the editor uses it. With null, the rows keep
// their last state and OK does nothing.
void QWidgetDefineElement::setElement(CElement *element, quint8 type)
{
    setContext(0, 0, 0);
    m_pElement = element;
    m_uchType = type;
    ui->label_err->clear();
    if (!element)
        return;
    // A type neither in the catalogue nor a pseudo type reports no event and
    // cannot be started.
    const bool known = m_mapDeviceType.contains(element->DevType);
    const DeviceTypeInfo info = m_mapDeviceType.value(element->DevType);
    const bool mixed = type == MixedFormula;
    const bool output = element->IsOutput;

    // Outside a mixed formula an input has no state to choose, so the row is left out.
    ui->widget_state->setVisible(mixed || output);
    ui->widget_neighbor->setVisible(output && (m_nControllerType == 250 || mixed));
    ui->widget_alarmState->setVisible(type == m_uchAlarm && info.eventType == m_uchAlarm && !output
                                      && m_nControllerType == 240);
    const bool devices = element->DevType != 30;
    for (QWidget *w : {static_cast<QWidget *>(ui->label_dev0), static_cast<QWidget *>(ui->comboBox_dev0),
                       static_cast<QWidget *>(ui->label_dev1), static_cast<QWidget *>(ui->comboBox_dev1)})
        w->setVisible(devices);
    // Comes after the other rows are shown or hidden, because showRange also sets the height from
    // the number of rows. It needs m_uchType too, to decide on the step row.
    showRange(element->isAddressed());
    const bool delay = output && element->State == OutputDelayedStart;
    ui->label_delay->setVisible(delay);
    ui->lineEdit_delay->setVisible(delay);
    // The delay of a gas extinguishing output is fixed by the controller.
    ui->lineEdit_delay->setReadOnly(output && CConfig::instance()->isGasDeviceType(element->DevType));

    // Clearing and filling the box can fire the state slot, which may reset the delay to "0".
    // fillStates therefore sets the delay text after its items.
    ui->comboBox_state->clear();
    fillStates(mixed, known, info);
    // A state that is not offered gives -1 and leaves the box without a selection.
    const int state = ui->comboBox_state->findData(int(element->State));
    ui->comboBox_state->setCurrentIndex(state);
    // Set as text, since a stored step such as 5 is not among the items.
    ui->comboBox_step->setEditText(QString::number(element->Step));

    // Zones come first: selectAddress can pick just what the boxes already hold.
    fillZones();
    selectAddress();
}

// Each item carries the state code as its data; setElement and stateCode work with the data, not
// with the text. Input and output codes overlap: 7 is a delayed start for an output, but the fault
// event for an input on controllers other than type 240.
void QWidgetDefineElement::fillStates(bool mixed, bool known, const DeviceTypeInfo &info)
{
    QComboBox *states = ui->comboBox_state;
    if (m_pElement->IsOutput) {
        ui->labSetTitle->setText(tr("输出选择"));
        if (known && info.canStart) {
            states->addItem(tr("启动"), int(OutputDelayedStart));
            states->addItem(tr("停动"), int(OutputStop));
        }
        // Isolating and releasing are offered in mixed formulas, and in action formulas of
        // controller type 240.
        if (mixed || (m_uchType == m_uchAction && m_nControllerType == 240)) {
            states->addItem(tr("隔离"), int(OutputIsolate));
            states->addItem(tr("释放"), int(OutputRelease));
        }
        ui->lineEdit_delay->setText(m_pElement->DelayTime);
        ui->checkBox_neighbor->setChecked(m_pElement->Neighbor);
        return;
    }
    ui->labSetTitle->setText(tr("输入选择"));
    ui->checkBox_alarmStatus->setChecked(m_pElement->State == AlarmDisabled);
    // In other formulas the state of an input follows from the formula type, see writeElement.
    if (!mixed || !known)
        return;
    const quint8 event = info.eventType;
    // The fault event is skipped because it gets its own item below. A supervise device (event 2)
    // shows the supervise name but carries the alarm code 1.
    if (event != 0 && event != m_uchFault)
        states->addItem(m_hashStateName.value(event), int(event == m_uchSupervise ? m_uchAlarm : event));
    if (event == m_uchAlarm)
        states->addItem(tr("DisableAlarm"), int(AlarmDisabled));
    states->addItem(tr("故障"), int(m_uchFault));
    if (info.canStart)
        states->addItem(tr("启动"), int(m_uchStart));
}

void QWidgetDefineElement::fillZones()
{
    ui->comboBox_zone0->clear();
    ui->comboBox_zone1->clear();
    // The map sorts by zone text, so an own zone added below lands in its place in the list; the
    // value becomes the tooltip.
    QMap<QString, QString> zones;
    if (m_pProject)
        zones = m_pProject->zonesWithDeviceType(m_pElement->DevType);
    // A zone the project no longer holds stays selectable, so that loading
    // and confirming keeps the element's address.
    for (const QString &own : {m_pElement->Zone0.trimmed(), m_pElement->Zone1.trimmed()}) {
        if (!own.isEmpty() && !zones.contains(own))
            zones.insert(own, own);
    }
    // Goes in ahead of the zones, so that index 0 means all zones when selectAddress finds an
    // empty Zone0 on an output. The end box does not get it.
    if (!m_pElement->isAddressed() && m_pElement->IsOutput)
        ui->comboBox_zone0->addItem(allText());
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        for (QComboBoxEx *box : {ui->comboBox_zone0, ui->comboBox_zone1}) {
            box->addItem(it.key());
            box->setItemData(box->count() - 1, it.value(), Qt::ToolTipRole);
        }
    }
}

void QWidgetDefineElement::selectAddress()
{
    const CElement &e = *m_pElement;
    // The zone is selected before the device, because a change of zone refills the device box and
    // would lose a device chosen earlier.
    ui->comboBox_zone0->setCurrentIndex(e.Zone0.isEmpty() ? 0 : ui->comboBox_zone0->findText(e.Zone0.trimmed()));
    ui->comboBox_dev0->setCurrentIndex(e.DevNum0.isEmpty() ? 0 : ui->comboBox_dev0->findText(e.DevNum0));
    if (!e.isAddressed())
        return;
    // An empty end zone means a range inside the start zone, the form normalisedAddress produces.
    ui->comboBox_zone1->setCurrentIndex(ui->comboBox_zone1->findText(e.Zone1.isEmpty() ? e.Zone0 : e.Zone1));
    ui->comboBox_dev1->setCurrentIndex(e.DevNum1.isEmpty() ? 0 : ui->comboBox_dev1->findText(e.DevNum1));
}

void QWidgetDefineElement::fillDevices(QComboBoxEx *list, const QString &zone, const QString &own, bool stopAtAllZones)
{
    list->clear();
    if (!m_pElement)
        return;
    // Item 0 stands for the whole zone, which is why an empty device number selects index 0.
    list->addItem(m_pElement->IsOutput ? allText() : tr("任1"));
    // With all zones chosen there is no single device to pick, so the list ends after its first
    // item.
    if (stopAtAllZones && zone == allText())
        return;
    // No zone chosen: no zone-local numbers to offer.
    QMap<QString, QString> numbers;
    if (m_pProject && !zone.trimmed().isEmpty())
        numbers = m_pProject->zoneLocalNumbers(m_pElement->DevType, zone);
    // A number the project does not list is still offered, so that opening and confirming keeps
    // it.
    if (!own.isEmpty() && !numbers.contains(own))
        list->addItem(own);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        list->addItem(it.key());
        list->setItemData(list->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

void QWidgetDefineElement::on_comboBox_zone0_currentIndexChanged(const QString &text)
{
    // The element is null until the first setElement, hence the check.
    fillDevices(ui->comboBox_dev0, text, m_pElement ? m_pElement->DevNum0 : QString(), true);
}

void QWidgetDefineElement::on_comboBox_zone1_currentIndexChanged(const QString &text)
{
    fillDevices(ui->comboBox_dev1, text, m_pElement ? m_pElement->DevNum1 : QString(), false);
}

void QWidgetDefineElement::on_comboBox_state_currentIndexChanged(int index)
{
    const bool delay = index >= 0 && ui->comboBox_state->itemData(index).toInt() == OutputDelayedStart;
    ui->label_delay->setVisible(delay);
    ui->lineEdit_delay->setVisible(delay);
    // A state without a delay also drops the typed value, so it does not reappear when the delayed
    // start is chosen again.
    if (!delay)
        ui->lineEdit_delay->setText(QStringLiteral("0"));
}

void QWidgetDefineElement::on_pButton_addRange_clicked()
{
    const int all = ui->comboBox_zone0->findText(allText());
    // All zones cannot be the start of a range, so that item is removed. Where it was not offered,
    // the start device goes back to the whole zone.
    if (all >= 0)
        ui->comboBox_zone0->removeItem(all);
    else
        ui->comboBox_dev0->setCurrentIndex(0);
    showRange(true);
}

void QWidgetDefineElement::on_pButton_delRange_clicked()
{
    // Searched for first, so that the item is not inserted twice.
    if (ui->comboBox_zone0->findText(allText()) < 0)
        ui->comboBox_zone0->insertItem(0, allText());
    showRange(false);
}

bool QWidgetDefineElement::isRange() const
{
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // whole panel is not on screen.
    return !ui->widget_zone1->isHidden();
}

void QWidgetDefineElement::showRange(bool on)
{
    ui->widget_zone1->setVisible(on);
    // Steps exist on controller type 250 and in mixed formulas; writeElement stores 0 while this
    // row is hidden.
    ui->widget_step->setVisible(on && (m_nControllerType == 250 || m_uchType == MixedFormula));
    ui->pButton_addRange->setVisible(!on);
    ui->pButton_delRange->setVisible(on);
    ui->label_from->setVisible(on);
    ui->label_to->setVisible(on);
    adjustHeight();
}

void QWidgetDefineElement::adjustHeight()
{
    int rows = 0;
    // The start row and the buttons are part of BaseHeight. A range with a step row counts 2,
    // which gives 65 * 2 + 176 = 306 for the panel and 65 * 2 + 146 = 276 for the column.
    for (const QWidget *w : {ui->widget_zone1, ui->widget_alarmState, ui->widget_step, ui->widget_neighbor,
                             ui->widget_state})
        rows += w->isHidden() ? 0 : 1;
    setFixedHeight(RowHeight * rows + BaseHeight);
    ui->frame_set->setFixedHeight(RowHeight * rows + BaseHeight);
    ui->verticalLayoutWidget_2->setFixedHeight(RowHeight * rows + BaseLayoutHeight);
}

void QWidgetDefineElement::showEvent(QShowEvent *event)
{
    adjustHeight();
    CDraggablePanel::showEvent(event);
}

// A plain copy of the widgets' values, so that the checking and ordering below work without
// touching the widgets. The end fields are filled even without a range; c.range tells whether they
// count.
DeviceElementChoices QWidgetDefineElement::choices() const
{
    DeviceElementChoices c;
    c.range = isRange();
    c.zone0 = ui->comboBox_zone0->currentText();
    c.dev0 = ui->comboBox_dev0->currentText();
    c.zone1 = ui->comboBox_zone1->currentText();
    c.dev1 = ui->comboBox_dev1->currentText();
    c.step = ui->comboBox_step->currentText();
    c.neighbor = ui->checkBox_neighbor->isChecked();
    c.output = m_pElement && m_pElement->IsOutput;
    c.inputStart = !c.output && m_uchType == MixedFormula && ui->comboBox_state->currentIndex() >= 0
        && stateCode(ui->comboBox_state) == m_uchStart;
    c.contextStep = m_nContextStep;
    return c;
}

// The first matching rule wins, so the order of the tests matters.
DeviceElementRule QWidgetDefineElement::checkChoices(const DeviceElementChoices &c)
{
    const int z0 = CElement::number(c.zone0);
    const int d0 = CElement::number(c.dev0);
    const int z1 = CElement::number(c.zone1);
    const int d1 = CElement::number(c.dev1);
    const int step = CElement::number(c.step);
    // A single address may reach its neighbours when it names a zone and no device; with a device,
    // or without a zone, the flag is refused.
    if (!c.range)
        return (d0 != 0 || z0 == 0) && c.neighbor ? DeviceElementRule::NeighbourOfPoint : DeviceElementRule::Accepted;
    // "99" as the end device means every device of the zones.
    if (d0 <= 1 && z0 <= z1 && d1 >= 99)
        return DeviceElementRule::Accepted;
    // Inside one zone, a whole end and a numbered end do not fit together.
    if (z0 == z1 && (d0 == 0) != (d1 == 0))
        return DeviceElementRule::PartZoneRange;
    if (z0 == z1 && step > 0)
        return DeviceElementRule::StepInZone;
    if (z0 != z1 && (d0 != 0 || d1 != 0))
        return DeviceElementRule::PartZoneRange;
    // Zones 010001 to 010005 with step 1 on an output are refused while the context step is 0 and
    // accepted once setContext gave one.
    if (z0 != z1 && step > 0 && c.contextStep == 0 && c.output)
        return DeviceElementRule::OutputStepAlone;
    // Only a step actually entered is refused: a start input without one is
    // an ordinary range.
    if (c.inputStart && step > 0)
        return DeviceElementRule::StartInputStep;
    return DeviceElementRule::Accepted;
}

QString QWidgetDefineElement::ruleMessage(DeviceElementRule rule)
{
    // Has no default, so a compiler can warn when a new rule lacks its message. Accepted gives an
    // empty text.
    switch (rule) {
    case DeviceElementRule::Accepted: break;
    case DeviceElementRule::PartZoneRange: return tr("不允许非整区范围");
    case DeviceElementRule::StepInZone: return tr("区内范围不允许设置步长");
    case DeviceElementRule::OutputStepAlone: return tr("输入元素无步长,输出元素不可配");
    case DeviceElementRule::StartInputStep: return tr("输入元素为启动时,不可设置步长");
    case DeviceElementRule::NeighbourOfPoint: return tr("全部分区或单点设备不可设置邻区启动");
    }
    return QString();
}

QString QWidgetDefineElement::paddedNumber(const QString &text, int width)
{
    const int value = CElement::number(text);
    // 5 at width 2 becomes "05". Anything below 1 becomes an empty text, which in an address
    // stands for no particular zone or device.
    return value < 1 ? QString() : QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Gives the form in which an address is stored: ends in ascending order, and the end zone empty
// for a range inside one zone.
QMap<QString, QString> QWidgetDefineElement::normalisedAddress(const DeviceElementChoices &c)
{
    QString zone0 = paddedNumber(c.zone0, 6);
    QString dev0 = paddedNumber(c.dev0, 2);
    QString zone1;
    QString dev1;
    if (c.range) {
        zone1 = paddedNumber(c.zone1, 6);
        dev1 = paddedNumber(c.dev1, 2);
        const int z0 = CElement::number(zone0);
        const int z1 = CElement::number(zone1);
        // Device 01 up to 99 means whole zones, so both device numbers go while both zones stay,
        // even when they are equal.
        if (z0 <= z1 && CElement::number(dev0) <= 1 && CElement::number(dev1) >= 99) {
            dev0.clear();
            dev1.clear();
        } else if (z0 > z1) {
            // The devices move with their zones: 010005 to 010001 becomes 010001 to 010005.
            std::swap(zone0, zone1);
            std::swap(dev0, dev1);
        } else if (z0 == z1) {
            // Zone 010001 from device 07 to 03 becomes Zone0 010001, Dev0 03, Dev1 07 and an empty
            // Zone1.
            zone1.clear();
            if (CElement::number(dev0) > CElement::number(dev1))
                std::swap(dev0, dev1);
        }
    }
    return {{QStringLiteral("Zone0"), zone0},
            {QStringLiteral("Dev0"), dev0},
            {QStringLiteral("Zone1"), zone1},
            {QStringLiteral("Dev1"), dev1}};
}

bool QWidgetDefineElement::rangeHasBothZones() const
{
    // A range with one end cleared would be written as an end zone without a
    // start zone, which addresses nothing the controller knows.
    return !isRange()
        || (CElement::number(ui->comboBox_zone0->currentText()) > 0
            && CElement::number(ui->comboBox_zone1->currentText()) > 0);
}

DeviceElementRule QWidgetDefineElement::checkElement() const
{
    return checkChoices(choices());
}

QMap<QString, QString> QWidgetDefineElement::readAddress() const
{
    return normalisedAddress(choices());
}

void QWidgetDefineElement::on_pButton_ok_clicked()
{
    if (!m_pElement)
        return;
    const DeviceElementRule rule = checkElement();
    if (rule != DeviceElementRule::Accepted) {
        // The refused setting is put back, so that the next OK does not fail on the same rule. A
        // part-zone range is left as typed for the user to correct.
        if (rule == DeviceElementRule::StepInZone || rule == DeviceElementRule::OutputStepAlone
            || rule == DeviceElementRule::StartInputStep) {
            // The typed text is not an item: show the first item's text too.
            ui->comboBox_step->setCurrentIndex(0);
            ui->comboBox_step->setEditText(ui->comboBox_step->itemText(0));
        }
        if (rule == DeviceElementRule::NeighbourOfPoint)
            ui->checkBox_neighbor->setChecked(false);
        ui->label_err->setText(ruleMessage(rule));
        return;
    }
    ui->label_err->clear();
    // The panel stays open without a message when a zone is missing.
    if (ui->comboBox_zone0->currentText().isEmpty() || !rangeHasBothZones())
        return;
    // The element is complete and the panel hidden before the signal goes out, so a receiver can
    // read the element in its slot.
    writeElement();
    hide();
    emit sendOk(true);
}

// Expects a non-null element and choices that have passed the checks; the OK slot sees to both.
void QWidgetDefineElement::writeElement()
{
    CElement &e = *m_pElement;
    const QMap<QString, QString> address = readAddress();
    e.Zone0 = address.value(QStringLiteral("Zone0"));
    e.DevNum0 = address.value(QStringLiteral("Dev0"));
    e.Zone1 = address.value(QStringLiteral("Zone1"));
    e.DevNum1 = address.value(QStringLiteral("Dev1"));
    // A step text left over in a hidden row must not reach the element.
    e.Step = ui->widget_step->isHidden() ? 0 : CElement::number(ui->comboBox_step->currentText());
    if (e.IsOutput) {
        e.State = quint8(stateCode(ui->comboBox_state));
        const QString delay = ui->lineEdit_delay->text();
        // Tests the state stored just above, so that line has to come first. States other than the
        // delayed start store "0".
        e.DelayTime = e.State == OutputDelayedStart && !delay.isEmpty() ? delay : QStringLiteral("0");
        // The box was loaded from the element, so the flag keeps its value when the row is hidden.
        e.Neighbor = ui->checkBox_neighbor->isChecked();
    } else if (m_uchType == m_uchAlarm) {
        e.State = ui->checkBox_alarmStatus->isChecked() ? quint8(AlarmDisabled) : m_uchAlarm;
    } else if (m_uchType == MixedFormula) {
        e.State = quint8(stateCode(ui->comboBox_state));
    }
}

void QWidgetDefineElement::on_pButton_cancel_clicked()
{
    // Nothing has been written to the element so far, so hiding the panel is enough to discard the
    // edits.
    hide();
    emit sendOk(false);
}
