#include "RemoteSearch.h"

#include <QCoreApplication>
#include <QTcpSocket>

RemoteSearch::RemoteSearch(QObject *parent, const QString &appFolder, const RemoteSearchTiming &timing)
    : QTcpServer(parent)
    , m_strAppFolder(appFolder.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder)
    , m_timing(timing)
{
}

RemoteSearch::~RemoteSearch()
{
    close();
    for (const QPointer<RemoteSearchThread> &thread : qAsConst(m_threads)) {
        if (thread) {
            thread->requestStop();
            thread->wait();
        }
    }
}

int RemoteSearch::threadCount()
{
    m_threads.removeAll(nullptr);
    int running = 0;
    for (const QPointer<RemoteSearchThread> &thread : qAsConst(m_threads))
        running += thread->isFinished() ? 0 : 1;
    return running;
}

void RemoteSearch::incomingConnection(qintptr socketDescriptor)
{
    if (threadCount() >= m_nMaxThreads) {
        if (m_refusalLog.admit())
            qWarning("Remote query connection refused: %d queries served already (%d more refused since the last note)",
                     m_nMaxThreads, m_refusalLog.takeSuppressed());
        QTcpSocket refused;
        if (refused.setSocketDescriptor(socketDescriptor))
            refused.abort();
        return;
    }
    auto *thread = new RemoteSearchThread(socketDescriptor, m_strAppFolder, m_timing, this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &RemoteSearchThread::indicateRemoteLight, this, &RemoteSearch::handleRemoteLight);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
}
