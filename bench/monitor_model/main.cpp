// Load time of a large layout and the cost of one server event in the
// monitoring client's model, each printed next to a baseline of the same run.

#include "CDevice.h"
#include "CProject.h"
#include "CSysConfig.h"
#include "ClientFunctions.h"
#include "XMLProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamWriter>
#include <cstdio>

namespace {

constexpr int ZoneCount = 20;
constexpr int DevicesPerZone = 1000;
constexpr int EventCount = 100000;

const char Catalogue[] = R"(<EventConfig><EventType>
  <DevEvent EventData="1" name="fire" Color="#ff0000"><E EventData="1" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <DevEvent EventData="2" name="alarm" Color="#ffff00"><E EventData="2" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <DevEvent EventData="7" name="fault" Color="#00ff00"><E EventData="7" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <SysEvent EventData="11" EventProperty="1" name="reset"/>
</EventType></EventConfig>)";

QString deviceCode(int zone, int index)
{
    return QStringLiteral("%1%2%3").arg(zone + 1, 2, 10, QLatin1Char('0')).arg(index / 250 + 1, 2, 10, QLatin1Char('0'))
        .arg(index % 250 + 1, 4, 10, QLatin1Char('0'));
}

bool writeLayout(const QString &path)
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
    for (int zone = 0; zone < ZoneCount; ++zone) {
        writer.writeStartElement("zone");
        writer.writeAttribute("name", QString::number(zone));
        for (int index = 0; index < DevicesPerZone; ++index) {
            writer.writeStartElement("device");
            writer.writeAttribute("controllerid", QString::number(zone + 1));
            writer.writeAttribute("devicenumber", deviceCode(zone, index));
            writer.writeAttribute("deviceTypeid", QString::number(index % 20 + 1));
            writer.writeAttribute("devicetypename", "type");
            writer.writeAttribute("loopnumber", QString::number(index / 250 + 1));
            writer.writeAttribute("onecode", QString::number(index % 250 + 1));
            writer.writeAttribute("left", QString::number(index % 40 * 20));
            writer.writeAttribute("top", QString::number(index / 40 * 20));
            writer.writeAttribute("width", "16");
            writer.writeAttribute("height", "16");
            writer.writeAttribute("controllertype", "1");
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

// Reads the layout into a fresh project; the pause between batches of
// devices is the reader's own unless one is given.
qint64 loadNs(const QString &path, CProject &project, const XMLProject::Pause &pause = {})
{
    QFile layout(path);
    layout.open(QIODevice::ReadOnly | QIODevice::Text);
    XMLProject reader(&layout);
    if (pause)
        reader.setPause(pause);
    QElapsedTimer timer;
    timer.start();
    reader.read(&project, nullptr, nullptr, nullptr, nullptr);
    return timer.nsecsElapsed();
}

QVector<CEvent> makeEvents()
{
    QRandomGenerator random(7);
    QVector<CEvent> events;
    events.reserve(EventCount);
    for (int i = 0; i < EventCount; ++i) {
        CEvent event;
        const int zone = int(random.bounded(ZoneCount));
        const int index = int(random.bounded(DevicesPerZone));
        event.m_nSourceController = zone + 1;
        event.m_nControllerId = zone + 1;
        event.m_nControllerType = 1;
        event.m_strDeviceCode = deviceCode(zone, index);
        event.m_nDeviceTypeId = index % 20 + 1;
        event.m_strEventTime = QStringLiteral("2026-01-01 00:00:00");
        const int kind = i % 10;
        event.m_nEventType = kind < 4 ? 7 : kind < 8 ? 2 : 1;
        event.m_nEventCode = kind == 9 ? 4000 : event.m_nEventType;
        event.m_nOccurred = (i / 10) % 2 == 0 ? 1 : 0;
        events.append(event);
    }
    return events;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    QFile catalogue(folder.filePath("EventConfig.xml"));
    if (!catalogue.open(QIODevice::WriteOnly) || catalogue.write(Catalogue) < 0)
        return 1;
    catalogue.close();
    CSysConfig::instance().load(folder.path());
    const QString layoutPath = folder.filePath("config.xml");
    if (!writeLayout(layoutPath))
        return 1;

    const qint64 baselineNs = tokeniseNs(layoutPath);
    CProject pausedProject;
    int pauses = 0;
    const qint64 pausedNs = loadNs(layoutPath, pausedProject, [&pauses](unsigned int milliseconds) {
        ++pauses;
        delayMsec(milliseconds);
    });
    CProject project;
    const qint64 bareLoadNs = loadNs(layoutPath, project, [](unsigned int) {});

    const QVector<CEvent> events = makeEvents();
    QVector<QVariant> wrapped;
    wrapped.reserve(events.size());
    int received = 0;
    QObject::connect(&project, &CProject::sendDeviceEvent, [&received](const QVariant &) { ++received; });

    // Baseline: wrapping each event and finding its device, the least any
    // dispatch has to do.
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (const CEvent &event : events) {
        wrapped.append(QVariant::fromValue(event));
        found += project.onFindDevice(CEvent::fromVariant(wrapped.last()).m_strDeviceCode) ? 1 : 0;
    }
    const qint64 wrapNs = timer.nsecsElapsed();

    timer.restart();
    for (const QVariant &event : qAsConst(wrapped))
        project.onServerEvent(event);
    const qint64 applyNs = timer.nsecsElapsed();

    QTextStream out(stdout);
    out << "devices loaded:            " << project.m_hashDevices.size() << " in " << project.m_mapZones.size()
        << " zones\n";
    out << "layout load with pauses:   " << pausedNs / 1000000 << " ms (" << pauses
        << " pauses of 10 ms for the event loop)\n";
    out << "layout load, no pauses:    " << bareLoadNs / 1000000 << " ms\n";
    out << "  baseline, tokenise only: " << baselineNs / 1000000 << " ms\n";
    out << "events applied:            " << events.size() << " (" << received << " device events, " << found
        << " devices found)\n";
    out << "cost per event:            " << double(applyNs) / events.size() / 1000.0 << " us\n";
    out << "  baseline, wrap + lookup: " << double(wrapNs) / events.size() / 1000.0 << " us\n";
    return 0;
}
