/*
 * Keeps one server and one window between calls, so a case can open, cut, log in again and read
 * the filed rows on the same pair. Those later calls dereference the pointers, so open() must have
 * succeeded first.
 */
#include "CStationWindowFixture.h"

#include "CClientSocket.h"
#include "CSilentSound.h"
#include "CTestLayout.h"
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
    // remove() also returns false when no log existed, so the check for a leftover file decides
    // instead.
    QFile::remove(logPath());
    return !QFile::exists(logPath());
}

QByteArray CStationWindowFixture::twoDetectorLayout(const QString &first, const QString &second)
{
    // Address 1 lands at left 120 and address 2 at 200, leaving 48 between the 32-wide symbols.
    const auto detector = [](const QString &code, int address) {
        return CTestLayout::Device(code, 1, address).at(40 + 80 * address, 40, 32).controllerType(240);
    };
    return CTestLayout(QStringLiteral("值班站点"), 640, 480)
        .zone(QStringLiteral("一层"))
        .device(detector(first, 1))
        .device(detector(second, 2))
        .xml();
}

void CStationWindowFixture::close()
{
    // The window goes first, while the server it talks to still exists.
    m_window.reset();
    m_server.reset();
    loginState = 0;
}

bool CStationWindowFixture::open(bool keepsRecord, int eventsPerAnswer, bool afresh)
{
    // With afresh false the earlier server is reused, so close() may not come between.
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
