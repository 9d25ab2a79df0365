#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QUdpSocket>

#include <functional>

// The controller simulator program as a person runs it, for its tests:
// started with a command line, lines typed on its standard input, and what
// it prints gathered as it comes.
class CSimulatorProcess
{
public:
    CSimulatorProcess()
    {
        m_process.setProgram(program());
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    ~CSimulatorProcess() { stop(); }
    CSimulatorProcess(const CSimulatorProcess &) = delete;
    CSimulatorProcess &operator=(const CSimulatorProcess &) = delete;

    static QString program() { return QStringLiteral(ZYN_APP_DIR "/zyn_controller_sim"); }

    // The least a tool whose waits are scaled down gives the simulator to
    // answer (CIOUDP::setAnswerWaitFloor): a real controller's 3 s.  A scaled
    // wait of a fraction of a second (the heartbeat's question, then the
    // verdict that the controller is gone) is less than a busy machine may
    // leave the simulator's process unscheduled.
    static constexpr int AnswerWaitFloorMs = 3000;

    // A loopback UDP port nobody holds at the moment, for the simulator's
    // own; 0 when there is none.
    static quint16 freeUdpPort()
    {
        QUdpSocket probe;
        return probe.bind(QHostAddress(QHostAddress::LocalHost), 0) ? probe.localPort() : 0;
    }

    void start(const QStringList &arguments)
    {
        m_output.clear();
        m_process.setArguments(arguments);
        m_process.start();
    }

    void type(const QByteArray &line) { m_process.write(line + '\n'); }

    bool waitForOutput(const QByteArray &text, int timeoutMs = 15000)
    {
        return waitForOutput([&text](const QByteArray &output) { return output.contains(text); }, timeoutMs);
    }

    // Gathers what the simulator prints until it satisfies the condition.
    bool waitForOutput(const std::function<bool(const QByteArray &)> &condition, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition(m_output) && timer.elapsed() < timeoutMs) {
            m_process.waitForReadyRead(20);
            QCoreApplication::processEvents();
            gatherOutput();
        }
        return condition(m_output);
    }

    void gatherOutput() { m_output += m_process.readAllStandardOutput(); }
    // What the simulator printed since it started, as far as gathered.
    const QByteArray &output() const { return m_output; }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
};
