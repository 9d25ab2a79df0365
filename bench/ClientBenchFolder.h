#pragma once

#include "CSysConfig.h"

#include <QFile>
#include <QString>

// The monitoring client's application folder of a bench: a catalogue of a
// fire and a fault event, loaded as the client loads it at start.
namespace ClientBenchFolder {

inline bool prepare(const QString &folder)
{
    static const char catalogue[] = R"(<EventConfig><EventType>
  <DevEvent EventData="1" name="fire" Color="#ff0000"><E EventData="1" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
  <DevEvent EventData="7" name="fault" Color="#00ff00"><E EventData="7" EventProperty="1" name="on" EventPropertyName="off"/></DevEvent>
</EventType></EventConfig>)";
    QFile file(folder + QStringLiteral("/EventConfig.xml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(catalogue) < 0)
        return false;
    file.close();
    CSysConfig::instance().load(folder);
    return true;
}

// The offscreen platform unless another is asked for.
inline void useOffscreenByDefault()
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace ClientBenchFolder
