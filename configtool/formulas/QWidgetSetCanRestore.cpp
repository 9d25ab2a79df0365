/*
 * Shows one check box whose state the caller sets before showing the panel and reads back when OK
 * is reported.
 */
#include "QWidgetSetCanRestore.h"

#include "ElementEditorParts.h"
#include "FormulaResources.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

using namespace ElementEditorParts;

QWidgetSetCanRestore::QWidgetSetCanRestore(QWidget *parent)
    : QWidget(parent),
      ui(new QWidgetSetCanRestoreForm)
{
    // Called before the check box is built, whose icon path starting with ":/" refers to Qt's
    // resource system.
    initFormulaResources();
    setObjectName(QStringLiteral("QWidgetSetCanRestore"));
    setWindowTitle(QStringLiteral("Form"));
    resize(301, 201);
    QWidgetSetCanRestoreForm &f = *ui;
    addSettingFrame(this, 301, 201, f.frame, f.labTitle);
    f.checkBox = named(new QCheckBox(tr("可自动恢复"), this), "checkBox", 14);
    f.checkBox->setIcon(QIcon(QStringLiteral(":/ico/Ico/arrow_refresh.png")));
    f.checkBox->setStyleSheet(QStringLiteral("border: 1px solid gray;\nborder-radius:5px;\npadding-left:10px;"));
    f.checkBox->setGeometry(40, 60, 220, 50);
    addSettingButtons(this, f.pButton_ok, f.pButton_cancel);
    QMetaObject::connectSlotsByName(this);
}

QWidgetSetCanRestore::~QWidgetSetCanRestore()
{
    delete ui;
}

void QWidgetSetCanRestore::setCanRestore(bool on)
{
    ui->checkBox->setChecked(on);
}

bool QWidgetSetCanRestore::canRestore() const
{
    return ui->checkBox->isChecked();
}

void QWidgetSetCanRestore::on_pButton_ok_clicked()
{
    // Emitted before hiding, so a directly connected receiver runs while the panel is still shown.
    emit sendOk(true);
    hide();
}

// Emits nothing, unlike OK. A changed tick stays in the box until setCanRestore() sets it again.
void QWidgetSetCanRestore::on_pButton_cancel_clicked()
{
    hide();
}
