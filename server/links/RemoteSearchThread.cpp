#include "RemoteSearchThread.h"

#include "CRemoteQuery.h"
#include "CRemoteRecord.h"

#include <QFile>
#include <QTcpSocket>
#include <QtEndian>

namespace {
const int kSliceMs = 50;
const int kChunk = 4096;
const int kChunkWaitMs = 60000;

bool writeAll(QTcpSocket &socket, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (socket.write(bytes) <= 0)
        return false;
    socket.flush();
    return true;
}

// Streams the file as one frame: its size, then its bytes in pieces.
bool sendDocument(QTcpSocket &socket, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray size(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(quint32(file.size()), size.data());
    if (!writeAll(socket, size))
        return false;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty() || !writeAll(socket, chunk))
            break;
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(kChunkWaitMs);
    }
    return true;
}
} // namespace

RemoteSearchThread::RemoteSearchThread(qintptr socketDescriptor, const QString &appFolder,
                                       const RemoteSearchTiming &timing, QObject *parent)
    : QThread(parent)
    , m_nSocketDescriptor(socketDescriptor)
    , m_strAppFolder(appFolder)
    , m_timing(timing)
{
}

void RemoteSearchThread::run()
{
    QTcpSocket socket;
    if (!socket.setSocketDescriptor(m_nSocketDescriptor))
        return;
    // Waits in slices so a stopping server is not held up.
    auto waitFor = [&](qint64 count) {
        int waited = 0;
        while (socket.bytesAvailable() < count && !m_stop.loadRelaxed()) {
            if (waited >= m_timing.requestWaitMs || socket.state() != QAbstractSocket::ConnectedState)
                return false;
            socket.waitForReadyRead(kSliceMs);
            waited += kSliceMs;
        }
        return socket.bytesAvailable() >= count;
    };
    if (!waitFor(CRemoteQuery::kFrameHeaderSize)) {
        qWarning("Remote query: no request: %s", qPrintable(socket.errorString()));
        socket.abort();
        return;
    }
    CRemoteQuery::Frame frame = CRemoteQuery::cutFrame(socket.peek(CRemoteQuery::kFrameHeaderSize));
    if (frame.status == CRemoteQuery::Frame::Refused) {
        qWarning("Remote query: request of %u bytes refused (at most %d)", frame.length,
                 CRemoteQuery::kMaxRequestSize);
        socket.abort();
        return;
    }
    const qint64 frameSize = CRemoteQuery::kFrameHeaderSize + qint64(frame.length);
    if (!waitFor(frameSize)) {
        qWarning("Remote query: request incomplete: %s", qPrintable(socket.errorString()));
        socket.abort();
        return;
    }
    frame = CRemoteQuery::cutFrame(socket.read(frameSize));
    const CRemoteQuery::Request request = CRemoteQuery::parseRequest(frame.text);
    if (!request.valid) {
        qWarning("Remote query: request without kind, from and to refused");
        socket.abort();
        return;
    }
    QString documentPath;
    QStringList answer =
        CRemoteQuery::collectAnswer(request, m_strAppFolder, QDateTime::currentDateTime(), &documentPath);
    while (!m_stop.loadRelaxed()) {
        emit indicateRemoteLight(2);
        if (answer.isEmpty()) {
            for (int slept = 0; slept < m_timing.endPauseMs && !m_stop.loadRelaxed(); slept += 10)
                msleep(10);
            socket.flush();
            break;
        }
        if (!writeAll(socket, CRemoteRecord::frame(answer.takeFirst())))
            break;
        msleep(1);
        if (!documentPath.isEmpty() && !sendDocument(socket, documentPath))
            break;
    }
    if (socket.bytesToWrite() > 0)
        socket.waitForBytesWritten(m_timing.requestWaitMs);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    emit indicateRemoteLight(1);
}
