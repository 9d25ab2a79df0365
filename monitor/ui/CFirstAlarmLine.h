#pragma once

#include "QClickedLabel.h"

class FirstFireAlarm;

// The first-alarm line of the operator strip: hidden while no fire alarm is
// shown, else the first alarm's device, type and place (in the English
// interface the last alarm's too), underlined, to be clicked.  It keeps the
// device code a click locates.
class CFirstAlarmLine : public QClickedLabel
{
    Q_OBJECT

public:
    explicit CFirstAlarmLine(QWidget *parent = nullptr);

    void showFirst(const FirstFireAlarm &alarm);
    // The last alarm below the first; its device is the one a click locates.
    void showLast(const FirstFireAlarm &alarm);
    // No fire alarm is shown any more.
    void end();
    // Hidden with the text of no alarm; the alarm a click locates stays.
    void showNone();
    QString deviceCode() const { return m_deviceCode; }

private:
    static QString alarmText(const FirstFireAlarm &alarm);

    QString m_deviceCode;
    QString m_firstText;
};
