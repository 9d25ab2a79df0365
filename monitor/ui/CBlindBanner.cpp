#include "CBlindBanner.h"

#include "CClientSocket.h"
#include "EventRecord.h"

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

void CBlindBanner::tellRecord()
{
    if (!m_bRecordEnded || !m_bListClosed)
        return;
    m_bRecordEnded = false;
    const int filed = m_nFiled;
    if (m_bReturning)
        emit sendConnectStatus(
            tr("已恢复与服务器的连接，画面显示当前状态；断线期间服务器记录的%1条事件已补入运行日志").arg(filed), false, 1);
    else
        emit sendConnectStatus(
            tr("已连接服务器，画面显示当前状态；本站停止运行期间服务器记录的%1条事件已补入运行日志").arg(filed), false, 1);
    m_bReturning = false;
}
