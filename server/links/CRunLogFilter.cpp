#include "CRunLogFilter.h"

namespace {
const QString kControllerEvents = QStringLiteral("控制器事件");
// A device event's own text sits between these in the content.
const QString kEventText = QStringLiteral("%设备事件:");
const QString kAfterEventText = QStringLiteral(" 编码:%");

QString restorationPattern()
{
    return kEventText + QStringLiteral("%恢复") + kAfterEventText;
}

// The operator's command rows under the kind's name, or the controller's
// report of the same event.
void commandOrReport(const QString &name, const QString &contentPattern, QString *condition, QVariantList *values)
{
    *condition = QStringLiteral("(action = ? or (action = ? and content like ?))");
    *values = {name, kControllerEvents, contentPattern};
}

// A device category's rows without its restorations.
void deviceEvents(const QString &category, QString *condition, QVariantList *values)
{
    *condition = QStringLiteral("action = ? and content not like ?");
    *values = {category, restorationPattern()};
}
} // namespace

bool CRunLogFilter::forKind(int kind, QString *condition, QVariantList *values)
{
    condition->clear();
    values->clear();
    switch (kind) {
    case 0:
        return true;
    case 1:
        commandOrReport(QStringLiteral("复位"), QStringLiteral("控制器复位"), condition, values);
        return true;
    case 2:
        commandOrReport(QStringLiteral("消音"), QStringLiteral("控制器消音"), condition, values);
        return true;
    case 3:
        commandOrReport(QStringLiteral("对时"), QStringLiteral("控制器对时"), condition, values);
        return true;
    case 4:
        commandOrReport(QStringLiteral("连接"), QStringLiteral("%通讯%"), condition, values);
        return true;
    case 5: deviceEvents(QStringLiteral("火警"), condition, values); return true;
    // 6 and 11 carry the same name, "设备故障".
    case 6:
    case 11: deviceEvents(QStringLiteral("故障"), condition, values); return true;
    case 7: deviceEvents(QStringLiteral("动作"), condition, values); return true;
    case 8: deviceEvents(QStringLiteral("反馈"), condition, values); return true;
    case 9: deviceEvents(QStringLiteral("监管"), condition, values); return true;
    case 10: deviceEvents(QStringLiteral("报警"), condition, values); return true;
    case 12: deviceEvents(QStringLiteral("损坏故障"), condition, values); return true;
    case 13: deviceEvents(QStringLiteral("停电故障"), condition, values); return true;
    case 14: deviceEvents(QStringLiteral("传感器故障"), condition, values); return true;
    case 15: deviceEvents(QStringLiteral("失电"), condition, values); return true;
    case 16: deviceEvents(QStringLiteral("断电"), condition, values); return true;
    case 17:
        *condition = QStringLiteral("action = ? and content not like ?");
        *values = {QStringLiteral("屏蔽"), kEventText + QStringLiteral("屏蔽解除") + kAfterEventText};
        return true;
    case 18:
        *condition = QStringLiteral("(action = ? or (action = ? and content like ?))");
        *values = {QStringLiteral("取消屏蔽"), QStringLiteral("屏蔽"),
                   kEventText + QStringLiteral("屏蔽解除") + kAfterEventText};
        return true;
    case 19:
        *condition = QStringLiteral("content like ?");
        *values = {restorationPattern()};
        return true;
    case 20: deviceEvents(QStringLiteral("启动"), condition, values); return true;
    case 21:
        *condition = QStringLiteral("action = ?");
        *values = {QStringLiteral("维保记录")};
        return true;
    default:
        return false;
    }
}
