/*
 * Runs the form that adds a controller row or changes one. The constructor fills the widgets by
 * the server's mode, with the serial page for modes 0 and 1 and the network page for mode 2;
 * setControllerInfo then shows an existing row. OK leads to one of the two save methods, which
 * looks for clashes in m_table through rowHolding, builds the communication value and lets
 * writeRow store it. The public result fields are set only after the row is stored. The caller
 * sets m_table and m_isAdd first: without a table no clash is found.
 */
#include "QDialogControllerSetting.h"

#include "CControllerTable.h"
#include "CMessageSink.h"
#include "CServerContext.h"
#include "CServerSettings.h"
#include "ControllerCommValue.h"
#include "ui_QDialogSetControl.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QSerialPortInfo>
#include <QStackedWidget>
#include <QTableWidget>

namespace {
// A type's name as shown in the box and the number kept as the item's data, which writeRow stores
// as the row's type.
struct TypeEntry
{
    const char *text;
    int code;
};

const TypeEntry kSerialTypes[] = {
    {"ZYNE28CH", 20},     {"ZYNE736CH", 150},   {"ZYNWT9524CH", 200},  {"ZYNLV071CH", 30},
    {"ZYNLV314CH", 11},   {"ZYNLVP071CH", 31},  {"ZYNLVP6620CH", 32},  {"ZYNR2400CH", 230},
    {"ZYNP6620CH", 232},  {"ZYNP2716CH", 231},  {"ZYNPRV6620CH", 233}, {"ZYNPKS730CH", 234},
};

} // namespace

QDialogControllerSetting::QDialogControllerSetting(QWidget *parent)
    : QDialog(parent)
    , m_appFolder(QCoreApplication::applicationDirPath())
    , ui(new Ui::QDialogSetControl)
{
    // Comes first: it sets the widget pointers that all the lines below use.
    buildForm();
    const quint8 mode = CServerContext::instance().mode;
    if (mode == 0) {
        for (const TypeEntry &type : kSerialTypes)
            m_combControlType->addItem(QLatin1String(type.text), type.code);
    } else if (mode == 1) {
        m_combControlType->addItem(QStringLiteral("ZYNT"), 250);
    } else {
        m_combControlType->addItem(QStringLiteral("ZYNORVX"), 240);
    }
    if (mode == 0 || mode == 1) {
        stackedWidget->setCurrentIndex(0);
        labProxy_2->hide();
        cmbNet->hide();
    } else {
        stackedWidget->setCurrentIndex(1);
        for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces())
            cmbNet->addItem(networkInterface.humanReadableName());
        // The stored name may match no interface of this machine; the box then stays on its first
        // entry.
        const int current = cmbNet->findText(CServerContext::instance().netName);
        if (current >= 0)
            cmbNet->setCurrentIndex(current);
        labPort->hide();
        lePort->hide();
    }
    setWindowTitle(tr("控制器设置"));
    leIP->setInputMask(QStringLiteral("000.000.000.000;"));
    leIP->setText(QStringLiteral("127.0.0.1"));
    loadSerialPorts();
    m_combComNumber->addItems(m_portList);
    // A port the machine does not list (an adapter plugged in later, a bench
    // line) can be typed: a device path or a "COMn"/"USBn" name.
    m_combComNumber->setEditable(true);
    // Typed text is not added to the list; saveSerialController reads it from the edit line
    // through currentText.
    m_combComNumber->setInsertPolicy(QComboBox::NoInsert);
    // The main window passes an ID on as one byte, so 255 is the highest.
    for (int id = 1; id <= 255; ++id)
        m_combControlID->addItem(QString::number(id));
    m_typeCode = m_combControlType->currentData().toInt();
}

QDialogControllerSetting::~QDialogControllerSetting()
{
    // The form object is no QObject child and must be deleted here; the widgets it points to
    // belong to the dialog.
    delete ui;
}

void QDialogControllerSetting::buildForm()
{
    ui->setupUi(this);
    edtControlName = ui->edtControlName;
    m_combControlType = ui->m_combControlType;
    m_combControlID = ui->m_combControlID;
    stackedWidget = ui->stackedWidget;
    m_combComNumber = ui->m_combComNumber;
    leIP = ui->leIP;
    labPort = ui->labPort;
    lePort = ui->lePort;
    labProxy_2 = ui->labProxy_2;
    cmbNet = ui->cmbNet;
}

// The machine's serial ports by device path, which the serial link accepts
// as a port name; mode 2 has no serial controllers.
void QDialogControllerSetting::loadSerialPorts()
{
    m_portList.clear();
    if (CServerContext::instance().mode == 2)
        return;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        m_portList << port.systemLocation();
}

void QDialogControllerSetting::setPortList(const QStringList &ports)
{
    m_portList = ports;
    // Clearing also drops the port on show, so call this before setControllerInfo.
    m_combComNumber->clear();
    m_combComNumber->addItems(ports);
}

void QDialogControllerSetting::setControllerInfo(ControllerLinkInfo *info)
{
    // The pointer is kept, not a copy: the record must live until the save is done, because
    // writeRow takes the old ID from it.
    m_info = info;
    if (!info)
        return;
    edtControlName->setText(info->m_strName);
    m_comNumber = quint8(info->m_nComNo);
    m_idText = QString::number(info->m_nControllerId);
    m_typeText = QString::number(info->m_nType);
    showControllerInfo();
}

void QDialogControllerSetting::showControllerInfo()
{
    QString portName;
    if (m_typeText.toInt() == 240) {
        const QStringList parts = m_info->m_strCommValue.split(QLatin1Char('/'));
        if (parts.size() < 2)
            return;
        const QStringList address = parts.at(1).split(QLatin1Char(':'));
        if (address.size() < 2)
            return;
        leIP->setText(address.at(0));
        lePort->setText(address.at(1));
    } else {
        // A device path is shown as stored; otherwise the port number makes the name, 3 giving
        // "COM3", which saveSerialController turns back into 3.
        portName = m_info->m_strCommValue.startsWith(QLatin1String("/dev/"))
                       ? m_info->m_strCommValue
                       : QStringLiteral("COM") + QString::number(m_comNumber);
        lePort->setText(portName);
    }
    const int id = m_combControlID->findText(m_idText);
    if (id >= 0)
        m_combControlID->setCurrentIndex(id);
    const int port = m_combComNumber->findText(portName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The index is set before the edit text below, since choosing an item overwrites the edit
    // line.
    m_combComNumber->setCurrentIndex(port >= 0 ? port : 0);
    // A stored port the machine does not list stays shown as it is.
    if (port < 0 && !portName.isEmpty())
        m_combComNumber->setEditText(portName);
    // A type that this mode's list does not offer gives -1 and leaves the selection alone.
    const int type = m_combControlType->findData(m_typeText.toInt());
    if (type >= 0)
        m_combControlType->setCurrentIndex(type);
}

int QDialogControllerSetting::rowHolding(int column, const QString &value) const
{
    if (!m_table)
        return -1;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // When changing a controller, the table's current row is taken as its own row; without
        // this skip an unchanged ID or port would clash with itself.
        if (!m_isAdd && row == m_table->currentRow())
            continue;
        const QTableWidgetItem *item = m_table->item(row, column);
        if (item && item->text() == value)
            return row;
    }
    return -1;
}

// Returns false in each case, so that a check can show its message and fail the save in one
// statement.
bool QDialogControllerSetting::warn(const QString &text)
{
    CMessageSink::show(this, {CMessageSink::Warning, tr("错误"), text, {tr("确定")}, 0});
    return false;
}

bool QDialogControllerSetting::writeRow(const QString &commValue)
{
    CControllerTable::Row row;
    row.controllerId = m_combControlID->currentText().toInt();
    row.name = edtControlName->text();
    row.type = m_combControlType->currentData().toInt();
    row.commValue = commValue;
    const CControllerTable table;
    QString error;
    // An update finds its row by the ID it had before, as the user may have picked a new one:
    // changing 5 to 9 calls update with 5 and a row holding 9.
    const bool written = m_isAdd || !m_info ? table.insert(row, &error)
                                            : table.update(m_info->m_nControllerId, row, &error);
    if (!written) {
        CMessageSink::show(this, {CMessageSink::Critical, tr("错误"), tr("控制器保存失败: ") + error, {tr("确定")}, 0});
        return false;
    }
    // Reached only when the row is stored, so a refused row leaves the result fields as they were.
    m_typeText = QString::number(row.type);
    m_idText = m_combControlID->currentText();
    m_name = row.name;
    return true;
}

bool QDialogControllerSetting::saveSerialController()
{
    const QString portName = m_combComNumber->currentText().trimmed();
    // Column 0 of the list is compared with the ID and column 2 with the port or network address.
    if (rowHolding(0, m_combControlID->currentText()) >= 0)
        return warn(tr("该控制器号被占用，请选择其他控制器！"));
    if (!portName.isEmpty() && rowHolding(2, portName) >= 0)
        return warn(tr("该串口号被占用，请选择其他串口！"));
    // A device path names its port itself; "COMn" and "USBn" by their number.
    QString commValue;
    // Ends up in m_commValue: filled for a device path or a USB name, empty for "COMn", where
    // m_comNumber carries the port.
    QString handedBack;
    quint8 number = 0;
    if (portName.startsWith(QLatin1String("/dev/"))) {
        commValue = portName;
        handedBack = portName;
    } else {
        // Dropping three letters leaves the number: "COM12" is stored as "12", "USB2" as "USB2".
        number = quint8(portName.mid(3).toInt());
        commValue = QString::number(number);
        if (portName.contains(QLatin1String("USB"))) {
            commValue = QStringLiteral("USB") + QString::number(number);
            handedBack = commValue;
        }
    }
    if (!writeRow(commValue))
        return false;
    m_comNumber = number;
    m_commValue = handedBack;
    return true;
}

bool QDialogControllerSetting::saveNetworkController()
{
    const QString address = ControllerCommValue::network(leIP->text(), lePort->text());
    bool ok = false;
    // Text that is no number, 0 and 65536 are all refused; 1 and 65535 pass.
    const int port = lePort->text().toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return warn(tr("请输入正确的端口号!"));
    // The input mask lets through groups above 255 and empty groups; such an
    // address would give a link that can never reach its controller.
    QHostAddress host;
    if (!host.setAddress(leIP->text()) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return warn(tr("请输入正确的IP地址!"));
    if (rowHolding(2, address.mid(2)) >= 0)
        return warn(tr("该IP地址被占用，请选择其他地址！"));
    if (rowHolding(0, m_combControlID->currentText()) >= 0)
        return warn(tr("该控制器号被占用，请选择其他控制器！"));
    if (!writeRow(address))
        return false;
    // The interface belongs to the whole server, not to this controller. It changes only after the
    // row is stored, so a refused row leaves the context and config.ini untouched; the address is
    // worked out from the new name.
    CServerContext &context = CServerContext::instance();
    context.netName = cmbNet->currentText();
    context.netAddress = CServerContext::networkAddress(context.netName);
    CServerSettings(m_appFolder).writeNetName(context.netName);
    m_commValue = address;
    return true;
}

void QDialogControllerSetting::on_btnOK_clicked()
{
    // A failed save has already shown its message; the dialog stays open with the entry for
    // another try.
    const bool saved = CServerContext::instance().mode == 2 ? saveNetworkController() : saveSerialController();
    if (saved)
        accept();
}

void QDialogControllerSetting::on_btnCancle_clicked()
{
    reject();
}

void QDialogControllerSetting::on_m_combControlType_currentIndexChanged(int index)
{
    m_typeCode = m_combControlType->itemData(index).toInt();
}
