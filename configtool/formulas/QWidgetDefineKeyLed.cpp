/*
 * Edits a formula element in place, so that it names one key or one LED of a hand-key panel. The
 * constructor builds the widgets and loads the panels of the selected controller, and setElement
 * then points the form at an element and shows its present values. Choosing a panel refills the
 * number list, whose content depends on both the panel and the element's type, so the element must
 * be set first. The element is changed on OK alone, and both buttons hide the editor and report
 * through sendOk.
 */
#include "QWidgetDefineKeyLed.h"

#include "CElement.h"
#include "CGlobal.h"
#include "CHandKey.h"
#include "ElementEditorParts.h"
#include "FormulaCodes.h"
#include "HandKeyPanel.h"
#include "QComboBoxEx.h"
#include "QProject.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace ElementEditorParts;

namespace {

constexpr int EditorWidth = 350;
constexpr int TitleHeight = 30;
constexpr int KeyHeight = 181;
// The key layout is shorter because it hides the state and colour rows: below the title it leaves
// 181 - 30 = 151 pixels, the LED layout 301 - 30 = 271.
constexpr int LedHeight = 301;

// Key types of a key or LED that a linkage formula may take: not defined,
// or already used by a formula.
constexpr qint32 UndefinedKey = 0;
constexpr qint32 FormulaKey = 9;

// The rgb text goes into the style sheet as it stands, so "255, 0, 0" yields rgb(255, 0, 0). The
// button is returned without a parent; the layout it is added to gives it one.
QRadioButton *colourButton(const QString &text, const char *name, const char *rgb)
{
    auto *button = named(new QRadioButton(text), name, 14);
    button->setStyleSheet(QStringLiteral("background-color: rgb(%1);\nborder: 1px solid gray;\nborder-radius:5px;")
                              .arg(QLatin1String(rgb)));
    return button;
}

// QHash iterates in no defined order, so the keys are sorted to list panel and key numbers in
// ascending order.
template<typename Key, typename Value>
QList<Key> sortedKeys(const QHash<Key, Value> &hash)
{
    QList<Key> keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

QWidgetDefineKeyLed::QWidgetDefineKeyLed(QWidget *parent)
    : CDraggablePanel(parent),
      ui(new QWidgetDefineKeyLedForm)
{
    // Must come first: it creates the widgets that the rest of the constructor fills and connects.
    buildForm();
    m_pProject = CGlobal::instance()->project();
    // Without a project the panel list stays empty, and OK then does nothing.
    if (m_pProject)
        m_hashPanels = m_pProject->handKeyPanels(CGlobal::instance()->selectedControllerId());
    for (quint8 panel : sortedKeys(m_hashPanels))
        ui->comboBox_panelNo->addItem(QString::number(panel), int(panel));

    // With an explicit QListView the popup honours the item sizes of the style sheet below, which
    // the default popup tends to ignore.
    ui->comboBox_ledStatus->setView(new QListView(ui->comboBox_ledStatus));
    ui->comboBox_ledStatus->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }"));
    // The state code travels as item data, so setElement and OK do not depend on the order or the
    // translated text of the entries.
    ui->comboBox_ledStatus->addItem(tr("常亮"), int(LedSteady));
    ui->comboBox_ledStatus->addItem(tr("闪烁"), int(LedFlashing));
    // The tile popup confirms a panel with textActivated only.
    connect(ui->comboBox_panelNo, &QComboBox::textActivated, this, &QWidgetDefineKeyLed::on_comboBox_panelNo_activated);
    connect(ui->btn_ok, &QPushButton::clicked, this, &QWidgetDefineKeyLed::on_btn_ok_clicked);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QWidgetDefineKeyLed::on_btn_cancel_clicked);
}

QWidgetDefineKeyLed::~QWidgetDefineKeyLed()
{
    // Frees just the struct of pointers; the widgets belong to their Qt parents.
    delete ui;
}

void QWidgetDefineKeyLed::buildForm()
{
    setObjectName(QStringLiteral("QWidgetDefineKeyLed"));
    setWindowTitle(QStringLiteral("Form"));
    setAutoFillBackground(true);
    resize(351, LedHeight);
    QWidgetDefineKeyLedForm &f = *ui;
    f.labSetTitle = named(new QLabel(tr("灯设置"), this), "labSetTitle", 14);
    f.labSetTitle->setGeometry(0, 0, EditorWidth, TitleHeight);
    styleTitle(f.labSetTitle);
    f.verticalLayoutWidget = new QWidget(this);
    f.verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    f.verticalLayoutWidget->setGeometry(0, TitleHeight, EditorWidth, LedHeight - TitleHeight);
    f.verticalLayout = new QVBoxLayout(f.verticalLayoutWidget);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.verticalLayout->setSpacing(0);
    f.verticalLayout->setContentsMargins(0, 0, 0, 0);

    f.label_panelNo = named(new QLabel(tr("盘号:")), "label_panelNo", 14);
    f.comboBox_panelNo = named(new QComboBoxEx, "comboBox_panelNo", 14);
    f.label_keyNo = named(new QLabel(tr("编号:")), "label_keyNo", 14);
    f.comboBox_keyNo = named(new QComboBoxEx, "comboBox_keyNo", 14);
    f.widget = row(f.verticalLayoutWidget, "widget", {f.label_panelNo, f.comboBox_panelNo, f.label_keyNo,
                                                      f.comboBox_keyNo});

    f.label = named(new QLabel(tr("LED状态:")), "label", 14);
    f.comboBox_ledStatus = named(new QComboBox, "comboBox_ledStatus", 14);
    f.widget_ledStatus = row(f.verticalLayoutWidget, "widget_ledStatus", {f.label, f.comboBox_ledStatus});

    f.widget_color = new QWidget(f.verticalLayoutWidget);
    f.widget_color->setObjectName(QStringLiteral("widget_color"));
    auto *colour = new QVBoxLayout(f.widget_color);
    f.label_color = named(new QLabel(tr("灯颜色:")), "label_color", 10);
    f.label_color->setMinimumWidth(75);
    colour->addWidget(f.label_color);
    // One parent for the three buttons keeps exactly one of them checked.
    auto *buttons = new QWidget(f.widget_color);
    auto *buttonRow = new QHBoxLayout(buttons);
    f.radioButton_red = colourButton(tr("红"), "radioButton_red", "255, 0, 0");
    f.radioButton_green = colourButton(tr("绿"), "radioButton_green", "0, 255, 0");
    f.radioButton_yellow = colourButton(tr("黄"), "radioButton_yellow", "255, 255, 0");
    for (QRadioButton *button : {f.radioButton_red, f.radioButton_green, f.radioButton_yellow})
        buttonRow->addWidget(button);
    // Yellow is the initial choice and matches code 2, which OK writes when neither red nor green
    // is checked.
    f.radioButton_yellow->setChecked(true);
    colour->addWidget(buttons);

    f.btn_ok = named(new QPushButton(tr("确定")), "btn_ok", 14);
    f.btn_ok->setMinimumHeight(50);
    f.btn_cancel = named(new QPushButton(tr("取消")), "btn_cancel", 14);
    f.btn_cancel->setMinimumHeight(50);
    QWidget *buttonsRow = row(f.verticalLayoutWidget, "widget_button", {f.btn_ok, f.btn_cancel});

    for (QWidget *w : {f.widget, f.widget_ledStatus, f.widget_color, buttonsRow})
        f.verticalLayout->addWidget(w);
}

// Resizes the editor and its content area together, so that the rows always fill the space below
// the title.
void QWidgetDefineKeyLed::setHeights(int editor)
{
    setFixedHeight(editor);
    ui->verticalLayoutWidget->setFixedHeight(editor - TitleHeight);
}

void QWidgetDefineKeyLed::setElement(CElement *element)
{
    m_pElement = element;
    if (!element)
        return;
    if (element->DevType == ZcpButton) {
        ui->labSetTitle->setText(QStringLiteral("BUTTON"));
        ui->widget_ledStatus->hide();
        ui->widget_color->hide();
        setHeights(KeyHeight);
    } else if (element->DevType == ZcpLed) {
        ui->labSetTitle->setText(QStringLiteral("LED"));
        ui->widget_ledStatus->show();
        ui->widget_color->show();
        // A state that matches neither entry gives index -1 and an empty selection, which OK
        // stores as 0.
        ui->comboBox_ledStatus->setCurrentIndex(ui->comboBox_ledStatus->findData(int(element->State)));
        // For an LED, DelayTime carries the colour: 1 red, 2 yellow, 3 green. The codes do not
        // follow the button order on screen and must match those written by OK.
        switch (CElement::number(element->DelayTime)) {
        case 1: ui->radioButton_red->setChecked(true); break;
        case 2: ui->radioButton_yellow->setChecked(true); break;
        case 3: ui->radioButton_green->setChecked(true); break;
        default: break;
        }
        setHeights(LedHeight);
    } else {
        setHeights(LedHeight);
    }
    // "0" selects the first entry, which is the lowest panel number; other text must match an
    // entry exactly or nothing is selected.
    ui->comboBox_panelNo->setCurrentIndex(element->Zone0.trimmed() == QLatin1String("0")
                                              ? 0
                                              : ui->comboBox_panelNo->findText(element->Zone0));
    // Setting the index from code does not emit textActivated, so the number list is filled by
    // hand here, before a number can be selected in it.
    on_comboBox_panelNo_activated(ui->comboBox_panelNo->currentText());
    ui->comboBox_keyNo->setCurrentIndex(element->DevNum0 == QLatin1String("0")
                                            ? 0
                                            : ui->comboBox_keyNo->findText(element->DevNum0));
}

void QWidgetDefineKeyLed::on_comboBox_panelNo_activated(const QString &text)
{
    // Clearing comes before the checks, so an unknown panel leaves an empty list instead of the
    // previous panel's numbers.
    ui->comboBox_keyNo->clear();
    // Without the range check below, 256 would become 0 when cast to quint8.
    const int number = CElement::number(text);
    // A number outside a byte names no panel (it must not wrap onto one).
    HandKeyPanel *panel = number >= 0 && number <= 255 ? m_hashPanels.value(quint8(number)) : nullptr;
    if (!panel || !m_pElement)
        return;
    const QHash<quint8, CHandKey *> records = m_pElement->DevType == ZcpButton ? panel->keys() : panel->leds();
    for (quint8 key : sortedKeys(records)) {
        const CHandKey *record = records.value(key);
        // An element whose key now has another type finds no entry for it, so its number shows as
        // unselected and OK waits for a new choice.
        if (record && (record->keyType == UndefinedKey || record->keyType == FormulaKey))
            ui->comboBox_keyNo->addItem(QString::number(key), int(key));
    }
}

void QWidgetDefineKeyLed::on_btn_ok_clicked()
{
    // With no element, panel or number the editor stays open, writes nothing and sends no signal.
    if (!m_pElement || ui->comboBox_panelNo->currentText().isEmpty() || ui->comboBox_keyNo->currentText().isEmpty())
        return;
    m_pElement->Zone0 = ui->comboBox_panelNo->currentText();
    m_pElement->DevNum0 = ui->comboBox_keyNo->currentText();
    if (m_pElement->DevType == ZcpLed) {
        const QComboBox *states = ui->comboBox_ledStatus;
        m_pElement->State = quint8(states->currentIndex() < 0 ? 0 : states->currentData().toInt());
        m_pElement->DelayTime = ui->radioButton_red->isChecked()     ? QStringLiteral("1")
                                : ui->radioButton_green->isChecked() ? QStringLiteral("3")
                                                                     : QStringLiteral("2");
    }
    // The element is fully written and the editor hidden before the signal, so receivers see the
    // finished result.
    hide();
    emit sendOk(true);
}

// Nothing needs undoing, because the choices live in the widgets until OK.
void QWidgetDefineKeyLed::on_btn_cancel_clicked()
{
    hide();
    emit sendOk(false);
}
