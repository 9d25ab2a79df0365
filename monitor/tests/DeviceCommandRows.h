#pragma once

// The operator's device commands and the action their run-log row names:
// the four the client names itself, whatever the event catalogue says.
#include <QString>
#include <QtTest>

inline void addDeviceCommandRows()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("action");
    QTest::newRow("start") << 144 << "Start";
    QTest::newRow("stop") << 145 << "Stop";
    QTest::newRow("isolate") << 146 << "Disable";
    QTest::newRow("release") << 147 << "Enable";
}
