#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class CEvent;
class QDomElement;

// What the server knows about one controller event code.
struct EventCatalogEntry
{
    qint32 group = 0;
    qint32 comData = 0;
    QString name;
    QString eventData;
    qint32 property = 0;

    // The system-wide event number; 0 when eventData is not a number.
    qint32 eventNumber() const { return eventData.toInt(); }
};

// The event catalogue of EventConfig.xml: controller code to event.
class CEventCatalog
{
public:
    // A controller's link lost (odd property) or back (even): the server
    // reports it under this code, which the catalogue files under the group
    // and event number of the same value.
    static constexpr qint32 LinkEventCode = 17;
    static constexpr qint32 LinkStateGroup = 17;
    static constexpr qint32 LinkStateNumber = 17;

    // An empty folder means the application folder.
    explicit CEventCatalog(const QString &folder = QString());

    bool load();
    bool contains(const CEvent &event) const;
    EventCatalogEntry entry(qint32 code) const { return byCode.value(code); }
    QString nameOfEvent(qint32 eventNumber) const { return namesByEventData.value(eventNumber); }

    QHash<qint32, EventCatalogEntry> byCode;
    QHash<qint32, QString> namesByEventData;
    QSet<qint32> deviceEventNumbers;

private:
    void addEntry(const EventCatalogEntry &entry);
    void readDeviceEvents(const QDomElement &section);
    void readSystemEvents(const QDomElement &section);

    QString m_folder;
};

// Event numbers queued for the clients even when the device is already in that state.
bool isAlwaysListedEventCode(qint32 eventNumber);

// The one catalogue of the server, created by the main window; null before.
extern CEventCatalog *eventCatalog;
