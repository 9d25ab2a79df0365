#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>

// A controller on 127.0.0.1 that speaks the configuration tool's UDP link:
// it answers the heartbeat, acknowledges downloads, answers queries with
// upload records, sends a file in acknowledged chunks before the answers to
// the panel-data queries, and takes a picture sent in chunks.  It can stay
// silent, answer twice or answer (file data and chunk acknowledgements too)
// from a foreign port.
class CFakeController : public QObject
{
    Q_OBJECT

public:
    enum Behaviour { Answer, Silent, AnswerTwice, AnswerFromForeignPort };

    struct Ports
    {
        quint16 command;   // takes commands, answers from here (8090)
        quint16 fileAck;   // sends file data, takes its acknowledgements (7758)
        quint16 chunk;     // takes picture chunks, acknowledges from here (7759)
    };

    explicit CFakeController(QObject *parent = nullptr);

    // Port 0 binds any free port.
    bool bind(const Ports &ports);
    bool bind() { return bind(Ports{0, 0, 0}); }
    Ports ports() const;

    // Where the tool receives file data (its port 8092).
    void setToolFilePort(quint16 port) { m_toolFilePort = port; }
    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    void setHeartbeatAnswer(const QByteArray &answer) { m_heartbeatAnswer = answer; }
    // Answers the heartbeat this long after it came, as a busy controller.
    void setHeartbeatDelayMs(int ms) { m_heartbeatDelayMs = ms; }
    // Answers to every "@Download$" command; "OK" by default.
    void setDownloadAnswers(const QList<QByteArray> &answers) { m_downloadAnswers = answers; }
    // Answers to "@Query$1$<code>&...": usually "@Upload$n$<record>@" datagrams.
    void setQueryAnswers(int code, const QList<QByteArray> &answers) { m_queryAnswers[code] = answers; }
    // Sends the datagrams of one answer this far apart, as a controller
    // whose answer fills several frames; 0 sends them at once.
    void setAnswerGapMs(int ms) { m_answerGapMs = ms; }
    // File sent before the answers to the queries 15 and 17.
    void setFileToSend(const QByteArray &data, int chunkSize = 512);
    // Acknowledges only the first count picture chunks (all when negative),
    // as a link that breaks during the transfer.
    void setPictureChunksAcknowledged(int count) { m_pictureAckLimit = count; }

    // Every command as it came, resends included.
    QStringList commands() const { return m_commands; }
    // The download packets the controller took, in order.  A controller
    // keeps each definition by its place, so a packet the tool sends again
    // (it missed the "OK") defines nothing anew: a packet the same as the
    // one taken last is not taken twice.
    QStringList downloads() const { return m_downloads; }
    // Forgets the commands taken so far (a long-running peer keeps only what it reads).
    void clearCommands()
    {
        m_commands.clear();
        m_downloads.clear();
    }
    bool waitForCommands(int count, int timeoutMs = 5000) const;
    QByteArray pictureReceived() const { return m_picture; }
    int pictureChunks() const { return m_pictureChunks; }
    int fileAcknowledgements() const { return m_fileAcks; }
    QHostAddress toolAddress() const { return m_toolAddress; }

    // Sends raw bytes to the tool's reply port from the command port.
    void sendToTool(const QByteArray &data);
    void sendToToolFromForeignPort(const QByteArray &data);
    void sendFileDatagram(const QByteArray &data);

signals:
    void commandReceived(const QString &text);

private:
    void readCommands();
    void readFileAcks();
    void readChunks();
    void answer(const QString &text);
    void reply(const QList<QByteArray> &answers);
    void replyOne(const QByteArray &data);
    void sendNextFileChunk();

    QUdpSocket m_commandSocket;
    QUdpSocket m_fileSocket;
    QUdpSocket m_chunkSocket;
    QUdpSocket m_foreignSocket;
    Behaviour m_behaviour = Answer;
    QByteArray m_heartbeatAnswer = "@sendHeartOK@";
    int m_heartbeatDelayMs = 0;
    int m_answerGapMs = 0;
    QList<QByteArray> m_downloadAnswers{"OK"};
    QHash<int, QList<QByteArray>> m_queryAnswers;
    QByteArray m_file;
    int m_fileChunkSize = 512;
    int m_fileOffset = 0;
    QList<QByteArray> m_afterFile;
    quint16 m_toolFilePort = 8092;
    QHostAddress m_toolAddress;
    quint16 m_toolReplyPort = 0;
    QStringList m_commands;
    QStringList m_downloads;
    QByteArray m_picture;
    int m_pictureChunks = 0;
    int m_pictureAckLimit = -1;
    int m_fileAcks = 0;
};
