#include "CDeviceInfoDialogs.h"

#include "CDevice.h"
#include "CEventConfig.h"
#include "CMessageSink.h"
#include "CSysConfig.h"
#include "ClientRecords.h"
#include "XMLProject.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

const QString CDeviceInfoDialogs::Validity = QStringLiteral("2020-10-26");

namespace {
const char *const DefaultSoftName = "KV4170";

QLabel *conditionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFixedWidth(100);
    return label;
}
}

CDeviceInfoDialogs::CDeviceInfoDialogs(QWidget *panel, const QHash<QString, CDevice *> &devices)
    : QObject(panel)
    , m_pPanel(panel)
    , m_devices(devices)
{
}

// The dialogs go when they close: they are made anew for every use.
QDialog *CDeviceInfoDialogs::newDialog(const QString &title, const QSize &size)
{
    auto *dialog = new QDialog(m_pPanel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setFixedSize(size);
    m_pDialog = dialog;
    m_pControllerBox = nullptr;
    m_pCodeEdit = nullptr;
    m_pTable = nullptr;
    m_pSystemBox = nullptr;
    m_pIconList = nullptr;
    return dialog;
}

QWidget *CDeviceInfoDialogs::buildConditions(QDialog *dialog)
{
    auto *group = new QGroupBox(tr("查询条件"), dialog);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(10, 10, 10, 10);
    m_pControllerBox = new QComboBox(group);
    m_pControllerBox->setFixedWidth(100);
    m_pControllerBox->addItem(tr("全部"));
    for (const ControllerStatus *status : qAsConst(CSysConfig::instance().m_hashControllers))
        if (status)
            m_pControllerBox->addItem(status->m_strControllerId);
    m_pControllerBox->setCurrentIndex(0);
    m_pCodeEdit = new QLineEdit(group);
    m_pCodeEdit->setFixedWidth(160);
    auto *search = new QPushButton(tr("查找"), group);
    search->setFixedWidth(100);
    connect(search, &QPushButton::clicked, this, &CDeviceInfoDialogs::onSearchRecord);

    row->addWidget(conditionLabel(tr("控制器地址："), group));
    row->addWidget(m_pControllerBox);
    row->addSpacing(30);
    row->addWidget(conditionLabel(tr("设备编码："), group));
    row->addWidget(m_pCodeEdit);
    row->addStretch();
    row->addWidget(search);
    return group;
}

void CDeviceInfoDialogs::onDeviceInfo()
{
    QDialog *dialog = newDialog(tr("设备信息列表"), QSize(900, 600));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(buildConditions(dialog));

    m_pTable = new QTableWidget(0, 8, dialog);
    m_pTable->setHorizontalHeaderLabels({tr("控制器号"), tr("设备编码"), tr("设备类型"), tr("设备描述"),
                                         tr("图形分区"), tr("一次码"), tr("制造商"), tr("有效期")});
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pTable->setAutoScroll(true);
    m_pTable->setWordWrap(true);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_pTable);

    auto *close = new QPushButton(tr("关闭"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->show();
}

QList<QStringList> CDeviceInfoDialogs::searchRows(const QString &controllerText, const QString &code) const
{
    QList<QStringList> rows;
    const int controller = controllerText.toInt();
    for (const CDevice *device : m_devices) {
        if (!device)
            continue;
        if (!controllerText.isEmpty() && device->m_uchControllerId != controller)
            continue;
        if (!code.isEmpty() && !device->m_strDeviceCode.contains(code, Qt::CaseSensitive))
            continue;
        rows.append({QString::number(device->m_uchControllerId), device->m_strDeviceCode, device->m_strTypeName,
                     device->m_strDescription, device->m_strZoneNo, QString::number(device->m_uchLoopAddress),
                     DeviceListStru::DefaultMaker, Validity});
    }
    return rows;
}

void CDeviceInfoDialogs::onSearchRecord()
{
    if (!m_pTable || !m_pCodeEdit || !m_pControllerBox)
        return;
    const QString code = m_pCodeEdit->text().trimmed();
    for (int row = m_pTable->rowCount() - 1; row >= 0; --row)
        m_pTable->removeRow(row);
    m_pTable->clearContents();
    const QString controller = m_pControllerBox->currentIndex() == 0 ? QString() : m_pControllerBox->currentText();
    const QList<QStringList> rows = searchRows(controller, code);
    for (const QStringList &texts : rows) {
        const int row = m_pTable->rowCount();
        m_pTable->insertRow(row);
        for (int column = 0; column < texts.size(); ++column)
            m_pTable->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
    m_pTable->resizeRowsToContents();
}

void CDeviceInfoDialogs::onDevicePic()
{
    QDialog *dialog = newDialog(tr("图例设备说明"), QSize(700, 500));
    auto *layout = new QGridLayout(dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    m_pSystemBox = new QComboBox(dialog);
    // A system of several controller types is offered once: its first entry
    // decides the legend anyway.
    for (const EventTypeInfo &system : CSysConfig::instance().eventConfig().m_mapSystems)
        if (system.m_nSystemNo != 0 && m_pSystemBox->findText(system.m_strSecondText) < 0)
            m_pSystemBox->addItem(system.m_strSecondText);
    m_pIconList = new QListWidget(dialog);
    m_pIconList->setViewMode(QListView::IconMode);
    m_pIconList->setResizeMode(QListView::Adjust);
    m_pIconList->setTextElideMode(Qt::ElideRight);
    m_pIconList->setSpacing(12);
    m_pIconList->setFlow(QListView::LeftToRight);
    auto *close = new QPushButton(tr("关闭"), dialog);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    layout->addWidget(m_pSystemBox, 0, 0);
    layout->addWidget(m_pIconList, 1, 0);
    layout->addWidget(close, 2, 0, Qt::AlignRight);
    connect(m_pSystemBox, &QComboBox::currentTextChanged, this, &CDeviceInfoDialogs::onSystemName);

    // The first system of the layout is shown; with none, nothing is chosen.
    const QString present =
        m_pLayoutReader && !m_pLayoutReader->systemsInUse().isEmpty() ? m_pLayoutReader->systemsInUse().cbegin().key()
                                                                       : QString();
    const int index = present.isEmpty() ? -1 : m_pSystemBox->findText(present, Qt::MatchExactly | Qt::MatchCaseSensitive);
    {
        const QSignalBlocker quiet(m_pSystemBox);
        m_pSystemBox->setCurrentIndex(index);
    }
    if (index >= 0)
        onSystemName(present);
    dialog->show();
}

QList<CDeviceInfoDialogs::LegendEntry> CDeviceInfoDialogs::legendEntries(const QString &systemName)
{
    const CSysConfig &config = CSysConfig::instance();
    int controllerType = 0;
    for (const EventTypeInfo &system : config.eventConfig().m_mapSystems) {
        if (system.m_strSecondText == systemName) {
            controllerType = system.m_nEventCode;
            break;
        }
    }
    const int width = controllerType == 250 ? 3 : 2;
    QList<qint32> ids = config.m_hashDeviceTypes.uniqueKeys();
    std::sort(ids.begin(), ids.end());
    QList<LegendEntry> entries;
    for (qint32 id : qAsConst(ids)) {
        const QList<DeviceTypeEntry> types = config.m_hashDeviceTypes.values(id);
        for (const DeviceTypeEntry &type : types) {
            if (!type.m_listControllerTypes.contains(controllerType))
                continue;
            entries.append({QStringLiteral(":/deviconpng/%1.svg").arg(type.m_nPicture, width, 10, QLatin1Char('0')),
                            QString::number(type.m_nId) + type.m_strName});
        }
    }
    return entries;
}

void CDeviceInfoDialogs::onSystemName(const QString &strSystemName)
{
    if (!m_pIconList)
        return;
    m_pIconList->clear();
    const QList<LegendEntry> entries = legendEntries(strSystemName);
    for (const LegendEntry &entry : entries) {
        auto *item = new QListWidgetItem(QIcon(entry.icon), entry.text, m_pIconList);
        item->setSizeHint(QSize(110, 70));
        item->setTextAlignment(Qt::AlignHCenter);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

QString CDeviceInfoDialogs::aboutText()
{
    const CSysConfig &config = CSysConfig::instance();
    const QString name = config.m_strSoftName.isEmpty()
        ? QLatin1String(DefaultSoftName) + tr("消防控制室图形显示装置系统软件")
        : config.m_strSoftName;
    if (config.m_strSoftVer.isEmpty())
        return name;
    return name + QLatin1Char('\n') + tr("版本：") + config.m_strSoftVer;
}

void CDeviceInfoDialogs::slotAbout()
{
    CMessageSink::information(m_pPanel, tr("关于系统"), aboutText(), tr("确定"));
}
