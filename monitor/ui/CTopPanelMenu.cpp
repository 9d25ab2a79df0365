/*
 * Builds the system menu in display order and ties each entry to a slot of the panel. The
 * constructor passes every entry through add, which also records it in the list that action
 * searches. The language flag adds or leaves out entries, so a lookup can come back null in one
 * language and not in the other.
 */
#include "CTopPanelMenu.h"

#include "QTopWidget.h"

#include <QAction>

CTopPanelMenu::CTopPanelMenu(QTopWidget *panel, bool chinese)
    : QMenu(QTopWidget::tr("系统操作"), panel)
{
    if (chinese) {
        connect(add(QTopWidget::tr("图例说明")), &QAction::triggered, panel, &QTopWidget::onDevicePic);
        connect(add(QTopWidget::tr("设备信息")), &QAction::triggered, panel, &QTopWidget::onDeviceInfo);
        connect(add(QTopWidget::tr("维保记录")), &QAction::triggered, panel, &QTopWidget::onDefend);
        addSeparator();
        connect(add(QTopWidget::tr("切换用户")), &QAction::triggered, panel, &QTopWidget::slotUserLogin);
        connect(add(QTopWidget::tr("用户管理")), &QAction::triggered, panel, &QTopWidget::slotMngUser);
    }
    // The second argument tells this text apart for the translators, so a lookup by translated
    // text has to pass it to tr as well.
    connect(add(QTopWidget::tr("控制器对时", "menu entry")), &QAction::triggered, panel, &QTopWidget::onBtnCompare);
    // The English interface's panel-command dialog sits beside the other
    // controller command, where its operator looks for it.
    if (!chinese)
        connect(add(QTopWidget::tr("设置控制器")), &QAction::triggered, panel, &QTopWidget::slotSetPanel);
    addSeparator();
    connect(add(QTopWidget::tr("日志查询")), &QAction::triggered, panel, &QTopWidget::onViewLog);
    // In both languages: a station whose login was refused for good logs in
    // again from here, without leaving the program.
    connect(add(QTopWidget::tr("重新登录")), &QAction::triggered, panel, &QTopWidget::slotUserReLogin);
    addSeparator();
    if (chinese) {
        connect(add(QTopWidget::tr("进入调试模式")), &QAction::triggered, panel, &QTopWidget::onMonitorMode);
        addSeparator();
    }
    connect(add(QTopWidget::tr("关于系统")), &QAction::triggered, panel, &QTopWidget::slotAbout);
    connect(add(QTopWidget::tr("退出系统")), &QAction::triggered, panel, &QTopWidget::onExitSys);
}

QAction *CTopPanelMenu::add(const QString &text)
{
    // The menu owns the new action; the list only points to it.
    QAction *action = addAction(text);
    m_listActions.append(action);
    return action;
}

QAction *CTopPanelMenu::action(const QString &text) const
{
    // Compares with the translated text exactly as shown; of two equal texts the one added first
    // is returned.
    for (QAction *action : m_listActions)
        if (action->text() == text)
            return action;
    return nullptr;
}
