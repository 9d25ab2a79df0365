/*
 * Edits the two-digit button number of one element: setElement() lends the element and preselects
 * its number, OK writes the choice back and reports it, and Cancel reports without writing.
 */
#include "QWidgetSetButtonNo.h"

#include "CElement.h"
#include "ElementEditorParts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace ElementEditorParts;

QWidgetSetButtonNo::QWidgetSetButtonNo(QWidget *parent)
    : QWidget(parent),
      ui(new QWidgetSetButtonNoForm)
{
    setObjectName(QStringLiteral("QWidgetSetButtonNo"));
    setWindowTitle(QStringLiteral("Form"));
    resize(300, 200);
    QWidgetSetButtonNoForm &f = *ui;
    addSettingFrame(this, 300, 200, f.frame, f.labTitle);
    f.label_time = named(new QLabel(tr("Button No."), this), "label_time");
    f.label_time->setWordWrap(true);
    f.label_time->setGeometry(20, 60, 90, 40);
    f.comb_no = new QComboBox(this);
    f.comb_no->setObjectName(QStringLiteral("comb_no"));
    f.comb_no->setFont(QFont(QStringLiteral("Arial"), 12));
    f.comb_no->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    f.comb_no->setGeometry(120, 60, 120, 40);
    addSettingButtons(this, f.pButton_ok, f.pButton_cancel);
    // Matches slots to child widgets by object name, so it comes after the children are created.
    QMetaObject::connectSlotsByName(this);
}

QWidgetSetButtonNo::~QWidgetSetButtonNo()
{
    delete ui;
}

// The element is kept by pointer and not owned, so it must outlive the editing. With null, OK does
// nothing and the panel stays open.
void QWidgetSetButtonNo::setElement(CElement *element)
{
    m_pElement = element;
    if (element)
        selectTwoDigits(ui->comb_no, element->DevNum0);
}

void QWidgetSetButtonNo::on_pButton_ok_clicked()
{
    if (!m_pElement)
        return;
    // Written before the signal, so a receiver already finds the new number.
    m_pElement->DevNum0 = ui->comb_no->currentText();
    hide();
    emit sendOk(true);
}

void QWidgetSetButtonNo::on_pButton_cancel_clicked()
{
    hide();
    emit sendOk(false);
}
