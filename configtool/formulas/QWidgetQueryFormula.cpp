/*
 * Lets the user pick or type a device type, a zone and a device number, and turns them into the
 * digit string that formulas are searched by. The boxes form a chain: a new type refills the zones
 * from the project, and a new zone refills the numbers. Nothing is searched here: the buttons only
 * emit sendOk, and the receiver in QWidgetFormula reads hasDeviceAddress() and conditionText() and
 * then hides the panel.
 */
#include "QWidgetQueryFormula.h"

#include "CConfig.h"
#include "CElement.h"
#include "CGlobal.h"
#include "CMessageSink.h"
#include "QComboBoxEx.h"
#include "QProject.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>

namespace {

const char *const buttonStyle = "QPushButton{border:2px groove gray;border-radius:10px;background-color:%1;}";

} // namespace

QWidgetQueryFormula::QWidgetQueryFormula(QWidget *parent)
    : QWidget(parent)
{
    // Must run first: the widget pointers are null before it, and a combo box takes a validator
    // only once it is editable.
    setupUi();
    m_pProject = CGlobal::instance()->project();
    comboBox_zoneNum->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,6}$")), this));
    comboBox_devNum->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{1,2}$")), this));

    // The slots are connected by hand. setupUi() gives the buttons matching object names but does
    // not call connectSlotsByName(), which would connect their slots again and run them twice per
    // click.
    connect(comboBox_devType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QWidgetQueryFormula::on_comboBox_devType_currentIndexChanged);
    // The signal carries an index, the slot wants the zone text. Clearing the list gives index -1
    // and an empty text, so the numbers of the former zone are cleared too.
    connect(comboBox_zoneNum, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { on_comboBox_zoneNum_currentIndexChanged(comboBox_zoneNum->itemText(index)); });
    connect(pButton_ok, &QPushButton::clicked, this, &QWidgetQueryFormula::on_pButton_ok_clicked);
    connect(pButton_cancel, &QPushButton::clicked, this, &QWidgetQueryFormula::on_pButton_cancel_clicked);

    // Adding the first type makes it current, which fills the zones, whose
    // first entry fills the numbers.
    const int width = CConfig::instance()->controllerType() != 240 ? 3 : 2;
    const QMap<int, DeviceTypeInfo> &types = CConfig::instance()->m_mapDeviceType;
    // The type code is stored as item data, so the slots and conditionText() read it back without
    // parsing the padded label.
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        comboBox_devType->addItem(QStringLiteral("%1 %2").arg(it.key(), width, 10, QLatin1Char('0')).arg(it.value().name),
                                  it.key());
}

void QWidgetQueryFormula::setupUi()
{
    setObjectName(QStringLiteral("QWidgetQueryFormula"));
    resize(381, 241);
    setWindowTitle(tr("Form"));

    frame_query = new QFrame(this);
    frame_query->setObjectName(QStringLiteral("frame_query"));
    frame_query->setGeometry(0, 0, 381, 241);
    frame_query->setStyleSheet(QStringLiteral(
        "QFrame#frame_query{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 rgba(230,238,255,255),"
        "stop:1 rgba(240,240,240,255));border:1px solid rgb(148,148,148);}"));
    auto *layout = new QVBoxLayout(frame_query);
    layout->setContentsMargins(1, 1, 1, 1);

    labSetTitle = new QLabel(tr("查询"), frame_query);
    labSetTitle->setObjectName(QStringLiteral("labSetTitle"));
    labSetTitle->setFixedHeight(31);
    labSetTitle->setStyleSheet(QStringLiteral("background-color: rgba(44, 181, 255, 180);"));
    layout->addWidget(labSetTitle);

    widget_queryUp = new QWidget(frame_query);
    widget_queryUp->setObjectName(QStringLiteral("widget_queryUp"));
    auto *rows = new QVBoxLayout(widget_queryUp);
    // Takes the addresses of the member pointers, so one call creates a caption and its box and
    // stores both in the members.
    const auto addRow = [this, rows](QLabel **caption, const char *name, const char *text, QComboBoxEx **box,
                                     const char *boxName, bool editable) {
        auto *row = new QHBoxLayout;
        *caption = new QLabel(tr(text), widget_queryUp);
        (*caption)->setObjectName(QLatin1String(name));
        (*caption)->setFixedWidth(80);
        *box = new QComboBoxEx(widget_queryUp);
        (*box)->setObjectName(QLatin1String(boxName));
        (*box)->setEditable(editable);
        (*box)->setStyleSheet(QStringLiteral("color: rgb(0, 0, 0);"));
        row->addWidget(*caption);
        row->addWidget(*box);
        rows->addLayout(row);
    };
    addRow(&label, "label", "设备类型:", &comboBox_devType, "comboBox_devType", false);
    addRow(&label_1, "label_1", "区:", &comboBox_zoneNum, "comboBox_zoneNum", true);
    addRow(&label_2, "label_2", "编号:", &comboBox_devNum, "comboBox_devNum", true);
    layout->addWidget(widget_queryUp);

    widget_2 = new QWidget(frame_query);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    auto *buttons = new QHBoxLayout(widget_2);
    pButton_cancel = new QPushButton(tr("取  消"), widget_2);
    pButton_cancel->setObjectName(QStringLiteral("pButton_cancel"));
    pButton_cancel->setStyleSheet(QString::fromLatin1(buttonStyle).arg(QStringLiteral("rgb(200, 200, 200)")));
    pButton_ok = new QPushButton(tr("确  定"), widget_2);
    pButton_ok->setObjectName(QStringLiteral("pButton_ok"));
    pButton_ok->setStyleSheet(QString::fromLatin1(buttonStyle).arg(QStringLiteral("rgb(200, 230, 200)")));
    for (QPushButton *button : {pButton_cancel, pButton_ok})
        button->setMinimumHeight(40);
    buttons->addWidget(pButton_cancel);
    buttons->addWidget(pButton_ok);
    layout->addWidget(widget_2);
}

void QWidgetQueryFormula::on_comboBox_devType_currentIndexChanged(int index)
{
    // Cleared before the early return, so that no zones of the former type stay behind when there
    // is no project or no current type. The first addItem() below makes that zone current and so
    // runs the zone slot before the loop goes on.
    comboBox_zoneNum->clear();
    if (!m_pProject || index < 0)
        return;
    const QMap<QString, QString> zones = m_pProject->zonesWithDeviceType(comboBox_devType->itemData(index).toInt());
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        comboBox_zoneNum->addItem(it.key());
        comboBox_zoneNum->setItemData(comboBox_zoneNum->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

// Takes the type from its own box, which already holds the new type when a type change refills the
// zones.
void QWidgetQueryFormula::on_comboBox_zoneNum_currentIndexChanged(const QString &zone)
{
    const int type = comboBox_devType->currentData().toInt();
    comboBox_devNum->clear();
    if (!m_pProject)
        return;
    const QMap<QString, QString> numbers = m_pProject->zoneLocalNumbers(type, zone);
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it) {
        comboBox_devNum->addItem(it.key());
        comboBox_devNum->setItemData(comboBox_devNum->count() - 1, it.value(), Qt::ToolTipRole);
    }
}

// Reads the shown text rather than the selected item, so a typed zone counts like a listed one.
int QWidgetQueryFormula::zoneNumber() const
{
    return CElement::number(comboBox_zoneNum->currentText());
}

int QWidgetQueryFormula::deviceNumber() const
{
    return CElement::number(comboBox_devNum->currentText());
}

bool QWidgetQueryFormula::hasDeviceAddress() const
{
    return zoneNumber() >= 1 && deviceNumber() >= 1;
}

// Zone 12, device 5 and type 30 with a two-digit type give "000012" + "05" + "30" = "0000120530".
// A part left out leaves no filler, so the later digits move forward; callers check
// hasDeviceAddress() first. The type is appended in every case, as zeros if none is selected.
QString QWidgetQueryFormula::conditionText() const
{
    QString condition;
    if (zoneNumber() >= 1)
        condition += QStringLiteral("%1").arg(zoneNumber(), 6, 10, QLatin1Char('0'));
    if (deviceNumber() >= 1)
        condition += QStringLiteral("%1").arg(deviceNumber(), 2, 10, QLatin1Char('0'));
    const int width = CConfig::instance()->controllerType() == 250 ? 3 : 2;
    condition += QStringLiteral("%1").arg(comboBox_devType->currentData().toInt(), width, 10, QLatin1Char('0'));
    return condition;
}

void QWidgetQueryFormula::on_pButton_ok_clicked()
{
    // A device type alone names no device: the engineer is told what is
    // missing and the panel stays open, rather than showing an empty list.
    if (!hasDeviceAddress()) {
        CMessageSink::information(this, tr("提示"), tr("请输入区号和编号"), tr("确定"));
        return;
    }
    // The panel stays visible here; handleQueryOk() hides it after reading the condition.
    emit sendOk(true);
}

// Cancel has to be reported as well: the receiver disabled its table and buttons when it opened
// the panel and enables them again on this signal.
void QWidgetQueryFormula::on_pButton_cancel_clicked()
{
    emit sendOk(false);
}
