#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT (a service manager's stop, Ctrl+C in a terminal) reach
// the event loop as a signal of this object, so a program ends as its
// window ends: nothing but a write to a socket runs inside the handler.
// One at a time in a process; the handlers are the default again once it
// is gone.
class CStopSignals : public QObject
{
    Q_OBJECT

public:
    explicit CStopSignals(QObject *parent = nullptr);
    ~CStopSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void stopAsked(int signalNumber);

private:
    static void handle(int signalNumber);
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
