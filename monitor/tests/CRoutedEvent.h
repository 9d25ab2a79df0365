#pragma once

// A device event as the server's routing sends it to the client, built from
// what tells it apart: by default a fire (category and code 1) that occurs,
// of a detector (type 5) of controller 1 (type 250, also the source), at
// the fixed time most tests use, naming no loop and address.
#include "CFakeClientServer.h"

#include <QJsonObject>
#include <QString>

class CRoutedEvent
{
public:
    explicit CRoutedEvent(const QString &device) : m_members{{"c", 1}, {"d", 1}, {"e", 250}, {"f", 1}, {"g", 1},
                                                             {"h", 1}, {"k", 5}, {"m", device},
                                                             {"o", "2026-03-04 05:06:07"}}
    {
    }

    // The source ("c"): 0 where the server routes a controller's own event.
    CRoutedEvent &source(int id) { return set("c", id); }
    CRoutedEvent &controller(int id) { return set("d", id); }
    CRoutedEvent &controllerType(int type) { return set("e", type); }
    // The category ("f") and the event code ("g"), the same for most kinds.
    CRoutedEvent &kind(int category, int code) { return set("f", category).set("g", code); }
    CRoutedEvent &kind(int category) { return kind(category, category); }
    // 1 when it occurs, 0 when it ends.
    CRoutedEvent &occurred(int value) { return set("h", value); }
    CRoutedEvent &at(int loop, int address) { return set("i", loop).set("j", address); }
    CRoutedEvent &deviceType(int type) { return set("k", type); }
    CRoutedEvent &time(const QString &when)
    {
        m_members.insert(QStringLiteral("o"), when);
        return *this;
    }

    QJsonObject message() const { return CFakeClientServer::newEvent(m_members); }
    operator QJsonObject() const { return message(); }

private:
    CRoutedEvent &set(const char *key, int value)
    {
        m_members.insert(QLatin1String(key), value);
        return *this;
    }

    QJsonObject m_members;
};
