/*
 * Runs the reader threads, each with a lateness meter living on it, deals clients out to them in
 * turn and takes them back. Adopted clients must be released before this is destroyed, while the
 * threads' loops still run to carry out the move.
 */
#include "CStormReaders.h"

#include "CLoopLateness.h"
#include "CStormClient.h"

#include <QCoreApplication>

CStormReaders::CStormReaders(int threads)
{
    for (int i = 0; i < threads; ++i) {
        m_threads.push_back(std::make_unique<QThread>());
        m_lateness.push_back(new CLoopLateness);
        CLoopLateness *lateness = m_lateness.back();
        lateness->moveToThread(m_threads.back().get());
        m_threads.back()->start();
        QMetaObject::invokeMethod(lateness, [lateness] { lateness->start(); }, Qt::QueuedConnection);
    }
}

CStormReaders::~CStormReaders()
{
    for (size_t i = 0; i < m_threads.size(); ++i) {
        CLoopLateness *lateness = m_lateness.at(i);
        // Deleted on its own thread and waited for, since quit() ends the loop that has to run the
        // deletion.
        QMetaObject::invokeMethod(lateness, [lateness] { delete lateness; }, Qt::BlockingQueuedConnection);
        m_threads.at(i)->quit();
        m_threads.at(i)->wait();
    }
}

void CStormReaders::adopt(CStormClient &client)
{
    if (m_threads.empty())
        return;
    client.moveToThread(m_threads.at(size_t(m_next)).get());
    // With 8 threads and 50 clients, the first two threads get 7 clients and the others 6.
    m_next = (m_next + 1) % int(m_threads.size());
}

void CStormReaders::release(CStormClient &client)
{
    QThread *home = QCoreApplication::instance()->thread();
    // Covers a client that was never moved; a blocking queued call to the caller's own thread
    // would deadlock.
    if (client.thread() == home)
        return;
    // Only the thread an object lives on may move it.
    QMetaObject::invokeMethod(&client, [&client, home] { client.moveToThread(home); }, Qt::BlockingQueuedConnection);
}

const CLoopLateness *CStormReaders::latest() const
{
    const CLoopLateness *latest = nullptr;
    for (const CLoopLateness *lateness : m_lateness) {
        if (!latest || lateness->worstMs() > latest->worstMs())
            latest = lateness;
    }
    return latest;
}
