/*
 * Builds in code a small dialog and turns what the user picks into a formula element's address,
 * action and delay. A caller sets setRangeMode and setOutputMode first, because setAddress and
 * setOutState ignore values that belong to a hidden row. OK runs isCompliance and closes the
 * dialog when the range is acceptable. addressValues then reads the combo boxes, puts the two ends
 * in ascending order and returns them by key, while outState and delay return strings kept in
 * members.
 */
#include "DlglinkParams.h"

#include "CElement.h"
#include "CIntRangeValidator.h"
#include "ElementEditorParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ElementEditorParts;

namespace {

// The height with both optional rows showing; fixHeight takes one RowHeight off for each hidden
// one.
constexpr int FullHeight = 260;
constexpr int RowHeight = 60;

// The box has no parent yet; row() makes it a child of its row widget, which then owns it.
QComboBox *box(const char *name, const QStringList &items)
{
    auto *combo = named(new QComboBox, name);
    combo->addItems(items);
    return combo;
}

} // namespace

DlglinkParams::DlglinkParams(QWidget *parent)
    : QDialog(parent),
      ui(new DlglinkParamsForm)
{
    buildForm();
    // Connects the on_ slots by object name, so buildForm has to have named the widgets before.
    QMetaObject::connectSlotsByName(this);
    setRangeMode(false);
    setOutputMode(false);
    // Comes after setOutputMode, which writes a window title of its own.
    setWindowTitle(tr("默认选择"));
    ui->label_err->setStyleSheet(QStringLiteral("color:red;"));
    ui->label_err->clear();
}

DlglinkParams::~DlglinkParams()
{
    // Frees the struct of pointers; the widgets themselves are children of the dialog and are
    // destroyed with it.
    delete ui;
}

void DlglinkParams::buildForm()
{
    setObjectName(QStringLiteral("DlglinkParams"));
    setMinimumSize(340, 250);
    setMaximumSize(340, 250);
    DlglinkParamsForm &f = *ui;
    f.verticalLayoutWidget = new QWidget(this);
    f.verticalLayoutWidget->setObjectName(QStringLiteral("verticalLayoutWidget"));
    f.verticalLayoutWidget->setGeometry(0, 0, 340, FullHeight);
    f.verticalLayout = new QVBoxLayout(f.verticalLayoutWidget);
    f.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    const QStringList zones{"010101", "010103", "020101", "010205"};
    // Index 0 stands for the whole zone. addressValues and isCompliance test the index and not the
    // text, so this item has to stay first.
    const QStringList devices{tr("任1"), "01", "02", "03", "04", "05", "06", "07"};
    f.label_zone0 = named(new QLabel(tr("区:")), "label_zone0");
    f.comboBox_zone0 = box("comboBox_zone0", zones);
    f.label_dev0 = named(new QLabel(tr("设备:")), "label_dev0");
    f.comboBox_dev0 = box("comboBox_dev0", devices);
    f.widget_zone0 = row(f.verticalLayoutWidget, "widget_zone0",
                         {f.label_zone0, f.comboBox_zone0, f.label_dev0, f.comboBox_dev0});
    f.label_zone1 = named(new QLabel(tr("区:")), "label_zone1");
    f.comboBox_zone1 = box("comboBox_zone1", zones);
    f.label_dev1 = named(new QLabel(tr("设备:")), "label_dev1");
    f.comboBox_dev1 = box("comboBox_dev1", devices);
    f.widget_zone1 = row(f.verticalLayoutWidget, "widget_zone1",
                         {f.label_zone1, f.comboBox_zone1, f.label_dev1, f.comboBox_dev1});
    f.label_state = named(new QLabel(tr("行为:")), "label_state");
    f.comboBox_outState = box("comboBox_outState", {tr("启动"), tr("停动"), tr("隔离"), tr("释放")});
    f.label_delay = named(new QLabel(tr("延时:")), "label_delay");
    f.lineEdit_delay = named(new QLineEdit(QStringLiteral("0")), "lineEdit_delay");
    f.lineEdit_delay->setValidator(new CIntRangeValidator(0, 600, f.lineEdit_delay));
    f.widget_state = row(f.verticalLayoutWidget, "widget_state",
                         {f.label_state, f.comboBox_outState, f.label_delay, f.lineEdit_delay});
    f.label_err = named(new QLabel, "label_err");
    f.pButton_ok = named(new QPushButton(tr("确  定")), "pButton_ok");
    f.pButton_cancel = named(new QPushButton(tr("取  消")), "pButton_cancel");
    QWidget *buttons = row(f.verticalLayoutWidget, "widget_button", {f.pButton_ok, f.pButton_cancel});

    // The order here is the order from top to bottom. A hidden row takes no space in the layout,
    // so the rows below it move up.
    for (QWidget *w : {f.widget_zone0, f.widget_zone1, f.widget_state, static_cast<QWidget *>(f.label_err), buttons})
        f.verticalLayout->addWidget(w);
}

void DlglinkParams::fixHeight()
{
    // Neither optional row gives 260 - 60 - 60 = 140, one of them 200, both 260.
    const int height = FullHeight - (m_bRangeMode ? 0 : RowHeight) - (m_bOutputMode ? 0 : RowHeight);
    setMinimumHeight(height);
    setMaximumHeight(height);
    setFixedHeight(height);
    ui->verticalLayoutWidget->setFixedHeight(height);
}

void DlglinkParams::setRangeMode(bool on)
{
    m_bRangeMode = on;
    ui->widget_zone1->setVisible(on);
    fixHeight();
}

void DlglinkParams::setOutputMode(bool on)
{
    m_bOutputMode = on;
    ui->widget_state->setVisible(on);
    fixHeight();
    setWindowTitle(on ? tr("输出选择") : tr("输入选择"));
}

void DlglinkParams::setOutState(const QString &state)
{
    // An input has no action, so setOutputMode(true) has to come before this call.
    if (!m_bOutputMode)
        return;
    // A text missing from the list gives index -1: the box shows no selection and m_strOutState
    // becomes empty.
    ui->comboBox_outState->setCurrentIndex(ui->comboBox_outState->findText(state, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_strOutState = ui->comboBox_outState->currentText();
}

void DlglinkParams::setDelay(const QString &delay)
{
    ui->lineEdit_delay->setText(delay);
    m_strDelay = delay;
}

void DlglinkParams::setAddress(const QString &zone0, const QString &dev0, const QString &zone1, const QString &dev1)
{
    ui->comboBox_zone0->setCurrentIndex(ui->comboBox_zone0->findText(zone0));
    // An empty device means the whole zone, item 0; an unknown one clears the selection.
    ui->comboBox_dev0->setCurrentIndex(dev0.isEmpty() ? 0 : ui->comboBox_dev0->findText(dev0));
    if (!m_bRangeMode)
        return;
    // A range inside one zone may come without an end zone; the start zone is then shown at both
    // ends.
    ui->comboBox_zone1->setCurrentIndex(ui->comboBox_zone1->findText(zone1.isEmpty() ? zone0 : zone1));
    ui->comboBox_dev1->setCurrentIndex(dev1.isEmpty() ? 0 : ui->comboBox_dev1->findText(dev1));
}

// The map holds the same four keys in both modes; without a range, Zone1 and Dev1 are empty. An
// empty device stands for the whole zone.
QMap<QString, QString> DlglinkParams::addressValues()
{
    const auto device = [](const QComboBox *box) {
        return box->currentIndex() == 0 ? QString() : box->currentText();
    };
    Zone0 = ui->comboBox_zone0->currentText();
    Dev0 = device(ui->comboBox_dev0);
    Zone1.clear();
    Dev1.clear();
    if (m_bRangeMode) {
        Zone1 = ui->comboBox_zone1->currentText();
        Dev1 = device(ui->comboBox_dev1);
        // Zones and devices swap together so that each device stays with its zone: 020101 to
        // 010103 becomes 010103 to 020101. Within one zone the devices alone are ordered, so 05 to
        // 02 becomes 02 to 05.
        if (CElement::number(Zone0) > CElement::number(Zone1)) {
            std::swap(Zone0, Zone1);
            std::swap(Dev0, Dev1);
        } else if (CElement::number(Zone0) == CElement::number(Zone1)
                   && CElement::number(Dev0) > CElement::number(Dev1)) {
            std::swap(Dev0, Dev1);
        }
        // Two equal ends are one address, so the end is dropped.
        if (Zone0 == Zone1 && Dev0 == Dev1) {
            Zone1.clear();
            Dev1.clear();
        }
    }
    return {{QStringLiteral("Zone0"), Zone0},
            {QStringLiteral("Dev0"), Dev0},
            {QStringLiteral("Zone1"), Zone1},
            {QStringLiteral("Dev1"), Dev1}};
}

void DlglinkParams::on_comboBox_outState_currentIndexChanged(const QString &text)
{
    m_strOutState = text;
}

bool DlglinkParams::isCompliance()
{
    if (!m_bRangeMode)
        return true;
    const bool wholeStart = ui->comboBox_dev0->currentIndex() == 0;
    const bool wholeEnd = ui->comboBox_dev1->currentIndex() == 0;
    // Across zones both ends must be whole: 010101 device 01 to 010103 device 02 is refused.
    // Inside one zone, both ends are whole or both name a device.
    if (ui->comboBox_zone0->currentText() != ui->comboBox_zone1->currentText())
        return wholeStart && wholeEnd;
    return wholeStart == wholeEnd;
}

void DlglinkParams::on_pButton_ok_clicked()
{
    if (!isCompliance()) {
        ui->label_err->setText(tr("不允许非整区范围"));
        return;
    }
    // For an input the delay stays as setDelay left it.
    if (m_bOutputMode)
        m_strDelay = ui->lineEdit_delay->text();
    accept();
}

void DlglinkParams::on_pButton_cancel_clicked()
{
    reject();
}
