/*
 * Shows devices in a read-only table and asks whether to delete them; the dialog itself deletes
 * nothing. The caller fills it through addDevice() and, once it has closed, reads deleteChosen().
 * Both buttons end in accept(), so the dialog's result code cannot tell them apart.
 */
#include "CDialogCheck.h"

#include "CDevice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CDialogCheck::CDialogCheck(QWidget *parent)
    : QDialog(parent), tableWidget(new QTableWidget(0, 7, this)), pushButton(new QPushButton(tr("删除"), this)),
      pushButton_2(new QPushButton(tr("取消"), this))
{
    setWindowTitle(tr("不存在设备列表"));
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton_2->setObjectName(QStringLiteral("pushButton_2"));
    tableWidget->setHorizontalHeaderLabels(
        {tr("控制器号"), tr("一次码"), tr("设备编码"), tr("设备类型"), tr("回路号"), tr("分区号"), tr("描述")});
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(pushButton);
    buttons->addWidget(pushButton_2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("不存在的设备："), this));
    layout->addWidget(tableWidget);
    layout->addLayout(buttons);
    // Binds the slots by matching their names to the object names, so it must follow the
    // setObjectName calls; a renamed button would lose its slot without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// The cells must stay in the order of the seven header labels. Values are copied as text, and the
// device pointer is not kept.
void CDialogCheck::addDevice(const CDevice *device)
{
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    const QStringList cells = {QString::number(device->m_nControllerId), QString::number(device->m_nOneCode),
                               device->m_strDeviceNumber, device->m_strDeviceTypeName,
                               QString::number(device->m_nLoopNumber), QString::number(device->m_nZoneNo),
                               device->m_strMark};
    for (int column = 0; column < cells.size(); ++column)
        tableWidget->setItem(row, column, new QTableWidgetItem(cells.at(column)));
}

void CDialogCheck::on_pushButton_clicked()
{
    // Set before accept(), so that a handler of the closing signals already sees the choice.
    m_bDelete = true;
    accept();
}

void CDialogCheck::on_pushButton_2_clicked()
{
    accept();
}
