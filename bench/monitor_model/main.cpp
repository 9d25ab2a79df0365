// The monitoring client's model: load time of a large layout, and the cost
// of one server event with 0, 1,000 and 10,000 events already on screen,
// each printed next to a baseline of the same run.  The events on screen are
// faults (and, past one a device, alarms and fires) of devices the timed
// work never touches; the timed work raises and restores fires, alarms and
// faults of other devices in batches, so the events on screen after every
// pass are exactly those put there first.  Every twentieth batch, once its
// occurrences are in, three controller resets come: one of the batch's own
// controller, as its link reports it, which ends that controller's events
// of the batch (their restorations then end nothing); one of the same
// controller from another link, and one of the first controller (whose
// devices carry events on screen) from the batch's link, which end
// nothing.  Every event is reported by
// another controller than the one its device belongs to, and every zone's
// controller is of a type of its own, named as a subsystem by the
// catalogue.  The bench checks the screen; that every event of the work was
// told to the lists and filed in the run log, row for event, each row's
// action, time, controller (the device's), subsystem (the name of the
// controller type the event came with) and content (controller, occurred or
// restored, device code) as written here from the event; and, in an untimed
// pass of the same work, the screen right after each batch's occurrences
// (every occurrence on the list beside the events left there, by its
// reporting controller, kind and device, less those a reset ended, worked
// out here by the rule a reset follows: the events its link reported of
// its controller) and after its restorations, and
// after every event the first-alarm line: the oldest fire shown, by its
// zone's number and name, device code, type name and description as the
// layout was written, or none when no fire is shown.  It
// exits with 1 and the differences otherwise.  Catches: an occurrence never
// put on the list (restored away before a pass ends), a restoration filed as
// its occurrence, a reset that ends nothing, every controller's events, or
// those of its controller from another link, a row's controller, subsystem,
// time or device swapped (the
// reporting controller or the subsystem filed as the controller), a row
// dropped or filed twice, the first-alarm line naming another fire than the
// oldest (the newest, one restored) or another zone or device's fields.
//
//   bench_monitor_model            the full run
//   bench_monitor_model --quick    a tiny layout and a few events, to check
//                                  that the bench works (a second or two)
//   bench_monitor_model --scale N  N times the server events: of each timed
//                                  pass (20,000 N) and on screen (1,000 N
//                                  and 10,000 N).  The layout stays at its
//                                  20,000 devices: twice that is near the
//                                  layout file's cap of 600,000 nodes.  The
//                                  events on screen take three kinds on
//                                  each of the first three quarters of the
//                                  devices, so they stop growing at 45,000
//                                  (past --scale 4); the line says so.
// The bench prints no bar: its figures are growth against the baseline.

#include "BenchChecks.h"
#include "BenchTiming.h"
#include "CDevice.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "ClientRecords.h"
#include "XMLProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace {

constexpr int FireType = 1;
constexpr int AlarmType = 2;
constexpr int FaultType = 7;
constexpr int BatchSize = 50;
// Every this many batches of the work, resets come after the occurrences.
constexpr int ResetEvery = 20;
// The client's catalogue numbers a controller's reset so.
constexpr int ResetCode = 11;
// The kinds an event on screen takes, one device after another, then the
// next kind from the first device again.
const QList<int> ScreenKinds{FaultType, AlarmType, FireType};
// Controller types 1 .. ControllerTypes, a zone's controller of one of them.
constexpr int ControllerTypes = 3;

struct Scale
{
    int zones;
    int devicesPerZone;
    QList<int> onScreen;   // events on screen before the timed work
    int workEvents;        // events of one timed pass
    int passes;            // the fastest pass counts
};

const Scale Full{20, 1000, {0, 1000, 10000}, 20000, 5};
const Scale Quick{2, 100, {0, 10, 100}, 200, 1};

// The events of the timed work and on screen times the scale; the layout as it is.
Scale scaled(Scale scale, int times)
{
    scale.workEvents *= times;
    for (int &count : scale.onScreen)
        count *= times;
    return scale;
}

const char Catalogue[] = R"(<EventConfig><EventType>
  <DevEvent EventData="1" name="fire" Color="#ff0000"><E EventData="1" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <DevEvent EventData="2" name="alarm" Color="#ffff00"><E EventData="2" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <DevEvent EventData="7" name="fault" Color="#00ff00"><E EventData="7" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <SysEvent EventData="11" EventProperty="1" name="reset"/>
</EventType></EventConfig>)";

// The client's settings: the subsystem of each controller type.
const char Settings[] = R"(<SysSet><SystemType>
  <System Data="1" name="subsystem-fire"><Type Value="1" Name="type-a"/></System>
  <System Data="2" name="subsystem-gas"><Type Value="2" Name="type-b"/></System>
  <System Data="3" name="subsystem-doors"><Type Value="3" Name="type-c"/></System>
</SystemType></SysSet>)";

bool writeFile(const QString &path, const char *text)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(text) >= 0;
}

// The subsystem the catalogue names a controller type by, written here.
QString subsystemOf(int controllerType)
{
    static const QStringList names{QStringLiteral("subsystem-fire"), QStringLiteral("subsystem-gas"),
                                   QStringLiteral("subsystem-doors")};
    return names.value(controllerType - 1);
}

QString zoneName(int zone)
{
    return QStringLiteral("zone-%1").arg(zone);
}

QString descriptionOf(const QString &code)
{
    return QStringLiteral("room %1").arg(code);
}

QString deviceCode(int zone, int index)
{
    return QStringLiteral("%1%2%3").arg(zone + 1, 2, 10, QLatin1Char('0')).arg(index / 250 + 1, 2, 10, QLatin1Char('0'))
        .arg(index % 250 + 1, 4, 10, QLatin1Char('0'));
}

bool writeLayout(const QString &path, const Scale &scale)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement("Root");
    writer.writeStartElement("project");
    writer.writeAttribute("name", "bench");
    writer.writeAttribute("width", "1024");
    writer.writeAttribute("height", "768");
    for (int zone = 0; zone < scale.zones; ++zone) {
        writer.writeStartElement("zone");
        writer.writeAttribute("name", zoneName(zone));
        for (int index = 0; index < scale.devicesPerZone; ++index) {
            writer.writeStartElement("device");
            writer.writeAttribute("controllerid", QString::number(zone + 1));
            writer.writeAttribute("controllertype", QString::number(zone % ControllerTypes + 1));
            writer.writeAttribute("devicenumber", deviceCode(zone, index));
            writer.writeAttribute("deviceTypeid", QString::number(index % 20 + 1));
            writer.writeAttribute("devicetypename", "type");
            writer.writeAttribute("mark", descriptionOf(deviceCode(zone, index)));
            writer.writeAttribute("loopnumber", QString::number(index / 250 + 1));
            writer.writeAttribute("onecode", QString::number(index % 250 + 1));
            writer.writeAttribute("left", QString::number(index % 40 * 20));
            writer.writeAttribute("top", QString::number(index / 40 * 20));
            writer.writeAttribute("width", "16");
            writer.writeAttribute("height", "16");
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndDocument();
    return file.error() == QFile::NoError;
}

// Baseline: tokenising the same file without building anything.
qint64 tokeniseNs(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QElapsedTimer timer;
    timer.start();
    QXmlStreamReader reader(&file);
    int elements = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            elements += reader.attributes().size() > 0 ? 1 : 0;
    const qint64 elapsed = timer.nsecsElapsed();
    return elements > 0 ? elapsed : -1;
}

// The layout read into a fresh project; the reader is kept, as the client's
// main window keeps it, for the project names an event's subsystem by it.
class LoadedLayout
{
public:
    explicit LoadedLayout(const QString &path)
        : m_file(path)
        , m_reader(&m_file)
    {
    }

    // The pause between batches of devices is the reader's own unless one
    // is given.
    qint64 loadNs(CProject &project, const XMLProject::Pause &pause = {})
    {
        m_file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (pause)
            m_reader.setPause(pause);
        QElapsedTimer timer;
        timer.start();
        m_reader.read(&project, nullptr, nullptr, nullptr, nullptr);
        const qint64 elapsed = timer.nsecsElapsed();
        project.setLayoutReader(&m_reader);
        return elapsed;
    }

private:
    QFile m_file;
    XMLProject m_reader;
};

// The devices in layout order: the first ones carry the events on screen,
// the others the timed work.
QStringList allCodes(const Scale &scale)
{
    QStringList codes;
    for (int zone = 0; zone < scale.zones; ++zone)
        for (int index = 0; index < scale.devicesPerZone; ++index)
            codes.append(deviceCode(zone, index));
    return codes;
}

// The controller the device belongs to (its zone's), and the one that
// reports its events: the next zone's, never the same.
int controllerOf(const QString &code)
{
    return code.left(2).toInt();
}

int ZoneCount = 0;  // set by main

int sourceOf(const QString &code)
{
    return controllerOf(code) % ZoneCount + 1;
}

int controllerTypeOf(const QString &code)
{
    return (controllerOf(code) - 1) % ControllerTypes + 1;
}

// The layout's device type of the code: by its place in the zone.
int typeOf(const QString &code)
{
    const int index = (code.mid(2, 2).toInt() - 1) * 250 + code.mid(4).toInt() - 1;
    return index % 20 + 1;
}

CEvent eventOf(const QString &code, int type, int occurred, int second = 0)
{
    CEvent event;
    event.m_nSourceController = sourceOf(code);
    event.m_nControllerId = controllerOf(code);
    event.m_nControllerType = controllerTypeOf(code);
    event.m_strDeviceCode = code;
    event.m_nDeviceTypeId = typeOf(code);
    event.m_strEventTime = QStringLiteral("2026-01-01 %1:%2:%3")
                               .arg(second / 3600 % 24, 2, 10, QLatin1Char('0'))
                               .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(second % 60, 2, 10, QLatin1Char('0'));
    event.m_nEventType = type;
    event.m_nEventCode = type;
    event.m_nOccurred = occurred;
    return event;
}

// The devices that carry the events on screen: the first three quarters.
int screenDevices(const QStringList &codes)
{
    return int(codes.size()) * 3 / 4;
}

// The most events the screen devices carry, one of each kind.
int screenRoom(const QStringList &codes)
{
    return screenDevices(codes) * int(ScreenKinds.size());
}

// The events left on screen: faults of the first devices, then alarms from
// the first device again, then fires.
QList<CEvent> screenEvents(const QStringList &codes, int count)
{
    const int devices = screenDevices(codes);
    QList<CEvent> events;
    for (int i = 0; i < count; ++i)
        events.append(eventOf(codes.at(i % devices), ScreenKinds.at(i / devices), 1));
    return events;
}

// A controller's reset as its link (the source) reports it.
CEvent resetOf(int source, int controller)
{
    CEvent event;
    event.m_nEventType = ResetCode;
    event.m_nEventCode = ResetCode;
    event.m_nOccurred = 1;
    event.m_nSourceController = source;
    event.m_nControllerId = controller;
    return event;
}

bool isReset(const CEvent &event)
{
    return event.m_nEventCode == ResetCode;
}

// Whether the reset ends the device event, by the bench's own rule: the
// events its link reported of its controller.
bool resetEnds(const CEvent &reset, const CEvent &event)
{
    return event.m_nSourceController == reset.m_nSourceController
        && controllerOf(event.m_strDeviceCode) == reset.m_nControllerId;
}

// The resets after a batch's occurrences: its first device's controller
// from its own link, which ends the batch's events of that controller; the
// same controller from another link and the first controller from the
// batch's link, which end nothing (the work devices' zones carry no event
// on screen).
QList<CEvent> resetsAfter(const CEvent &first)
{
    const int source = first.m_nSourceController;
    const int controller = controllerOf(first.m_strDeviceCode);
    return {resetOf(source, controller), resetOf(source % ZoneCount + 1, controller), resetOf(source, 1)};
}

// A batch of occurrences on the work devices, then their restorations in
// the same order; fires, alarms and faults in turn.  Every ResetEvery-th
// batch, resets come between the two.
QVector<QVariant> workEvents(const QStringList &codes, int firstWorkDevice, int count)
{
    const int pool = int(codes.size()) - firstWorkDevice;
    QVector<QVariant> events;
    events.reserve(count);
    int next = 0;
    for (int batchIndex = 0; events.size() < count; ++batchIndex) {
        const int batch = std::min(BatchSize, (count - int(events.size())) / 2);
        if (batch <= 0)
            break;
        QList<CEvent> raised;
        for (int i = 0; i < batch; ++i, ++next) {
            const int type = QList<int>{FireType, AlarmType, FaultType}.at(next % 3);
            raised.append(eventOf(codes.at(firstWorkDevice + next % pool), type, 1, next));
        }
        for (const CEvent &event : qAsConst(raised))
            events.append(QVariant::fromValue(event));
        if (batchIndex % ResetEvery == 0) {
            for (const CEvent &reset : resetsAfter(raised.first()))
                events.append(QVariant::fromValue(reset));
        }
        for (CEvent event : qAsConst(raised)) {
            event.m_nOccurred = 0;
            events.append(QVariant::fromValue(event));
        }
    }
    return events;
}

QString identity(int source, int type, const QString &code)
{
    return QStringLiteral("source %1 type %2 device %3").arg(source).arg(type).arg(code);
}

QString identityOf(const CEvent &event)
{
    return identity(event.m_nSourceController, event.m_nEventType, event.m_strDeviceCode);
}

// The run-log row of a work event as written here from the event's fields,
// against the row the model filed; empty when they agree.
QString rowDifference(const CEvent &event, const EventRecordStru &row)
{
    static const QHash<int, QString> names{{FireType, QStringLiteral("fire")}, {AlarmType, QStringLiteral("alarm")},
                                           {FaultType, QStringLiteral("fault")}};
    // The layout's controller of the device, which the bench wrote there.
    const QString controller = QString::number(controllerOf(event.m_strDeviceCode));
    const QString subsystem = subsystemOf(event.m_nControllerType);
    const QString content = QStringLiteral("控制器:%1 设备事件:%2 编码:%3 类型:")
                                .arg(controller, event.m_nOccurred == 1 ? QStringLiteral("on") : QStringLiteral("off"),
                                     event.m_strDeviceCode);
    if (row.m_strAction == names.value(event.m_nEventType) && row.m_strTimeText == event.m_strEventTime
        && row.m_strController == controller && row.m_strSubsystem == subsystem
        && row.m_strContent.startsWith(content))
        return QString();
    return QStringLiteral("row \"%1|%2|%3|%4|%5\", expected \"%6|%7|%8|%9|%10...\"")
        .arg(row.m_strAction, row.m_strTimeText, row.m_strController, row.m_strSubsystem, row.m_strContent,
             names.value(event.m_nEventType), event.m_strEventTime, controller, subsystem)
        .arg(content);
}

// The identities of the events left on screen before the work.
QSet<QString> screenIdentities(const QStringList &codes, int onScreen)
{
    QSet<QString> identities;
    for (const CEvent &event : screenEvents(codes, onScreen))
        identities.insert(identityOf(event));
    return identities;
}

// What the model holds against what it must hold: the events on screen and
// the devices it counts active, by identity.  Empty when they agree.
QStringList differences(const CProject &project, const QSet<QString> &expected)
{
    QSet<QString> shown;
    for (const DeviceEvent &event : project.m_shownEvents.events())
        shown.insert(identity(event.m_uchSourceController, event.m_uchEventType, event.m_strDeviceCode));
    QSet<QString> active;
    for (auto type = project.m_hashActiveDevices.cbegin(); type != project.m_hashActiveDevices.cend(); ++type)
        for (const CProject::DevicesByCode &group : type.value())
            for (const CDevice *device : group)
                active.insert(identity(sourceOf(device->m_strDeviceCode), type.key(), device->m_strDeviceCode));

    QStringList lines;
    const auto compare = [&lines, &expected](const QString &what, const QSet<QString> &held) {
        QStringList missing = (expected - held).values();
        QStringList extra = (held - expected).values();
        std::sort(missing.begin(), missing.end());
        std::sort(extra.begin(), extra.end());
        for (const QString &item : missing.mid(0, 10))
            lines << QStringLiteral("%1: missing %2").arg(what, item);
        for (const QString &item : extra.mid(0, 10))
            lines << QStringLiteral("%1: not expected %2").arg(what, item);
        if (missing.size() + extra.size() > 20)
            lines << QStringLiteral("%1: %2 missing, %3 not expected in all").arg(what).arg(missing.size())
                         .arg(extra.size());
    };
    compare(QStringLiteral("events on screen"), shown);
    compare(QStringLiteral("active devices"), active);
    return lines;
}

// What the first-alarm line names: the last alarm the model sent it, or
// none once it said no fire is shown.
struct FirstAlarmLine
{
    bool named = false;
    QVariant alarm;

    void follow(const CProject &project)
    {
        QObject::connect(&project, &CProject::sendFirstFireAlarm, [this](const QVariant &sent) {
            named = true;
            alarm = sent;
        });
        QObject::connect(&project, &CProject::firstFireAlarmEnded, [this] { named = false; });
    }
};

// The fires shown, oldest first, by device code: the bench's own account.
class ShownFires
{
public:
    void apply(const CEvent &event)
    {
        if (isReset(event)) {
            for (int i = int(m_keys.size()) - 1; i >= 0; --i) {
                if (resetEnds(event, m_events.at(i))) {
                    m_keys.removeAt(i);
                    m_codes.removeAt(i);
                    m_events.removeAt(i);
                }
            }
            return;
        }
        if (event.m_nEventType != FireType)
            return;
        const QString key = identityOf(event);
        if (event.m_nOccurred == 1 && !m_keys.contains(key)) {
            m_keys.append(key);
            m_codes.append(event.m_strDeviceCode);
            m_events.append(event);
        } else if (event.m_nOccurred == 0 && m_keys.contains(key)) {
            const int at = int(m_keys.indexOf(key));
            m_codes.removeAt(at);
            m_events.removeAt(at);
            m_keys.removeAt(at);
        }
    }

    // The line against the oldest fire, each field as the layout was
    // written; empty when they agree.
    QString lineDifference(const FirstAlarmLine &line) const
    {
        if (m_codes.isEmpty())
            return line.named ? QStringLiteral("the first-alarm line names %1, no fire is shown")
                                    .arg(FirstFireAlarm::fromVariant(line.alarm).m_strDeviceCode)
                              : QString();
        const QString code = m_codes.first();
        const int zone = controllerOf(code) - 1;
        const QStringList expected{QString::number(zone + 1), zoneName(zone), code, QStringLiteral("未定义"),
                                   descriptionOf(code)};
        const FirstFireAlarm alarm = FirstFireAlarm::fromVariant(line.alarm);
        const QStringList shown{QString::number(alarm.m_nZoneNo), alarm.m_strZoneName, alarm.m_strDeviceCode,
                                alarm.m_strDeviceTypeName, alarm.m_strDescription};
        if (line.named && shown == expected)
            return QString();
        return QStringLiteral("the first-alarm line names %1, expected %2 (the oldest of %3 fires shown)")
            .arg(line.named ? shown.join(QLatin1Char('|')) : QStringLiteral("none"), expected.join(QLatin1Char('|')))
            .arg(m_codes.size());
    }

private:
    static int controllerOf(const QString &code) { return code.left(2).toInt(); }

    QStringList m_keys;
    QStringList m_codes;
    QList<CEvent> m_events;
};

// The work once more, untimed: the screen right after each batch's
// occurrences holds each of them by its own identity beside the events left
// there, and after its restorations only those.
QStringList checkedPassDifferences(CProject &project, const QVector<QVariant> &work, const QSet<QString> &onScreen,
                                   const FirstAlarmLine &line, ShownFires fires)
{
    QSet<QString> expected = onScreen;
    // The batch's occurrences still shown, for the resets after them.
    QList<CEvent> raisedShown;
    QStringList lines;
    bool raising = false;
    for (int i = 0; i < work.size(); ++i) {
        const CEvent event = CEvent::fromVariant(work.at(i));
        if (event.m_nOccurred == 0 && raising) {
            for (const QString &line : differences(project, expected))
                lines << QStringLiteral("batch raised (and reset) before event %1: ").arg(i) + line;
            raisedShown.clear();
        }
        raising = event.m_nOccurred == 1;
        if (isReset(event)) {
            for (const CEvent &raised : qAsConst(raisedShown)) {
                if (resetEnds(event, raised))
                    expected.remove(identityOf(raised));
            }
        } else if (raising) {
            expected.insert(identityOf(event));
            raisedShown.append(event);
        } else {
            expected.remove(identityOf(event));
        }
        project.onServerEvent(work.at(i));
        fires.apply(event);
        const QString lineDifference = fires.lineDifference(line);
        if (!lineDifference.isEmpty())
            lines << QStringLiteral("after event %1: ").arg(i) + lineDifference;
        if (!lines.isEmpty())
            return lines;
    }
    for (const QString &line : differences(project, expected))
        lines << QStringLiteral("batches restored: ") + line;
    return lines;
}

struct Figures
{
    int onScreen = 0;
    double applyNs = std::numeric_limits<double>::max();   // per event, fastest pass
    double baselineNs = std::numeric_limits<double>::max();
    QStringList problems;
};

// One count of events on screen: a freshly loaded project, the screen
// filled, then the timed passes of the work, each followed by its checks.
Figures measure(const QString &layoutPath, const QStringList &codes, int onScreen, const Scale &scale)
{
    Figures figures;
    figures.onScreen = onScreen;
    CProject project;
    LoadedLayout layout(layoutPath);
    layout.loadNs(project, [](unsigned int) {});
    int told = 0;
    QList<EventRecordStru> logged;
    QObject::connect(&project, &CProject::sendDeviceEvent, [&told](const QVariant &) { ++told; });
    QObject::connect(&project, &CProject::sendWriteEventRec,
                     [&logged](const QVariant &row) { logged.append(EventRecordStru::fromVariant(row)); });
    FirstAlarmLine line;
    line.follow(project);
    ShownFires screenFires;

    for (const CEvent &event : screenEvents(codes, onScreen)) {
        project.onServerEvent(QVariant::fromValue(event));
        screenFires.apply(event);
    }
    const QString screenLine = screenFires.lineDifference(line);
    if (!screenLine.isEmpty())
        figures.problems << QStringLiteral("events put on screen: ") + screenLine;
    if (told != onScreen || project.m_shownEvents.count() != onScreen)
        figures.problems << QStringLiteral("%1 events put on screen, %2 told, %3 shown")
                                .arg(onScreen).arg(told).arg(project.m_shownEvents.count());

    const int firstWorkDevice = std::max(std::min(onScreen, screenDevices(codes)), int(codes.size()) / 2);
    const QVector<QVariant> work = workEvents(codes, firstWorkDevice, scale.workEvents);
    // The device events of the work: each told to the lists and logged once.
    QList<CEvent> deviceWork;
    for (const QVariant &event : work) {
        if (!isReset(CEvent::fromVariant(event)))
            deviceWork.append(CEvent::fromVariant(event));
    }
    for (int pass = 0; pass < scale.passes && figures.problems.isEmpty(); ++pass) {
        // Baseline: unwrapping each event and finding its device, the least
        // any dispatch has to do.
        int found = 0;
        const double baselineMs = BenchTiming::timedMs([&] {
            for (const QVariant &event : work)
                found += project.onFindDevice(CEvent::fromVariant(event).m_strDeviceCode) ? 1 : 0;
        });
        told = 0;
        logged.clear();
        logged.reserve(work.size());
        const double applyMs = BenchTiming::timedMs([&] {
            for (const QVariant &event : work)
                project.onServerEvent(event);
        });
        figures.baselineNs = std::min(figures.baselineNs, baselineMs * 1e6 / work.size());
        figures.applyNs = std::min(figures.applyNs, applyMs * 1e6 / work.size());
        if (found != deviceWork.size())
            figures.problems << QStringLiteral("pass %1: %2 of %3 devices found").arg(pass).arg(found).arg(deviceWork.size());
        if (told != deviceWork.size() || logged.size() != deviceWork.size())
            figures.problems << QStringLiteral("pass %1: %2 device events, %3 told to the lists, %4 logged")
                                    .arg(pass).arg(deviceWork.size()).arg(told).arg(logged.size());
        for (int i = 0; i < deviceWork.size() && i < logged.size() && figures.problems.isEmpty(); ++i) {
            const QString difference = rowDifference(deviceWork.at(i), logged.at(i));
            if (!difference.isEmpty())
                figures.problems << QStringLiteral("pass %1: run-log row %2: %3").arg(pass).arg(i).arg(difference);
        }
        figures.problems << differences(project, screenIdentities(codes, onScreen));
        const QString passLine = screenFires.lineDifference(line);
        if (!passLine.isEmpty())
            figures.problems << QStringLiteral("pass %1: ").arg(pass) + passLine;
    }
    if (figures.problems.isEmpty())
        figures.problems << checkedPassDifferences(project, work, screenIdentities(codes, onScreen), line, screenFires);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool quick = BenchChecks::isQuick(argc, argv);
    const int times = BenchChecks::scale(argc, argv);
    const Scale scale = scaled(quick ? Quick : Full, times);
    ZoneCount = scale.zones;
    QTextStream out(stdout);
    out << "bench_monitor_model (" << BenchTiming::buildKind() << (quick ? ", quick run" : "")
        << (times > 1 ? QStringLiteral(", %1 times the events").arg(times) : QString()) << ")\n";
    BenchChecks checks;

    QTemporaryDir folder;
    if (!checks.expect(writeFile(folder.filePath("EventConfig.xml"), Catalogue)
                           && writeFile(folder.filePath("Project/Client/SysSet.xml"), Settings),
                       QStringLiteral("cannot write the event catalogue or the settings")))
        return checks.exitCode();
    CSysConfig::instance().load(folder.path());
    const QString layoutPath = folder.filePath("config.xml");
    if (!checks.expect(writeLayout(layoutPath, scale), QStringLiteral("cannot write the layout")))
        return checks.exitCode();

    const qint64 baselineNs = tokeniseNs(layoutPath);
    CProject pausedProject;
    int pauses = 0;
    LoadedLayout pausedLayout(layoutPath);
    const qint64 pausedNs = pausedLayout.loadNs(pausedProject, [&pauses](unsigned int milliseconds) {
        ++pauses;
        delayMsec(milliseconds);
    });
    CProject project;
    LoadedLayout bareLayout(layoutPath);
    const qint64 bareLoadNs = bareLayout.loadNs(project, [](unsigned int) {});
    const int devices = scale.zones * scale.devicesPerZone;
    checks.expect(project.m_hashDevices.size() == devices && pausedProject.m_hashDevices.size() == devices,
                  QStringLiteral("%1 devices written, %2 and %3 loaded")
                      .arg(devices).arg(project.m_hashDevices.size()).arg(pausedProject.m_hashDevices.size()));
    out << "devices loaded:            " << project.m_hashDevices.size() << " in " << project.m_mapZones.size()
        << " zones\n";
    out << "layout load with pauses:   " << pausedNs / 1000000 << " ms (" << pauses
        << " pauses of 10 ms for the event loop)\n";
    out << "layout load, no pauses:    " << bareLoadNs / 1000000 << " ms\n";
    out << "  baseline, tokenise only: " << baselineNs / 1000000 << " ms\n";

    const QStringList codes = allCodes(scale);
    out << "cost per server event, " << scale.workEvents << " events a pass, fastest of " << scale.passes
        << " passes:\n";
    double costAtZero = 0;
    for (int onScreen : scale.onScreen) {
        if (onScreen > screenRoom(codes)) {
            out << QStringLiteral("  %1 events on screen held at %2, one of each kind on the screen devices\n")
                       .arg(onScreen).arg(screenRoom(codes));
            onScreen = screenRoom(codes);
        }
        const Figures figures = measure(layoutPath, codes, onScreen, scale);
        if (onScreen == 0)
            costAtZero = figures.applyNs;
        out << QStringLiteral("  %1 events on screen: %2 us (baseline, unwrap + lookup: %3 us)")
                   .arg(onScreen, 6).arg(figures.applyNs / 1000.0, 0, 'f', 2).arg(figures.baselineNs / 1000.0, 0, 'f', 2);
        if (onScreen != 0 && costAtZero > 0)
            out << QStringLiteral(", %1x the cost with none").arg(figures.applyNs / costAtZero, 0, 'f', 2);
        out << "\n";
        out.flush();
        for (const QString &problem : figures.problems)
            checks.expect(false, QStringLiteral("%1 events on screen: %2").arg(onScreen).arg(problem));
    }
    out.flush();
    return checks.exitCode();
}
