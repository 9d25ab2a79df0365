#pragma once

#include "CGuardTexts.h"

#include <QString>
#include <QTcpServer>

// Only one of the server, the configuration tool and the layout designer runs
// at a time.  The guard is a listening TCP port; crt.lock in the application
// folder names the program that took it, so a refused start can say which
// program is running.  The port alone decides; the file only picks the text.
class CInstanceGuard
{
public:
    static constexpr quint16 kDefaultPort = 21534;

    explicit CInstanceGuard(int programNumber, quint16 port = kDefaultPort);

    // Takes the guard.  On refusal the operator is told who holds it, in the
    // texts of the translation installed at that moment.
    // appFolder is the folder holding crt.lock.
    bool take(const QString &appFolder);
    void release();
    bool isHeld() const;

    QString refusalText(int holder) const;
    static int readHolder(const QString &lockPath);
    static QString lockPath(const QString &appFolder);

private:
    bool listen();

    QTcpServer m_server;   // never asked for pending connections: it is only the lock
    int m_programNumber;
    quint16 m_port;
};
