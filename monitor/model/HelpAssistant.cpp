#include "HelpAssistant.h"

#include "CMessageSink.h"

#include <QFileInfo>
#include <QObject>
#include <QProcess>

namespace {
constexpr int StartTimeoutMs = 30000;
constexpr int StopTimeoutMs = 3000;
}

HelpAssistant::HelpAssistant(const QString &appFolder, const QString &program)
    : m_strAppFolder(appFolder)
    , m_strProgram(program)
{
    if (m_strProgram.isEmpty()) {
        const QString local = appFolder + QStringLiteral("/assistant");
        m_strProgram = QFileInfo(local).isExecutable() ? local : QStringLiteral("assistant");
    }
}

HelpAssistant::~HelpAssistant()
{
    if (m_process && m_process->state() == QProcess::Running) {
        m_process->terminate();
        m_process->waitForFinished(StopTimeoutMs);
    }
}

bool HelpAssistant::showDocumentation(const QString &page)
{
    if (!startAssistant())
        return false;
    const QByteArray command =
        "SetSource qthelp://Zyn.ZynFireClient.help/doc/" + page.toUtf8() + '\n';
    return m_process->write(command) == command.size();
}

bool HelpAssistant::startAssistant()
{
    if (!m_process)
        m_process = std::make_unique<QProcess>();
    if (m_process->state() == QProcess::Running)
        return true;
    const QStringList arguments{QStringLiteral("-collectionFile"),
                                m_strAppFolder + QStringLiteral("/help/ZynFireClienthelp.qhc"),
                                QStringLiteral("-enableRemoteControl")};
    m_process->start(m_strProgram, arguments);
    if (m_process->waitForStarted(StartTimeoutMs))
        return true;
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = QStringLiteral("ZynFireClient");
    message.text = QObject::tr("无法打开 Qt Assistant (%1)").arg(m_strProgram);
    message.buttons = QStringList{QObject::tr("确定")};
    CMessageSink::show(nullptr, message);
    return false;
}
