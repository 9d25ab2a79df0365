/*
 * Edits the definition of one hand-key button or LED. setLedDefine() and setKeyDefine() pass a
 * record to loadRecord(), which fills the lists, positions them on the stored values and shows the
 * page of the record's function. Device type, zone and device number depend on one another: a
 * change in one refills the next from the project. Confirming checks the input, copies the page
 * into the record and saves it, and a failed save puts the old values back. The record is held by
 * plain pointer, so it must outlive the editing.
 */
#include "QWidgetHandKeyDefineOrvx.h"

#include <QKeyEvent>
#include <QShowEvent>

#include "CConfig.h"
#include "CGlobal.h"
#include "CHandKey.h"
#include "CMessageSink.h"
#include "QComboBoxEx.h"
#include "QProject.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const char *const ListStyle = "QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }";
const char *const FieldStyle = "QComboBox {padding-right: 0px; font: 12pt;}QComboBox::drop-down {width: 30px;}";

// Goes through an integer, so "12" and "0012" both give "000012" at width 6, and text that is no
// number gives all zeros. A number longer than the width is kept whole.
QString padded(const QString &text, int width)
{
    return QString::number(text.toInt()).rightJustified(width, QLatin1Char('0'));
}

// Translates the halves separately, so a combined entry reuses the translations of the single
// words.
QString joined(const char *first, const char *second)
{
    return QWidgetHandKeyDefineOrvx::tr(first) + QLatin1Char('/') + QWidgetHandKeyDefineOrvx::tr(second);
}

} // namespace

QWidgetHandKeyDefineOrvx::QWidgetHandKeyDefineOrvx(QWidget *parent)
    : QWidget(parent)
{
    // The form comes first because the styling and initCombos() work on its widgets, and the
    // project must be fetched before initCombos() fills the zone list.
    buildForm();
    m_pProject = CGlobal::instance()->project();
    for (QComboBox *box : {comboBox_function, comboBox_action_event, comboBox_bc_type, comboBox_dev_event,
                           comboBox_zone_event}) {
        box->setStyleSheet(QLatin1String(ListStyle));
        // An explicit QListView lets the item sizes of ListStyle take effect, which the default
        // combo box popup ignores in many styles.
        box->setView(new QListView(box));
    }
    initCombos();
    // Done last, so filling the lists above does not yet run the on_... slots. From here on, the
    // object names given in buildForm() decide which slot belongs to which widget.
    QMetaObject::connectSlotsByName(this);
}

void QWidgetHandKeyDefineOrvx::buildForm()
{
    resize(381, 351);
    frame_set = new QFrame(this);
    frame_set->setObjectName(QStringLiteral("frame_set"));
    frame_set->setGeometry(0, 0, 381, 351);
    frame_set->setStyleSheet(QStringLiteral(
        "#frame_set\n{\nbackground-color: qlineargradient(spread:pad, x1:1, y1:0, x2:1, y2:1, stop:0 rgba(230, 238, "
        "255, 255), stop:1 rgba(240, 240, 240, 255));\nborder-width:1px;   \nborder-style:solid;\nborder-color: "
        "rgb(148, 148, 148);\n}\n"));
    auto *column = new QVBoxLayout(frame_set);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    labSetTitle = new QLabel(tr("LED Set"), frame_set);
    labSetTitle->setObjectName(QStringLiteral("labSetTitle"));
    labSetTitle->setFixedHeight(31);
    labSetTitle->setAlignment(Qt::AlignCenter);
    labSetTitle->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    QFont big = labSetTitle->font();
    big.setPointSize(14);
    labSetTitle->setFont(big);
    column->addWidget(labSetTitle);

    // Returns the label so that a caller can keep it: loadRecord() has to hide label_zone_event
    // together with its field.
    const auto row = [](QWidget *page, QFormLayout *form, const QString &label, QWidget *field) {
        auto *text = new QLabel(label, page);
        text->setFixedWidth(110);
        field->setFixedHeight(41);
        form->addRow(text, field);
        return text;
    };
    const auto plain = [](QWidget *owner, const char *name) {
        auto *box = new QComboBox(owner);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    const auto wide = [](QWidget *owner, const char *name) {
        auto *box = new QComboBoxEx(owner);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    // Zone field, "编号:" and number field on one row.
    const auto pair = [](QWidget *page, QComboBoxEx *zone, QComboBoxEx *number) {
        // The fields are created on the page and move to the holder when its layout takes them.
        // They keep their object names, so the slots still bind.
        auto *holder = new QWidget(page);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        zone->setFixedWidth(90);
        number->setFixedWidth(70);
        line->addWidget(zone);
        line->addWidget(new QLabel(tr("编号:"), holder));
        line->addWidget(number);
        return holder;
    };

    auto *functionRow = new QWidget(frame_set);
    functionRow->setFixedHeight(50);
    auto *functionForm = new QFormLayout(functionRow);
    comboBox_function = plain(functionRow, "comboBox_function");
    row(functionRow, functionForm, tr("功能分类:"), comboBox_function);
    column->addWidget(functionRow);

    stackedWidget = new QStackedWidget(frame_set);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // The position of a page is the function number stored in keyType: 0 undefined, 1 device
    // state, 2 zone, 3 action, 4 broadcast. Reordering the names would show the wrong page,
    // because the number is passed straight to setCurrentIndex().
    const char *pageNames[] = {"page", "page_1", "page_2", "page_3", "page_4"};
    QList<QFormLayout *> forms;
    for (const char *name : pageNames) {
        auto *page = new QWidget(stackedWidget);
        page->setObjectName(QLatin1String(name));
        forms << new QFormLayout(page);
        stackedWidget->addWidget(page);
    }
    QWidget *p1 = stackedWidget->widget(1);
    comboBox_dev_devType = wide(p1, "comboBox_dev_devType");
    comboBox_dev_zoneNum = wide(p1, "comboBox_dev_zoneNum");
    comboBox_dev_devNum = wide(p1, "comboBox_dev_devNum");
    comboBox_dev_event = plain(p1, "comboBox_dev_event");
    row(p1, forms[1], tr("设备类型:"), comboBox_dev_devType);
    row(p1, forms[1], tr("区:"), pair(p1, comboBox_dev_zoneNum, comboBox_dev_devNum));
    row(p1, forms[1], tr("状态:"), comboBox_dev_event);

    QWidget *p2 = stackedWidget->widget(2);
    comboBox_zone_zoneNum = wide(p2, "comboBox_zone_zoneNum");
    comboBox_zone_event = plain(p2, "comboBox_zone_event");
    row(p2, forms[2], tr("分区:"), comboBox_zone_zoneNum);
    label_zone_event = row(p2, forms[2], tr("状态:"), comboBox_zone_event);
    label_zone_event->setObjectName(QStringLiteral("label_zone_event"));

    QWidget *p3 = stackedWidget->widget(3);
    comboBox_action_devType = wide(p3, "comboBox_action_devType");
    comboBox_action_zoneNum = wide(p3, "comboBox_action_zoneNum");
    comboBox_action_devNum = wide(p3, "comboBox_action_devNum");
    comboBox_action_event = plain(p3, "comboBox_action_event");
    row(p3, forms[3], tr("设备类型:"), comboBox_action_devType);
    row(p3, forms[3], tr("区:"), pair(p3, comboBox_action_zoneNum, comboBox_action_devNum));
    row(p3, forms[3], tr("操作:"), comboBox_action_event);

    QWidget *p4 = stackedWidget->widget(4);
    comboBox_bc_type = plain(p4, "comboBox_bc_type");
    row(p4, forms[4], tr("分类:"), comboBox_bc_type);
    column->addWidget(stackedWidget);

    frame_color = new QFrame(frame_set);
    frame_color->setObjectName(QStringLiteral("frame_color"));
    auto *colours = new QHBoxLayout(frame_color);
    auto *colourLabel = new QLabel(tr("LED颜色:"), frame_color);
    colourLabel->setObjectName(QStringLiteral("label_color"));
    colours->addWidget(colourLabel);
    // The buttons exclude one another because they share frame_color as parent, so no button group
    // is needed.
    const auto radio = [this, colours](const char *name, const QString &text, const char *rgb) {
        auto *button = new QRadioButton(text, frame_color);
        button->setObjectName(QLatin1String(name));
        button->setStyleSheet(QStringLiteral("background-color: %1;\nborder: 1px solid gray;\nborder-radius:5px;\n"
                                             "padding-left:10px;")
                                  .arg(QLatin1String(rgb)));
        colours->addWidget(button);
        return button;
    };
    radioButton_red = radio("radioButton_red", tr("红"), "rgb(255, 0, 0)");
    radioButton_green = radio("radioButton_green", tr("绿"), "rgb(0, 255, 0)");
    radioButton_yellow = radio("radioButton_yellow", tr("黄"), "rgb(255, 255, 0)");
    radioButton_yellow->setChecked(true);
    column->addWidget(frame_color);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(tr("确定"), frame_set);
    ok->setObjectName(QStringLiteral("btn_ok"));
    auto *cancel = new QPushButton(tr("取消"), frame_set);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    for (QPushButton *button : {ok, cancel}) {
        button->setMinimumHeight(50);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    column->addStretch();
    stackedWidget->setCurrentIndex(1);
}

void QWidgetHandKeyDefineOrvx::initCombos()
{
    // Typed zones have one to six digits and typed device numbers one or two, matching the widths
    // that on_btn_ok_clicked() pads them to.
    const QRegularExpression zone(QStringLiteral("[0-9]{1,6}$"));
    const QRegularExpression number(QStringLiteral("[0-9]{1,2}$"));
    for (QComboBoxEx *box : {comboBox_dev_zoneNum, comboBox_dev_devNum, comboBox_zone_zoneNum,
                             comboBox_action_zoneNum, comboBox_action_devNum}) {
        box->setEditable(true);
        const bool isZone = box == comboBox_dev_zoneNum || box == comboBox_zone_zoneNum
            || box == comboBox_action_zoneNum;
        box->setValidator(new QRegularExpressionValidator(isZone ? zone : number, box));
        box->setStyleSheet(QLatin1String(FieldStyle));
        box->setItemMode(true);
    }
    comboBox_zone_event->addItem(tr("火警"), 1);
    comboBox_zone_event->addItem(tr("FAULT/DISABLE"), 3);
    const char *states[] = {"启动", "停动", "动作", "动作恢复", "故障", "故障恢复", "监管", "监管恢复"};
    // The stored code follows from the list position, from 4 for the first state to 11 for the
    // last. Inserting a state in the middle would change the meaning of records already saved.
    for (int i = 0; i < 8; ++i)
        comboBox_dev_event->addItem(tr(states[i]), 4 + i);
    const char *kinds[] = {"PAGE", "FIRE PHONE", "PLAY MESSAGE", "ZONE", "EVAC", "+All CALL", "-All CALL",
                           "GROUP PAGE", "GROUP EVAC", "GENERAL EVAC", "SIGNAL SILENCE", "ALARM RESTORE"};
    // Codes 14 to 25 follow the list order: PAGE is 14, ZONE 17 and ALARM RESTORE 25. New entries
    // belong at the end, with care for code 26, which refreshActionEvents() uses.
    for (int i = 0; i < 12; ++i)
        comboBox_bc_type->addItem(tr(kinds[i]), 14 + i);
    refreshDeviceTypes();
    refreshZones();
}

void QWidgetHandKeyDefineOrvx::refreshCombos()
{
    refreshDeviceTypes();
    refreshZones();
}

// Once the slots are connected, clearing and refilling these lists also refills the zone lists
// that depend on them. Earlier selections are lost, so the lists must be positioned after this
// call, as loadRecord() does.
void QWidgetHandKeyDefineOrvx::refreshDeviceTypes()
{
    comboBox_dev_devType->clear();
    comboBox_action_devType->clear();
    const auto &types = CConfig::instance()->m_mapDeviceType;
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (CConfig::isUndefinedName(it.value()))
            continue;
        // The type is shown with at least two digits, so 5 starts with "05". The plain number
        // travels as item data, which is what the lookups and the saved record use.
        const QString text = QStringLiteral("%1 %2").arg(it.key(), 2, 10, QLatin1Char('0')).arg(it.value().name);
        comboBox_dev_devType->addItem(text, it.key());
        comboBox_action_devType->addItem(text, it.key());
    }
}

// Adds the map's keys in sorted order, with the values as tool tips. It does not clear the box, so
// an "all" entry added beforehand stays first.
void QWidgetHandKeyDefineOrvx::fillZones(QComboBox *box, const QMap<QString, QString> &zones)
{
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        box->addItem(it.key());
        box->setItemData(box->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

void QWidgetHandKeyDefineOrvx::refreshZones()
{
    comboBox_zone_zoneNum->clear();
    if (m_pProject)
        fillZones(comboBox_zone_zoneNum, m_pProject->zoneList());
}

void QWidgetHandKeyDefineOrvx::on_comboBox_dev_devType_currentIndexChanged(int index)
{
    comboBox_dev_zoneNum->clear();
    // After clear() the index is -1; itemData() is then invalid and the type asked for becomes 0.
    if (m_pProject)
        fillZones(comboBox_dev_zoneNum, m_pProject->zonesWithDeviceType(comboBox_dev_devType->itemData(index).toInt()));
}

void QWidgetHandKeyDefineOrvx::on_comboBox_action_devType_currentIndexChanged(int index)
{
    comboBox_action_zoneNum->clear();
    // "all" must stay at index 0: positionPage() selects that index for an empty zone and inserts
    // unlisted zones at 1.
    comboBox_action_zoneNum->addItem(tr("all"));
    if (m_pProject)
        fillZones(comboBox_action_zoneNum,
                  m_pProject->zonesWithDeviceType(comboBox_action_devType->itemData(index).toInt()));
    refreshActionEvents();
}

void QWidgetHandKeyDefineOrvx::on_comboBox_dev_zoneNum_currentIndexChanged(const QString &zone)
{
    const int type = comboBox_dev_devType->currentData().toInt();
    comboBox_dev_devNum->clear();
    if (zone != tr("all") && m_pProject)
        fillZones(comboBox_dev_devNum, m_pProject->zoneLocalNumbers(type, zone));
}

void QWidgetHandKeyDefineOrvx::on_comboBox_action_zoneNum_currentIndexChanged(const QString &zone)
{
    const int type = comboBox_action_devType->currentData().toInt();
    comboBox_action_devNum->clear();
    comboBox_action_devNum->addItem(tr("all"));
    // With "all" there is no single zone to take numbers from, so "all" stays the only number
    // offered.
    if (zone != tr("all") && m_pProject)
        fillZones(comboBox_action_devNum, m_pProject->zoneLocalNumbers(type, zone));
}

// Offers the operations that suit the selected device type and the kind of record. With m_uchMode
// 0 and an action device type, an LED gets separate entries for 12 and 26, while a button gets one
// combined entry for 12. Other cases get the start/stop pair under 12, and code 13 is added every
// time. Without a record the LED choice applies, so m_pRecord must be set before the list is built
// for a new record.
void QWidgetHandKeyDefineOrvx::refreshActionEvents()
{
    const quint8 type = static_cast<quint8>(comboBox_action_devType->currentData().toInt());
    comboBox_action_event->clear();
    const bool action = CConfig::instance()->m_uchMode == 0 && CConfig::isActionDeviceType(type);
    const bool key = m_pRecord && m_pRecord->type == 2;
    if (action && !key) {
        comboBox_action_event->addItem(tr("Activation"), 12);
        comboBox_action_event->addItem(tr("Silenced"), 26);
    } else if (action) {
        comboBox_action_event->addItem(joined("Silence", "Activation"), 12);
    } else {
        comboBox_action_event->addItem(joined("启动", "停动"), 12);
    }
    comboBox_action_event->addItem(joined("隔离", "释放"), 13);
    comboBox_action_event->setCurrentIndex(0);
}

void QWidgetHandKeyDefineOrvx::on_comboBox_function_activated(int index)
{
    // The activated signal comes from the operator's choice, not from setCurrentIndex(), which is
    // why loadRecord() switches the page itself.
    stackedWidget->setCurrentIndex(comboBox_function->itemData(index).toInt());
}

void QWidgetHandKeyDefineOrvx::selectData(QComboBox *box, int data)
{
    // findData() returns -1 for a code the list lacks, which leaves the box without a selection.
    box->setCurrentIndex(box->findData(data));
}

// A value missing from the list is inserted at the given position and selected, so a stored zone
// or number stays visible even when the project does not offer it. Plain lists use position 0; the
// action lists use 1 to keep "all" in front.
void QWidgetHandKeyDefineOrvx::selectText(QComboBox *box, const QString &text, int at)
{
    int index = box->findText(text);
    if (index < 0) {
        box->insertItem(at, text);
        index = at;
    }
    box->setCurrentIndex(index);
}

void QWidgetHandKeyDefineOrvx::setLedDefine(CHandKey *led, bool isColorPanel)
{
    loadRecord(led, true, isColorPanel);
}

void QWidgetHandKeyDefineOrvx::setKeyDefine(CHandKey *key)
{
    loadRecord(key, false, false);
}

// Expects a non-null record. The lists are refilled before anything is positioned, and m_pRecord
// is set before positionPage(), because refreshActionEvents() reads it.
void QWidgetHandKeyDefineOrvx::loadRecord(CHandKey *record, bool led, bool isColorPanel)
{
    refreshDeviceTypes();
    refreshZones();
    m_pRecord = record;
    frame_color->setVisible(led && isColorPanel);
    // The colour row shows only for an LED on a colour panel; without it the frame is 70 pixels
    // shorter.
    frame_set->setFixedHeight(led && isColorPanel ? 351 : 281);

    comboBox_function->clear();
    comboBox_function->addItem(tr("未定义"), 0);
    if (led)
        comboBox_function->addItem(tr("设备状态"), 1);
    comboBox_function->addItem(led ? tr("区指示") : tr("区Sounder"), 2);
    comboBox_function->addItem(tr("按键动作指示"), 3);
    // A stored function the list does not offer is kept selectable: opening
    // and confirming a definition never turns it into another one.
    if (comboBox_function->findData(record->keyType) < 0) {
        if (record->keyType == 1)
            comboBox_function->addItem(tr("设备状态"), 1);
        else if (record->keyType == 4)
            comboBox_function->addItem(tr("广播"), 4);
    }
    label_zone_event->setVisible(led);
    comboBox_zone_event->setVisible(led);
    labSetTitle->setText((led ? tr("LED") : tr("Button")) + QLatin1Char(' ') + QString::number(record->keyNo));

    // A button's zone function has no state to choose, so only the zone is positioned. The state
    // list is hidden, and on_btn_ok_clicked() leaves keyEventType alone in this case.
    if (!led && record->keyType == 2)
        selectText(comboBox_zone_zoneNum, record->zoneNo, 0);
    else
        positionPage(record);

    if (led) {
        // The buttons are set even while hidden, because confirming an LED stores selectedColor().
        // On a colour panel, 2 is yellow, 3 is green and anything else red. Otherwise the LED
        // number decides: 7 is red and 8 is yellow.
        if (isColorPanel) {
            (record->lightColor == 2   ? radioButton_yellow
             : record->lightColor == 3 ? radioButton_green
                                       : radioButton_red)
                ->setChecked(true);
        } else {
            (record->keyNo % 2 == 1 ? radioButton_red : radioButton_yellow)->setChecked(true);
        }
    }
    // Comes after positionPage(), which may have reset an unknown keyType to 0; list and page then
    // agree with the record.
    selectData(comboBox_function, record->keyType);
    stackedWidget->setCurrentIndex(record->keyType);
}

void QWidgetHandKeyDefineOrvx::positionPage(CHandKey *r)
{
    switch (r->keyType) {
    case 1: {
        const int index = comboBox_dev_devType->findData(r->deviceType);
        comboBox_dev_devType->setCurrentIndex(index);
        // The slot is called directly because selecting the index that is already current emits no
        // signal, and the zone list would keep its old content. The order is type, zone, number:
        // each step clears the list after it, so a number set earlier would be lost.
        on_comboBox_dev_devType_currentIndexChanged(index);
        selectText(comboBox_dev_zoneNum, r->zoneNo, 0);
        on_comboBox_dev_zoneNum_currentIndexChanged(comboBox_dev_zoneNum->currentText());
        selectText(comboBox_dev_devNum, r->deviceNumber, 0);
        selectData(comboBox_dev_event, r->keyEventType);
        break;
    }
    case 2:
        selectText(comboBox_zone_zoneNum, r->zoneNo, 0);
        selectData(comboBox_zone_event, r->keyEventType);
        break;
    case 3: {
        const int index = comboBox_action_devType->findData(r->deviceType);
        comboBox_action_devType->setCurrentIndex(index);
        on_comboBox_action_devType_currentIndexChanged(index);
        // An empty zone or number in the record stands for "all", the entry at index 0. Confirming
        // turns it back into an empty string.
        if (r->zoneNo.isEmpty())
            comboBox_action_zoneNum->setCurrentIndex(0);
        else
            selectText(comboBox_action_zoneNum, r->zoneNo, 1);
        on_comboBox_action_zoneNum_currentIndexChanged(comboBox_action_zoneNum->currentText());
        if (r->deviceNumber.isEmpty())
            comboBox_action_devNum->setCurrentIndex(0);
        else
            selectText(comboBox_action_devNum, r->deviceNumber, 1);
        selectData(comboBox_action_event, r->keyEventType);
        break;
    }
    case 4:
        selectData(comboBox_bc_type, r->keyEventType);
        break;
    default:
        // A function outside 1 to 4 becomes undefined in the record in memory; nothing is written
        // to the database here. The action list is rebuilt so that it fits this record if the
        // operator switches to function 3.
        r->keyType = 0;
        refreshActionEvents();
        break;
    }
}

// Uses the codes that loadRecord() reads back: 1 red, 2 yellow, 3 green, and 0 when no button is
// checked.
int QWidgetHandKeyDefineOrvx::selectedColor() const
{
    if (radioButton_red->isChecked())
        return 1;
    if (radioButton_yellow->isChecked())
        return 2;
    if (radioButton_green->isChecked())
        return 3;
    return 0;
}

// Returns the text to show, or an empty string when there is nothing to object to. Function 1
// needs both zone and number, function 2 a zone, and a given zone must pass isProjectZone(). For
// function 2 with an unlisted zone "12", the message names 000012.
QString QWidgetHandKeyDefineOrvx::incompleteMessage() const
{
    const int function = comboBox_function->currentData().toInt();
    if (function == 1 && (comboBox_dev_zoneNum->currentText().isEmpty() || comboBox_dev_devNum->currentText().isEmpty()))
        return tr("请输入区号和编号");
    if (function == 2 && comboBox_zone_zoneNum->currentText().isEmpty())
        return tr("请输入区号");
    const QString zone = zoneOfFunction(function);
    // The action's "all" entry and an empty zone stand for every zone.
    if (function == 3 && zone.toInt() < 1)
        return QString();
    if (!zone.isEmpty() && !isProjectZone(zone))
        return tr("分区%1不存在").arg(padded(zone, 6));
    return QString();
}

QString QWidgetHandKeyDefineOrvx::zoneOfFunction(int function) const
{
    switch (function) {
    case 1: return comboBox_dev_zoneNum->currentText();
    case 2: return comboBox_zone_zoneNum->currentText();
    case 3: return comboBox_action_zoneNum->currentText();
    // Functions without a zone give an empty string, which makes incompleteMessage() skip the zone
    // check.
    default: return QString();
    }
}

// The zones the project has, as the KorSeries editors' lists offer them; a
// cleared zone row (000000) is no zone.  The zone the record holds already
// is kept when its definition is confirmed: the list shows it too.
bool QWidgetHandKeyDefineOrvx::isProjectZone(const QString &zone) const
{
    // The comparison uses the six-digit form, so a typed "12" is looked up as "000012". Without a
    // project there is no list to compare with, and any zone passes.
    const QString number = padded(zone, 6);
    if (!m_pProject || (m_pRecord && number == m_pRecord->zoneNo))
        return true;
    return number != QLatin1String("000000") && m_pProject->zoneList().contains(number);
}

void QWidgetHandKeyDefineOrvx::on_btn_ok_clicked()
{
    if (!m_pRecord)
        return;
    const QString missing = incompleteMessage();
    if (!missing.isEmpty()) {
        // The editor stays open, and the record unchanged, until the operator
        // completes the definition or cancels.
        CMessageSink::information(this, tr("提示"), missing, tr("确定"));
        return;
    }
    CHandKey *r = m_pRecord;
    // Copied before the first change, so a failed save can put the whole record back with one
    // assignment.
    const CHandKey before = *r;
    const int function = comboBox_function->currentData().toInt();
    // Each function writes only the fields it uses. The others keep their former values, for
    // example zoneNo when function 4 is chosen.
    r->keyType = function;
    const bool led = r->type != 2;
    switch (function) {
    case 1:
        r->keyEventType = comboBox_dev_event->currentData().toInt();
        r->deviceType = static_cast<quint8>(comboBox_dev_devType->currentData().toInt());
        r->zoneNo = padded(comboBox_dev_zoneNum->currentText(), 6);
        r->deviceNumber = padded(comboBox_dev_devNum->currentText(), 2);
        break;
    case 2:
        r->zoneNo = padded(comboBox_zone_zoneNum->currentText(), 6);
        if (led)
            r->keyEventType = comboBox_zone_event->currentData().toInt();
        break;
    case 3: {
        const QString zone = comboBox_action_zoneNum->currentText();
        const QString number = comboBox_action_devNum->currentText();
        // "all" and an empty text both convert to 0 and are stored as an empty string. Zone "12"
        // becomes "000012" and number "5" becomes "05".
        r->zoneNo = zone.toInt() < 1 ? QString() : padded(zone, 6);
        r->deviceNumber = number.toInt() < 1 ? QString() : padded(number, 2);
        r->keyEventType = comboBox_action_event->currentData().toInt();
        r->deviceType = static_cast<quint8>(comboBox_action_devType->currentData().toInt());
        break;
    }
    case 4:
        r->keyEventType = comboBox_bc_type->currentData().toInt();
        break;
    default:
        break;
    }
    // An undefined LED is stored with colour 0. A button's lightColor is left as it was.
    if (led)
        r->lightColor = static_cast<quint8>(function != 0 ? selectedColor() : 0);
    if (!r->save()) {
        // The record keeps what the database holds; the editor stays open
        // with the operator's choices.
        *r = before;
        CMessageSink::information(this, tr("提示"), tr("按键定义未能保存！"), tr("确定"));
        return;
    }
    // Hidden before the signal, so directly connected receivers find the editor already closed.
    hide();
    emit sendOk(true);
}

// The operator's choices stay in the widgets until confirmed, so none of them has to be undone in
// the record.
void QWidgetHandKeyDefineOrvx::on_btn_cancel_clicked()
{
    hide();
    emit sendOk(false);
}

void QWidgetHandKeyDefineOrvx::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape works like the cancel button. Accepting the event keeps it from reaching the
    // parent, and Escape with a modifier takes the normal path.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        on_btn_cancel_clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QWidgetHandKeyDefineOrvx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Puts the keyboard on the function list whenever the editor appears, since that choice
    // decides which page applies.
    if (comboBox_function)
        comboBox_function->setFocus(Qt::OtherFocusReason);
}

void QWidgetHandKeyDefineOrvx::mousePressEvent(QMouseEvent *event)
{
    // Keeps the distance between pointer and widget position for the whole drag. Pressing at
    // global (500, 400) with the widget at (100, 50) stores (400, 350); moving the pointer to
    // (510, 400) then gives the target (110, 50).
    m_dragOffset = event->globalPos() - pos();
    // The limit applies to the top left corner and keeps 11 pixels inside the parent: a parent 800
    // wide allows x up to 789.
    if (parentWidget())
        m_dragLimit = QPoint(parentWidget()->width() - 11, parentWidget()->height() - 11);
    m_bDragging = true;
    event->accept();
}

void QWidgetHandKeyDefineOrvx::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bDragging) {
        event->accept();
        return;
    }
    const QPoint target = event->globalPos() - m_dragOffset;
    // A target beyond the limits is ignored, not clamped, so the widget rests at its last accepted
    // position until the pointer comes back into range.
    if (target.x() < 0 || target.y() < 0 || target.x() > m_dragLimit.x() || target.y() > m_dragLimit.y())
        return;
    move(target);
    event->accept();
}

void QWidgetHandKeyDefineOrvx::mouseReleaseEvent(QMouseEvent *event)
{
    // Ends the drag; later move events are accepted without moving the widget until the next
    // press.
    m_bDragging = false;
    event->accept();
}
