#pragma once

#include <QPushButton>

// A push button that swallows further presses for a short interval after an
// accepted one, so an operator's double press sends one command.
class CIntervalPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CIntervalPushButton(QWidget *parent = nullptr);
    CIntervalPushButton(const QString &text, QWidget *parent = nullptr);

    void setInterval(int milliseconds) { interval = milliseconds; }

public slots:
    void onInterval() { ready = true; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool acceptPress();

    int interval = 200;
    bool ready = true;
};
