#pragma once

#include "CMessageSink.h"

#include <QList>
#include <QProcess>
#include <QString>

class CTempAppFolder;

// One program of the system started in a temporary application folder,
// headless, with its working folder there and its message boxes recorded
// (and answered with their default button) instead of shown.
class CProgramRun
{
public:
    CProgramRun(const CTempAppFolder &folder, const QString &program);
    ~CProgramRun();

    // Takes effect at the next start.
    void setEnvironment(const QString &name, const QString &value);
    bool start();
    bool waitForExit(int timeoutMs = 15000);
    // Waits until the condition holds or the program ends.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000);
    void stop();
    // Ends the program with SIGKILL, which no program can handle.
    void kill();

    bool isRunning() const;
    // For a signal of the test's choosing; 0 when the program is not running.
    qint64 processId() const { return m_process.processId(); }
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    QByteArray output();

    QList<CMessageSink::Message> messages() const;

private:
    QString m_folder;
    QString m_program;
    QString m_sinkPath;
    QProcess m_process;
    QByteArray m_output;
};
