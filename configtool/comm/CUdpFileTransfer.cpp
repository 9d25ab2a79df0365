/*
 * Moves files over two UDP sockets in lock step with the controller. An outgoing picture is
 * announced, then sent chunk by chunk: each acknowledgement triggers the next read, and a timer
 * ends the transfer when none comes. An incoming database is opened first, filled by the datagram
 * handler, then closed, checked and renamed over the old one by the finishing call. Whether a
 * transfer is under way is told by its file being open, so closing the file is what makes late
 * datagrams harmless to it. Both directions count their datagrams in the same counter.
 */
#include "CUdpFileTransfer.h"

#include "CUdpCommandText.h"
#include "CUdpControllerLink.h"
#include "CUdpDownloadText.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

namespace {

const QString panelDatabaseName = QStringLiteral("KorPanelData.db");
constexpr int staleCheckMs = 10000;
// A picture of 450 bytes therefore travels as chunks of 200, 200 and 50 bytes.
constexpr int chunkSize = 200;
constexpr int chunkAckWaitMs = 10;
constexpr int pictureStartWaitMs = 1000;

// A flood of foreign datagrams must not fill the disk through the log: one
// line per interval, with the sender and the size, never the bytes.
void logForeign(CLogThrottle *throttle, const char *what, const QNetworkDatagram &datagram)
{
    if (!throttle->admit())
        return;
    qCWarning(lcUdp).nospace() << what << " dropped from " << datagram.senderAddress().toString() << ":"
                               << datagram.senderPort() << ", " << datagram.data().size() << " bytes ("
                               << throttle->takeSuppressed() << " more dropped since the last note)";
}

} // namespace

CUdpFileTransfer::CUdpFileTransfer(CUdpControllerLink &link, const QString &dataFolder)
    : m_link(link)
    , m_dataFolder(dataFolder)
{
    const CUdpLinkSettings &settings = m_link.settings();
    CUdpControllerLink::bindSocket(m_fileSocket, settings.localFilePort, "file");
    connect(&m_fileSocket, &QAbstractSocket::errorOccurred, this, &CUdpFileTransfer::socketError);
    connect(&m_fileSocket, &QUdpSocket::readyRead, this, &CUdpFileTransfer::readyReadFile);
    // The same handler also runs on a timer, so datagrams still pending without a new readyRead
    // are drained at the next tick.
    connect(&m_staleFileTimer, &QTimer::timeout, this, &CUdpFileTransfer::readyReadFile);
    m_staleFileTimer.start(staleCheckMs);

    CUdpControllerLink::bindSocket(m_chunkSocket, settings.localChunkPort, "chunk");
    connect(&m_chunkSocket, &QAbstractSocket::errorOccurred, this, &CUdpFileTransfer::socketError);
    connect(&m_chunkSocket, &QUdpSocket::readyRead, this, &CUdpFileTransfer::chunkAcknowledged);
    m_chunkAckTimer.setSingleShot(true);
    connect(&m_chunkAckTimer, &QTimer::timeout, this, [this]() { failPicture(QStringLiteral("通讯超时")); });
}

QString CUdpFileTransfer::panelDatabasePath() const
{
    return m_dataFolder + QLatin1Char('/') + panelDatabaseName;
}

// ---------------------------------------------------------------- start-up picture

void CUdpFileTransfer::sendPicture(const QString &path, int controller, int heartbeatController)
{
    // A timer left from an earlier picture must not fire during this one and report it as failed.
    m_chunkAckTimer.stop();
    const QString error = CUdpDownloadText::separatorError(QStringLiteral("图片文件名"), path);
    if (!error.isEmpty()) {
        failPicture(error);
        return;
    }
    m_sendFile.close();
    m_sendFile.setFileName(path);
    m_chunkCount = 0;
    // An empty file is refused here because sendFileChunk() returns at once at the end of the
    // file: no chunk, no timer and no final signal would follow.
    if (!m_sendFile.open(QIODevice::ReadOnly) || m_sendFile.size() == 0) {
        failPicture(QStringLiteral("无法读取图片文件：%1").arg(path));
        return;
    }
    emit pictureProgress(0, m_sendFile.size());
    // This object may be destroyed while the link is sending or waiting, so the guard is tested
    // before a member is touched again.
    QPointer<CUdpFileTransfer> self(this);
    const bool sent = m_link.sendDirect(CUdpCommandText::pictureAnnouncement(controller, path), heartbeatController);
    if (!self)
        return;
    qCDebug(lcUdp) << "sendUDPData-len----" << sent;
    if (!sent) {
        failPicture(QStringLiteral("通讯超时"));
        return;
    }
    m_link.wait(pictureStartWaitMs);
    if (self)
        sendFileChunk();
}

// Sends one chunk and returns; chunkAcknowledged() calls it again for the next. It does nothing
// once the file is closed, which covers a picture that ended during the wait before the call.
void CUdpFileTransfer::sendFileChunk()
{
    if (!m_sendFile.isOpen() || m_sendFile.atEnd())
        return;
    const qint64 total = m_sendFile.size();
    const QByteArray chunk = m_sendFile.read(chunkSize);
    m_chunkSocket.writeDatagram(chunk, m_link.controllerAddress(), m_link.settings().controllerChunkPort);
    ++m_chunkCount;
    qCDebug(lcUdp) << "-----send OK!" << "send over!---------------" << chunk.size() << "send file!";
    // The timer is armed only while more data remains. With 450 bytes, the first two chunks wait
    // for an acknowledgement; the third reaches the end, so the closing command follows at once
    // without waiting for one.
    if (!m_sendFile.atEnd()) {
        m_chunkAckTimer.start(m_link.scaled(m_link.settings().chunkAckTimeoutMs));
        return;
    }
    m_chunkAckTimer.stop();
    // With the file closed, the acknowledgement of the last chunk is ignored when it arrives.
    m_sendFile.close();
    if (m_link.sendText(CUdpCommandText::pictureDone()))
        emit pictureProgress(total, total);
    else
        failPicture(QStringLiteral("通讯超时"));
}

// Common end of every failed picture. Timer and file are put to rest before the operator is told,
// so neither a timeout nor a late acknowledgement can act on the ended transfer.
void CUdpFileTransfer::failPicture(const QString &notice)
{
    m_chunkAckTimer.stop();
    m_sendFile.close();
    CUdpControllerLink::notify(notice);
    emit pictureFailed();
}

void CUdpFileTransfer::chunkAcknowledged()
{
    QPointer<CUdpFileTransfer> self(this);
    while (self && m_chunkSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_chunkSocket.receiveDatagram();
        if (!m_link.fromController(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()),
                                   m_link.settings().controllerChunkPort)) {
            logForeign(&m_foreignChunkLog, "chunk acknowledgement", datagram);
            continue;
        }
        // Only the exact body "1" during an open transfer moves the picture on; anything else from
        // the controller is skipped.
        if (datagram.data() != "1" || !m_sendFile.isOpen())
            continue;
        m_chunkAckTimer.stop();
        // The read position is the number of bytes handed out so far, so a 450-byte picture
        // reports 200, then 400; the final 450 comes from sendFileChunk().
        emit pictureProgress(m_sendFile.pos(), m_sendFile.size());
        m_link.wait(chunkAckWaitMs);
        if (self)
            sendFileChunk();
    }
}

// ---------------------------------------------------------------- received panel database

bool CUdpFileTransfer::openReceivedFile()
{
    m_receiveFile.close();
    // The temporary file sits beside the final one, so the later rename stays within one folder.
    m_receiveFile.setFileName(panelDatabasePath() + QStringLiteral(".part"));
    m_receiveFile.remove();
    // Unbuffered writing passes each datagram's bytes to the system at once instead of holding
    // them in QFile.
    return m_receiveFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void CUdpFileTransfer::readyReadFile()
{
    while (m_fileSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_fileSocket.receiveDatagram();
        if (!m_link.fromController(datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()),
                                   m_link.settings().controllerFileAckPort)) {
            logForeign(&m_foreignFileLog, "file data", datagram);
            continue;
        }
        // Without an open file the data is not stored or counted, yet the controller still gets
        // its acknowledgement.
        if (m_receiveFile.isOpen()) {
            m_receiveFile.write(datagram.data());
            ++m_chunkCount;
        }
        m_fileSocket.writeDatagram(QByteArray("1"), m_link.controllerAddress(),
                                   m_link.settings().controllerFileAckPort);
        qCDebug(lcUdp) << "readyReadFile -----------" << datagram.data().size() << "total --------------"
                       << m_receiveFile.size();
    }
}

bool CUdpFileTransfer::isSqliteDatabase(const QString &path)
{
    QFile file(path);
    // The signature is 16 bytes including its closing zero. The length is given explicitly because
    // QByteArray would otherwise stop at that zero and compare only 15.
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3\0", 16))
        return false;
    file.close();
    const QString connection = QStringLiteral("zyn_udp_received_check");
    bool ok = false;
    {
        // The inner block makes the database and query objects go away before removeDatabase(); Qt
        // warns that the connection is still in use if any of them is alive.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            // Opening alone does not make SQLite read the content; counting the schema entries
            // does. A count of 0 passes as well, so a database without tables is accepted.
            ok = query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && query.next();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool CUdpFileTransfer::finishReceivedFile()
{
    // No open file means nothing was received, which is not a failure: a repeated call also
    // returns true.
    if (!m_receiveFile.isOpen())
        return true;
    m_receiveFile.close();
    const QString received = m_receiveFile.fileName();
    if (!isSqliteDatabase(received)) {
        QFile::remove(received);
        CUdpControllerLink::notify(QStringLiteral("接收的面板数据库无效，已保留原文件"));
        return false;
    }
    // rename() replaces the old file in one step.
    if (std::rename(QFile::encodeName(received).constData(), QFile::encodeName(panelDatabasePath()).constData()) != 0) {
        QFile::remove(received);
        CUdpControllerLink::notify(QStringLiteral("无法保存面板数据库：%1，已保留原文件").arg(panelDatabasePath()));
        return false;
    }
    return true;
}
