#include "CRecordingMessageSink.h"

namespace {

// The sink whose handler is installed.  A fixture that makes the next sink
// before it drops the last one must not be left without any: the last one's
// end would otherwise remove the handler the next one has just installed,
// and every later box would open for real and wait for a click.
const CRecordingMessageSink *s_installed = nullptr;

} // namespace

CRecordingMessageSink::CRecordingMessageSink()
{
    s_installed = this;
    CMessageSink::setHandler([this](const CMessageSink::Message &message) {
        m_messages.append(message);
        return m_answers.isEmpty() ? message.defaultButton : m_answers.dequeue();
    });
}

CRecordingMessageSink::~CRecordingMessageSink()
{
    if (s_installed != this)
        return;
    s_installed = nullptr;
    CMessageSink::resetHandler();
}

QStringList CRecordingMessageSink::texts() const
{
    QStringList result;
    for (const CMessageSink::Message &message : m_messages)
        result.append(message.text);
    return result;
}
