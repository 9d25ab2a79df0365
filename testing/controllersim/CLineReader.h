#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Lines of a file descriptor (standard input) as the event loop delivers
// them, without blocking it.  A line longer than the limit is cut.
class CLineReader : public QObject
{
    Q_OBJECT

public:
    explicit CLineReader(int descriptor, QObject *parent = nullptr);

signals:
    void lineRead(const QString &line);
    void finished();

private:
    void readAvailable();

    int m_descriptor;
    QSocketNotifier *m_notifier;
    QByteArray m_pending;
};
