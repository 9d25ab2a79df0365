#include "CStationWindowFixture.h"

#include "CClientSocket.h"
#include "CSilentSound.h"
#include "ClientWindowSession.h"

#include <QFile>

void CStationWindowFixture::prepareProgram()
{
    MainWindow::setExitFunction([](int) {});
    ClientWindowSession::answerWithAccessCode();
    CSilentSound::install();
}

bool CStationWindowFixture::prepareSite(const QByteArray &layout)
{
    if (!m_fixture.loadShippedSite() || !m_fixture.writeLayout(layout))
        return false;
    QFile::remove(logPath());
    return !QFile::exists(logPath());
}

void CStationWindowFixture::close()
{
    m_window.reset();
    m_server.reset();
    loginState = 0;
}

bool CStationWindowFixture::open(bool keepsRecord, int eventsPerAnswer, bool afresh)
{
    return GapSession::open(m_fixture.path(), m_server, m_window, keepsRecord, eventsPerAnswer, afresh);
}

bool CStationWindowFixture::cut()
{
    return GapSession::cut(*m_server);
}

bool CStationWindowFixture::logInAgain(const QList<QJsonObject> &current, const QList<QJsonObject> &liveAfter)
{
    return GapSession::logInAgain(*m_server, *m_window, current, liveAfter);
}

QString CStationWindowFixture::logPath() const
{
    return m_fixture.path() + QStringLiteral("/EventRec.db");
}

QList<GapSession::FiledRow> CStationWindowFixture::filedRows() const
{
    return GapSession::filedRows(*m_window, logPath());
}

QStringList CStationWindowFixture::filedTimes(const QString &text) const
{
    return GapSession::filedTimes(*m_window, logPath(), text);
}
