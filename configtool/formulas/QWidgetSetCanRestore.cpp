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
    initFormulaResources();
    setObjectName(QStringLiteral("QWidgetSetCanRestore"));
    setWindowTitle(QStringLiteral("Form"));
    resize(301, 201);
    QWidgetSetCanRestoreForm &f = *ui;
    f.frame = new QFrame(this);
    f.frame->setObjectName(QStringLiteral("frame"));
    f.frame->setGeometry(0, 0, 301, 201);
    styleFrame(f.frame);
    f.labTitle = named(new QLabel(tr("设置"), this), "labTitle", 14);
    f.labTitle->setGeometry(0, 0, 301, 31);
    styleTitle(f.labTitle);
    f.checkBox = named(new QCheckBox(tr("可自动恢复"), this), "checkBox", 14);
    f.checkBox->setIcon(QIcon(QStringLiteral(":/ico/Ico/arrow_refresh.png")));
    f.checkBox->setStyleSheet(QStringLiteral("border: 1px solid gray;\nborder-radius:5px;\npadding-left:10px;"));
    f.checkBox->setGeometry(40, 60, 220, 50);
    f.pButton_ok = named(new QPushButton(tr("确  定"), this), "pButton_ok");
    styleOkButton(f.pButton_ok);
    f.pButton_ok->setGeometry(40, 140, 100, 40);
    f.pButton_cancel = named(new QPushButton(tr("取  消"), this), "pButton_cancel");
    styleCancelButton(f.pButton_cancel);
    f.pButton_cancel->setGeometry(160, 140, 100, 40);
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
    emit sendOk(true);
    hide();
}

void QWidgetSetCanRestore::on_pButton_cancel_clicked()
{
    hide();
}
