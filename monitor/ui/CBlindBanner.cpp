#include "CBlindBanner.h"

#include "CClientSocket.h"
#include "CSysConfig.h"
#include "EventRecord.h"

namespace {
// A code of the system events' table is one, as the project reads it.
bool isSystemEvent(const CEvent &event)
{
    return CSysConfig::instance().eventConfig().m_mapSystemEvents.contains(event.m_nEventCode);
}
} // namespace

CBlindBanner::CBlindBanner(EventRecord *runLog, QWidget *parent)
    : QLabel(parent)
    , m_pRunLog(runLog)
{
    setObjectName(QStringLiteral("blindBanner"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setMargin(12);
    setStyleSheet(QStringLiteral("QLabel#blindBanner { background: #c00000; color: white; font-size: 22px; "
                                 "font-weight: bold; }"));
    onLiveChanged(false);
}

void CBlindBanner::onLiveChanged(bool live)
{
    if (live) {
        hide();
        m_bReturning = m_bWasLive;
        m_bWasLive = true;
        m_bAwaitingRecord = true;
        m_bRecordEnded = false;
        m_bListClosed = false;
        // A record cut short is told again whole from the same place.
        m_bAnotherLog = false;
        m_gapFires.forgetRecord();
        if (m_bReturning)
            emit sendConnectStatus(tr("已恢复与服务器的连接，画面显示当前状态"), false, 1);
        return;
    }
    if (loginState == 1)
        setText(tr("本站与服务器失去联系：画面上的事件不是现场的当前状态，新的火警不会显示"));
    else
        setText(tr("本站未登录服务器：不能显示事件，请重新登录"));
    show();
}

// The count is told after every login of a run, the first included: a
// station started again, or switched on, missed what the server logged
// while it was off as one that lost its link did.  It is told once the
// list of current events was taken too, so that the links' states the list
// tells do not take its place on the status bar at once.
void CBlindBanner::onServerHistoryEnded(int, bool more)
{
    if (more || !m_bAwaitingRecord)
        return;
    m_bAwaitingRecord = false;
    m_nFiled = m_pRunLog ? m_pRunLog->takeServerRecordRows() : 0;
    m_bRecordEnded = true;
    tellRecord();
}

void CBlindBanner::onCurrentListClosed()
{
    m_bListClosed = true;
    tellRecord();
}

void CBlindBanner::onServerHistoryRow(QVariant row)
{
    const CEvent event = CEvent::fromVariant(row);
    m_gapFires.note(event, isSystemEvent(event));
}

void CBlindBanner::onLiveRow(QVariant row)
{
    const CEvent event = CEvent::fromVariant(row);
    m_gapFires.noteLive(event, isSystemEvent(event));
}

// The count comes first: the rest is the same at every return.  Told only
// on the status bar when the record added nothing worth the operator's
// click; held on the panel, in red with a fire that ended unseen, else.
void CBlindBanner::tellRecord()
{
    if (!m_bRecordEnded || !m_bListClosed)
        return;
    m_bRecordEnded = false;
    const QList<CEvent> endedFires = m_gapFires.takeEnded();
    const QString text = recordText(endedFires);
    emit sendConnectStatus(text, !endedFires.isEmpty(), 1);
    if (m_nFiled > 0 || m_bAnotherLog || !endedFires.isEmpty())
        emit holdMessage(text, !endedFires.isEmpty());
    m_bReturning = false;
    m_bAnotherLog = false;
}

QString CBlindBanner::recordText(const QList<CEvent> &endedFires) const
{
    QStringList parts;
    parts << (m_bReturning ? tr("断线期间服务器记录的%1条事件已补入运行日志")
                           : tr("本站停止运行期间服务器记录的%1条事件已补入运行日志"))
                 .arg(m_nFiled);
    if (!endedFires.isEmpty())
        parts << endedFiresText(endedFires);
    if (m_bAnotherLog)
        parts << tr("服务器的事件记录不是本站上次所在的记录（换了服务器或恢复了数据库）");
    parts << (m_bReturning ? tr("已恢复与服务器的连接，画面显示当前状态") : tr("已连接服务器，画面显示当前状态"));
    return parts.join(tr("；"));
}

// The first fire named as the run log has it; the others are there too.
QString CBlindBanner::endedFiresText(const QList<CEvent> &endedFires) const
{
    const CEvent &first = endedFires.first();
    QString named = first.m_strEventTime + QLatin1Char(' ') + tr("控制器%1").arg(first.m_nControllerId);
    if (!first.m_strDeviceCode.isEmpty())
        named += QLatin1Char(' ') + tr("编码:%1").arg(first.m_strDeviceCode);
    if (!first.m_strDeviceText.isEmpty())
        named += QLatin1Char(' ') + first.m_strDeviceText;
    if (endedFires.size() == 1)
        return tr("其间发生火警并已结束，画面上不再显示：%1，详见运行日志").arg(named);
    return tr("其间发生%1起火警并已结束，画面上不再显示，首起：%2，详见运行日志")
        .arg(QString::number(endedFires.size()), named);
}
