#include "HelpAssistant.h"

#include "CConfig.h"
#include "CMessageSink.h"

#include <QDebug>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

namespace {
constexpr int StartTimeoutMs = 30000;
constexpr int StopTimeoutMs = 3000;
}

HelpAssistant::HelpAssistant(const QString &applicationFolder, const QString &program)
    : m_strFolder(applicationFolder.isEmpty() ? CConfig::instance()->applicationFolder()
                                              : applicationFolder)
    , m_strProgram(program)
{
}

HelpAssistant::~HelpAssistant()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_process->waitForFinished(StopTimeoutMs);
    }
}

QString HelpAssistant::programPath() const
{
    if (!m_strProgram.isEmpty())
        return m_strProgram;
    const QString local = m_strFolder + QStringLiteral("/assistant");
    return QFileInfo(local).isExecutable() ? local : QStringLiteral("assistant");
}

QString HelpAssistant::collectionPath() const
{
    // Passed as it is: a folder name outside Latin-1 must still find the file.
    return m_strFolder + QStringLiteral("/help/ZynOrvxCfghelp.qhc");
}

QStringList HelpAssistant::arguments() const
{
    return {QStringLiteral("-collectionFile"), collectionPath(), QStringLiteral("-enableRemoteControl")};
}

QByteArray HelpAssistant::sourceCommand(const QString &page)
{
    return "SetSource qthelp://Zyn.NZynCfg.help/doc/" + page.toLocal8Bit() + '\n';
}

bool HelpAssistant::startAssistant()
{
    if (!m_process)
        m_process = std::make_unique<QProcess>();
    if (m_process->state() == QProcess::Running)
        return true;
    const QString program = programPath();
    qDebug().noquote() << "assistant app path: " << QStringLiteral("\"%1\"").arg(program);
    m_process->start(program, arguments(), QIODevice::ReadWrite);
    if (m_process->waitForStarted(StartTimeoutMs))
        return true;
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = QObject::tr("NZynCfg配置管理工具");
    message.text = QObject::tr("无法打开 Qt Assistant (%1)").arg(program);
    message.buttons = QStringList{QObject::tr("确定")};
    CMessageSink::show(nullptr, message);
    return false;
}

void HelpAssistant::showDocumentation(const QString &page)
{
    if (!startAssistant())
        return;
    m_process->write(sourceCommand(page));
}
