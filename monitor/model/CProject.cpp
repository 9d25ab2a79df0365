/*
 * Takes the server's events and keeps devices, zones, event lists and fire alarms in step with
 * them. onServerEvent() sorts each event into a list marker, a system event or a device event; a
 * device event becomes a DeviceEvent record, is checked against m_shownEvents for repeats, and
 * then goes to the run log, the device symbols and the signals. m_shownEvents, m_powerFaults and
 * m_shownFires hold what is current, and m_hashActiveDevices indexes the devices by the states
 * they hold. Zones and devices must be added before events arrive, because events find them
 * through the maps.
 */
#include "CProject.h"

#include "CDevice.h"
#include "CEventConfig.h"
#include "CEventWords.h"
#include "CSysConfig.h"
#include "CZone.h"
#include "ClientFunctions.h"
#include "XMLProject.h"
#include "ProtocolKeys.h"

#include <QDateTime>
#include <QtDebug>

namespace {

constexpr int FireAlarmType = 1;
constexpr int AlarmValueType = 2;
// The same number as IsolationType, so a loop event also passes the isolation test in
// writeRunLog().
constexpr int LoopEventType = 8;
constexpr int IsolationType = 8;
constexpr int LoopDeviceTypeId = 97;
constexpr int DetectorGroupTypeId = 96;
constexpr int UnlistedEventType = 18;
constexpr int ResetCode = 11;
constexpr int ControllerLinkCode = 17;
constexpr int MainPowerCode = 13;
constexpr int BackupPowerCode = 14;
constexpr int InnerControllerType = 250;
const int CodeLength = 11;

// Codes longer than eleven characters that begin with "9" name an internal
// part of the controller by their first six characters.
bool isInnerCode(const QString &code)
{
    return code.size() > CodeLength && code.startsWith(QLatin1Char('9'));
}

// Tells a usable second code from a filler: an empty text, "000000" and letters all read as 0 and
// count as no code.
bool readsAsNonzeroNumber(const QString &code)
{
    return code.left(6).toLongLong() != 0;
}

qlonglong codeNumber(const QString &code, int length)
{
    return code.left(length).toLongLong();
}

// Detectors whose code shares its first six characters with the code.
QList<CDevice *> detectorsOfGroup(const CProject::DevicesByType &pool, const QString &code)
{
    QList<CDevice *> detectors;
    for (auto group = pool.cbegin(); group != pool.cend(); ++group) {
        if (!isDetectorType(group.key()))
            continue;
        for (CDevice *device : group.value())
            if (device->m_strDeviceCode.left(6) == code.left(6))
                detectors.append(device);
    }
    return detectors;
}

// Every device of the pool for a type id below 1, else those of that type.
QList<const CProject::DevicesByCode *> candidatesOf(const CProject::DevicesByType &pool, int typeId)
{
    // The pointers lead into the pool and hold only while it is unchanged. findTargetDevices()
    // turns them into a list of devices before applyDeviceEvent() alters the index.
    QList<const CProject::DevicesByCode *> candidates;
    if (typeId < 1) {
        for (const CProject::DevicesByCode &group : pool)
            candidates.append(&group);
    } else if (const auto group = pool.constFind(typeId); group != pool.cend()) {
        candidates.append(&group.value());
    }
    return candidates;
}

// A code range compares the leading characters as numbers; otherwise a
// pattern with "*" or the exact code picks the candidates.
QList<CDevice *> matchingCandidates(const QList<const CProject::DevicesByCode *> &candidates,
                                    const DeviceEvent &record)
{
    QList<CDevice *> targets;
    const QString &code = record.m_strDeviceCode;
    const QString &second = record.m_strSecondCode;
    // Two equal codes mean a single device, not a range; the callers fill a missing second code
    // with the first for this reason.
    if (!second.isEmpty() && second != code) {
        for (const CProject::DevicesByCode *group : candidates) {
            for (CDevice *device : *group) {
                // Both ends belong to the range. With length 8, the codes 00101100220 to
                // 00101105220 compare as 101100 to 101105, so a device 00101103001, read as
                // 101103, is taken whatever its last three characters are.
                const int length = device->m_nControllerType == InnerControllerType ? 9 : 8;
                const qlonglong value = codeNumber(device->m_strDeviceCode, length);
                if (value >= codeNumber(code, length) && value <= codeNumber(second, length))
                    targets.append(device);
            }
        }
    } else if (code.contains(QLatin1Char('*'))) {
        for (const CProject::DevicesByCode *group : candidates)
            for (CDevice *device : *group)
                if (matchCodePattern(code, device->m_strDeviceCode))
                    targets.append(device);
    } else {
        // Codes are the keys within a type, so each group gives at most one device.
        for (const CProject::DevicesByCode *group : candidates)
            if (CDevice *device = group->value(code, nullptr))
                targets.append(device);
    }
    return targets;
}

// The format runs from year to second with fixed widths, so that endUnseen() can compare two times
// as plain texts.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

CProject::CProject(QObject *parent)
    : QObject(parent)
{
    // Signals carry UCHAR arguments; a queued connection needs the type registered under the very
    // name the signal uses.
    qRegisterMetaType<UCHAR>("UCHAR");
    connect(&m_selfTestTimer, &QTimer::timeout, this, &CProject::handleTimeoutSelfTest);
}

void CProject::addZone(CZone *zone)
{
    m_mapZones.insert(zone->m_nZoneNo, zone);
}

void CProject::addDevice(CDevice *device)
{
    // Both indexes must get the device: events look up its data by code in the first, while
    // findTargetDevices() searches the second for the symbols that take a state.
    m_hashDevices.insert(device->m_strDeviceCode, device);
    m_hashDevicesByType[device->m_uchDeviceType].insert(device->m_strDeviceCode, device);
}

CDevice *CProject::onFindDevice(QString code)
{
    return m_hashDevices.value(code, nullptr);
}

// A reset by the operator covers every controller. The power faults stay as they are, because only
// a reset that passes through handleSystemEvent() ends them.
void CProject::onBtnReset()
{
    emit sendSystemEvent(ResetCode, 0, 0, 0, 0);
    resetStates(0, 0);
}

void CProject::onServerEvent(QVariant data)
{
    CEvent event = CEvent::fromVariant(data);
    // The markers come first: they frame the server's list of current events and are not events to
    // look up in the catalogue.
    if (handleCurrentListMarker(event))
        return;
    const CDevice *device = m_hashDevices.value(event.m_strDeviceCode, nullptr);
    event.m_bOnPanel = device && device->m_nPanelType != 0;
    // From here on equal codes mean one device. An event for 00101100220 with the second code
    // "000000" gets 00101100220 twice.
    if (event.m_strSecondCode.isEmpty() || !readsAsNonzeroNumber(event.m_strSecondCode))
        event.m_strSecondCode = event.m_strDeviceCode;
    // Address 0 with the loop's type id means the whole loop. Its devices each get a copy of the
    // event, and the loop event itself still goes on below.
    if (event.m_nEventType == LoopEventType && event.m_nDeviceAddress == 0
        && event.m_nDeviceTypeId == LoopDeviceTypeId)
        distributeLoopEvent(event);
    if (!handleSystemEvent(event))
        handleDeviceEvent(event);
}

void CProject::distributeLoopEvent(const CEvent &event)
{
    // The loop runs over a copy, so a receiver of the signals sent on the way may change
    // m_hashDevices without upsetting it.
    const DevicesByCode devices = m_hashDevices;
    for (CDevice *device : devices) {
        if (device->m_uchControllerId != event.m_nControllerId || device->m_uchLoopNumber != event.m_nLoopNumber)
            continue;
        CEvent single = event;
        single.m_nDeviceAddress = device->m_uchLoopAddress;
        single.m_nDeviceTypeId = device->m_uchDeviceType;
        single.m_strDeviceCode = device->m_strDeviceCode;
        // Equal codes make the copy an event of this one device and not a range.
        single.m_strSecondCode = device->m_strDeviceCode;
        single.m_nControllerId = device->m_uchControllerId;
        single.m_strDeviceText = device->m_strDescription;
        handleDeviceEvent(single);
    }
}

bool CProject::handleCurrentListMarker(const CEvent &event)
{
    if (event.m_nEventCode != ProtocolKeys::CurrentListMarker)
        return false;
    if (event.m_nOccurred == ProtocolKeys::CurrentListOpens) {
        m_shownEvents.openCurrentList();
        // All known power faults start as unconfirmed. Those the list names are taken out by
        // notePowerState(), and what is left at the closing marker has ended.
        m_setUnconfirmedPower = m_powerFaults.keys();
    } else {
        // This must run before dropStaleEvents(), which closes the list: both act only while a
        // list is being received.
        endUnconfirmedPowerFaults();
        dropStaleEvents();
    }
    return true;
}

// What the server's list of current events did not hold is no longer
// current: it leaves the lists, the picture and the counts, and the run log
// files it as ended (a reset the client missed ended it).
void CProject::dropStaleEvents()
{
    // A closing marker without an opening one would otherwise end every event the client shows.
    if (!m_shownEvents.isReceivingList())
        return;
    QList<int> staleLinkFaults;
    endUnseen(m_shownEvents.closeCurrentList(&staleLinkFaults));
    // A link fault the list left out is announced as ended, with occurred 0, so the receivers drop
    // it as well.
    for (int controller : qAsConst(staleLinkFaults))
        emit sendSystemEvent(ControllerLinkCode, 0, UCHAR(controller));
    // The flag is taken and cleared before the signal, so the next list starts anew. It gathers
    // what endUnseen() found since the last closed list, also when handleDeviceEvent() called it.
    const bool resetUnseen = m_bResetUnseen;
    m_bResetUnseen = false;
    emit currentListClosed(resetUnseen);
}

// Ends events whose end was never reported, by making a restoration out of each. notAfter is the
// latest time the end can have; when empty, the current time is filed.
void CProject::endUnseen(const QList<DeviceEvent> &ended, const QString &notAfter)
{
    if (ended.isEmpty())
        return;
    for (DeviceEvent restore : ended) {
        restore.m_nOccurred = 0;
        DeviceEvent filed = restore;
        const QString now = nowText();
        // The earlier of the two times is filed: with notAfter at 08:00:00 and the clock at
        // 08:00:05 the row says 08:00:00. Only the filed copy gets this time, while the symbols
        // and the signal get the event with its own.
        filed.m_strEventTime = !notAfter.isEmpty() && notAfter < now ? notAfter : now;
        // A server that keeps a record supplies the end through onServerHistory(); filing it here
        // too would double the row.
        if (!m_bServerKeepsRecord)
            writeRunLog(filed);
        applyDeviceEvent(restore);
        emit sendDeviceEvent(QVariant::fromValue(restore));
        // A fire has no restoration: only a reset ends it.
        m_bResetUnseen = m_bResetUnseen || restore.m_uchEventType == FireAlarmType;
    }
    // Done once after the loop, so that fires ending together lead to one new first fire and not
    // to one for each step.
    forgetFireAlarms(ended);
}

bool CProject::handleSystemEvent(const CEvent &event)
{
    // False sends the event on to handleDeviceEvent(); true means it is dealt with, even when
    // nothing was announced.
    if (!CSysConfig::instance().eventConfig().m_mapSystemEvents.contains(event.m_nEventCode))
        return false;
    // A link state the client shows already is not announced again.
    if (event.m_nEventCode == ControllerLinkCode && (event.m_nOccurred == 0 || event.m_nOccurred == 1)
        && !m_shownEvents.noteLinkState(event.m_nControllerId, event.m_nOccurred == 1))
        return true;
    // With the state forgotten, the next report of a known state counts as a change and is
    // announced again.
    if (event.m_nEventCode == ControllerLinkCode && event.m_nOccurred == ProtocolKeys::LinkStateUnknown)
        m_shownEvents.forgetLinkState(event.m_nControllerId);
    // The power faults are brought up to date before the signal, so a receiver that reads them
    // sees this event included.
    notePowerState(event);
    emit sendSystemEvent(UCHAR(event.m_nEventCode), UCHAR(event.m_nOccurred), UCHAR(event.m_nControllerId),
                         UCHAR(event.m_nSourceController), event.m_nControllerType, event.m_strEventTime,
                         m_shownEvents.isReceivingList());
    if (event.m_nEventCode == ResetCode)
        resetStates(event.m_nSourceController, event.m_nControllerId);
    return true;
}

void CProject::notePowerState(const CEvent &event)
{
    const int code = event.m_nEventCode;
    if (code == ResetCode) {
        // A fault ended by the reset also leaves the unconfirmed set, or the closing marker would
        // end and file it a second time.
        for (int ended : m_powerFaults.endByReset(event.m_nControllerId))
            m_setUnconfirmedPower.remove(ended);
        return;
    }
    if ((code != MainPowerCode && code != BackupPowerCode) || (event.m_nOccurred != 0 && event.m_nOccurred != 1))
        return;
    // A report of either state settles the fault: for controller 2 and code 13 the key is 2 * 256
    // + 13 = 525, and endUnconfirmedPowerFaults() will then leave it alone.
    m_setUnconfirmedPower.remove(CPowerFaults::keyOf(event.m_nControllerId, code));
    m_powerFaults.note(event.m_nControllerId, code, event.m_nOccurred == 1);
}

// The list does not hold the fault: it ended at the server while the client
// was away.  The run log has its end from the server's record when the
// server keeps one, else at the time the client learns it.
void CProject::endUnconfirmedPowerFaults()
{
    if (!m_shownEvents.isReceivingList())
        return;
    // The set is copied and emptied first, so the signals below cannot lead to the same faults
    // being ended twice.
    const QSet<int> ended = m_setUnconfirmedPower;
    m_setUnconfirmedPower.clear();
    for (int fault : ended) {
        // The key is taken apart again: 525 gives code 13 and controller 2.
        const UCHAR code = UCHAR(CPowerFaults::codeOf(fault));
        const UCHAR controller = UCHAR(CPowerFaults::controllerOf(fault));
        m_powerFaults.note(controller, code, false);
        if (!m_bServerKeepsRecord)
            emit sendHistorySystemEvent(code, 0, controller, 0, nowText());
        emit powerFaultEndedUnseen(code, controller);
    }
}

// A reset of every controller clears the picture; one controller's reset
// ends that controller's events there as their restorations would, and
// leaves every other controller's alarms shown.
void CProject::resetStates(int source, int controller)
{
    // clear() hands back the events it took out; they are needed below to end the matching symbols
    // and fires.
    const QList<DeviceEvent> cleared = m_shownEvents.clear(source, controller);
    if (source == 0 && controller == 0) {
        const QMap<int, CZone *> zones = m_mapZones;
        for (CZone *zone : zones)
            zone->clearStates(0);
    } else {
        endOnSymbols(cleared);
    }
    forgetFireAlarms(cleared);
}

// The symbols lose what the ended events held, each event as the holder it
// was when it occurred.
void CProject::endOnSymbols(const QList<DeviceEvent> &ended)
{
    for (DeviceEvent event : ended) {
        // Occurred 0 makes applyDeviceEvent() take the state away instead of adding it.
        event.m_nOccurred = 0;
        applyDeviceEvent(event);
    }
}

void CProject::handleDeviceEvent(const CEvent &reported)
{
    const CEventConfig &catalogue = CSysConfig::instance().eventConfig();
    // Without a catalogue no kind is known: the device's report is shown
    // all the same, as one of an unknown kind.
    CEvent event = reported;
    // This type passes the catalogue test below, and writeRunLog() leaves it out since there is no
    // text to file for it.
    if (!catalogue.isRead())
        event.m_nEventType = UnlistedEventType;
    if (!catalogue.m_mapDeviceEvents.contains(event.m_nEventType) && event.m_nEventType != UnlistedEventType) {
        qWarning().noquote() << "project: event type" << event.m_nEventType << "of device" << event.m_strDeviceCode
                             << "is not in the event catalogue, dropped";
        return;
    }
    // A measured value only updates the device's reading: it is not listed, logged or held as a
    // state.
    if (isValueCode(event.m_nEventCode)) {
        if (CDevice *device = m_hashDevices.value(event.m_strDeviceCode, nullptr))
            device->setValue(event.m_nValue);
        else
            qWarning().noquote() << "project: value of unknown device" << event.m_strDeviceCode << "dropped";
        return;
    }
    const DeviceEvent record = deviceEventOf(event);
    // The earlier occurrence must be ended before noteOccurrence() enters the new one. Its end is
    // filed no later than the new event's time.
    if (record.m_nOccurred == 1)
        endUnseen(m_shownEvents.takeEarlierOccurrence(record), record.m_strEventTime);
    // An event the client shows already, told again (a list of current
    // events, a repeated report), is neither listed nor logged twice.
    if (record.m_nOccurred == 1 && !m_shownEvents.noteOccurrence(record))
        return;
    // The restoration returns the shown events it ended, and it is those that come off the symbols
    // below. A restoration that ends none is still logged and sent on.
    const QList<DeviceEvent> ended =
        record.m_nOccurred == 0 ? m_shownEvents.noteRestoration(record) : QList<DeviceEvent>();
    writeRunLog(record);
    if (record.m_nOccurred == 0)
        endOnSymbols(ended);
    else
        applyDeviceEvent(record);
    emit sendDeviceEvent(QVariant::fromValue(record));
    updateLastFireAlarm(record);
    // The fires go last, so a new first fire is announced after the restoration that made way for
    // it.
    forgetFireAlarms(ended);
}

DeviceEvent CProject::deviceEventOf(const CEvent &event) const
{
    // The base code serves only to find the device in the layout; the record keeps the code that
    // was reported.
    QString lookupCode = event.m_strDeviceCode;
    if (usesBaseDeviceCode(event.m_nEventCode))
        toBaseDeviceCode(lookupCode);

    DeviceEvent record;
    // For a placed device the layout's controller, loop and description take precedence over those
    // in the event.
    if (const CDevice *device = m_hashDevices.value(lookupCode, nullptr)) {
        record.m_nZoneNo = device->m_nZoneNo;
        record.m_strZoneNo = device->m_strZoneNo;
        record.m_uchControllerId = device->m_uchControllerId;
        record.m_uchLoopNumber = device->m_uchLoopNumber;
        record.m_strDescription = device->m_strDescription;
        record.m_uchLoopAddress = device->m_uchLoopAddress;
        record.m_uchPanelType = quint8(device->m_nPanelType);
    } else {
        record.m_uchControllerId = quint8(event.m_nControllerId);
        record.m_uchLoopNumber = quint8(event.m_nLoopNumber);
        record.m_strDescription = unplacedDescription(event);
    }
    record.m_uchSourceController = quint8(event.m_nSourceController);
    // The numbers as the controller sent them are kept beside the layout's, which may differ from
    // them.
    record.m_nReportedController = event.m_nControllerId;
    record.m_nReportedLoop = event.m_nLoopNumber;
    record.m_nReportedAddress = event.m_nDeviceAddress;
    record.m_uchEventType = quint8(event.m_nEventType);
    record.m_nValue = event.m_nValue;
    record.m_nEventCode = event.m_nEventCode;
    record.m_nOccurred = event.m_nOccurred;
    record.m_strEventTime = event.m_strEventTime;
    record.m_nDeviceTypeId = event.m_nDeviceTypeId;
    record.m_uchControllerType = quint8(event.m_nControllerType);
    record.m_uchOnPanel = event.m_bOnPanel ? 1 : 0;

    if (isInnerCode(event.m_strDeviceCode)) {
        record.m_strDeviceTypeName = innerTypeName(event.m_nDeviceTypeId, InnerControllerType);
        // A twelve-character code such as 912345678901 is cut to 912345, and the equal second code
        // keeps it from being read as a range.
        record.m_strDeviceCode = event.m_strDeviceCode.left(6);
        record.m_strSecondCode = record.m_strDeviceCode;
    } else {
        record.m_strDeviceTypeName = deviceTypeName(event.m_nDeviceTypeId, quint8(event.m_nControllerType));
        record.m_strDeviceCode = event.m_strDeviceCode;
        record.m_strSecondCode = event.m_strSecondCode;
    }
    if (event.m_strSecondCode.isEmpty() || !readsAsNonzeroNumber(event.m_strSecondCode))
        record.m_strSecondCode = record.m_strDeviceCode;
    // identify() comes after the codes are final, because the identity depends on them;
    // applyDeviceEvent() has to call it again when it changes the code.
    record.identify();
    return record;
}

// A range, an internal part or a device missing from the layout: the
// server's own text.  A single device the layout lacks has no zone and
// often no code the operator could look up, so it is named by where the
// controller found it, its loop and address, and marked as undefined.
QString CProject::unplacedDescription(const CEvent &event)
{
    if (event.m_strDeviceCode != event.m_strSecondCode || isInnerCode(event.m_strDeviceCode))
        return event.m_strDeviceText;
    // Controller 1, loop 2, address 5 and the server text "Lobby" give "控制器1 回路2 地址5 Lobby(未定义)".
    QString text = tr("控制器%1 回路%2 地址%3")
                       .arg(event.m_nControllerId)
                       .arg(event.m_nLoopNumber)
                       .arg(event.m_nDeviceAddress);
    if (!event.m_strDeviceText.isEmpty())
        text += QLatin1Char(' ') + event.m_strDeviceText;
    return text + tr("(未定义)");
}

// Files an event from the server's own record. It touches neither the current lists nor the
// symbols, since the event may be long over.
void CProject::onServerHistory(QVariant data)
{
    CEvent event = CEvent::fromVariant(data);
    if (event.m_strSecondCode.isEmpty() || !readsAsNonzeroNumber(event.m_strSecondCode))
        event.m_strSecondCode = event.m_strDeviceCode;
    const CEventConfig &catalogue = CSysConfig::instance().eventConfig();
    if (catalogue.m_mapSystemEvents.contains(event.m_nEventCode)) {
        emit sendHistorySystemEvent(UCHAR(event.m_nEventCode), UCHAR(event.m_nOccurred), UCHAR(event.m_nControllerId),
                                    event.m_nControllerType, event.m_strEventTime);
        return;
    }
    const bool listed = catalogue.isRead() && catalogue.m_mapDeviceEvents.contains(event.m_nEventType);
    // Stricter than for live events: without a catalogue entry or a plain 0 or 1 there is no text
    // to file, so the event is passed over.
    if (!listed || isValueCode(event.m_nEventCode) || (event.m_nOccurred != 0 && event.m_nOccurred != 1))
        return;
    writeRunLog(deviceEventOf(event), true);
}

void CProject::writeRunLog(DeviceEvent record, bool fromServerRecord)
{
    if (record.m_uchEventType == UnlistedEventType)
        return;
    const CSysConfig &config = CSysConfig::instance();
    const EventTypeInfo entry = config.eventConfig().deviceEvent(record.m_nEventCode);
    // Every occurred value other than 1 gets the second text, the one for the end of the event.
    const QString eventText = record.m_nOccurred == 1 ? entry.m_strOccurredText : entry.m_strSecondText;
    QString codeText = record.m_strDeviceCode;
    // A range is filed with both ends, as "00101100220-00101105220"; a single device shows its
    // code once.
    if (record.m_strSecondCode != record.m_strDeviceCode)
        codeText += QLatin1Char('-') + record.m_strSecondCode;
    const QString controller = QString::number(record.m_uchControllerId);

    EventRecordStru log;
    log.m_strAction = entry.m_strName;
    log.m_strTimeText = record.m_strEventTime;
    // This arg() with several texts replaces the markers in one pass, so a "%1" inside a
    // description stays as it is. The text is filed in Chinese and shownContent() translates it on
    // display.
    log.m_strContent = CEventWords::kept(CEventWords::DeviceEventContent)
                           .arg(controller, eventText, codeText, record.m_strDeviceTypeName, record.m_strDescription);
    log.m_strController = controller;
    log.m_strUser = config.m_bEnglishUi ? config.m_strLoginUser : config.m_strLastUser;
    log.m_strSubsystem = m_pLayoutReader ? m_pLayoutReader->eventName(record.m_uchControllerType) : QString();
    // The server tells a controller's isolations again after its reset,
    // with the time they began: one already filed is the same occurrence.
    const bool toldAgainAfterReset = record.m_uchEventType == IsolationType && record.m_nOccurred == 1;
    // Rows from the server's record or from a list of current events can repeat ones filed
    // earlier, so they are marked like the isolations.
    log.m_bRestated = fromServerRecord || toldAgainAfterReset || m_shownEvents.isReceivingList();
    log.m_bFromServerRecord = fromServerRecord;
    emit sendWriteEventRec(QVariant::fromValue(log));
}

// Adds or removes a state on each device the record names and keeps m_hashActiveDevices in step.
// The record is passed by value because its code may be rewritten here.
void CProject::applyDeviceEvent(DeviceEvent record)
{
    if (usesBaseDeviceCode(record.m_nEventCode)) {
        toBaseDeviceCode(record.m_strDeviceCode);
        record.m_strSecondCode = record.m_strDeviceCode;
        // The symbol holds the state by its base code.
        record.identify();
    }
    const int eventType = record.m_uchEventType;
    // Other occurred values are not listed and hold no state of their own:
    // they repeat a state on a device that holds it already.
    const bool listed = record.m_nOccurred == 0 || record.m_nOccurred == 1;
    const QString holder = listed ? record.stateKey() : QString();
    const QList<CDevice *> targets = findTargetDevices(record);
    if (record.m_nOccurred != 0) {
        // A fire reported for no placed device is still the system's first
        // fire when it comes first; the operator must see it announced.  Of
        // the symbols a range or a pattern names, the first carries the mark.
        checkFirstFireAlarm(record, targets.mid(0, 1));
        for (CDevice *device : targets) {
            if (eventType == AlarmValueType)
                device->m_nAlarmValue = record.m_nValue;
            // The index gets the device only when addState() accepts the state; later restorations
            // find their devices through it.
            if (device->addState(eventType, record.m_uchSourceController, holder))
                m_hashActiveDevices[eventType][device->m_uchDeviceType].insert(device->m_strDeviceCode, device);
        }
        return;
    }
    for (CDevice *device : targets) {
        // Another event may still hold the same kind of state. The device then stays in the index,
        // or the restoration of that other event would not find it.
        if (!device->removeState(eventType, record.m_uchSourceController, holder) || device->hasState(eventType))
            continue;
        DevicesByType &active = m_hashActiveDevices[eventType];
        auto group = active.find(device->m_uchDeviceType);
        if (group == active.end())
            continue;
        group->remove(device->m_strDeviceCode);
        // An emptied type group is removed, so the index names just those types that still have an
        // active device.
        if (group->isEmpty())
            active.erase(group);
    }
}

QList<CDevice *> CProject::findTargetDevices(const DeviceEvent &record) const
{
    const DevicesByType *pool = &m_hashDevicesByType;
    // An occurrence may concern any placed device. Anything else can only concern devices that
    // hold such a state already, so the search is limited to these, and to nothing when there are
    // none.
    if (record.m_nOccurred != 1) {
        const auto active = m_hashActiveDevices.constFind(record.m_uchEventType);
        if (active == m_hashActiveDevices.constEnd())
            return {};
        pool = &active.value();
    }
    QList<CDevice *> targets;
    // A detector group stands for the detectors that share its first six characters: 00101100220
    // takes in those whose codes begin with 001011. The group's own symbol, if placed, is added by
    // the search below.
    if (record.m_nDeviceTypeId == DetectorGroupTypeId)
        targets = detectorsOfGroup(*pool, record.m_strDeviceCode);
    return targets + matchingCandidates(candidatesOf(*pool, record.m_nDeviceTypeId), record);
}

void CProject::checkFirstFireAlarm(const DeviceEvent &record, const QList<CDevice *> &symbols)
{
    if (record.m_uchEventType != FireAlarmType)
        return;
    const QString key = record.stateKey();
    // A fire told again, or met again through another symbol, keeps its place in the order.
    if (m_shownFires.contains(key))
        return;
    // Must be asked before the fire is added, as the list is not empty afterwards.
    const bool first = m_shownFires.isEmpty();
    m_shownFires.append(key, fireAlarmOf(record), symbols);
    if (!first)
        return;
    emit sendFirstFireAlarm(QVariant::fromValue(m_shownFires.oldest()));
    markFirstFireAlarm();
}

void CProject::markFirstFireAlarm()
{
    const QList<CDevice *> marked = m_shownFires.oldestSymbols();
    // The mark goes from the former symbols before the new list replaces them. A symbol in both
    // lists is not switched off in between.
    for (CDevice *device : qAsConst(m_listFirstAlarmSymbols))
        if (!marked.contains(device))
            device->setFirstFireAlarm(false);
    for (CDevice *device : marked)
        device->setFirstFireAlarm(true);
    m_listFirstAlarmSymbols = marked;
}

void CProject::updateLastFireAlarm(const DeviceEvent &record)
{
    if (record.m_uchEventType != FireAlarmType || !CSysConfig::instance().m_bEnglishUi)
        return;
    m_lastFireAlarm = fireAlarmOf(record);
    // The key lets forgetFireAlarms() notice when the fire shown as the last one ends.
    m_strLastFireKey = record.stateKey();
    emit sendLastFireAlarm(QVariant::fromValue(m_lastFireAlarm));
}

void CProject::forgetFireAlarms(const QList<DeviceEvent> &ended)
{
    if (m_shownFires.isEmpty())
        return;
    // Remembered before the removal, to tell afterwards whether another fire has become the first.
    const QString oldest = m_shownFires.oldestKey();
    bool lastEnded = false;
    for (const DeviceEvent &event : ended) {
        if (event.m_uchEventType != FireAlarmType)
            continue;
        const QString key = event.stateKey();
        lastEnded = lastEnded || key == m_strLastFireKey;
        m_shownFires.remove(key);
    }
    // Done ahead of the test for an empty list, so the marks are brought up to date when the last
    // fire ends too.
    markFirstFireAlarm();
    if (m_shownFires.isEmpty()) {
        m_strLastFireKey.clear();
        emit firstFireAlarmEnded();
        return;
    }
    // Of three fires A, B and C, the end of B changes nothing here, while the end of A makes B the
    // first and announces it.
    if (m_shownFires.oldestKey() != oldest)
        emit sendFirstFireAlarm(QVariant::fromValue(m_shownFires.oldest()));
    // When the fire shown as the last one ends, the newest remaining one takes its place: after C
    // that is B.
    if (lastEnded && CSysConfig::instance().m_bEnglishUi) {
        m_strLastFireKey = m_shownFires.newestKey();
        m_lastFireAlarm = m_shownFires.newest();
        emit sendLastFireAlarm(QVariant::fromValue(m_lastFireAlarm));
    }
}

QList<FirstFireAlarm> CProject::shownFireAlarms() const
{
    return m_shownFires.alarms();
}

FirstFireAlarm CProject::fireAlarmOf(const DeviceEvent &record) const
{
    FirstFireAlarm alarm;
    alarm.m_nZoneNo = record.m_nZoneNo;
    // An event without a known zone still gives an alarm; its zone name just stays empty.
    if (const CZone *zone = m_mapZones.value(record.m_nZoneNo, nullptr))
        alarm.m_strZoneName = zone->m_strName;
    alarm.m_strDeviceCode = record.m_strDeviceCode;
    alarm.m_strDeviceTypeName = record.m_strDeviceTypeName;
    alarm.m_strDescription = record.m_strDescription;
    return alarm;
}

QString CProject::deviceTypeName(int typeId, quint8 controllerType) const
{
    // A type id can have several entries for different controller types, and the first that lists
    // this controller's type gives the name.
    const QList<DeviceTypeEntry> entries = CSysConfig::instance().m_hashDeviceTypes.values(typeId);
    for (const DeviceTypeEntry &entry : entries)
        if (entry.m_listControllerTypes.contains(controllerType))
            return entry.m_strName;
    return tr("未定义");
}

QString CProject::innerTypeName(int typeId, quint8 controllerType) const
{
    const auto &names = CSysConfig::instance().m_hashDeviceTypeNames;
    if (controllerType == InnerControllerType && names.contains(typeId))
        return names.value(typeId);
    return tr("未定义");
}

void CProject::handleTimeoutSelfTest()
{
    // The made-up events enter through onServerEvent(), so they take the same path as real ones,
    // up to the log and the signals.
    const auto feed = [this](int type, const QString &code, int source) {
        CEvent event;
        event.m_nEventType = type;
        event.m_nEventCode = type;
        event.m_nOccurred = 1;
        event.m_nSourceController = source;
        event.m_strDeviceCode = code;
        event.m_strEventTime = nowText();
        onServerEvent(QVariant::fromValue(event));
    };
    // Each timeout runs one step: the first feeds three fires and one other event, the second two
    // resets for sources 2 and 1, and the third stops the timer. The step is not set back here.
    if (m_nSelfTestStep == 0) {
        for (const char *code : {"00202101402", "00101100220", "01414100828"})
            feed(FireAlarmType, QLatin1String(code), 0);
        feed(7, QStringLiteral("04101103"), 0);
    } else if (m_nSelfTestStep == 1) {
        feed(ResetCode, QString(), 2);
        feed(ResetCode, QString(), 1);
    } else {
        m_selfTestTimer.stop();
    }
    ++m_nSelfTestStep;
}
