/*
 * Collects the server's frames: arriving bytes join one buffer, readPending() cuts whole frames
 * off its front and sorts them into records and keep-alives, and the waiting methods watch those
 * counts. Nothing resets them, so they run over the object's whole life.
 */
#include "CFakeRemoteCentre.h"

#include "AwaitEvents.h"

#include <QHostAddress>
#include <QtEndian>

CFakeRemoteCentre::CFakeRemoteCentre(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &CFakeRemoteCentre::readPending);
}

bool CFakeRemoteCentre::connectTo(quint16 port, int timeoutMs, const QHostAddress &from)
{
    if (!from.isNull() && !m_socket.bind(from))
        return false;
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return awaitCondition([this] { return isConnected(); }, timeoutMs);
}

bool CFakeRemoteCentre::waitForDisconnected(int timeoutMs)
{
    return awaitCondition([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

void CFakeRemoteCentre::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

QByteArray CFakeRemoteCentre::frame(const QByteArray &text)
{
    QByteArray bytes(4, Qt::Uninitialized);
    // The prefix counts the text alone: "abc" becomes 3, 0, 0, 0 and the three letters, 7 bytes in
    // all.
    qToLittleEndian<qint32>(text.size(), bytes.data());
    return bytes + text;
}

void CFakeRemoteCentre::sendFrame(const QByteArray &text, int pieceSize)
{
    const QByteArray bytes = frame(text);
    if (pieceSize <= 0) {
        sendRaw(bytes);
        return;
    }
    // The prefix is cut up as well: a pieceSize of 3 splits the length itself.
    for (int i = 0; i < bytes.size(); i += pieceSize) {
        sendRaw(bytes.mid(i, pieceSize));
        awaitEventsFor(10);
    }
}

void CFakeRemoteCentre::readPending()
{
    m_buffer.append(m_socket.readAll());
    // One read may bring several frames or part of one; an incomplete frame stays in the buffer
    // until more bytes arrive.
    while (m_buffer.size() >= 4) {
        const qint32 length = qFromLittleEndian<qint32>(m_buffer.constData());
        if (length < 0 || m_buffer.size() < 4 + length)
            break;
        const QByteArray text = m_buffer.mid(4, length);
        m_buffer.remove(0, 4 + length);
        // Keep-alives are included here, so this list is as long as both kinds together.
        m_frames.append(text);
        if (text == "a")
            ++m_keepAlives;
        else
            m_records.append(QString::fromUtf8(text));
    }
}

bool CFakeRemoteCentre::waitForRecords(int count, int timeoutMs)
{
    return awaitCondition([&] { return m_records.size() >= count; }, timeoutMs);
}

bool CFakeRemoteCentre::waitForKeepAlives(int count, int timeoutMs)
{
    return awaitCondition([&] { return m_keepAlives >= count; }, timeoutMs);
}
