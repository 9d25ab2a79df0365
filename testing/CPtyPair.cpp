#include "CPtyPair.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

CPtyPair::CPtyPair()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // Raw bytes both ways: no echo, no line editing, no CR/LF mapping.
    termios settings{};
    tcgetattr(m_slave, &settings);
    cfmakeraw(&settings);
    tcsetattr(m_slave, TCSANOW, &settings);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
}

CPtyPair::~CPtyPair()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

qint64 CPtyPair::write(const QByteArray &data)
{
    // The master does not block: with the buffer full a write takes part of
    // the bytes or none, and a frame would be lost or cut.
    qint64 written = 0;
    QElapsedTimer waited;
    waited.start();
    while (written < data.size()) {
        const ssize_t count =
            ::write(m_master, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (count > 0) {
            written += count;
            waited.restart();
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return written > 0 ? written : -1;
        if (waited.elapsed() >= writeTimeoutMs)
            break;
        pollfd descriptor{m_master, POLLOUT, 0};
        ::poll(&descriptor, 1, 10);
    }
    return written;
}

QByteArray CPtyPair::read(int minBytes, int timeoutMs)
{
    QByteArray result;
    QElapsedTimer timer;
    timer.start();
    while (result.size() < minBytes && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd descriptor{m_master, POLLIN, 0};
        if (::poll(&descriptor, 1, 10) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0)
            result.append(buffer, static_cast<int>(count));
    }
    return result;
}

int CPtyPair::unreadByFarEnd() const
{
    // This pair keeps the slave open, so its input queue holds what no
    // opener of the slave path has read.
    int count = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void CPtyPair::dropUnread()
{
    if (m_slave >= 0)
        ::tcflush(m_slave, TCIFLUSH);
}

bool CPtyPair::isOpenElsewhere() const
{
    if (m_slavePath.isEmpty())
        return false;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        if (pid == self || pid.toInt() <= 0)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
            if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == m_slavePath)
                return true;
        }
    }
    return false;
}

QByteArray CPtyPair::readAvailable()
{
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count <= 0)
            break;
        result.append(buffer, static_cast<int>(count));
    }
    return result;
}
