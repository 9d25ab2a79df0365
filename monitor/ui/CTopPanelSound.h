#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class CAlarmSound;

// The looped alarm sound of the top panel: one sound per event category,
// the most important category with events is heard, and the operator's
// silence holds until a new or more important alarm.
class CTopPanelSound : public QObject
{
    Q_OBJECT

public:
    static constexpr int FaultCategory = 7;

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

signals:
    void failed(const QString &file);

private:
    QHash<int, CAlarmSound *> m_hashSounds;
    QList<int> m_listPriority;
    int m_nPlaying = 0;
    bool m_bSilenced = false;
};
