#include "RemoteSearch.h"

#include <QCoreApplication>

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

void RemoteSearch::incomingConnection(qintptr socketDescriptor)
{
    auto *thread = new RemoteSearchThread(socketDescriptor, m_strAppFolder, m_timing, this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &RemoteSearchThread::indicateRemoteLight, this, &RemoteSearch::handleRemoteLight);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
}
