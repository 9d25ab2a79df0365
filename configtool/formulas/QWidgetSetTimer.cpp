/*
 * Builds a fixed-size panel with an hour and a minute box and copies the chosen time into an
 * element. setElement remembers the element and selects its stored hour and minute in the boxes.
 * OK writes both texts back, hides the panel and emits sendOk(true); Cancel hides it and emits
 * sendOk(false), leaving the element as it was.
 */
#include "QWidgetSetTimer.h"

#include "CElement.h"
#include "ElementEditorParts.h"
#include "FormulaResources.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>

using namespace ElementEditorParts;

QWidgetSetTimer::QWidgetSetTimer(QWidget *parent)
    : CDraggablePanel(parent),
      ui(new QWidgetSetTimerForm)
{
    initFormulaResources();
    setObjectName(QStringLiteral("QWidgetSetTimer"));
    setWindowTitle(QStringLiteral("Form"));
    resize(301, 201);
    QWidgetSetTimerForm &f = *ui;
    addSettingFrame(this, 301, 201, f.frame, f.labTitle);
    f.label_time = named(new QLabel(tr("时间:"), this), "label_time");
    f.label_time->setGeometry(20, 60, 60, 40);
    f.comb_hour = twoDigitBox("comb_hour", 23);
    f.comb_hour->setParent(this);
    f.comb_hour->setGeometry(85, 60, 80, 40);
    f.label_min = named(new QLabel(QStringLiteral(":"), this), "label_min");
    f.label_min->setGeometry(170, 60, 10, 40);
    f.comb_min = twoDigitBox("comb_min", 59);
    f.comb_min->setParent(this);
    f.comb_min->setGeometry(185, 60, 80, 40);
    addSettingButtons(this, f.pButton_ok, f.pButton_cancel);

    // A plain delegate lets the style sheet's item height apply to the popup.
    for (QComboBox *box : {f.comb_hour, f.comb_min}) {
        box->setItemDelegate(new QStyledItemDelegate(box));
        box->setStyleSheet(QStringLiteral(
            "QComboBox{border:1px solid gray;}QComboBox QAbstractItemView::item{height:50px;}"
            "QComboBox::down-arrow{image:url(:/zyn/ico/down-arrow.png);}QComboBox::drop-down{border:0px;}"));
    }
    // Matches the on_<object name>_<signal> slots to children by object name, so it has to come
    // after the child widgets have been created and named.
    QMetaObject::connectSlotsByName(this);
}

QWidgetSetTimer::~QWidgetSetTimer()
{
    // Frees just the struct of pointers; the widgets it points to go with their Qt parent.
    delete ui;
}

void QWidgetSetTimer::setElement(CElement *element)
{
    // Stored before the null test: passing null detaches the previous element, so a later OK
    // changes nothing and emits nothing.
    m_pElement = element;
    if (!element)
        return;
    selectTwoDigits(ui->comb_hour, element->Zone0);
    selectTwoDigits(ui->comb_min, element->DevNum0);
}

void QWidgetSetTimer::on_pButton_ok_clicked()
{
    if (!m_pElement)
        return;
    m_pElement->Zone0 = ui->comb_hour->currentText();
    m_pElement->DevNum0 = ui->comb_min->currentText();
    hide();
    emit sendOk(true);
}

void QWidgetSetTimer::on_pButton_cancel_clicked()
{
    hide();
    emit sendOk(false);
}
