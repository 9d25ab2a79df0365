#include "RemoteSearchThread.h"

#include "CRemoteQuery.h"
#include "CRemoteRecord.h"

#include <QFile>
#include <QTcpSocket>
#include <QtEndian>

#include <unistd.h>

namespace {
const int kSliceMs = 50;
const int kChunk = 4096;
// Answer bytes waiting for the peer beyond this make the thread wait for it,
// so a slow reader costs no memory.
const qint64 kMaxUnsentBytes = 64 * 1024;
} // namespace

RemoteSearchThread::RemoteSearchThread(qintptr socketDescriptor, const CRemoteQuery::Request &request,
                                       const QString &appFolder, const RemoteSearchTiming &timing, QObject *parent)
    : QThread(parent)
    , m_nSocketDescriptor(socketDescriptor)
    , m_request(request)
    , m_strAppFolder(appFolder)
    , m_timing(timing)
{
}

// A thread that never ran still owns its descriptor.
RemoteSearchThread::~RemoteSearchThread()
{
    if (m_nSocketDescriptor >= 0)
        ::close(int(m_nSocketDescriptor));
}

// Waits in slices so a stopping server is not held up; false when the peer
// takes nothing for the write wait or is gone.
bool RemoteSearchThread::writeAll(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (m_pSocket->write(bytes) <= 0)
        return false;
    int waited = 0;
    while (m_pSocket->bytesToWrite() > kMaxUnsentBytes) {
        if (m_stop.loadRelaxed() || waited >= m_timing.writeWaitMs
            || m_pSocket->state() != QAbstractSocket::ConnectedState)
            return false;
        m_pSocket->waitForBytesWritten(kSliceMs);
        waited += kSliceMs;
    }
    return true;
}

bool RemoteSearchThread::writeLine(const QString &line)
{
    emit indicateRemoteLight(2);
    return !m_stop.loadRelaxed() && writeAll(CRemoteRecord::frame(line));
}

// Streams the file as one frame: its size, then its bytes in pieces.
bool RemoteSearchThread::sendDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray size(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(file.size()), size.data());
    if (!writeAll(size))
        return false;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty() || !writeAll(chunk))
            return false;
    }
    return true;
}

void RemoteSearchThread::pauseAndClose()
{
    emit indicateRemoteLight(2);
    for (int slept = 0; slept < m_timing.endPauseMs && !m_stop.loadRelaxed(); slept += 10)
        msleep(10);
    for (int waited = 0; m_pSocket->bytesToWrite() > 0 && waited < m_timing.writeWaitMs && !m_stop.loadRelaxed();
         waited += kSliceMs) {
        if (m_pSocket->state() != QAbstractSocket::ConnectedState)
            break;
        m_pSocket->waitForBytesWritten(kSliceMs);
    }
    m_pSocket->disconnectFromHost();
    if (m_pSocket->state() != QAbstractSocket::UnconnectedState)
        m_pSocket->waitForDisconnected(1000);
    emit indicateRemoteLight(1);
}

void RemoteSearchThread::run()
{
    QTcpSocket socket;
    const qintptr descriptor = m_nSocketDescriptor;
    m_nSocketDescriptor = -1;
    if (!socket.setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        return;
    }
    m_pSocket = &socket;
    serve();
    m_pSocket = nullptr;
}

void RemoteSearchThread::serve()
{
    QString documentPath;
    const QStringList lines =
        CRemoteQuery::collectAnswer(m_request, m_strAppFolder, QDateTime::currentDateTime(), &documentPath);
    bool whole = true;
    for (const QString &line : lines) {
        if (!(whole = writeLine(line)))
            break;
    }
    if (whole && !documentPath.isEmpty())
        whole = sendDocument(documentPath);
    if (!whole) {
        m_pSocket->abort();
        emit indicateRemoteLight(1);
        return;
    }
    pauseAndClose();
}
