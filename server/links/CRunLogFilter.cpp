#include "CRunLogFilter.h"

#include <QStringList>

namespace {
const QString kControllerEvents = QStringLiteral("控制器事件");
// A device event's own text sits between these in the content.
const QString kEventText = QStringLiteral("%设备事件:");
const QString kAfterEventText = QStringLiteral(" 编码:%");

// The texts a restoration ends in: "火警恢复", "设备恢复正常", "停止" (of a
// start), "反馈撤销".  The end of a disable ("屏蔽解除") is no restoration:
// kind 18 asks for it.
const QStringList kRestorationEndings{QStringLiteral("恢复"), QStringLiteral("恢复正常"), QStringLiteral("停止"),
                                      QStringLiteral("撤销")};

QString restorations(QVariantList *values)
{
    QStringList parts;
    for (const QString &ending : kRestorationEndings) {
        parts << QStringLiteral("content like ?");
        values->append(kEventText + QLatin1Char('%') + ending + kAfterEventText);
    }
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString eventPattern(const QString &text)
{
    return kEventText + text + kAfterEventText;
}

// The operator's command rows under the kind's name, or the controller's
// report of the same event.
void commandOrReport(const QString &name, const QString &contentPattern, QString *condition, QVariantList *values)
{
    *condition = QStringLiteral("(action = ? or (action = ? and content like ?))");
    *values = {name, kControllerEvents, contentPattern};
}

// The rows of the actions given without the restorations: the device
// categories and the operator's commands of the same name.
void deviceEvents(const QStringList &actions, QString *condition, QVariantList *values)
{
    QStringList marks;
    for (const QString &action : actions) {
        marks << QStringLiteral("?");
        values->append(action);
    }
    *condition = QStringLiteral("(action in (%1) and not ").arg(marks.join(QLatin1Char(','))) + restorations(values)
                 + QLatin1Char(')');
}

void deviceEvents(const QString &category, QString *condition, QVariantList *values)
{
    deviceEvents(QStringList{category}, condition, values);
}

// The device faults whose own text is one of those given (the catalogue
// files them under 故障), and the controller's reports of the texts given.
void namedFaults(const QStringList &deviceTexts, const QStringList &controllerTexts, QString *condition,
                 QVariantList *values)
{
    QStringList parts;
    for (const QString &text : deviceTexts) {
        parts << QStringLiteral("(action = ? and content like ?)");
        *values << QStringLiteral("故障") << eventPattern(text);
    }
    for (const QString &text : controllerTexts) {
        parts << QStringLiteral("(action = ? and content = ?)");
        *values << kControllerEvents << text;
    }
    *condition = QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}
// Rows filed under the kind's own name without "设备" count as well, as
// the kind's name asks for them.
bool orNamed(const QString &name, QString *condition, QVariantList *values)
{
    *condition = QStringLiteral("(%1 or action = ?)").arg(*condition);
    values->append(name);
    return true;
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
    // What devices do: started, answering, asking to be started, and the
    // operator's start and stop commands.
    case 7:
        deviceEvents({QStringLiteral("启动"), QStringLiteral("停动"), QStringLiteral("反馈"), QStringLiteral("请求")},
                     condition, values);
        return orNamed(QStringLiteral("动作"), condition, values);
    case 8: deviceEvents(QStringLiteral("反馈"), condition, values); return true;
    case 9: deviceEvents(QStringLiteral("监管"), condition, values); return true;
    // Alarms: fire and pre-alarm.
    case 10:
        deviceEvents({QStringLiteral("火警"), QStringLiteral("预警")}, condition, values);
        return orNamed(QStringLiteral("报警"), condition, values);
    case 12:
        namedFaults({QStringLiteral("设备内部故障"), QStringLiteral("设备底座脱落"), QStringLiteral("回路板存储器故障")},
                    QStringList(), condition, values);
        return orNamed(QStringLiteral("损坏故障"), condition, values);
    case 13:
        namedFaults(QStringList(), {QStringLiteral("主电故障"), QStringLiteral("备电故障")}, condition, values);
        return orNamed(QStringLiteral("停电故障"), condition, values);
    case 14:
        namedFaults({QStringLiteral("探测器污染")}, QStringList(), condition, values);
        return orNamed(QStringLiteral("传感器故障"), condition, values);
    // 15 and 16 both ask for devices without power.
    case 15:
    case 16:
        namedFaults({QStringLiteral("模块电源故障"), QStringLiteral("回路板电源故障")}, QStringList(), condition,
                    values);
        return orNamed(kind == 15 ? QStringLiteral("失电") : QStringLiteral("断电"), condition, values);
    case 17:
        deviceEvents(QStringLiteral("屏蔽"), condition, values);
        *condition += QStringLiteral(" and content not like ?");
        values->append(eventPattern(QStringLiteral("屏蔽解除")));
        return true;
    case 18:
        *condition = QStringLiteral("(action = ? or (action = ? and content like ?))");
        *values = {QStringLiteral("取消屏蔽"), QStringLiteral("屏蔽"), eventPattern(QStringLiteral("屏蔽解除"))};
        return true;
    case 19: *condition = restorations(values); return true;
    case 20: deviceEvents(QStringLiteral("启动"), condition, values); return true;
    case 21:
        *condition = QStringLiteral("action = ?");
        *values = {QStringLiteral("维保记录")};
        return true;
    default:
        return false;
    }
}
