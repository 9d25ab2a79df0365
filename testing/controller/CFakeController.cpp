/*
 * Plays the controller's side of a UDP exchange, driven by the event loop through readyRead.
 * Commands are recorded, announced and then answered by their prefix, with answers set beforehand.
 * File sending is paced by the peer: each acknowledgement releases the next chunk, and the one for
 * the last chunk releases the query's answers. bind() has to succeed first, and a command has to
 * arrive before anything can reach the tool, because the sender's address and reply port are
 * learned from it.
 */
#include "CFakeController.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QTest>

CFakeController::CFakeController(QObject *parent)
    : QObject(parent)
{
    connect(&m_commandSocket, &QUdpSocket::readyRead, this, &CFakeController::readCommands);
    connect(&m_fileSocket, &QUdpSocket::readyRead, this, &CFakeController::readFileAcks);
    connect(&m_chunkSocket, &QUdpSocket::readyRead, this, &CFakeController::readChunks);
}

bool CFakeController::bind(const Ports &ports)
{
    const QHostAddress local(QHostAddress::LocalHost);
    // The chain stops at the first port that cannot be bound. The foreign socket takes a free
    // port, so its datagrams come from a different port than those of the other three.
    return m_commandSocket.bind(local, ports.command, QUdpSocket::DontShareAddress)
        && m_fileSocket.bind(local, ports.fileAck, QUdpSocket::DontShareAddress)
        && m_chunkSocket.bind(local, ports.chunk, QUdpSocket::DontShareAddress)
        && m_foreignSocket.bind(local, 0, QUdpSocket::DontShareAddress);
}

CFakeController::Ports CFakeController::ports() const
{
    return {m_commandSocket.localPort(), m_fileSocket.localPort(), m_chunkSocket.localPort()};
}

void CFakeController::setFileToSend(const QByteArray &data, int chunkSize)
{
    m_file = data;
    m_fileChunkSize = chunkSize;
}

bool CFakeController::waitForCommands(int count, int timeoutMs) const
{
    // Runs the event loop while waiting, which readCommands() needs in order to be called;
    // clearCommands() sets the count back to nothing.
    return QTest::qWaitFor([&] { return m_commands.size() >= count; }, timeoutMs);
}

void CFakeController::sendToTool(const QByteArray &data)
{
    m_commandSocket.writeDatagram(data, m_toolAddress, m_toolReplyPort);
}

void CFakeController::sendToToolFromForeignPort(const QByteArray &data)
{
    m_foreignSocket.writeDatagram(data, m_toolAddress, m_toolReplyPort);
}

void CFakeController::sendFileDatagram(const QByteArray &data)
{
    QUdpSocket &from = m_behaviour == AnswerFromForeignPort ? m_foreignSocket : m_fileSocket;
    from.writeDatagram(data, m_toolAddress, m_toolFilePort);
}

void CFakeController::readCommands()
{
    while (m_commandSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_commandSocket.receiveDatagram();
        m_toolAddress = QHostAddress(datagram.senderAddress().toIPv4Address());
        m_toolReplyPort = static_cast<quint16>(datagram.senderPort());
        const QString text = QString::fromUtf8(datagram.data());
        m_commands.append(text);
        // Compared only with the last packet taken: A, A, B, A is recorded as A, B, A.
        if (text.startsWith(QLatin1String("@Download$")) && (m_downloads.isEmpty() || m_downloads.last() != text))
            m_downloads.append(text);
        emit commandReceived(text);
        answer(text);
    }
}

void CFakeController::answer(const QString &text)
{
    if (text.startsWith(QLatin1String("sendHeart@"))) {
        if (m_heartbeatDelayMs > 0)
            QTimer::singleShot(m_heartbeatDelayMs, this, [this] { reply({m_heartbeatAnswer}); });
        else
            reply({m_heartbeatAnswer});
    } else if (text.startsWith(QLatin1String("@Download$"))) {
        reply(m_downloadAnswers);
    } else if (text.startsWith(QLatin1String("@Query$1$"))) {
        // The prefix is 9 characters long, so @Query$1$15&x gives 15.
        const int code = text.mid(9).section(QLatin1Char('&'), 0, 0).toInt();
        const QList<QByteArray> answers = m_queryAnswers.value(code);
        // The answers wait in m_afterFile until the file is through; a repeated query starts the
        // file again from offset 0.
        if ((code == 15 || code == 17) && !m_file.isEmpty() && m_behaviour != Silent) {
            m_afterFile = answers;
            m_fileOffset = 0;
            sendNextFileChunk();
        } else {
            reply(answers);
        }
    }
}

void CFakeController::reply(const QList<QByteArray> &answers)
{
    if (m_behaviour == Silent || answers.isEmpty())
        return;
    if (m_answerGapMs <= 0) {
        for (const QByteArray &data : answers)
            replyOne(data);
        return;
    }
    // Sends one answer now and hands the rest to a timer that calls back here, so a later change
    // to Silent or to the gap also affects the answers still waiting.
    replyOne(answers.first());
    const QList<QByteArray> rest = answers.mid(1);
    if (!rest.isEmpty())
        QTimer::singleShot(m_answerGapMs, this, [this, rest] { reply(rest); });
}

void CFakeController::replyOne(const QByteArray &data)
{
    const int copies = m_behaviour == AnswerTwice ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
        if (m_behaviour == AnswerFromForeignPort)
            sendToToolFromForeignPort(data);
        else
            sendToTool(data);
    }
}

void CFakeController::sendNextFileChunk()
{
    if (m_fileOffset >= m_file.size()) {
        reply(m_afterFile);
        return;
    }
    // With 1000 bytes and chunks of 512 this sends 512 and then 488; the second acknowledgement
    // finds the offset at the end.
    const QByteArray chunk = m_file.mid(m_fileOffset, m_fileChunkSize);
    m_fileOffset += chunk.size();
    sendFileDatagram(chunk);
}

void CFakeController::readFileAcks()
{
    while (m_fileSocket.hasPendingDatagrams()) {
        if (m_fileSocket.receiveDatagram().data() != "1")
            continue;
        ++m_fileAcks;
        sendNextFileChunk();
    }
}

void CFakeController::readChunks()
{
    while (m_chunkSocket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_chunkSocket.receiveDatagram();
        m_picture += datagram.data();
        ++m_pictureChunks;
        // The chunk is already stored and counted here, so a resend after a withheld
        // acknowledgement is appended again. A limit of 2 acknowledges chunks 1 and 2 only.
        if (m_behaviour == Silent || (m_pictureAckLimit >= 0 && m_pictureChunks > m_pictureAckLimit))
            continue;
        QUdpSocket &from = m_behaviour == AnswerFromForeignPort ? m_foreignSocket : m_chunkSocket;
        from.writeDatagram(QByteArray("1"), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
    }
}
