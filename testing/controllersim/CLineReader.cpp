/*
 * Gathers the bytes of a descriptor in m_pending whenever the notifier reports some, emits each
 * line as it becomes complete, and at the end of input stops the notifier and emits finished().
 */
#include "CLineReader.h"

#include <QSocketNotifier>
#include <QString>

#include <unistd.h>

namespace {
const int kLongestLine = 1024;
}

CLineReader::CLineReader(int descriptor, QObject *parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &CLineReader::readAvailable);
}

void CLineReader::readAvailable()
{
    char buffer[4096];
    const ssize_t count = ::read(m_descriptor, buffer, sizeof buffer);
    if (count <= 0) {
        // The end of input, or an error: nothing more will come.
        m_notifier->setEnabled(false);
        // Input may end without a newline; what is left still goes out as a line, before
        // finished().
        if (!m_pending.isEmpty())
            emit lineRead(QString::fromUtf8(m_pending));
        m_pending.clear();
        emit finished();
        return;
    }
    m_pending.append(buffer, int(count));
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(qMin(end, kLongestLine));
        m_pending.remove(0, end + 1);
        emit lineRead(QString::fromUtf8(line).trimmed());
    }
    if (m_pending.size() > kLongestLine) {
        emit lineRead(QString::fromUtf8(m_pending.left(kLongestLine)).trimmed());
        m_pending.clear();
    }
}
