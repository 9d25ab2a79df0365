#pragma once

#include "CAlarmSound.h"

// A sound that plays nothing, for tests that build the top panel without
// looking at its sounds.
class CSilentSound : public CAlarmSound
{
public:
    using CAlarmSound::CAlarmSound;
    void play() override {}
    void stop() override {}

    static void install()
    {
        CAlarmSound::setFactory([](const QString &path, QObject *parent) { return new CSilentSound(path, parent); });
    }
};
