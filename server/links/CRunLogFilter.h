#pragma once

#include <QString>
#include <QVariantList>

// Which run-log rows answer a request kind.  The monitoring client files a
// device event under its category ("故障", "屏蔽", ...) with the event's own
// text in the content ("设备事件:故障恢复", "设备事件:屏蔽解除"), a
// controller's reset, silence, time, power and link events under "控制器事件"
// with the event in the content, and the operator's own commands under the
// command's name ("复位", "启动", "停动", "屏蔽", "取消屏蔽").  A kind names
// what a remote centre asks for, so each kind is a condition over action and
// content: the device kinds leave out the restorations, which kind 19
// gathers; the named fault kinds pick the catalogue's fault texts of their
// kind; kind 17 and 18 split "屏蔽" into the disables and their ends.
class CRunLogFilter
{
public:
    // The condition (SQL with placeholders) and its values for a kind; the
    // condition is empty for kind 0 (every row).  False for a kind that asks
    // for no run-log rows or for nothing known.
    static bool forKind(int kind, QString *condition, QVariantList *values);
};
