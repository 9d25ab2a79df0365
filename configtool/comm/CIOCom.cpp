/*
 * Prepares a serial port object and sorts incoming records and job commands for a subclass that
 * does the actual talking. Records gather in one list until a job command arrives, which either
 * moves them to the download queue or discards them, and then starts the query or download through
 * the virtual methods. The port is created here but not opened, and the poll timer is connected
 * but not started.
 */
#include "CIOCom.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcSerial, "zyn.serial")

CIOCom::CIOCom() = default;

CIOCom::~CIOCom() = default;

QString CIOCom::devicePath(const QString &name)
{
    static const QRegularExpression windowsName(QStringLiteral("^(COM|USB)(\\d+)$"));
    const QRegularExpressionMatch match = windowsName.match(name);
    if (!match.hasMatch())
        return name;
    // COM5 becomes index 4; the lower bound keeps COM0 at index 0 instead of -1.
    const int index = qMax(0, match.captured(2).toInt() - 1);
    return (match.captured(1) == QLatin1String("COM") ? QStringLiteral("/dev/ttyS%1") : QStringLiteral("/dev/ttyUSB%1"))
        .arg(index);
}

bool CIOCom::open(const QString &name)
{
    const QString portName = name.isEmpty() ? QStringLiteral("COM%1").arg(defaultPortNumber) : name;
    // Only a three-letter prefix followed by digits gives a number; for a device path the
    // conversion fails and the number is 0.
    m_portNumber = static_cast<quint8>(portName.mid(3).toInt());
    // A repeated open replaces the port rather than leaving the old one open.
    if (m_serialPort) {
        m_serialPort->close();
        delete m_serialPort;
    }
    m_serialPort = new QSerialPort(this);
    m_serialPort->setPortName(devicePath(portName));
    // The timer outlives the port, so without the unique connection each repeated open would add
    // another poll step per tick.
    connect(&m_pollTimer, &QTimer::timeout, this, &CIOCom::readPortData, Qt::UniqueConnection);
    return true;
}

QString CIOCom::portName() const
{
    return m_serialPort ? m_serialPort->portName() : QString();
}

bool CIOCom::isOpen()
{
    return m_serialPort && m_serialPort->isOpen();
}

bool CIOCom::isReady()
{
    return true;
}

void CIOCom::sendDownLoad() {}
void CIOCom::sendQuery() {}
void CIOCom::readPortData() {}

void CIOCom::receiveEvent(QVariant event)
{
    m_currentEvent = event.value<CEvent>();
    const QList<CDevice> records = m_unclaimedRecords;
    // Emptied before the key is checked, so records meant for another transport cannot leak into
    // the next serial job.
    m_unclaimedRecords.clear();
    if (m_currentEvent.m_nIoKey != transportKey)
        return;
    m_recordQueue += records;
    if (m_currentEvent.m_nCommand == 8)
        clearBuffers();
    if (m_currentEvent.m_nCommand == 1)
        sendQuery();
    else if (m_currentEvent.m_nCommand == 0)
        sendDownLoad();
}

void CIOCom::receiveData(QVariant device)
{
    m_unclaimedRecords.append(device.value<CDevice>());
}

void CIOCom::clearBuffers()
{
    // Clearing a port that is not open would raise a port error.
    if (m_serialPort && m_serialPort->isOpen())
        m_serialPort->clear(QSerialPort::AllDirections);
    m_recordQueue.clear();
    m_unclaimedRecords.clear();
}

quint8 CIOCom::hexToByte(const QString &text)
{
    return CSerialFrame::hexToByte(text);
}

void CIOCom::printReceived()
{
    QStringList bytes;
    for (char byte : qAsConst(m_receivedBytes))
        bytes.append(QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')));
    qCDebug(lcSerial) << "receive data-----" << bytes.join(QLatin1Char('-')) << QDateTime::currentDateTime();
}
