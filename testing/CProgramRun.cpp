#include "CProgramRun.h"

#include "CTempAppFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

CProgramRun::CProgramRun(const CTempAppFolder &folder, const QString &program)
    : m_folder(folder.path()),
      m_program(folder.filePath(program)),
      m_sinkPath(folder.filePath(program + QStringLiteral(".messages")))
{
    QFile::remove(m_sinkPath);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZYN_MESSAGE_SINK"), m_sinkPath);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_folder);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

CProgramRun::~CProgramRun()
{
    stop();
}

void CProgramRun::setEnvironment(const QString &name, const QString &value)
{
    QProcessEnvironment environment = m_process.processEnvironment();
    environment.insert(name, value);
    m_process.setProcessEnvironment(environment);
}

bool CProgramRun::start()
{
    m_process.start(m_program, QStringList());
    return m_process.waitForStarted(10000);
}

bool CProgramRun::waitForExit(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    return m_process.waitForFinished(timeoutMs);
}

bool CProgramRun::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

void CProgramRun::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void CProgramRun::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool CProgramRun::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

int CProgramRun::exitCode() const
{
    return m_process.exitCode();
}

QProcess::ExitStatus CProgramRun::exitStatus() const
{
    return m_process.exitStatus();
}

QByteArray CProgramRun::output()
{
    m_output += m_process.readAll();
    return m_output;
}

QList<CMessageSink::Message> CProgramRun::messages() const
{
    QList<CMessageSink::Message> result;
    QFile file(m_sinkPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QJsonObject object = QJsonDocument::fromJson(file.readLine()).object();
        CMessageSink::Message message;
        message.icon = static_cast<CMessageSink::Icon>(object.value("icon").toInt());
        message.title = object.value("title").toString();
        message.text = object.value("text").toString();
        for (const QJsonValue &button : object.value("buttons").toArray())
            message.buttons.append(button.toString());
        message.defaultButton = object.value("defaultButton").toInt();
        result.append(message);
    }
    return result;
}
