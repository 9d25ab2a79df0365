/*
 * Builds a fixed-height strip of labels and rewrites their texts as slots are called.
 * onConnectStatus sorts incoming texts by kind and sends system messages on to onSystemMessage,
 * while the zone slots fill the plan and alarm fields. The clock runs on the object's own timer.
 * The labels are made in the constructor and live as long as the bar, so the slots use them
 * unchecked.
 */
#include "StatusBar.h"

#include "CSysConfig.h"

#include <QDateTime>
#include <QLabel>
#include <QTimerEvent>

namespace {
constexpr int ClockIntervalMs = 1000;
constexpr int BarHeight = 25;
constexpr int MessageWidth = 290;
// The message's share of the room left, against one for each zone field.
constexpr int MessageStretch = 4;
}

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    // Nothing is known of the controllers' links before the server tells.
    // At least wide enough for a short message with its time; a longer one
    // takes the room the bar has, before the zone fields do.
    messageLabel_ = makeLabel(tr("系统消息：控制器通讯状态未知") + QStringLiteral("    "), 0);
    messageLabel_->setMinimumWidth(MessageWidth);
    messageLabel_->setToolTip(tr("系统消息：控制器通讯状态未知"));
    zoomLabel = makeLabel(tr("缩放：100%"), 90);
    zoneLabel_ = makeLabel(tr("当前平面："), 0);
    zoneLabel_->setToolTip(tr("当前平面："));
    alarmZoneLabel_ = makeLabel(tr("报警平面："), 0);
    alarmZoneLabel_->setToolTip(tr("报警平面："));
    systemUserLabel_ = makeLabel(tr("当前系统用户：") + tr("未登录"), 0);
    dutyUserLabel_ = makeLabel(tr("当前值班用户：") + tr("未登录"), 165);
    // Decided once at construction; onConnectStatus skips the duty user text under the same flag.
    dutyUserLabel_->setVisible(!CSysConfig::instance().m_bEnglishUi);
    clockLabel_ = makeLabel(QString(), 155);
    QPalette palette = clockLabel_->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::blue, Qt::SolidPattern));
    clockLabel_->setPalette(palette);

    // Ignored drops the width hint, so long texts do not push the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(BarHeight);
    // Fields with stretch 0 keep their own width. The rest is shared about 4:1:1, so of 600 pixels
    // the message gets some 400 and each zone field 100.
    addWidget(messageLabel_, MessageStretch);
    addWidget(zoomLabel, 0);
    addWidget(zoneLabel_, 1);
    addWidget(alarmZoneLabel_, 1);
    addWidget(systemUserLabel_, 0);
    addWidget(dutyUserLabel_, 0);
    addWidget(clockLabel_, 0);
    // The first tick comes after a second, and the clock field is empty until then.
    clockTimerId_ = startTimer(ClockIntervalMs, Qt::CoarseTimer);
}

QLabel *StatusBar::makeLabel(const QString &text, int fixedWidth)
{
    auto *label = new QLabel(text, this);
    QFont font(QStringLiteral("Sans"), 9, QFont::Normal, false);
    label->setFont(font);
    label->setFrameShape(QFrame::StyledPanel);
    // A width of 0 leaves the label free to follow its text and stretch.
    if (fixedWidth > 0)
        label->setFixedWidth(fixedWidth);
    return label;
}

void StatusBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != clockTimerId_)
        return;
    clockText = QDateTime::currentDateTime().toString(tr("yyyy-MM-dd hh:mm:ss"));
    clockLabel_->setText(clockText);
}

void StatusBar::onZoneView(int, QString zoneName, QString alarmPosition)
{
    zoneLabel_->setText(tr("当前平面：") + zoneName);
    zoneLabel_->setToolTip(zoneLabel_->text());
    alarmZoneLabel_->setText(tr("报警平面：") + alarmPosition);
}

void StatusBar::onAlamZoneNumChanged(QString alarmPosition)
{
    alarmZoneLabel_->setText(tr("报警平面：") + alarmPosition);
}

void StatusBar::onSystemMessage(QString text, bool alarm, QDateTime since)
{
    messageLabel_->setText(tr("系统消息：") + since.toString(tr("hh:mm:ss")) + QLatin1Char(' ') + text);
    messageLabel_->setToolTip(tr("系统消息：") + since.toString(tr("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(' ') + text);
    // An empty style sheet takes the red of an earlier alarm away again.
    messageLabel_->setStyleSheet(alarm ? QStringLiteral("color:red") : QString());
}

void StatusBar::onConnectStatus(QString text, bool alarm, int kind)
{
    switch (kind) {
    case 1:
        // This kind brings no time of its own, so the moment of arrival is shown.
        onSystemMessage(text, alarm, QDateTime::currentDateTime());
        break;
    case 2:
        if (!CSysConfig::instance().m_bEnglishUi)
            dutyUserLabel_->setText(tr("当前值班用户：") + text);
        break;
    case 3:
        systemUserLabel_->setText(tr("当前系统用户：") + text);
        break;
    default:
        break;
    }
}
