/*
 * Asks for a number of copies and for a new zone beside each old one. The caller fills the table
 * with setZones() before showing the dialog and reads cloneCount() and newZones() afterwards; the
 * entered zones are not checked here.
 */
#include "DialogClone.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

DialogClone::DialogClone(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogClone"));
    resize(360, 300);
    setWindowTitle(tr("Dialog"));
    auto *layout = new QVBoxLayout(this);
    auto *countRow = new QHBoxLayout;
    label = new QLabel(tr("复制数量:"), this);
    label->setObjectName(QStringLiteral("label"));
    spinBox_cloneNum = new QSpinBox(this);
    spinBox_cloneNum->setObjectName(QStringLiteral("spinBox_cloneNum"));
    // The lower limit is also the starting value, so cloneCount() gives 1 if the user changes
    // nothing.
    spinBox_cloneNum->setRange(1, 10);
    countRow->addWidget(label);
    countRow->addWidget(spinBox_cloneNum);
    countRow->addStretch();
    layout->addLayout(countRow);
    tableWidget = new QTableWidget(0, 2, this);
    tableWidget->setObjectName(QStringLiteral("tableWidget"));
    tableWidget->setHorizontalHeaderLabels({tr("原区"), tr("新区")});
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->setColumnWidth(0, 170);
    layout->addWidget(tableWidget);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int DialogClone::cloneCount() const
{
    return spinBox_cloneNum->value();
}

// The new zone starts as a copy of the old one, so a row left unedited returns its original zone.
// The table takes ownership of the items.
void DialogClone::setZones(const QStringList &zones)
{
    tableWidget->setRowCount(zones.size());
    for (int row = 0; row < zones.size(); ++row) {
        tableWidget->setItem(row, 0, new QTableWidgetItem(zones.at(row)));
        tableWidget->setItem(row, 1, new QTableWidgetItem(zones.at(row)));
    }
}

QStringList DialogClone::newZones() const
{
    QStringList zones;
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *item = tableWidget->item(row, 1);
        // A cell without an item adds an empty string instead of being skipped, so entry n of the
        // result still belongs to entry n of the list given to setZones().
        zones.append(item ? item->text() : QString());
    }
    return zones;
}
