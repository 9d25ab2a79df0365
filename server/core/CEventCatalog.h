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

    // Every message of a controller while no catalogue is read: an event of
    // an unknown kind, kept in no state and told to the operators in the
    // group the clients list without a catalogue entry.
    static constexpr qint32 UnknownKindGroup = 18;
    static constexpr qint32 UnknownKindNumber = 9999;

    // Fire alarms: told to the clients at once, never paced.
    static constexpr qint32 FireGroup = 1;
    // Starts (启动) of outputs: on a network site, the controllers' own.
    static constexpr qint32 StartGroup = 4;
    // A controller's reset (复位).
    static constexpr qint32 ResetGroup = 11;
    // The controller's report that it started (控制器开机): the first
    // message of a count started afresh.
    static constexpr qint32 ControllerStartedCode = 12;

    // Isolations (屏蔽) are a kind of the catalogue, whatever their event
    // number: a reset leaves them.
    static constexpr qint32 IsolationGroup = 8;
    static bool isIsolationGroup(qint32 group) { return group == IsolationGroup; }

    // An empty folder means the application folder.
    explicit CEventCatalog(const QString &folder = QString());

    bool load();
    // False while no event is known (the file missing, refused, or holding
    // no events): every controller code then stands for an event of an
    // unknown kind, so that a site that cannot name its events still sees
    // its devices report.
    bool isRead() const { return !byCode.isEmpty(); }
    // Why the catalogue is not read, for the operator; empty once it is.
    QString problem() const { return isRead() ? QString() : m_strProblem; }
    // What the installer should mend in a file that was read all the same.
    QString warning() const { return m_strWarning; }
    bool contains(const CEvent &event) const;
    bool contains(qint32 code) const;
    EventCatalogEntry entry(qint32 code) const;
    QString nameOfEvent(qint32 eventNumber) const;

    QHash<qint32, EventCatalogEntry> byCode;
    QHash<qint32, QString> namesByEventData;
    QSet<qint32> deviceEventNumbers;

private:
    void addEntry(const EventCatalogEntry &entry);
    void readDeviceEvents(const QDomElement &section);
    void readSystemEvents(const QDomElement &section);

    QString m_folder;
    QString m_strProblem;
    QString m_strWarning;
};

// Event numbers queued for the clients even when the device is already in that state.
bool isAlwaysListedEventCode(qint32 eventNumber);

// The one catalogue of the server, created by the main window; null before.
extern CEventCatalog *eventCatalog;
