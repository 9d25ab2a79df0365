#include "CAlarmSound.h"

#include <QAudioDeviceInfo>
#include <QSoundEffect>
#include <QUrl>

namespace {
// Loops without end until stopped; a missing or unreadable file stays silent.
class CEffectSound : public CAlarmSound
{
public:
    CEffectSound(const QString &path, QObject *parent)
        : CAlarmSound(path, parent)
        , m_effect(this)
    {
        m_effect.setSource(QUrl::fromLocalFile(path));
        m_effect.setLoopCount(QSoundEffect::Infinite);
        QObject::connect(&m_effect, &QSoundEffect::statusChanged, this, [this] {
            if (m_effect.status() == QSoundEffect::Error)
                emit failed(this->path());
        });
    }

    void play() override { m_effect.play(); }
    void stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};

CAlarmSound::Factory defaultFactory()
{
    return [](const QString &path, QObject *parent) -> CAlarmSound * { return new CEffectSound(path, parent); };
}

CAlarmSound::Factory &factory()
{
    static CAlarmSound::Factory current = defaultFactory();
    return current;
}

bool systemOutputAvailable()
{
    return !QAudioDeviceInfo::defaultOutputDevice().isNull();
}

CAlarmSound::OutputProbe &probe()
{
    static CAlarmSound::OutputProbe current = &systemOutputAvailable;
    return current;
}
}

CAlarmSound::CAlarmSound(const QString &path, QObject *parent)
    : QObject(parent)
    , m_strPath(path)
{
}

CAlarmSound *CAlarmSound::create(const QString &path, QObject *parent)
{
    return factory()(path, parent);
}

void CAlarmSound::setFactory(Factory newFactory, OutputProbe newProbe)
{
    if (!newFactory) {
        factory() = defaultFactory();
        probe() = &systemOutputAvailable;
        return;
    }
    factory() = std::move(newFactory);
    probe() = newProbe ? std::move(newProbe) : OutputProbe([] { return true; });
}

bool CAlarmSound::outputAvailable()
{
    return probe()();
}
