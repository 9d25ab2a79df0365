/*
 * Holds what controller links share: the port's life, the buffer of received bytes and the state
 * that supervision reads. receiveData() only gathers bytes; handleTimeout() later hands them to
 * processReceived() or, with none waiting, lets pollTick() run. Both do nothing here and are for
 * the derived link to fill in.
 */
#include "Controller.h"

#include "CEvent.h"
#include "CEventCatalog.h"
#include "COperationLog.h"
#include "CServerContext.h"

#include <QSerialPort>

// The port name is what follows the first colon: "a:b" gives "b", and a text without a colon is
// kept whole, as indexOf() then returns -1.
Controller::Controller(const QString &portText, int id, int type, const QString &name)
    : m_strPortName(portText.mid(portText.indexOf(QLatin1Char(':')) + 1))
    , m_strName(name)
    , m_nId(id)
    , m_nType(type)
    , m_dtLastComm(QDateTime::currentDateTime())
    , m_dtCreated(m_dtLastComm)
{
    CEvent::registerType();
}

Controller::~Controller()
{
    delete m_pPort;
}

bool Controller::open()
{
    // Type 240 has no port to open; isOpen() goes by m_bActive for it.
    return m_nType == 240 ? true : openPort();
}

bool Controller::close()
{
    if (!m_bClosed) {
        // Set before the pause, which runs the event loop: a setCommState(0) arriving meanwhile
        // must not reopen the port. A second close skips the pause.
        m_bClosed = true;
        settle();
    }
    if (m_pPort) {
        if (m_pPort->isOpen())
            m_pPort->close();
        if (m_timerPoll.isActive())
            m_timerPoll.stop();
    }
    m_nLinkState = -1;
    return true;
}

bool Controller::isOpen() const
{
    if (m_nType == 240)
        return m_bActive != 0;
    return m_pPort && m_pPort->isOpen();
}

int Controller::checkReply(int)
{
    return 0;
}

bool Controller::writeBytes(const char *data, int len)
{
    if (!m_pPort)
        return false;
    // True means that the port took the bytes for sending, not that they have gone out.
    return m_pPort->write(QByteArray(data, len)) != -1;
}

// A count of 0 or less takes everything. With 10 bytes waiting, 4 takes the first four and leaves
// six, while 12 fails and leaves both the buffer and out untouched.
bool Controller::takeBytes(QByteArray &out, int count)
{
    if (m_baReceived.isEmpty())
        return false;
    if (count > 0 && m_baReceived.size() < count)
        return false;
    const int taken = count > 0 ? count : m_baReceived.size();
    out = m_baReceived.left(taken);
    m_baReceived.remove(0, taken);
    return true;
}

bool Controller::setLastCommTime(const QDateTime &time)
{
    m_dtLastComm = time;
    return true;
}

// Compared with other instants only (a silence's length): the UTC clock
// spares each datagram a conversion to the local time.
void Controller::noteHeard()
{
    m_dtLastComm = QDateTime::currentDateTimeUtc();
    m_bHeard = true;
}

void Controller::setCommState(int state)
{
    m_nCommState = state;
    // A port the operator closed stays closed until the operator starts it again.
    if (state == 0 && m_pPort && !m_bClosed)
        openPort();
}

void Controller::receiveCommand(const QVariant &request)
{
    // Only the latest request is kept; a new one replaces one still pending.
    m_nPendingRequest = CEvent::fromVariant(request).eventProperty;
}

void Controller::receiveData()
{
    if (m_pPort)
        m_baReceived.append(m_pPort->readAll());
}

void Controller::handleTimeout()
{
    // A tick either processes or polls, never both, so bytes that processReceived() leaves in the
    // buffer hold back the next poll.
    if (!m_baReceived.isEmpty())
        processReceived();
    else
        pollTick();
}

void Controller::settle()
{
    if (m_nSettleMs > 0)
        CServerContext::waitMs(unsigned(m_nSettleMs));
}

void Controller::noteUncatalogued(const QByteArray &message, int sequence)
{
    const int code = message.size() > 5 ? int(qint8(message.at(5))) : 0;
    // Until a catalogue has been read every code would look unknown, so nothing is noted; a
    // message too short to hold a code counts as 0.
    if (code == 0 || code == 1 || !eventCatalog || !eventCatalog->isRead() || eventCatalog->contains(code))
        return;
    if (m_uncataloguedLog.admit())
        qCDebug(lcOperation,
                "Controller %d: message %d with code %d is not in the event catalogue: dropped (%d more since the "
                "last note)",
                m_nId, sequence, code, m_uncataloguedLog.takeSuppressed());
}
