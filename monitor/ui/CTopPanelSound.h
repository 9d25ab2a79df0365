#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

class CAlarmSound;

// The looped alarm sound of the top panel: one sound per event category,
// the most important category with events is heard, and the operator's
// silence holds until a new or more important alarm.  It watches whether
// the sounds can be heard at all: a sound file that fails, or no audio output.
class CTopPanelSound : public QObject
{
    Q_OBJECT

public:
    static constexpr int FaultCategory = 7;
    static constexpr int OutputCheckMs = 10000;

    // The sounds are read from "sound/" of the application folder.
    CTopPanelSound(const QString &appFolder, QObject *parent);

    void play(int category);
    void stop();
    // A category's count rose or fell; `counts` are the current events per
    // category, `statusOn` tells that a system status (heard as a fault) is on.
    void update(int category, bool rising, const QHash<int, int> &counts, bool statusOn);
    // Ends the silence once nothing is left to be heard.
    void releaseSilence(const QHash<int, int> &counts, bool statusOn);
    // Stops the sound until a new or more important alarm.
    void silence();
    void clearSilence() { m_bSilenced = false; }

    int playing() const { return m_nPlaying; }
    bool isSilenced() const { return m_bSilenced; }
    const QList<int> &priority() const { return m_listPriority; }
    CAlarmSound *sound(int category) const { return m_hashSounds.value(category); }
    // False while an alarm would not be heard.
    bool isAudible() const { return m_bOutputAvailable && !m_bFileFailed; }
    QTimer &outputCheckTimer() { return m_outputCheck; }

signals:
    void failed(const QString &file);
    // The alarms became inaudible or audible again.
    void audibleChanged(bool audible);

private:
    void checkOutput();
    void noteFileFailed();

    QTimer m_outputCheck;
    bool m_bOutputAvailable = true;
    bool m_bFileFailed = false;
    QHash<int, CAlarmSound *> m_hashSounds;
    QList<int> m_listPriority;
    int m_nPlaying = 0;
    bool m_bSilenced = false;
};
