#include "RemoteServer.h"

#include "CClient.h"
#include "CClientProtocol.h"
#include "CEvent.h"
#include "CEventCatalog.h"
#include "CRemoteRecord.h"
#include "CServerContext.h"
#include "RemoteThread.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

RemoteServer::RemoteServer(QObject *parent, const RemoteTiming &timing)
    : QTcpServer(parent)
    , m_timing(timing)
{
    CEvent::registerType();
    CServerContext &context = CServerContext::instance();
    if (!context.remoteQueueMutex)
        context.remoteQueueMutex = new QMutex;
}

RemoteServer::~RemoteServer()
{
    close();
    for (const QPointer<RemoteThread> &thread : qAsConst(m_threads)) {
        if (thread) {
            thread->requestStop();
            thread->wait();
        }
    }
}

void RemoteServer::incomingConnection(qintptr socketDescriptor)
{
    CServerContext &context = CServerContext::instance();
    {
        QMutexLocker lock(context.remoteQueueMutex);
        delete context.remoteQueue.take(int(socketDescriptor));
        context.remoteQueue.insert(int(socketDescriptor), new QStringList);
    }
    auto *thread = new RemoteThread(socketDescriptor, m_timing, this);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &RemoteThread::sigOutputString, this, &RemoteServer::handleStrOutput);
    connect(thread, &RemoteThread::indicateRemoteLight, this, &RemoteServer::handleRemoteLight);
    connect(thread, &RemoteThread::takenOver, this, &RemoteServer::onTakenOver);
    connect(thread, &RemoteThread::takeOverFailed, this, &RemoteServer::onTakeOverFailed);
    connect(thread, &RemoteThread::connectionEnded, this, &RemoteServer::onConnectionEnded);
    m_threads.removeAll(nullptr);
    m_threads.append(thread);
    thread->start();
}

void RemoteServer::newDataToSend(const QVariant &data)
{
    const CServerContext &context = CServerContext::instance();
    const QString record =
        CRemoteRecord::build(CEvent::fromVariant(data), eventCatalog, QDateTime::currentDateTime(), context.netAddress);
    if (!record.isEmpty())
        enqueueRemoteRecord(record);
}

void RemoteServer::enqueueRemoteRecord(const QString &record)
{
    emit indicateRemoteLight(2);
    CServerContext &context = CServerContext::instance();
    QMutexLocker lock(context.remoteQueueMutex);
    for (QStringList *queue : qAsConst(context.remoteQueue))
        queue->append(record);
}

void RemoteServer::reportToClients(const QString &command, bool advanceCounter, int light)
{
    const QList<CClient *> clients = clientSessions.values();
    for (CClient *client : clients) {
        if (advanceCounter)
            ++messageCounter;
        client->sendMessage(QString::number(messageCounter), command, QVariant(QString()));
        if (light >= 0)
            emit indicateRemoteLight(uchar(light));
    }
    emit sigStrOutput(QStringLiteral("发送数据到所有客户端- Command:") + command);
}

void RemoteServer::onTakenOver()
{
    CServerContext &context = CServerContext::instance();
    ++m_nConnections;
    context.remoteThreadCount = m_nConnections;
    context.remoteLinkUp = true;
    reportToClients(QStringLiteral("RemoteOK"), true, 1);
}

void RemoteServer::onTakeOverFailed()
{
    // Another centre still linked keeps the link up; its loss is judged
    // when it ends.
    if (m_nConnections > 0) {
        qWarning("Remote centre connection could not be taken over; %d centre(s) stay linked", m_nConnections);
        return;
    }
    CServerContext::instance().remoteLinkUp = false;
    reportToClients(QStringLiteral("RemoteFailed"), false, -1);
    emit indicateRemoteLight(0);
}

void RemoteServer::onConnectionEnded()
{
    CServerContext &context = CServerContext::instance();
    context.lastRemoteTime = QDateTime::currentDateTime();
    if (m_nConnections > 0)
        --m_nConnections;
    context.remoteThreadCount = m_nConnections;
    QTimer::singleShot(m_timing.graceMs, this, &RemoteServer::sltTimmer);
}

void RemoteServer::sltTimmer()
{
    CServerContext &context = CServerContext::instance();
    if (m_nConnections > 0)
        return;
    // A later loss has a check of its own.
    if (context.lastRemoteTime.msecsTo(QDateTime::currentDateTime()) < qint64(m_timing.graceMs) * 83 / 84)
        return;
    context.remoteLinkUp = false;
    reportToClients(QStringLiteral("RemoteFailed"), true, 0);
}
