#include "CRecordingMessageSink.h"

CRecordingMessageSink::CRecordingMessageSink()
{
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message);
        return m_answers.isEmpty() ? message.defaultButton : m_answers.dequeue();
    });
}

CRecordingMessageSink::~CRecordingMessageSink()
{
    CMessageSink::resetHandler();
}

QStringList CRecordingMessageSink::texts() const
{
    QStringList result;
    for (const CMessageSink::Message &message : m_messages)
        result.append(message.text);
    return result;
}
