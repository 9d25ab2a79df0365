/*
 * Chooses which category's looped sound is heard as event counts rise and fall. The constructor
 * makes the sounds and the priority list; update compares places in that list and calls play or
 * stop, which keep the sounding category in m_nPlaying, 0 meaning none. Silence is a separate flag
 * that play clears. A timer and the sounds' failure signals feed isAudible, and audibleChanged
 * goes out when its result changes.
 */
#include "CTopPanelSound.h"

#include "CAlarmSound.h"
#include "CEventConfig.h"
#include "CSysConfig.h"

#include <algorithm>

// One looped sound per category; of several types of one category the last
// in code order wins.
CTopPanelSound::CTopPanelSound(const QString &appFolder, QObject *parent)
    : QObject(parent)
{
    const auto &events = CSysConfig::instance().eventConfig().m_mapDeviceEvents;
    QHash<int, QString> files;
    for (const EventTypeInfo &type : events)
        files.insert(type.m_nCategoryCode, type.m_strSound);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        CAlarmSound *sound = CAlarmSound::create(appFolder + QStringLiteral("/sound/") + it.value(), this);
        connect(sound, &CAlarmSound::failed, this, &CTopPanelSound::failed);
        connect(sound, &CAlarmSound::failed, this, &CTopPanelSound::noteFileFailed);
        m_hashSounds.insert(it.key(), sound);
    }
    m_bOutputAvailable = CAlarmSound::outputAvailable();
    connect(&m_outputCheck, &QTimer::timeout, this, &CTopPanelSound::checkOutput);
    m_outputCheck.start(OutputCheckMs);

    m_listPriority = CSysConfig::instance().m_bEnglishUi ? QList<int>{1, 2, 3, 7, 4, 5, 6, 8}
                                                         : QList<int>{1, 2, 3, 4, 5, 6, 7};
    // Categories that are no key of the catalogue drop out, and update then ignores them.
    m_listPriority.erase(std::remove_if(m_listPriority.begin(), m_listPriority.end(),
                                        [&events](int category) { return !events.contains(category); }),
                         m_listPriority.end());
}

// The output may come and go (an audio service restarted, a device
// unplugged): it is asked again on every check.
void CTopPanelSound::checkOutput()
{
    const bool wasAudible = isAudible();
    m_bOutputAvailable = CAlarmSound::outputAvailable();
    if (isAudible() != wasAudible)
        emit audibleChanged(isAudible());
}

// A file that cannot be played stays so until the program starts again.
void CTopPanelSound::noteFileFailed()
{
    const bool wasAudible = isAudible();
    m_bFileFailed = true;
    // A further failed file, or one failing while the output is gone, changes nothing audible and
    // emits nothing.
    if (wasAudible)
        emit audibleChanged(false);
}

void CTopPanelSound::play(int category)
{
    if (CAlarmSound *playing = m_hashSounds.value(m_nPlaying))
        playing->stop();
    CAlarmSound *next = m_hashSounds.value(category);
    if (!next)
        return;
    next->play();
    m_bSilenced = false;
    m_nPlaying = category;
}

void CTopPanelSound::stop()
{
    if (CAlarmSound *playing = m_hashSounds.value(m_nPlaying))
        playing->stop();
    m_nPlaying = 0;
}

void CTopPanelSound::update(int category, bool rising, const QHash<int, int> &counts, bool statusOn)
{
    const int place = m_listPriority.indexOf(category);
    if (place < 0)
        return;
    const int playingPlace = m_nPlaying ? m_listPriority.indexOf(m_nPlaying) : -1;
    if (rising) {
        // An equally or more important sound plays on: with 3 sounding, a new 2 takes over, a new
        // 3 or 5 does not.
        if (!m_bSilenced && playingPlace >= 0 && playingPlace <= place)
            return;
        play(category);
        return;
    }
    // A less important category's fall cannot change what is heard, and with nothing playing, as
    // after silence, a fall starts no sound.
    if (playingPlace < 0 || place > playingPlace)
        return;
    if (counts.value(m_nPlaying) > 0)
        return;
    // The first category in priority order that still has events takes over: when 1 clears and 4
    // and 7 remain, the English order picks 7, the other 4.
    for (int candidate : qAsConst(m_listPriority)) {
        if (counts.value(candidate) > 0 || (candidate == FaultCategory && statusOn)) {
            if (candidate != m_nPlaying)
                play(candidate);
            return;
        }
    }
    stop();
}

void CTopPanelSound::releaseSilence(const QHash<int, int> &counts, bool statusOn)
{
    if (!m_bSilenced || statusOn)
        return;
    for (int count : counts)
        if (count > 0)
            return;
    m_bSilenced = false;
}

void CTopPanelSound::silence()
{
    // Stopping does not reset this flag; play, releaseSilence or clearSilence does.
    m_bSilenced = true;
    stop();
}
