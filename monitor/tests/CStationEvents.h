#pragma once

// The events the fake server routes to the station in the tests of its main
// window, on one day of the test's own: a detector's event, of controller 1
// (an Orvx controller, its own source) on loop 1 at the address the
// detector's code names, and the controller's own event.  The category and
// event numbers the tests share come with them.
#include "CFakeClientServer.h"
#include "CRoutedEvent.h"

#include <QJsonObject>
#include <QString>

namespace StationEventKinds {
constexpr int FireCategory = 1;
constexpr int FaultCategory = 7;
constexpr int IsolationCategory = 8;
constexpr int ResetCode = 11;
} // namespace StationEventKinds

class CStationEvents
{
public:
    // The day as the times of the events begin, "yyyy-MM-dd ".
    explicit CStationEvents(const QString &day) : m_day(day) {}

    // The detector's address: the code's digits after the zone.
    static int addressOf(const QString &code) { return code.mid(6, 2).toInt(); }

    QJsonObject device(const QString &code, int category, int occurred, const QString &time) const
    {
        return CRoutedEvent(code)
            .source(0)
            .controllerType(240)
            .at(1, addressOf(code))
            .kind(category)
            .occurred(occurred)
            .time(m_day + time);
    }

    QJsonObject controller(int code, int occurred, const QString &time) const
    {
        return CFakeClientServer::newEvent(
            {{"c", 0}, {"d", 1}, {"e", 240}, {"g", code}, {"h", occurred}, {"o", m_day + time}});
    }

private:
    QString m_day;
};
