#include "CClientExit.h"

#include "CMessageSink.h"
#include "CRightsConfirm.h"
#include "CSysConfig.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("CClientExit", text);
}
}

bool CClientExit::ask(CRightsConfirm &rights, QWidget *window)
{
    const int kind = CSysConfig::instance().m_bEnglishUi ? 1 : 2;
    if (!rights.checkUserRights(kind))
        return false;
    return CMessageSink::question(window, tr("警告"), tr("是否确认退出系统?"), tr("确定"), tr("取消"));
}

bool CClientExit::needsShutdown(bool monitorMode, const CRightsConfirm &rights)
{
    const CSysConfig &config = CSysConfig::instance();
    if (config.m_bEnglishUi)
        return false;
    return monitorMode || !rights.lastGrantByAccessCode();
}
