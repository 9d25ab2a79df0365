#pragma once

#include "CMessageSink.h"

#include <QList>
#include <QQueue>

// Records every message box while it lives and answers each one: with the
// next queued answer, or with the box's default button.
class CRecordingMessageSink
{
public:
    CRecordingMessageSink();
    ~CRecordingMessageSink();
    CRecordingMessageSink(const CRecordingMessageSink &) = delete;
    CRecordingMessageSink &operator=(const CRecordingMessageSink &) = delete;

    void queueAnswer(int buttonIndex) { m_answers.enqueue(buttonIndex); }
    const QList<CMessageSink::Message> &messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    QList<CMessageSink::Message> m_messages;
    QQueue<int> m_answers;
};
