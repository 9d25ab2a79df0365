#pragma once

#include <QThread>

#include <memory>
#include <vector>

class CLoopLateness;
class CStormClient;

// The threads that read the storm's clients, each client on one of them for
// its whole life: one thread reading fifty clients in a storm falls behind,
// the bytes pile up unread, and the bench then times itself rather than the
// server.  With no thread the clients are read on the bench's own loop.
class CStormReaders
{
public:
    explicit CStormReaders(int threads);
    ~CStormReaders();

    int threads() const { return int(m_threads.size()); }
    // The client is read on the next thread in turn from now on.
    void adopt(CStormClient &client);
    // Hands the client back to the bench's own thread, for its end there.
    void release(CStormClient &client);
    // The loop of the readers that ran latest at worst; null with no thread.
    const CLoopLateness *latest() const;

private:
    std::vector<std::unique_ptr<QThread>> m_threads;
    std::vector<CLoopLateness *> m_lateness;
    int m_next = 0;
};
