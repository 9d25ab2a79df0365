/*
 * Builds the line's text from an alarm record and shows or hides the label with it. The first
 * alarm's wording is stored, because the two-line form is put together from it later, so showFirst
 * has to come before showLast.
 */
#include "CFirstAlarmLine.h"

#include "ClientRecords.h"

#include <QCoreApplication>
#include <QFont>

// The line's texts belong to the strip's translation.
CFirstAlarmLine::CFirstAlarmLine(QWidget *parent)
    : QClickedLabel(QCoreApplication::translate("QTopWidget", "首警信息-无"), parent)
{
    setStyleSheet(QStringLiteral("color: red;"));
    QFont underlined = font();
    underlined.setWeight(QFont::Normal);
    underlined.setUnderline(true);
    setFont(underlined);
    setWordWrap(true);
    // The height stays at 50 pixels however far the text wraps.
    setFixedHeight(50);
    hide();
}

QString CFirstAlarmLine::alarmText(const FirstFireAlarm &alarm)
{
    return QCoreApplication::translate("QTopWidget", "设备编码:") + alarm.m_strDeviceCode
        + QCoreApplication::translate("QTopWidget", " 类型:") + alarm.m_strDeviceTypeName
        + QCoreApplication::translate("QTopWidget", " 位置:") + alarm.m_strDescription;
}

void CFirstAlarmLine::showFirst(const FirstFireAlarm &alarm)
{
    m_deviceCode = alarm.m_strDeviceCode;
    m_firstText = QCoreApplication::translate("QTopWidget", "首警信息-") + alarmText(alarm);
    setText(m_firstText);
    show();
}

void CFirstAlarmLine::showLast(const FirstFireAlarm &alarm)
{
    m_deviceCode = alarm.m_strDeviceCode;
    // Starting from the stored first line, not from the current text, makes a newer last alarm
    // replace the previous one instead of adding a third line.
    setText(m_firstText + QStringLiteral("\r\n") + QCoreApplication::translate("QTopWidget", "Last Alarm infomation-")
            + alarmText(alarm));
    show();
}

void CFirstAlarmLine::end()
{
    m_deviceCode.clear();
    m_firstText.clear();
    showNone();
}

void CFirstAlarmLine::showNone()
{
    setText(QCoreApplication::translate("QTopWidget", "首警信息-无"));
    hide();
}
