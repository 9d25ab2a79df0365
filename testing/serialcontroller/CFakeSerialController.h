#pragma once

#include "CPtyPair.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

// A controller at the far end of a pty pair speaking the serial link's
// frames: it acknowledges data frames and answers query frames with the
// records it was given.  It can stay silent, answer late, garble the sum,
// split a reply over two writes, put noise before it, and vanish (the pty
// closes) while the link has it open.
//
// Frames are cut here on their own terms, apart from the link's parser: a
// query is 17 bytes, a data frame the header, one to four 52-byte records
// and a sum that matches.
class CFakeSerialController : public QObject
{
    Q_OBJECT

public:
    enum Behaviour { Answer, Silent, AnswerLate, GarbleSum, SplitReply, NoiseFirst };

    struct Record
    {
        int controller = 1;
        int loop = 1;
        int oneCode = 1;
        QByteArray zone;          // four bytes, packed BCD
        int config3 = 0;
        QByteArray description;   // GB2312, at most 40 bytes
    };

    explicit CFakeSerialController(QObject *parent = nullptr);
    ~CFakeSerialController() override;

    bool isOpen() const { return m_pty && m_pty->isOpen(); }
    QString portPath() const { return m_pty ? m_pty->slavePath() : QString(); }

    void setBehaviour(Behaviour behaviour) { m_behaviour = behaviour; }
    // The first count frames get no answer at all.
    void ignoreFrames(int count) { m_ignore = count; }
    void setDelayMs(int ms) { m_delayMs = ms; }
    // Records for the data replies, one reply per query, in turn (an empty
    // list is a reply of no record); a query beyond them gets no answer.
    void setReplies(const QList<QList<Record>> &replies) { m_replies = replies; }
    // Closes the pty: the link's port loses its far end.
    void vanish();

    QList<QByteArray> frames() const { return m_frames; }
    bool waitForFrames(int count, int timeoutMs = 5000) const;
    void write(const QByteArray &bytes);

    static QByteArray acknowledgement(const QByteArray &frame);
    static QByteArray dataReply(const QByteArray &frame, const QList<Record> &records);
    static QByteArray recordBytes(const Record &record);
    static quint8 sum(const QByteArray &bytes);

signals:
    void frameReceived(const QByteArray &frame);

private:
    void readBytes();
    int frameLength() const;
    void answer(const QByteArray &frame);
    void send(const QByteArray &reply);

    std::unique_ptr<CPtyPair> m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Behaviour m_behaviour = Answer;
    int m_ignore = 0;
    int m_delayMs = 400;
    QByteArray m_buffer;
    QList<QByteArray> m_frames;
    QList<QList<Record>> m_replies;
};
