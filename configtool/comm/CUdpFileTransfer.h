#pragma once

#include "CLogThrottle.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

class CUdpControllerLink;

// The two file transfers of the UDP link, each on a socket of its own: the
// panel database a controller sends, every datagram acknowledged, written
// under a temporary name and put in place only when it is a readable
// database; and a start-up picture sent in chunks the controller
// acknowledges one by one.  Only the controller the link found is listened to.
class CUdpFileTransfer : public QObject
{
    Q_OBJECT

public:
    CUdpFileTransfer(CUdpControllerLink &link, const QString &dataFolder);

    quint16 filePort() const { return m_fileSocket.localPort(); }
    quint16 chunkPort() const { return m_chunkSocket.localPort(); }
    // Datagrams of the last transfer, received or sent.
    int chunkCount() const { return m_chunkCount; }
    QString panelDatabasePath() const;

    // Received panel database
    bool openReceivedFile();
    // False (the operator told why) when the received file was refused and
    // the old one kept.
    bool finishReceivedFile();
    void readyReadFile();

    // Start-up picture: the announcement goes to the controller of the event
    // (heartbeatController finds it when no address is known yet).
    void sendPicture(const QString &path, int controller, int heartbeatController);
    void chunkAcknowledged();

signals:
    void pictureProgress(qint64 done, qint64 total);
    void pictureFailed();
    void socketError();

private:
    void sendFileChunk();
    void failPicture(const QString &notice);
    static bool isSqliteDatabase(const QString &path);

    CUdpControllerLink &m_link;
    QString m_dataFolder;
    QUdpSocket m_fileSocket;
    QUdpSocket m_chunkSocket;
    // Datagrams from anyone but the controller: one line per interval each.
    CLogThrottle m_foreignChunkLog;
    CLogThrottle m_foreignFileLog;
    QTimer m_staleFileTimer;
    int m_chunkCount = 0;
    QFile m_receiveFile;             // KorPanelData.db being received, under a temporary name
    QFile m_sendFile;                // start-up picture being sent
    QTimer m_chunkAckTimer;          // a chunk not acknowledged in time ends the picture
};
