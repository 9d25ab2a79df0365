/*
 * Lets one program at a time hold a TCP port as a lock and explains a refusal to the operator.
 * take tries the port first; the winner writes its number to the lock file, while a loser reads
 * that number back and shows the matching text. The port stays held until release or the end of
 * the object.
 */
#include "CInstanceGuard.h"

#include "CMessageSink.h"

#include <QFile>
#include <QObject>

namespace {
// A lock file holds a few digits; anything longer is not one of ours.
constexpr qint64 kMaxLockFileBytes = 32;
}

CInstanceGuard::CInstanceGuard(int programNumber, quint16 port)
    : m_programNumber(programNumber), m_port(port)
{
}

QString CInstanceGuard::lockPath(const QString &appFolder)
{
    return appFolder + QStringLiteral("/crt.lock");
}

bool CInstanceGuard::listen()
{
    if (m_server.listen(QHostAddress::Any, m_port))
        return true;
    // Hosts without IPv6 refuse the dual-stack address; the port is the lock either way.
    if (m_server.serverError() == QAbstractSocket::UnsupportedSocketOperationError)
        return m_server.listen(QHostAddress::AnyIPv4, m_port);
    return false;
}

bool CInstanceGuard::take(const QString &appFolder)
{
    const QString path = lockPath(appFolder);
    if (listen()) {
        // Written only once the port is held, so a refused start cannot overwrite the holder's
        // number. The result does not depend on this write.
        QFile lock(path);
        if (lock.open(QIODevice::WriteOnly | QIODevice::Truncate))
            lock.write(QByteArray::number(m_programNumber));
        return true;
    }
    const CGuardTexts texts = CGuardTexts::forProgram(m_programNumber);
    CMessageSink::information(nullptr, texts.title, refusalText(readHolder(path)), texts.button);
    return false;
}

void CInstanceGuard::release()
{
    // The lock file stays behind; the next holder truncates it.
    m_server.close();
}

bool CInstanceGuard::isHeld() const
{
    return m_server.isListening();
}

int CInstanceGuard::readHolder(const QString &lockPath)
{
    QFile lock(lockPath);
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // A missing, empty or non-numeric file gives 0, while "7" gives 7.
    const int holder = lock.read(kMaxLockFileBytes).toInt(&ok);
    return ok ? holder : 0;
}

QString CInstanceGuard::refusalText(int holder) const
{
    const CGuardTexts texts = CGuardTexts::forProgram(m_programNumber);
    const QString ownName = texts.names.value(m_programNumber);
    // Tested before the switch, so a second start of the same program reads as already running
    // instead of being blocked by another one.
    if (holder == m_programNumber)
        return ownName + texts.alreadyRunning;
    switch (holder) {
    case CGuardTexts::Server:
        return QObject::tr("服务器正在运行，无法启动") + ownName;
    case CGuardTexts::ConfigTool:
        return QObject::tr("配置管理工具在运行，无法启动") + ownName;
    case CGuardTexts::Designer:
        return QObject::tr("图形组态工具在运行，无法启动") + ownName;
    default:
        return texts.unknownHolder;
    }
}
