/*
 * Builds a small panel that edits the State and DelayTime of one output element in place.
 * setElement loads the element into the widgets, picking a state shows or hides the delay, OK
 * writes the widgets back and Cancel leaves the element as it was. Both buttons hide the panel and
 * report through sendOk. The element is only pointed to, so it must stay alive for as long as the
 * panel may write to it.
 */
#include "QWidgetDefineNAC.h"

#include "CElement.h"
#include "CIntRangeValidator.h"
#include "ElementEditorParts.h"
#include "FormulaCodes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ElementEditorParts;

QWidgetDefineNAC::QWidgetDefineNAC(QWidget *parent)
    : CDraggablePanel(parent),
      ui(new QWidgetDefineNACForm)
{
    // The order matters: connectSlotsByName matches the on_<object name>_<signal> slots to child
    // widgets that already exist, and the state slot must be connected before the first item is
    // added below.
    buildForm();
    QMetaObject::connectSlotsByName(this);
    ui->comboBox_state->setView(new QListView(ui->comboBox_state));
    ui->comboBox_state->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView::item { min-height: 50px; min-width: 60px; }"));
    // The first item becomes current and runs the state slot: a new editor
    // shows the delay with "0".
    ui->comboBox_state->addItem(tr("启动"), int(OutputDelayedStart));
    ui->comboBox_state->addItem(tr("停动"), int(OutputStop));
}

QWidgetDefineNAC::~QWidgetDefineNAC()
{
    delete ui;
}

void QWidgetDefineNAC::buildForm()
{
    setObjectName(QStringLiteral("QWidgetDefineNAC"));
    setWindowTitle(QStringLiteral("Form"));
    setAutoFillBackground(true);
    resize(491, 191);
    QWidgetDefineNACForm &f = *ui;
    f.labSetTitle = named(new QLabel(tr("定义"), this), "labSetTitle", 14);
    f.labSetTitle->setGeometry(0, 0, 491, 31);
    styleTitle(f.labSetTitle);
    addRowColumn(this, QRect(0, 31, 491, 160), f.verticalLayoutWidget_2, f.verticalLayout_2);

    f.label_state = named(new QLabel(tr("行为:")), "label_state");
    f.comboBox_state = named(new QComboBox, "comboBox_state");
    f.label_delay = named(new QLabel(tr("延时:")), "label_delay");
    f.lineEdit_delay = named(new QLineEdit(QStringLiteral("0")), "lineEdit_delay");
    f.lineEdit_delay->setValidator(new CIntRangeValidator(0, 600, f.lineEdit_delay));
    f.widget_state = row(f.verticalLayoutWidget_2, "widget_state",
                         {f.label_state, f.comboBox_state, f.label_delay, f.lineEdit_delay});
    f.widget_state->setMinimumHeight(55);

    f.widget_button = addErrorAndButtons(f.verticalLayoutWidget_2, f.label_err, f.pButton_ok, f.pButton_cancel);
    f.widget_button->setMinimumHeight(70);

    f.verticalLayout_2->addWidget(f.widget_state);
    f.verticalLayout_2->addWidget(f.widget_button);
}

void QWidgetDefineNAC::setElement(CElement *element)
{
    m_pElement = element;
    if (!element)
        return;
    // The slot runs only when the index really changes, so the visibility is set again here. It
    // also puts "0" into the delay for a stop, which is why the element's own delay is written
    // last. A State that is not in the box gives -1 and leaves nothing selected.
    ui->comboBox_state->setCurrentIndex(ui->comboBox_state->findData(int(element->State)));
    const bool start = element->State == OutputDelayedStart;
    ui->label_delay->setVisible(start);
    ui->lineEdit_delay->setVisible(start);
    if (start)
        ui->lineEdit_delay->setText(element->DelayTime);
}

void QWidgetDefineNAC::on_comboBox_state_currentIndexChanged(int index)
{
    const bool start = index >= 0 && ui->comboBox_state->itemData(index).toInt() == OutputDelayedStart;
    ui->label_delay->setVisible(start);
    ui->lineEdit_delay->setVisible(start);
    if (!start)
        ui->lineEdit_delay->setText(QStringLiteral("0"));
}

void QWidgetDefineNAC::on_pButton_ok_clicked()
{
    if (!m_pElement)
        return;
    const QComboBox *states = ui->comboBox_state;
    // With nothing selected, State becomes 0. An emptied delay is stored as "0", so DelayTime is
    // not left blank.
    m_pElement->State = quint8(states->currentIndex() < 0 ? 0 : states->currentData().toInt());
    const QString delay = ui->lineEdit_delay->text();
    m_pElement->DelayTime = delay.isEmpty() ? QStringLiteral("0") : delay;
    hide();
    emit sendOk(true);
}

void QWidgetDefineNAC::on_pButton_cancel_clicked()
{
    hide();
    emit sendOk(false);
}
