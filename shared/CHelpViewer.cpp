/*
 * Runs Qt Assistant as a child process and steers it by writing commands to its standard input.
 * showDocumentation starts the viewer on demand through startAssistant, then sends the page
 * command; later calls reuse the process while it runs. The destructor either ends that process or
 * lets go of it, depending on m_bEndsWithProgram.
 */
#include "CHelpViewer.h"

#include "CMessageSink.h"

#include <QDebug>
#include <QFileInfo>
#include <QObject>
#include <QProcess>

namespace {
constexpr int StartTimeoutMs = 30000;
constexpr int StopTimeoutMs = 3000;
}

CHelpViewer::CHelpViewer(const QString &applicationFolder, const QString &collection, const QString &pageRoot,
                         const QString &failureTitle, const QString &program)
    : m_strFolder(applicationFolder), m_strCollection(collection), m_strPageRoot(pageRoot),
      m_strFailureTitle(failureTitle), m_strProgram(program), m_strFailureButton(QObject::tr("OK"))
{
    if (m_strProgram.isEmpty()) {
        const QString local = applicationFolder + QStringLiteral("/assistant");
        m_strProgram = QFileInfo(local).isExecutable() ? local : QStringLiteral("assistant");
    }
}

CHelpViewer::~CHelpViewer()
{
    if (m_process && m_bEndsWithProgram && m_process->state() != QProcess::NotRunning) {
        // The wait is bounded, so the program's own exit is held up for about three seconds at
        // most; a viewer still alive then is killed when m_process is destroyed.
        m_process->terminate();
        m_process->waitForFinished(StopTimeoutMs);
        return;
    }
    // The operator may still be reading: the viewer outlives the program,
    // so its process object (whose end would end the viewer) is let go.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        static_cast<void>(m_process.release());
    }
}

QStringList CHelpViewer::arguments() const
{
    // Passed as it is: a folder name outside Latin-1 must still find the file.
    return {QStringLiteral("-collectionFile"), m_strFolder + QLatin1Char('/') + m_strCollection,
            QStringLiteral("-enableRemoteControl")};
}

QByteArray CHelpViewer::sourceCommand(const QString &page) const
{
    // The line feed ends the command. Root and page are joined as they are: "r/" and "a.html" give
    // "SetSource r/a.html", so the root must bring its own slash.
    return "SetSource " + (m_strPageRoot + page).toUtf8() + '\n';
}

bool CHelpViewer::startAssistant()
{
    if (!m_process)
        m_process = std::make_unique<QProcess>();
    // A viewer the user has closed is no longer Running, so the same object starts it again.
    if (m_process->state() == QProcess::Running)
        return true;
    qDebug().noquote() << "assistant app path: " << QStringLiteral("\"%1\"").arg(m_strProgram);
    m_process->start(m_strProgram, arguments(), QIODevice::ReadWrite);
    if (m_process->waitForStarted(StartTimeoutMs))
        return true;
    CMessageSink::Message message;
    message.icon = CMessageSink::Critical;
    message.title = m_strFailureTitle;
    message.text = QObject::tr("无法打开 Qt Assistant (%1)").arg(m_strProgram);
    message.buttons = QStringList{m_strFailureButton};
    CMessageSink::show(nullptr, message);
    return false;
}

bool CHelpViewer::showDocumentation(const QString &page)
{
    if (!startAssistant())
        return false;
    const QByteArray command = sourceCommand(page);
    // True means QProcess accepted all the bytes for writing, not that the page is on screen.
    return m_process->write(command) == command.size();
}
