#pragma once

#include <QPointer>
#include <QThread>
#include <QVector>

class CDevice;

// Checks the placed devices of the open projects against the project
// database: a device that neither DeviceInfo (controller, loop, one-code)
// nor RepeaterInfo (controller, key) holds loses its found flag.
//
// The layout belongs to the main thread, so what the queries need is taken
// from it when the thread is made and the flags are cleared back on the
// main thread when the walk is over.  The queries run on a connection of
// the thread's own, a copy of the default connection's settings.
class CCheckThread : public QThread
{
    Q_OBJECT
public:
    explicit CCheckThread(QObject *parent = nullptr);
    ~CCheckThread() override;

signals:
    // At least one device was not found; emitted on the main thread.
    void deviceNoExist();

protected:
    void run() override;

private slots:
    void markMissing();

private:
    struct Probe
    {
        int controller = 0;
        int loop = 0;
        int oneCode = 0;
        bool missing = false;
    };

    QVector<Probe> m_probes;
    // Beside m_probes, touched only on the main thread: a device deleted
    // while the walk ran is simply skipped.
    QVector<QPointer<CDevice>> m_devices;
};
