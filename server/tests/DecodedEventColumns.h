#pragma once

#include "CEvent.h"

#include <QtTest>

// The event fields both controller decoders fill from a message, as columns
// of a data-driven test: the decoder tests add them after their own columns
// and compare a decoded event against the current row.
namespace DecodedEventColumns {

inline void add()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("loop");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("code2");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("text");
}

// Returns on the first difference; the caller stops when the test has failed.
inline void compare(const CEvent &event)
{
    QTEST(int(event.panelId), "panel");
    QTEST(int(event.loop), "loop");
    QTEST(int(event.address), "address");
    QTEST(int(event.deviceType), "deviceType");
    QTEST(event.code, "code");
    QTEST(event.code2, "code2");
    QTEST(event.note, "note");
    QTEST(event.time, "time");
    QTEST(event.eventName, "text");
}

} // namespace DecodedEventColumns
