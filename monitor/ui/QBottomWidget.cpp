/*
 * A one-line strip shows the power and mode states of the controller picked in its combo box.
 * Events arrive in onSystemEvent, which stores the state for the controller they name and touches
 * the labels only if that controller is the chosen one. Picking another controller redraws the
 * labels from the stored states, so events for controllers not on display are not lost. The states
 * live in the shared CSysConfig instance, while the labels sit in a hash whose integer keys also
 * fix their order on the strip.
 */
#include "QBottomWidget.h"

#include "CEventConfig.h"
#include "CEventIdentity.h"
#include "CEventWords.h"
#include "CSysConfig.h"
#include "ControllerStatus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <algorithm>

namespace {
const QColor Background(3, 168, 158);
const QColor FaultText(255, 255, 0);
constexpr int ResetEvent = 11;
constexpr int MainPowerEvent = 13;
constexpr int BackupPowerEvent = 14;
// These keys index the texts array in createWidgets. A value label has an odd key and its caption
// the key just below, which showModes relies on to hide both together.
constexpr int MainPowerLabel = 3;
constexpr int BackupPowerLabel = 5;
constexpr int AutomaticLabel = 7;
constexpr int ManualLabel = 9;
constexpr int GasLabel = 11;

QPalette stripPalette(const QColor &text)
{
    QPalette palette;
    palette.setColor(QPalette::All, QPalette::Window, Background);
    palette.setColor(QPalette::All, QPalette::WindowText, text);
    return palette;
}

EventTypeInfo systemEvent(int type)
{
    return CSysConfig::instance().eventConfig().systemEvent(type);
}

QString modeText(int type)
{
    return QBottomWidget::shownText(systemEvent(type).m_strName);
}
}

QBottomWidget::QBottomWidget(QWidget *parent)
    : QWidget(parent)
{
    createWidgets();
    buildLayout();
}

void QBottomWidget::createWidgets()
{
    const QPalette palette = stripPalette(Qt::white);
    // The position in this array becomes the label's key, so inserting or moving a text shifts the
    // label key constants and the loops to 12.
    const QString texts[] = {tr("控制器："),   tr("    状态：—|"), tr("主电状态："), tr("正常"),
                             tr("备电状态："), tr("正常"),         tr("自动状态："), QString(),
                             tr("手动状态："), QString(),          tr("气体状态："), QString()};
    for (int key = 0; key < 12; ++key) {
        auto *label = new QLabel(texts[key], this);
        // Without auto fill a plain label leaves its background unpainted, and the palette's
        // Window colour would not show.
        label->setAutoFillBackground(true);
        label->setPalette(palette);
        m_hashLabels.insert(key, label);
    }
    m_pControllerList = new QComboBox(this);
    m_pControllerList->setPalette(palette);
    // Filling the list before the connect keeps the first addItem, which selects index 0, from
    // calling onChangePanelID during construction.
    loadControllers();
    connect(m_pControllerList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QBottomWidget::onChangePanelID);
    for (int key : {MainPowerLabel, BackupPowerLabel, AutomaticLabel, ManualLabel, GasLabel})
        m_hashLabels[key]->setMinimumWidth(40);
}

void QBottomWidget::buildLayout()
{
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->addWidget(m_hashLabels[0]);
    m_pLayout->addWidget(m_pControllerList);
    // Label 0 captions the combo box and is already placed before it, so the loop starts at 1.
    for (int key = 1; key < 12; ++key)
        m_pLayout->addWidget(m_hashLabels[key]);
    // The expanding spacer takes up the spare width and keeps the labels packed to the left.
    m_pLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(0);
    setFixedHeight(20);
}

// A Chinese label names what the state is of ("主电状态："), so the state
// reads without the name's first two characters ("故障" of "主电故障"); an
// English one reads the whole name translated.
QString QBottomWidget::shownText(const QString &text)
{
    if (CSysConfig::instance().m_bEnglishUi)
        return CEventWords::shown(text);
    return text.mid(2);
}

void QBottomWidget::loadControllers()
{
    m_pControllerList->clear();
    QList<int> numbers = CSysConfig::instance().m_hashControllers.keys();
    // Sorting puts the lowest number first, which matches the entry the combo box selects by
    // itself when the first item is added.
    std::sort(numbers.begin(), numbers.end());
    if (!numbers.isEmpty())
        CSysConfig::instance().m_nSelectedController = numbers.first();
    for (int number : qAsConst(numbers))
        m_pControllerList->addItem(QString::number(number));
}

// Returns -1 when the list is empty or its text is not a number; no event's controller, being
// unsigned, equals that.
int QBottomWidget::chosenController() const
{
    bool ok = false;
    const int number = m_pControllerList->currentText().toInt(&ok);
    return ok ? number : -1;
}

// Copies only the member that the field selects, because the rest of the event holds no reported
// state and would overwrite good values. A controller that is not in the configuration is ignored.
// The reporting link is updated with each stored event, since onReset uses it to decide which
// controllers a reset covers.
void QBottomWidget::saveControllerState(const ControllerStatus &event, int controller, Field field)
{
    ControllerStatus *stored = CSysConfig::instance().m_hashControllers.value(controller);
    if (!stored)
        return;
    stored->m_nReportingLink = event.m_nReportingLink;
    switch (field) {
    case MainPower: stored->m_uchStatus1 = event.m_uchStatus1; break;
    case BackupPower: stored->m_uchStatus2 = event.m_uchStatus2; break;
    case AutomaticMode: stored->m_nValue2 = event.m_nValue2; break;
    case ManualMode: stored->m_nValue3 = event.m_nValue3; break;
    case GasMode: stored->m_nValue4 = event.m_nValue4; break;
    }
}

// The same event entry supplies both texts: its name for a fault, shown in yellow, and its second
// text for normal, shown in white.
void QBottomWidget::showPower(int labelKey, int eventType, bool fault)
{
    const EventTypeInfo entry = systemEvent(eventType);
    QLabel *label = m_hashLabels[labelKey];
    label->setText(shownText(fault ? entry.m_strName : entry.m_strSecondText));
    label->setPalette(stripPalette(fault ? FaultText : QColor(Qt::white)));
}

void QBottomWidget::onSystemEvent(UCHAR type, UCHAR value, UCHAR controller, UCHAR source, int)
{
    if (type == ResetEvent) {
        onReset(source, controller);
        return;
    }
    ControllerStatus event;
    event.m_nReportingLink = source;
    const bool chosen = chosenController() == controller;
    // Each case that reaches the code after the switch sets both field and labelKey; the others
    // return.
    Field field;
    int labelKey = 0;
    switch (type) {
    case MainPowerEvent:
    case BackupPowerEvent: {
        // Any non-zero value counts as a fault and is stored as 1. For example, type 13 with value
        // 5 sets m_uchStatus1 to 1 and turns label 3 yellow if the controller is chosen.
        const bool main = type == MainPowerEvent;
        (main ? event.m_uchStatus1 : event.m_uchStatus2) = value != 0;
        if (chosen)
            showPower(main ? MainPowerLabel : BackupPowerLabel, type, value != 0);
        saveControllerState(event, controller, main ? MainPower : BackupPower);
        return;
    }
    case 25: case 28: case 29: case 30:
        // For modes the event type itself is the state and the value is not used; showModes later
        // looks up the text from this stored type.
        event.m_nValue2 = type;
        field = AutomaticMode;
        labelKey = AutomaticLabel;
        break;
    case 24: case 27: case 32: case 33: case 34:
        event.m_nValue3 = type;
        field = ManualMode;
        labelKey = ManualLabel;
        break;
    case 26: case 31:
        event.m_nValue4 = type;
        field = GasMode;
        labelKey = GasLabel;
        break;
    default:
        return;
    }
    if (chosen)
        m_hashLabels[labelKey]->setText(modeText(type));
    saveControllerState(event, controller, field);
}

void QBottomWidget::onChangePanelID(int)
{
    const int controller = chosenController();
    // This is written before the lookup, so an empty list leaves -1 as the selected controller.
    CSysConfig::instance().m_nSelectedController = controller;
    const ControllerStatus *status = CSysConfig::instance().m_hashControllers.value(controller);
    if (!status)
        return;
    showPower(MainPowerLabel, MainPowerEvent, status->m_uchStatus1 != 0);
    showPower(BackupPowerLabel, BackupPowerEvent, status->m_uchStatus2 != 0);
    showModes(*status);
}

void QBottomWidget::showModes(const ControllerStatus &status)
{
    // Stays -1 when no system matches the controller's type, and then all three modes are shown.
    int systemNo = -1;
    for (const EventTypeInfo &system : qAsConst(m_hashSystems))
        if (system.m_nEventCode == status.m_uchControllerType)
            systemNo = system.m_nSystemNo;
    // System 6 shows no mode, 2 only the automatic one, 3 and 4 automatic and manual, and any
    // other number all three. For system 3 the gas row is false, so labels 10 and 11 are hidden.
    const bool automatic = systemNo != 6;
    const bool manual = systemNo != 2 && systemNo != 6;
    const bool gas = systemNo != 2 && systemNo != 3 && systemNo != 4 && systemNo != 6;
    const struct { bool shown; int key; int state; } rows[] = {
        {automatic, AutomaticLabel, status.m_nValue2}, {manual, ManualLabel, status.m_nValue3},
        {gas, GasLabel, status.m_nValue4}};
    for (const auto &row : rows) {
        m_hashLabels[row.key - 1]->setVisible(row.shown);
        m_hashLabels[row.key]->setVisible(row.shown);
        if (row.shown)
            m_hashLabels[row.key]->setText(modeText(row.state));
    }
}

// Passing value 0 takes the no-fault branch for a power code, which clears the stored fault and
// restores the normal text.
void QBottomWidget::onPowerFaultEndedUnseen(UCHAR code, UCHAR controller)
{
    onSystemEvent(code, 0, controller, 0, 0);
}

// A reset can cover several controllers, so each one is tested with its own last reporting link.
// Only the power states are cleared; the modes keep their last value. Controllers not on display
// are cleared too, and show as normal when they are picked later.
void QBottomWidget::onReset(int source, int controller)
{
    const int chosen = chosenController();
    const auto &controllers = CSysConfig::instance().m_hashControllers;
    for (auto it = controllers.constBegin(); it != controllers.constEnd(); ++it) {
        ControllerStatus *status = it.value();
        if (!CEventIdentity::resetCovers(source, controller, status->m_nReportingLink, it.key()))
            continue;
        status->m_uchStatus1 = 0;
        status->m_uchStatus2 = 0;
        if (it.key() == chosen) {
            for (int key : {MainPowerLabel, BackupPowerLabel}) {
                m_hashLabels[key]->setText(tr("正常"));
                m_hashLabels[key]->setPalette(stripPalette(Qt::white));
            }
        }
    }
}
