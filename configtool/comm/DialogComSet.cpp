/*
 * Lets the operator choose a port from a combo box and announces the choice when OK is clicked.
 * The list comes from a function given to the constructor, so it can be replaced, and is read
 * again on each check. A port's number is whatever follows the first three characters of its name,
 * and the prefix "USB" sets the USB flag. Showing the disconnected state is shared by the
 * constructor, the port check and a change of selection.
 */
#include "DialogComSet.h"
#include "ui_DialogComSet.h"

#include <QIcon>
#include <QLoggingCategory>
#include <QSerialPortInfo>

Q_LOGGING_CATEGORY(lcComSet, "zyn.comset")

namespace {

const QString disconnectedIcon = QStringLiteral(":/ico/Ico/Disconnect.ico");

} // namespace

// The status icon lives in this library's own resources.
static void initCommResources()
{
    // Resources in a static library have to be initialised explicitly, and the macro must be used
    // outside any namespace, hence this plain function.
    Q_INIT_RESOURCE(comm);
}

DialogComSet::DialogComSet(int port, QWidget *parent, bool usb, PortLister ports)
    : QDialog(parent)
    , ui(new Ui::DialogComSet)
    , m_ports(std::move(ports))
{
    initCommResources();
    ui->setupUi(this);
    setFixedSize(333, 162);
    loadPortNames();
    // If port 5 is asked for but only COM3 exists, the number becomes 3; with no ports at all it
    // stays 0.
    if (m_portList.contains(QStringLiteral("COM%1").arg(port)))
        m_portNumber = port;
    else if (!m_portList.isEmpty())
        m_portNumber = numberAfterPrefix(m_portList.first());
    ui->label->setText(QStringLiteral("串口选择："));
    ui->btnCheck->setText(QStringLiteral("检测串口"));
    ui->btnCheck_Status->setText(QStringLiteral("检测通讯"));
    ui->btnOK->setText(QStringLiteral("确定"));
    ui->btnCancel->setText(QStringLiteral("取消"));
    // The timer must exist before on_btnCheck_clicked() below, which stops it.
    m_statusTimer = new QTimer(this);
    connect(m_statusTimer, &QTimer::timeout, this, &DialogComSet::slotComTime);
    showDisconnected();
    on_btnCheck_clicked();
    // Port 0 without USB means no preference, so the selection made by the check stays.
    const QString wanted = usb ? QStringLiteral("USB%1").arg(m_portNumber)
                               : (port != 0 ? QStringLiteral("COM%1").arg(m_portNumber) : QString());
    if (!wanted.isEmpty() && ui->comboBox->currentText() != wanted) {
        const QString former = ui->comboBox->currentText();
        if (ui->comboBox->count() == 0)
            ui->comboBox->addItem(wanted);
        else
            ui->comboBox->setItemText(0, wanted);
        ui->comboBox->insertItem(1, former);
        ui->comboBox->setCurrentIndex(0);
    }
    setWindowTitle(QStringLiteral("串口设置"));
}

DialogComSet::~DialogComSet()
{
    delete ui;
}

QStringList DialogComSet::systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    return names;
}

void DialogComSet::loadPortNames()
{
    // An empty function object would throw when called, so it counts as having no ports.
    m_portList = m_ports ? m_ports() : QStringList();
}

int DialogComSet::numberAfterPrefix(const QString &name)
{
    // "COM3" gives 3 and "USB12" gives 12; a rest that is not a number gives 0.
    return name.mid(3).toInt();
}

void DialogComSet::showDisconnected()
{
    ui->comStatus->setIcon(QIcon(disconnectedIcon));
    ui->comStatus->setText(QStringLiteral("通讯断开"));
}

void DialogComSet::on_IndexChanged(QString text)
{
    qCDebug(lcComSet) << "com " << text.mid(3);
    m_statusTimer->stop();
    showDisconnected();
    // A text of three characters or fewer, such as the empty one of a cleared box, keeps the
    // former number.
    if (!text.mid(3).isEmpty())
        m_portNumber = numberAfterPrefix(text);
}

void DialogComSet::on_btnCheck_clicked()
{
    m_statusTimer->stop();
    showDisconnected();
    // Read before the box is cleared, so that a port still present after the new check stays
    // selected; otherwise the first one is taken.
    const QString remembered = ui->comboBox->currentText();
    loadPortNames();
    ui->comboBox->clear();
    if (m_portList.isEmpty()) {
        ui->comboBox->addItem(QStringLiteral("无串口选择"));
        return;
    }
    ui->comboBox->addItems(m_portList);
    const int index = m_portList.indexOf(remembered);
    ui->comboBox->setCurrentIndex(index >= 0 ? index : 0);
}

void DialogComSet::on_btnOK_clicked()
{
    const QString text = ui->comboBox->currentText();
    // The number is taken from the text on display, not from m_portNumber. The "no port" entry has
    // no digits and is announced as port 0, not USB.
    emit sendComOpen(numberAfterPrefix(text), text.left(3) == QLatin1String("USB"));
    m_statusTimer->stop();
    close();
}

void DialogComSet::on_btnCancel_clicked()
{
    m_statusTimer->stop();
    close();
}

void DialogComSet::on_btnCheck_Status_clicked()
{
    m_statusTimer->stop();
}

void DialogComSet::slotComTime()
{
    showDisconnected();
}
