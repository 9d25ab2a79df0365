#include "CControllerSimulator.h"

#include "CFakeController.h"
#include "CFakeSerialController.h"
#include "CFakeUdpController.h"
#include "CUploadAnswer.h"
#include "ServerControllerFrames.h"

#include <algorithm>

#include <QDateTime>
#include <QHostAddress>
#include <QtEndian>
#include <QSocketNotifier>
#include <QTextStream>

namespace {
using SimulatorMessages::Series;

// Offsets in a frame: the message code, and in the Orvx acknowledgement the
// echoed sequence byte.
const int kCodeOffset = 5;
const int kAckSequenceOffset = 7;
const quint8 kTimeAnswer = 0x42;
const quint8 kAcknowledge = 0x4D;
const quint8 kServerReset = 0x94;
const quint8 kServerSilence = 0x89;
const quint8 kServerTimeSync = 0x95;
// The server's beacon: its IPv4 address four bytes from here.
const quint8 kBeacon = 0xFF;
const int kBeaconAddressOffset = 8;
const quint8 kResetEvent = 11;
const quint8 kSilenceEvent = 37;
const quint8 kTimeSyncEvent = 40;
const int kLongestQueue = 10000;
// The configuration tool's link: the controller's command port, where the
// file data is acknowledged and where picture chunks arrive.
const CFakeController::Ports kToolPorts{8090, 7758, 7759};
// How long a frame may wait in the serial port for the server to read it
// (a server on a loaded machine may read late, one that is gone never),
// and how often that is looked at.
const int kTakenWithinMs = 3000;
const int kDeliveryLookMs = 50;
// An Orvx event the server has not acknowledged goes out again every 2 s
// until it is acknowledged; the first resend is told, then every tenth.
const int kResendsTold = 10;
const int kResendLookMs = 250;
// The count of the Orvx link: no message is numbered this many places or
// more ahead of the oldest one unacknowledged, and the first message of a
// count is the controller's report that it started.
const int kWindow = 64;

// An event that lasts until its own restoration, and the restoration that
// ends it: these stay active across a controller reset.  Fires, starts and
// the like end with the reset.
struct LastingEvent
{
    quint8 occurrence;
    quint8 restoration;
};
const LastingEvent kLastingEvents[] = {{7, 9}, {8, 38}, {4, 33}};


QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

QString serverCommandName(quint8 code)
{
    switch (code) {
    case 0x89: return QStringLiteral("消音");
    case 0x90: return QStringLiteral("启动");
    case 0x91: return QStringLiteral("停动");
    case 0x92: return QStringLiteral("屏蔽");
    case 0x93: return QStringLiteral("取消屏蔽");
    case 0x94: return QStringLiteral("复位");
    case 0x95: return QStringLiteral("对时");
    default: return QStringLiteral("command %1").arg(code, 2, 16, QLatin1Char('0'));
    }
}
} // namespace

CControllerSimulator::CControllerSimulator(const CSimulatorOptions &options, QTextStream &out)
    : m_options(options)
    , m_out(out)
    , m_speaking(options.controllerId)
{
    for (quint8 controller : options.network())
        m_network.insert(controller, QSharedPointer<CDownloadedDevices>::create(options.series, controller));
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &CControllerSimulator::runQueue);
    connect(&m_beat, &QTimer::timeout, this, &CControllerSimulator::sendBeat);
    m_deliveryCheck.setInterval(kDeliveryLookMs);
    connect(&m_deliveryCheck, &QTimer::timeout, this, &CControllerSimulator::lookAtDelivery);
    // Looked at often enough for a short resend period too.
    m_resendCheck.setInterval(qMin(kResendLookMs, options.resendMs));
    connect(&m_resendCheck, &QTimer::timeout, this, &CControllerSimulator::resendUnanswered);
}

CControllerSimulator::~CControllerSimulator() = default;

bool CControllerSimulator::start()
{
    for (auto it = m_network.cbegin(); it != m_network.cend(); ++it) {
        CDownloadedDevices &held = *it.value();
        held.setStoreFile(keepFileOf(it.key()));
        QString error;
        if (!held.load(&error)) {
            say(QStringLiteral("the download kept in %1 cannot be read: %2").arg(keepFileOf(it.key()), error));
            return false;
        }
        if (m_options.keepFile.isEmpty())
            continue;
        if (m_options.members.isEmpty())
            say(QStringLiteral("the download is kept in %1; it holds %2").arg(m_options.keepFile, held.summary()));
        else
            say(QStringLiteral("the download of controller %1 is kept in %2; it holds %3")
                    .arg(it.key()).arg(keepFileOf(it.key()), held.summary()));
    }
    if (!m_options.members.isEmpty()) {
        QStringList numbers;
        for (quint8 controller : m_options.network())
            numbers << QString::number(controller);
        say(QStringLiteral("a controller network of controllers %1 behind one link; events come from controller %2 "
                           "until \"controller N\"").arg(numbers.join(QStringLiteral(", "))).arg(m_speaking));
    }
    if (m_options.series == Series::Kor) {
        m_serial.reset(new CFakeSerialController);
        if (!m_serial->isOpen()) {
            say(QStringLiteral("no pty could be made"));
            return false;
        }
        m_delivery.reset(new CSerialDelivery(*m_serial));
        m_serialNotifier = new QSocketNotifier(m_serial->descriptor(), QSocketNotifier::Read, this);
        connect(m_serialNotifier, &QSocketNotifier::activated, this, &CControllerSimulator::takeServerBytes);
        say(QStringLiteral("Kor controller %1 (type ZYNT, 250) on the serial port %2")
                .arg(m_options.controllerId)
                .arg(m_serial->portPath()));
        say(QStringLiteral("give the server this port: type %1 into the port box of controller %2")
                .arg(m_serial->portPath())
                .arg(m_options.controllerId));
    } else {
        m_udp.reset(new CFakeUdpController);
        if (!m_udp->bind(m_options.address, m_options.port)) {
            say(QStringLiteral("port %1 of %2 is taken or not on this machine")
                    .arg(m_options.port)
                    .arg(m_options.address.toString()));
            return false;
        }
        m_udp->setServerAddress(m_options.server);
        m_udp->setServerPort(m_options.serverPort);
        connect(m_udp.data(), &CFakeUdpController::received, this, &CControllerSimulator::takeServerBytes);
        say(QStringLiteral("Orvx controller %1 (type ZYNORVX, 240) at %2, server %3:%4")
                .arg(m_options.controllerId)
                .arg(QStringLiteral("%1:%2").arg(m_udp->address().toString()).arg(m_udp->port()))
                .arg(m_options.server.toString())
                .arg(m_options.serverPort));
        // What the server's controller dialog asks in mode 2: the address alone.
        say(QStringLiteral("give the server this address: %1").arg(m_udp->address().toString()));
    }
    startToolLink();
    m_beat.start(m_options.beatMs);
    if (m_udp)
        reportStarted();
    sendBeat();
    for (const QString &command : qAsConst(m_options.commands))
        enqueue(command);
    return true;
}

void CControllerSimulator::enqueue(const QString &line)
{
    // A wait holds the queue: input piped in meanwhile must not grow it without end.
    if (m_queue.size() >= kLongestQueue) {
        say(QStringLiteral("refused: %1 commands are waiting already").arg(kLongestQueue));
        return;
    }
    m_queue.enqueue(line);
    if (!m_wait.isActive())
        runQueue();
}

void CControllerSimulator::runQueue()
{
    while (!m_queue.isEmpty() && !m_wait.isActive())
        run(SimulatorCommand::parse(m_options.series, m_queue.dequeue()));
}

void CControllerSimulator::run(const SimulatorCommand &command)
{
    const QDateTime now = QDateTime::currentDateTime();
    const quint8 id = m_speaking;
    switch (command.kind) {
    case SimulatorCommand::Empty:
        return;
    case SimulatorCommand::Invalid:
        say(QStringLiteral("refused: %1").arg(command.error));
        return;
    case SimulatorCommand::List:
        for (const QSharedPointer<CDownloadedDevices> &held : qAsConst(m_network))
            m_out << held->listing();
        m_out.flush();
        return;
    case SimulatorCommand::Help:
        m_out << SimulatorCommand::table();
        m_out.flush();
        return;
    case SimulatorCommand::Quit:
        emit quitRequested();
        return;
    case SimulatorCommand::Speak:
        speakAs(command.controller);
        return;
    case SimulatorCommand::Wait:
        m_wait.start(command.seconds * 1000);
        return;
    case SimulatorCommand::Quiet:
        m_quiet = true;
        say(QStringLiteral("quiet: no heartbeats, no events until \"resume\""));
        return;
    case SimulatorCommand::Resume:
        m_quiet = false;
        say(QStringLiteral("talking again"));
        sendBeat();
        return;
    case SimulatorCommand::Restart:
    case SimulatorCommand::RestartUnreported:
        restartCount(command.kind == SimulatorCommand::Restart);
        return;
    case SimulatorCommand::DeviceEvent:
        if (m_quiet)
            break;
        runDeviceEvent(command, now);
        return;
    case SimulatorCommand::ControllerEvent:
        if (m_quiet)
            break;
    {
        const Series series = m_options.series;
        const quint8 eventCode = command.eventCode;
        sendNumbered([=](quint8 sequence) { return SimulatorMessages::controllerEvent(series, eventCode, id, sequence, now); },
                     QStringLiteral("%1 (%2) of controller %3")
                         .arg(command.name)
                         .arg(SimulatorCommand::eventName(command.eventCode))
                         .arg(id));
        if (command.eventCode == kResetEvent)
            reportStillActive(id);
        return;
    }
    }
    say(QStringLiteral("quiet: %1 not sent (\"resume\" first)").arg(command.name));
}

void CControllerSimulator::startToolLink()
{
    m_tool.reset(new CFakeController);
    if (!m_tool->bind(kToolPorts)) {
        m_tool.reset();
        say(QStringLiteral("port %1 of 127.0.0.1 is taken: the configuration tool cannot download to this simulator")
                .arg(kToolPorts.command));
        return;
    }
    connect(m_tool.data(), &CFakeController::commandReceived, this, &CControllerSimulator::takeToolCommand);
    say(QStringLiteral("the configuration tool downloads to this controller at 127.0.0.1:%1 "
                       "(Network/HeartbeatAddress=127.0.0.1 in the tool's Config.ini)")
            .arg(kToolPorts.command));
}

void CControllerSimulator::takeToolCommand(const QString &text)
{
    // What is worth keeping is read here; the link's own list would grow with every record.
    m_tool->clearCommands();
    // The answers are set before the link gives them: a controller answers
    // only for itself.
    if (text.startsWith(QLatin1String("sendHeart@"))) {
        const int asked = text.section(QLatin1Char('@'), 1, 1).toInt();
        const bool ours = asked == 0 || m_network.contains(quint8(asked));
        m_tool->setHeartbeatAnswer(ours ? QByteArrayLiteral("@sendHeartOK@") : QByteArrayLiteral("@sendHeartFail@"));
        if (!ours) {
            say(QStringLiteral("the configuration tool looks for controller %1; this is controller %2: refused")
                    .arg(asked)
                    .arg(m_options.controllerId));
            return;
        }
        if (!m_toolFound)
            say(QStringLiteral("the configuration tool found this controller"));
        m_toolFound = true;
        return;
    }
    CUploadAnswer::Query query;
    if (CUploadAnswer::parse(text, &query)) {
        answerUpload(query);
        return;
    }
    QList<int> others;
    const int taken = takeDownload(text, &others);
    // A packet that holds another controller's definitions is not
    // acknowledged: the tool must not count them as taken.
    m_tool->setDownloadAnswers(others.isEmpty() ? QList<QByteArray>{QByteArrayLiteral("OK")} : QList<QByteArray>{});
    if (!others.isEmpty()) {
        QStringList numbers;
        for (int other : qAsConst(others)) {
            if (!numbers.contains(QString::number(other)))
                numbers << QString::number(other);
        }
        say(QStringLiteral("download: %1 record(s) of controller %2 refused, this is controller %3; "
                           "not acknowledged")
                .arg(others.size())
                .arg(numbers.join(QStringLiteral(", ")))
                .arg(m_options.controllerId));
    }
    if (taken == 0)
        return;
    for (auto it = m_network.cbegin(); it != m_network.cend(); ++it) {
        if (it.value()->lastTaken() > 0)
            say(QStringLiteral("download: %1 record(s) of controller %2 taken; it holds %3 (\"list\" shows them)")
                    .arg(it.value()->lastTaken())
                    .arg(it.key())
                    .arg(it.value()->summary()));
    }
    // Written at once: a simulator may be ended any moment, and what the
    // controller said it holds must be what the file holds.
    keepDownload();
}

// A controller answers an upload for itself with what it holds; a query for
// another controller goes unanswered, as the heartbeat for it is refused.
void CControllerSimulator::answerUpload(const CUploadAnswer::Query &query)
{
    const bool ours = m_network.contains(quint8(query.controller));
    const QByteArray answer = ours ? CUploadAnswer::answer(devices(quint8(query.controller)), query) : QByteArray();
    m_tool->setQueryAnswers(query.code, answer.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{answer});
    if (!ours)
        say(QStringLiteral("upload query for controller %1 not answered: it is not in this network").arg(query.controller));
    else if (answer.isEmpty())
        say(QStringLiteral("upload query %1 of controller %2 not answered: it holds nothing asked").arg(query.code).arg(query.controller));
    else
        say(QStringLiteral("upload: %1 record(s) of controller %2 given back").arg(CUploadAnswer::recordCount(answer)).arg(query.controller));
}

void CControllerSimulator::keepDownload()
{
    for (auto it = m_network.cbegin(); it != m_network.cend(); ++it) {
        QString error;
        if (!it.value()->save(&error))
            say(QStringLiteral("the download could not be kept in %1: %2").arg(keepFileOf(it.key()), error));
    }
}

// The first controller keeps its file as named; the members each one beside it.
QString CControllerSimulator::keepFileOf(quint8 controller) const
{
    if (m_options.keepFile.isEmpty() || controller == m_options.controllerId)
        return m_options.keepFile;
    return QStringLiteral("%1.controller%2").arg(m_options.keepFile).arg(controller);
}

int CControllerSimulator::takeDownload(const QString &text, QList<int> *others)
{
    int taken = 0;
    QList<int> foreign;
    for (auto it = m_network.cbegin(); it != m_network.cend(); ++it) {
        QList<int> notOurs;
        taken += it.value()->take(text, &notOurs);
        if (it.key() == m_options.controllerId)
            foreign = notOurs;
    }
    for (int controller : qAsConst(foreign)) {
        if (!m_network.contains(quint8(controller)))
            others->append(controller);
    }
    return taken;
}

void CControllerSimulator::speakAs(int controller)
{
    if (!m_network.contains(quint8(controller))) {
        say(QStringLiteral("refused: controller %1 is not in this network (--id, --members)").arg(controller));
        return;
    }
    m_speaking = quint8(controller);
    say(QStringLiteral("events now come from controller %1").arg(controller));
}

void CControllerSimulator::runDeviceEvent(const SimulatorCommand &command, const QDateTime &now)
{
    SimulatorMessages::DeviceCode code = command.code;
    QString text;
    QString definition;
    if (command.byPlace) {
        CDownloadedDevices::Device device;
        if (devices(m_speaking).find(command.loop, command.address, &device)) {
            code = device.code;
            text = device.description;
            definition = text.isEmpty() ? QStringLiteral(" as downloaded")
                                        : QStringLiteral(" as downloaded (\"%1\")").arg(text);
        } else {
            // A controller knows where an undefined device is wired, nothing more.
            code = SimulatorMessages::DeviceCode();
            definition = QStringLiteral(", which the download did not define");
        }
    }
    noteActive(command);
    const Series series = m_options.series;
    const quint8 speaking = m_speaking;
    sendNumbered([=](quint8 sequence) {
                     return SimulatorMessages::deviceEvent(series, command.eventCode, speaking, sequence, code,
                                                           command.loop, command.address, now, text);
                 },
              QStringLiteral("%1 (%2) of device %3, loop %4, address %5%6")
                  .arg(command.name)
                  .arg(SimulatorCommand::eventName(command.eventCode))
                  .arg(SimulatorMessages::codeText(m_options.series, code))
                  .arg(command.loop)
                  .arg(command.address)
                  .arg(definition));
}

bool CControllerSimulator::send(const QByteArray &message, const QString &what)
{
    if (m_serial) {
        if (!m_delivery->write(message, what))
            return false;
        if (!m_deliveryCheck.isActive())
            m_deliveryCheck.start();
        return true;
    }
    m_udp->sendDatagram(message);
    return true;
}

void CControllerSimulator::sendEvent(const QByteArray &message, quint8 sequence, const QString &what, Numbered kind)
{
    if (!send(message, what)) {
        say(QStringLiteral("NOT sent whole (the server is not reading the serial port): %1").arg(what));
        return;
    }
    // A serial frame is "sent" once the server has read it.
    if (m_options.series == Series::Orvx) {
        say(QStringLiteral("sent %1").arg(what));
        awaitAcknowledgement(sequence, message, what, kind);
    }
}

void CControllerSimulator::awaitAcknowledgement(quint8 sequence, const QByteArray &message, const QString &what,
                                                Numbered kind)
{
    Unanswered unanswered;
    unanswered.message = message;
    unanswered.what = what;
    unanswered.beat = kind == Numbered::Beat;
    unanswered.startReport = kind == Numbered::StartReport;
    unanswered.since.start();
    m_unansweredBySequence.insert(sequence, unanswered);
    if (!m_resendCheck.isActive())
        m_resendCheck.start();
}

void CControllerSimulator::sendNumbered(const std::function<QByteArray(quint8)> &make, const QString &what,
                                        Numbered kind)
{
    if (m_options.series == Series::Orvx && (!m_waitingForWindow.isEmpty() || !mayNumber())) {
        m_waitingForWindow.enqueue({make, what, kind});
        say(startReportUnanswered()
                ? QStringLiteral("the server has not acknowledged the report of the start: %1 waits its turn").arg(what)
                : QStringLiteral("the server has not acknowledged what came %1 places before: %2 waits its turn")
                      .arg(kWindow)
                      .arg(what));
        return;
    }
    const quint8 sequence = nextSequence();
    sendEvent(make(sequence), sequence, what, kind);
}

void CControllerSimulator::sendWaitingForWindow()
{
    while (!m_waitingForWindow.isEmpty() && mayNumber()) {
        const WaitingForWindow waiting = m_waitingForWindow.dequeue();
        const quint8 sequence = nextSequence();
        sendEvent(waiting.make(sequence), sequence, waiting.what, waiting.kind);
    }
}

// The place the next message takes, against every one still unacknowledged.
bool CControllerSimulator::windowOpen() const
{
    const quint8 next = quint8(m_sequence + 1);
    for (auto it = m_unansweredBySequence.cbegin(); it != m_unansweredBySequence.cend(); ++it) {
        if (((next - it.key()) & 0xFF) >= kWindow)
            return false;
    }
    return true;
}

// After it reports the start a controller numbers nothing new, heartbeats
// included, until the server acknowledged the report: whatever the server
// got before it is of the old count.
bool CControllerSimulator::startReportUnanswered() const
{
    return std::any_of(m_unansweredBySequence.cbegin(), m_unansweredBySequence.cend(),
                       [](const Unanswered &unanswered) { return unanswered.startReport; });
}

// Each report carries the controller's start number, one more at every
// start; the first one of a run is taken from the clock (seconds since the
// epoch, modulo 65536), so that a simulator started again does not repeat
// the reports of its last run.
void CControllerSimulator::reportStarted()
{
    const QDateTime now = QDateTime::currentDateTime();
    for (quint8 controller : m_options.network()) {
        const auto started = m_startNumbers.constFind(controller);
        const quint16 number = started == m_startNumbers.cend() ? quint16(now.toSecsSinceEpoch() & 0xFFFF)
                                                                 : quint16(*started + 1);
        m_startNumbers.insert(controller, number);
        sendNumbered([=](quint8 sequence) { return SimulatorMessages::startReport(controller, sequence, now, number); },
                     QStringLiteral("控制器开机 of controller %1 (start %2)").arg(controller).arg(number),
                     Numbered::StartReport);
    }
}

// As at a power cut: the count starts from the beginning and what was on its
// way is forgotten.  A controller that works reports the start first.
void CControllerSimulator::restartCount(bool reported)
{
    if (!m_udp) {
        say(QStringLiteral("refused: a serial controller's messages carry no count"));
        return;
    }
    m_unansweredBySequence.clear();
    m_waitingForWindow.clear();
    m_sequence = 0;
    say(reported ? QStringLiteral("restarted: the count starts afresh, 控制器开机 first")
                 : QStringLiteral("restarted: the count starts afresh, reporting nothing"));
    if (reported)
        reportStarted();
    sendBeat();
}

// Every overdue message goes again, however often: a controller never
// gives up an event, it only stops numbering new ones while the window is full.
void CControllerSimulator::resendUnanswered()
{
    // A quiet controller sends nothing, not even what it still owes.
    if (m_quiet)
        return;
    const bool windowFull = !windowOpen();
    for (auto it = m_unansweredBySequence.begin(); it != m_unansweredBySequence.end(); ++it) {
        Unanswered &event = it.value();
        if (event.since.elapsed() < m_options.resendMs || (event.beat && !windowFull))
            continue;
        ++event.resends;
        event.since.start();
        send(event.message);
        if (!event.beat && (event.resends == 1 || event.resends % kResendsTold == 0))
            say(QStringLiteral("resent (%1 times, no acknowledgement within %2 s): %3")
                    .arg(event.resends)
                    .arg(m_options.resendMs / 1000.0)
                    .arg(event.what));
    }
    if (m_unansweredBySequence.isEmpty())
        m_resendCheck.stop();
}

void CControllerSimulator::noteActive(const SimulatorCommand &command)
{
    const Series series = m_options.series;
    const quint8 controller = m_speaking;
    const auto key = [&command, series, controller](quint8 occurrence) {
        return QStringLiteral("%1 %2 %3/%4 %5")
            .arg(controller)
            .arg(occurrence)
            .arg(command.loop)
            .arg(command.address)
            .arg(command.byPlace ? QString() : SimulatorMessages::codeText(series, command.code));
    };
    for (const LastingEvent &lasting : kLastingEvents) {
        if (command.eventCode == lasting.occurrence)
            m_active.insert(key(lasting.occurrence), qMakePair(controller, command));
        else if (command.eventCode == lasting.restoration)
            m_active.remove(key(lasting.occurrence));
    }
}

void CControllerSimulator::reportStillActive(quint8 controller)
{
    // Sent as new events: the controller reports again what the reset did
    // not end, so the server and the clients show it again.
    const quint8 speaking = m_speaking;
    m_speaking = controller;
    const QList<QPair<quint8, SimulatorCommand>> active = m_active.values();
    for (const auto &entry : active) {
        if (entry.first != controller)
            continue;
        say(QStringLiteral("still active after the reset: %1").arg(entry.second.name));
        runDeviceEvent(entry.second, QDateTime::currentDateTime());
    }
    m_speaking = speaking;
}

// A reset the server commands reaches every controller of the network: each
// reports its reset, and then what is still active.
void CControllerSimulator::reportReset(quint8 controller)
{
    reportControllerEvent(kResetEvent, SimulatorCommand::eventName(kResetEvent), controller);
    reportStillActive(controller);
}

void CControllerSimulator::reportControllerEvent(quint8 eventCode, const QString &name, quint8 controller)
{
    const Series series = m_options.series;
    const QDateTime now = QDateTime::currentDateTime();
    sendNumbered([=](quint8 sequence) { return SimulatorMessages::controllerEvent(series, eventCode, controller, sequence, now); },
              QStringLiteral("%1 of controller %2").arg(name).arg(controller));
}

void CControllerSimulator::sent(const QString &what)
{
    say(QStringLiteral("sent %1").arg(what));
    // The acknowledgement carries no sequence byte: they come in the order
    // the server read the frames.  The list stays below 256 entries.
    if (m_unansweredInOrder.size() >= 256)
        m_unansweredInOrder.dequeue();
    m_unansweredInOrder.enqueue(what);
}

void CControllerSimulator::lookAtDelivery()
{
    const CSerialDelivery::Outcome outcome = m_delivery->look(kTakenWithinMs);
    for (const CSerialDelivery::Frame &frame : outcome.taken) {
        if (!frame.what.isEmpty()) {
            sent(frame.what);
        } else if (m_beatFailing) {
            say(QStringLiteral("the server reads the heartbeats again"));
            m_beatFailing = false;
        }
    }
    if (!outcome.dropped.isEmpty()) {
        // Whoever read the frames before has gone: their acknowledgements will not come.
        m_unansweredInOrder.clear();
        for (const CSerialDelivery::Frame &frame : outcome.dropped) {
            if (!frame.what.isEmpty()) {
                say(QStringLiteral("NOT sent: no server has the serial port open (dropped after %1 s, so that "
                                   "no server reads it late): %2")
                        .arg(kTakenWithinMs / 1000)
                        .arg(frame.what));
            } else if (!m_beatFailing) {
                say(QStringLiteral("heartbeat NOT read: no server reads the serial port"));
                m_beatFailing = true;
            }
        }
    }
    if (!m_delivery->isWaiting())
        m_deliveryCheck.stop();
}

void CControllerSimulator::tellAcknowledged(quint8 code, const QByteArray &bytes)
{
    QString what;
    if (m_options.series == Series::Orvx && bytes.size() > kAckSequenceOffset)
        what = m_unansweredBySequence.take(quint8(bytes.at(kAckSequenceOffset))).what;
    else if (m_options.series == Series::Kor && code == kAcknowledge && !m_unansweredInOrder.isEmpty())
        what = m_unansweredInOrder.dequeue();
    if (!what.isEmpty())
        say(QStringLiteral("the server acknowledged %1").arg(what));
    sendWaitingForWindow();
}

void CControllerSimulator::sendBeat()
{
    if (m_quiet)
        return;
    // A heartbeat takes a place in the count too: none while the window is full.
    if (m_options.series == Series::Orvx && (!m_waitingForWindow.isEmpty() || !mayNumber())) {
        if (!m_toldWindowFull)
            say(startReportUnanswered()
                    ? QStringLiteral("no heartbeat: the server has not acknowledged the report of the start")
                    : QStringLiteral("no heartbeat: the server has not acknowledged what came %1 places before, "
                                     "the count waits for it")
                          .arg(kWindow));
        m_toldWindowFull = true;
        return;
    }
    m_toldWindowFull = false;
    const quint8 sequence = nextSequence();
    const QByteArray beat = SimulatorMessages::heartbeat(m_options.series, m_options.controllerId, sequence);
    const bool sent = send(beat);
    // Until the server acknowledges it, the heartbeat holds its place in the window.
    if (m_udp)
        awaitAcknowledgement(sequence, beat, QString(), Numbered::Beat);
    // A serial heartbeat is judged once the server has read it or not.
    if (m_serial && sent)
        return;
    // Told when it changes: a heartbeat goes out every few seconds.
    if (sent == m_beatFailing)
        say(sent ? QStringLiteral("heartbeats go out whole again")
                 : QStringLiteral("heartbeat NOT sent whole: the server is not reading the serial port"));
    m_beatFailing = !sent;
}

void CControllerSimulator::takeServerBytes()
{
    QList<QByteArray> messages;
    if (m_serial) {
        // An acknowledgement can come before the next look at the port: the
        // frames it answers have been read, so they are counted first.
        if (m_delivery->isWaiting())
            lookAtDelivery();
        m_serial->takeAvailable();
        messages = m_serial->frames();
        m_serial->clear();
    } else {
        for (const QByteArray &datagram : m_udp->datagrams())
            messages += ServerControllerFrames::splitFrames(datagram);
        m_udp->clear();
    }
    for (const QByteArray &message : qAsConst(messages))
        answerServer(message);
}

void CControllerSimulator::answerServer(const QByteArray &bytes)
{
    if (bytes.size() <= kCodeOffset)
        return;
    const quint8 code = quint8(bytes.at(kCodeOffset));
    if (code == kTimeAnswer || code == kAcknowledge) {
        // Heartbeats are answered too: the first answer shows the link works,
        // later ones would only fill the screen.
        if (!m_toldAnswers) {
            say(QStringLiteral("the server answers: the link is up"));
            m_toldAnswers = true;
        }
        tellAcknowledged(code, bytes);
        return;
    }
    if (code == kBeacon) {
        // Every few seconds; only a change of address is worth a line.
        if (bytes.size() < kBeaconAddressOffset + 4)
            return;
        const QString address =
            QHostAddress(qFromBigEndian<quint32>(bytes.constData() + kBeaconAddressOffset)).toString();
        if (address != m_beaconAddress) {
            m_beaconAddress = address;
            say(QStringLiteral("the server announces itself at %1").arg(address));
        }
        return;
    }
    say(QStringLiteral("server command %1: %2").arg(serverCommandName(code), hex(bytes)));
    if (m_quiet)
        return;
    // A controller that resets or silences itself on the server's command
    // reports it, as it does when the button on its front is pressed.
    if (code == kServerReset) {
        for (quint8 controller : m_options.network())
            reportReset(controller);
    } else if (code == kServerSilence) {
        reportControllerEvent(kSilenceEvent, SimulatorCommand::eventName(kSilenceEvent), m_options.controllerId);
    } else if (code == kServerTimeSync) {
        // Every controller of the network takes the time and says so.
        for (quint8 controller : m_options.network())
            reportControllerEvent(kTimeSyncEvent, QStringLiteral("控制器对时"), controller);
    }
}

void CControllerSimulator::say(const QString &text)
{
    m_out << text << '\n';
    m_out.flush();
}
