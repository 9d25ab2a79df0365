/*
 * Runs serial jobs as a chain of single frames, driven by the poll timer. A job command reaches
 * sendQuery or sendDownLoad, which builds a frame and hands it to sendFrame; readPortData then
 * collects input at each tick until a reply is complete or the steps run out. An acknowledgement
 * leads to the next data frame, while a reply with records passes them on and asks again. The
 * frame buffer, tick count and resend count describe the one frame in flight, so a new frame must
 * go through sendFrame to reset them.
 */
#include "CIOComNController.h"

CIOComNController::CIOComNController() = default;

bool CIOComNController::open(const QString &name)
{
    CIOCom::open(name);
    // Connected on each open because the base creates a new port object, and before opening so
    // that a failure to open is reported too.
    connect(m_serialPort, &QSerialPort::errorOccurred, this, &CIOComNController::portError);
    if (!m_serialPort->open(QIODevice::ReadWrite)) {
        qCWarning(lcSerial) << "serial port" << m_serialPort->portName() << "cannot be opened:"
                            << m_serialPort->errorString();
        return false;
    }
    m_serialPort->setBaudRate(QSerialPort::Baud57600, QSerialPort::AllDirections);
    m_serialPort->setDataBits(QSerialPort::Data8);
    m_serialPort->setParity(QSerialPort::NoParity);
    m_serialPort->setStopBits(QSerialPort::OneStop);
    m_serialPort->setFlowControl(QSerialPort::NoFlowControl);
    m_serialPort->setReadBufferSize(2048);
    return true;
}

bool CIOComNController::isOpen()
{
    return CIOCom::isOpen();
}

bool CIOComNController::isReady()
{
    return true;
}

void CIOComNController::receiveEvent(QVariant event)
{
    CIOCom::receiveEvent(event);
}

void CIOComNController::setPollInterval(int ms)
{
    m_pollMs = ms;
    if (m_pollTimer.isActive())
        m_pollTimer.start(ms);
}

void CIOComNController::startPolling()
{
    m_pollTimer.start(m_pollMs);
}

void CIOComNController::sendQuery()
{
    startPolling();
    // The mask lets the range wrap at 256: first 250 and last 4 give -246, which becomes 10.
    const int range = (m_currentEvent.m_nLast - m_currentEvent.m_uchFirst) & 0xFF;
    if (range == 0) {
        // Nothing to ask: the poll steps run on to the time-out that ends the job.
        m_frameBuffer.clear();
        return;
    }
    // A query counts at most four records: a range of 3 gives 3, a range of 10 gives 4.
    m_recordCount = static_cast<quint8>(range <= 3 ? range : 4);
    sendFrame(CSerialFrame::queryFrame(m_currentEvent, CSerialFrame::frameSequence(m_sequence)));
}

void CIOComNController::sendDownLoad()
{
    qCDebug(lcSerial) << "downcount" << m_recordQueue.size();
    // Reached after the last acknowledgement as well as for a job without records; polling ends
    // here without a time-out report.
    if (m_recordQueue.isEmpty()) {
        m_pollTimer.stop();
        m_frameBuffer.clear();
        return;
    }
    startPolling();
    QList<CDevice> records;
    // Records leave the queue as soon as they are framed, so a resend relies on the stored frame
    // and not on the queue.
    while (!m_recordQueue.isEmpty() && records.size() < CSerialFrame::maxRecordsPerFrame)
        records.append(m_recordQueue.takeFirst());
    m_recordCount = static_cast<quint8>(records.size());
    sendFrame(CSerialFrame::dataFrame(records, CSerialFrame::frameSequence(m_sequence)));
}

void CIOComNController::sendFrame(const QByteArray &frame)
{
    m_frameBuffer = frame;
    // Reset here and not in writeFrame, which resends also use; otherwise the resend limit would
    // never be reached.
    m_resends = 0;
    writeFrame();
}

void CIOComNController::writeFrame()
{
    m_rxBuffer.clear();
    m_tickCount = 0;
    // With the port closed the poll goes on, so the job still ends through the usual time-outs and
    // their report.
    if (!isOpen()) {
        qCWarning(lcSerial) << "serial port" << portName() << "is not open: frame not sent";
        return;
    }
    m_serialPort->clear(QSerialPort::Input);
    m_serialPort->write(m_frameBuffer);
}

void CIOComNController::readPortData()
{
    if (isOpen())
        m_rxBuffer += m_serialPort->readAll();
    // Checked before the input is examined, so a reply completed only at the fifth step comes too
    // late. At 50 ms a step, one sending and three resends give up after about a second.
    if (++m_tickCount > timeoutSteps) {
        endFrameByTimeout();
        return;
    }
    if (m_rxBuffer.isEmpty())
        return;
    const QByteArray reply = CSerialFrame::takeReply(m_rxBuffer);
    if (!reply.isEmpty())
        takeReply(reply);
}

void CIOComNController::takeReply(const QByteArray &reply)
{
    m_rxBuffer.clear();
    reportToManagers(5);
    if (CSerialFrame::isAcknowledgement(reply)) {
        sendDownLoad();
        return;
    }
    // A slot connected to sendData may delete this object, so it is checked after each record.
    QPointer<CIOComNController> self(this);
    for (const CDevice &device : CSerialFrame::parseRecords(reply)) {
        emit sendData(QVariant::fromValue(device));
        if (!self)
            return;
    }
    sendQuery();
}

void CIOComNController::endFrameByTimeout()
{
    m_rxBuffer.clear();
    // An empty frame buffer means there is nothing to resend, and the job ends at its first
    // time-out.
    if (!m_frameBuffer.isEmpty() && m_resends < maxResends) {
        ++m_resends;
        qCWarning(lcSerial) << "serial port" << portName() << "no reply in time, frame sent again:" << m_resends;
        writeFrame();
        return;
    }
    qCWarning(lcSerial) << "serial port" << portName() << "no reply in time, job ended";
    // The job is cleared before the report, so that a slot which starts a new job on command 7
    // does not have it wiped afterwards.
    endJob();
    reportToManagers(7);
}

void CIOComNController::endJob()
{
    m_pollTimer.stop();
    m_tickCount = 0;
    m_frameBuffer.clear();
    m_recordQueue.clear();
}

void CIOComNController::reportToManagers(int command)
{
    CEvent event;
    event.m_nCommand = command;
    event.m_nCount = m_recordCount;
    emit sendEvent(QVariant::fromValue(event));
}

void CIOComNController::portError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    qCWarning(lcSerial) << "serial port" << portName() << "error:" << error << m_serialPort->errorString();
    // A port that went away stays closed; the job in flight runs to its time-out.
    if (error == QSerialPort::ResourceError) {
        // Closed after the port's own signal has returned, not inside it.
        QMetaObject::invokeMethod(this, [this] {
            if (m_serialPort && m_serialPort->isOpen())
                m_serialPort->close();
        }, Qt::QueuedConnection);
    }
}
