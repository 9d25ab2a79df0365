#pragma once

// The operator's device commands and the action their run-log row names:
// the four the client names itself, whatever the event catalogue says, with
// the words the remote query's kinds ask for.
#include <QString>
#include <QtTest>

inline void addDeviceCommandRows()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("action");
    QTest::newRow("start") << 144 << "启动";
    QTest::newRow("stop") << 145 << "停动";
    QTest::newRow("isolate") << 146 << "屏蔽";
    QTest::newRow("release") << 147 << "取消屏蔽";
}
