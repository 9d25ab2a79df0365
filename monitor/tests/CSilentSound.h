#pragma once

#include "CAlarmSound.h"

// A sound that plays nothing, for tests that build the top panel without
// looking at its sounds; whether an output exists is the probe's (the
// machine's own when none is given).
class CSilentSound : public CAlarmSound
{
public:
    using CAlarmSound::CAlarmSound;
    void play() override {}
    void stop() override {}

    static void install(const CAlarmSound::OutputProbe &probe = CAlarmSound::OutputProbe())
    {
        CAlarmSound::setFactory([](const QString &path, QObject *parent) { return new CSilentSound(path, parent); },
                                probe);
    }
};
