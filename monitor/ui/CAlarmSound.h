#pragma once

#include <QObject>
#include <QString>
#include <functional>

// One looped alarm sound of the top panel.  The panel makes its sounds
// through a settable factory, so tests record what would play and need no
// audio device.
class CAlarmSound : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<CAlarmSound *(const QString &path, QObject *parent)>;
    // Whether the sounds have an audio output to be heard on.
    using OutputProbe = std::function<bool()>;

    explicit CAlarmSound(const QString &path, QObject *parent = nullptr);

    const QString &path() const { return m_strPath; }
    virtual void play() = 0;
    virtual void stop() = 0;

    // Makes a sound through the factory in force: by default one played by
    // Qt Multimedia.  A factory comes with the probe of its output (without
    // one: always there); an empty factory restores the default and its
    // probe, which asks for the system's audio output.
    static CAlarmSound *create(const QString &path, QObject *parent);
    static void setFactory(Factory factory, OutputProbe probe = OutputProbe());
    // Without an audio service a sound "plays" and nobody hears it, and it
    // reports no error: only the output tells.
    static bool outputAvailable();

signals:
    // The sound cannot be played: no audio output or an unreadable file.
    void failed(const QString &reason);

private:
    QString m_strPath;
};
