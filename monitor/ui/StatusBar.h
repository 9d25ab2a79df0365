#pragma once

#include <QDateTime>
#include <QStatusBar>

class QLabel;

// The strip at the foot of the main window: last system message, zoom, zone
// shown, alarm-zone position, system user, duty user and a clock. Others push
// texts in; the zone picture writes the zoom field directly.
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    explicit StatusBar(QWidget *parent = nullptr);

    QLabel *zoomLabel = nullptr;

    QLabel *messageLabel() const { return messageLabel_; }
    QLabel *clockLabel() const { return clockLabel_; }
    QLabel *zoneLabel() const { return zoneLabel_; }
    QLabel *systemUserLabel() const { return systemUserLabel_; }
    QLabel *dutyUserLabel() const { return dutyUserLabel_; }
    QLabel *alarmZoneLabel() const { return alarmZoneLabel_; }
    int clockTimerId() const { return clockTimerId_; }

public slots:
    void onZoneView(int zoneNumber, QString zoneName, QString alarmPosition);
    void onAlamZoneNumChanged(QString alarmPosition);
    // Kind 1 the system message (red when alarm) of this moment, 2 the duty
    // user, 3 the system user; other kinds change nothing.
    void onConnectStatus(QString text, bool alarm, int kind);
    // The system message with the time it came about, which it shows.
    void onSystemMessage(QString text, bool alarm, QDateTime since);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QLabel *makeLabel(const QString &text, int fixedWidth);

    QLabel *messageLabel_ = nullptr;
    QLabel *clockLabel_ = nullptr;
    QLabel *zoneLabel_ = nullptr;
    QLabel *systemUserLabel_ = nullptr;
    QLabel *dutyUserLabel_ = nullptr;
    QString clockText;
    int clockTimerId_ = 0;
    QLabel *alarmZoneLabel_ = nullptr;
};
