/*
 * Builds the widgets of the device palette and lays them out from top to bottom as a separator
 * line, a form of four combo boxes and the device list.
 */
#include "CWidgetDevices.h"

#include "CDeviceList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QVBoxLayout>

CWidgetDevices::CWidgetDevices(QWidget *parent)
    : QWidget(parent), m_pController(new QComboBox(this)), m_pZone(new QComboBox(this)), m_pLoop(new QComboBox(this)),
      m_pType(new QComboBox(this)), m_pList(new CDeviceList(this))
{
    resize(400, 328);
    // Object names let findChild and style sheets reach these widgets, so renaming one can break a
    // lookup by name.
    m_pController->setObjectName(QStringLiteral("comboBoxControler"));
    m_pZone->setObjectName(QStringLiteral("comboBoxZone"));
    m_pLoop->setObjectName(QStringLiteral("comboBoxLoop"));
    m_pType->setObjectName(QStringLiteral("comboBoxType"));
    m_pList->setObjectName(QStringLiteral("treeWidget"));
    m_pList->setFont(QFont(QStringLiteral("宋体"), 9));
    // Without cascading, widening one column does not squeeze the columns after it.
    m_pList->header()->setCascadingSectionResizes(false);
    m_pList->header()->setDefaultSectionSize(95);
    m_pList->header()->setHighlightSections(true);

    auto *filters = new QFormLayout;
    filters->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The -1 leaves the right margin unset, so Qt uses its own default there.
    filters->setContentsMargins(5, 5, -1, 5);
    filters->addRow(tr("控制器："), m_pController);
    filters->addRow(tr("分区："), m_pZone);
    filters->addRow(tr("回路："), m_pLoop);
    filters->addRow(tr("设备类型："), m_pType);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(line);
    // The form layout was created without a parent; adding it here gives it one, which then frees
    // it.
    layout->addLayout(filters);
    layout->addWidget(m_pList);
}
