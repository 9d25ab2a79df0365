/*
 * Holds the Chinese words that are stored as they are and translates them when they are shown. A
 * stored content with values cannot be looked up as a whole, so shownContent() matches it against
 * its template, takes the values out, translates template and values separately and puts them
 * together again. A content that fits no template is looked up as one word. The templates
 * therefore serve the writer of a row and its later reader alike, and both must use the same text.
 */
#include "CEventWords.h"

#include <QRegularExpression>

// The macro only marks the text for the translation tools; the constant itself stays Chinese.
// CProject::writeRunLog() fills the five markers in this order. Rows already filed are recognised
// by these fixed parts, so after a change of wording older rows would no longer match.
const char *const CEventWords::DeviceEventContent =
    QT_TRANSLATE_NOOP("CEventWords", "控制器:%1 设备事件:%2 编码:%3 类型:%4 备注:%5");
const char *const CEventWords::CommandContent = QT_TRANSLATE_NOOP("CEventWords", "编码:%1");
const char *const CEventWords::RemoteControlContent =
    QT_TRANSLATE_NOOP("CEventWords", "用户进行远程控制 设备:%1 - %2 设备类型:%3");

// These texts are stored values as well as labels: a changed word would no longer equal the one in
// rows filed before.
const char *const CEventWords::ControllerEvent = QT_TRANSLATE_NOOP("CEventWords", "控制器事件");
const char *const CEventWords::SystemEvent = QT_TRANSLATE_NOOP("CEventWords", "系统事件");
const char *const CEventWords::Reset = QT_TRANSLATE_NOOP("CEventWords", "复位");
const char *const CEventWords::Silence = QT_TRANSLATE_NOOP("CEventWords", "消音");
const char *const CEventWords::TimeSync = QT_TRANSLATE_NOOP("CEventWords", "对时");
const char *const CEventWords::Start = QT_TRANSLATE_NOOP("CEventWords", "启动");
const char *const CEventWords::Stop = QT_TRANSLATE_NOOP("CEventWords", "停动");
const char *const CEventWords::Disable = QT_TRANSLATE_NOOP("CEventWords", "屏蔽");
const char *const CEventWords::Enable = QT_TRANSLATE_NOOP("CEventWords", "取消屏蔽");
const char *const CEventWords::Maintenance = QT_TRANSLATE_NOOP("CEventWords", "维保记录");
const char *const CEventWords::AccessCode = QT_TRANSLATE_NOOP("CEventWords", "访问码");

namespace {
// The names of data/EventConfig.xml as the site gets it: categories, event
// texts and system events.  The catalogue is a data file, so these are only
// listed here for the translation; a name a site adds is shown as it is.
[[maybe_unused]] const char *const CatalogueWords[] = {
    QT_TRANSLATE_NOOP("CEventWords", "设备事件"), QT_TRANSLATE_NOOP("CEventWords", "火警"),
    QT_TRANSLATE_NOOP("CEventWords", "火警恢复"), QT_TRANSLATE_NOOP("CEventWords", "预警"),
    QT_TRANSLATE_NOOP("CEventWords", "预警恢复"), QT_TRANSLATE_NOOP("CEventWords", "实时值"),
    QT_TRANSLATE_NOOP("CEventWords", "监管"), QT_TRANSLATE_NOOP("CEventWords", "监管恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "启动"), QT_TRANSLATE_NOOP("CEventWords", "停止"),
    QT_TRANSLATE_NOOP("CEventWords", "反馈"), QT_TRANSLATE_NOOP("CEventWords", "反馈撤销"),
    QT_TRANSLATE_NOOP("CEventWords", "请求"), QT_TRANSLATE_NOOP("CEventWords", "请求撤销"),
    QT_TRANSLATE_NOOP("CEventWords", "故障"), QT_TRANSLATE_NOOP("CEventWords", "故障恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "设备恢复正常"), QT_TRANSLATE_NOOP("CEventWords", "回路短路"),
    QT_TRANSLATE_NOOP("CEventWords", "回路开路"), QT_TRANSLATE_NOOP("CEventWords", "设备离线"),
    QT_TRANSLATE_NOOP("CEventWords", "设备类型不符"), QT_TRANSLATE_NOOP("CEventWords", "地址重复"),
    QT_TRANSLATE_NOOP("CEventWords", "探测器污染"), QT_TRANSLATE_NOOP("CEventWords", "输入线路故障"),
    QT_TRANSLATE_NOOP("CEventWords", "输出线路故障"), QT_TRANSLATE_NOOP("CEventWords", "模块电源故障"),
    QT_TRANSLATE_NOOP("CEventWords", "警报器线路故障"), QT_TRANSLATE_NOOP("CEventWords", "设备内部故障"),
    QT_TRANSLATE_NOOP("CEventWords", "回路板通讯故障"), QT_TRANSLATE_NOOP("CEventWords", "回路板电源故障"),
    QT_TRANSLATE_NOOP("CEventWords", "设备底座脱落"), QT_TRANSLATE_NOOP("CEventWords", "回路接地故障"),
    QT_TRANSLATE_NOOP("CEventWords", "回路过流"), QT_TRANSLATE_NOOP("CEventWords", "回路板存储器故障"),
    QT_TRANSLATE_NOOP("CEventWords", "回路板未登记"), QT_TRANSLATE_NOOP("CEventWords", "回路板类型不符"),
    QT_TRANSLATE_NOOP("CEventWords", "回路短路恢复"), QT_TRANSLATE_NOOP("CEventWords", "回路开路恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "设备离线恢复"), QT_TRANSLATE_NOOP("CEventWords", "设备类型不符恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "地址重复恢复"), QT_TRANSLATE_NOOP("CEventWords", "探测器污染恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "输入线路故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "输出线路故障恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "模块电源故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "警报器线路故障恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "设备内部故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "回路板通讯故障恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "回路板电源故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "设备底座脱落恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "回路接地故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "回路过流恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "回路板存储器故障恢复"), QT_TRANSLATE_NOOP("CEventWords", "回路板未登记恢复"),
    QT_TRANSLATE_NOOP("CEventWords", "回路板类型不符恢复"), QT_TRANSLATE_NOOP("CEventWords", "屏蔽"),
    QT_TRANSLATE_NOOP("CEventWords", "屏蔽解除"), QT_TRANSLATE_NOOP("CEventWords", "系统事件"),
    QT_TRANSLATE_NOOP("CEventWords", "控制器关机"), QT_TRANSLATE_NOOP("CEventWords", "控制器开机"),
    QT_TRANSLATE_NOOP("CEventWords", "控制器复位"), QT_TRANSLATE_NOOP("CEventWords", "主电故障"),
    QT_TRANSLATE_NOOP("CEventWords", "主电正常"), QT_TRANSLATE_NOOP("CEventWords", "备电故障"),
    QT_TRANSLATE_NOOP("CEventWords", "备电正常"), QT_TRANSLATE_NOOP("CEventWords", "控制器消音"),
    QT_TRANSLATE_NOOP("CEventWords", "控制器通讯故障"), QT_TRANSLATE_NOOP("CEventWords", "控制器通讯正常"),
    QT_TRANSLATE_NOOP("CEventWords", "控制器对时"), QT_TRANSLATE_NOOP("CEventWords", "网络通讯故障"),
    QT_TRANSLATE_NOOP("CEventWords", "网络通讯正常"), QT_TRANSLATE_NOOP("CEventWords", "远程通讯故障"),
    QT_TRANSLATE_NOOP("CEventWords", "远程通讯正常"), QT_TRANSLATE_NOOP("CEventWords", "控制器自检"),
    QT_TRANSLATE_NOOP("CEventWords", "手动允许"), QT_TRANSLATE_NOOP("CEventWords", "自动允许"),
    QT_TRANSLATE_NOOP("CEventWords", "喷洒允许"), QT_TRANSLATE_NOOP("CEventWords", "手动禁止"),
    QT_TRANSLATE_NOOP("CEventWords", "自动禁止"), QT_TRANSLATE_NOOP("CEventWords", "部分自动"),
    QT_TRANSLATE_NOOP("CEventWords", "模拟联动"), QT_TRANSLATE_NOOP("CEventWords", "喷洒禁止"),
    QT_TRANSLATE_NOOP("CEventWords", "操作级别-0"), QT_TRANSLATE_NOOP("CEventWords", "操作级别-I"),
    QT_TRANSLATE_NOOP("CEventWords", "操作级别-II"),
};

// A stored content with values, matched whole: each %n stands for any text.
QRegularExpression patternOf(const char *content)
{
    // The fixed parts between the markers are escaped and joined by a capture group. For "编码:%1"
    // the parts are "编码:" and an empty text, which gives a pattern that captures whatever follows
    // the colon. Captures count from left to right, so a template must use its markers in rising
    // order from %1, as the three templates here do.
    QStringList parts;
    for (const QString &part : QString::fromUtf8(content).split(QRegularExpression(QStringLiteral("%\\d"))))
        parts << QRegularExpression::escape(part);
    const QString pattern = parts.join(QStringLiteral("(.*)"));
    // The anchors keep a longer text that merely contains a template from matching. The option
    // lets a value span line breaks, which a plain dot would stop at.
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The values go in at their %n in one pass, so a value holding "%2" stays
// as it is.
QString withValues(const QString &text, const QStringList &values)
{
    // One digit is read per marker, so a template can have nine values at most.
    static const QRegularExpression marker(QStringLiteral("%(\\d)"));
    QString result;
    int from = 0;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += text.mid(from, match.capturedStart() - from);
        const int number = match.captured(1).toInt();
        // A marker without a value stays in the text as written. With the values "a" and "%1", the
        // text "%2/%1" becomes "%1/a": the inserted "%1" is not looked at again, and a translation
        // is free to put the markers in another order.
        result += number >= 1 && number <= values.size() ? values.at(number - 1) : match.captured();
        from = match.capturedEnd();
    }
    return result + text.mid(from);
}
} // namespace

QStringList CEventWords::filedKinds()
{
    QStringList kinds;
    // AccessCode is left out because it stands in a row's user column and is not a kind of row.
    for (const char *kind : {ControllerEvent, SystemEvent, Reset, Silence, TimeSync, Start, Stop, Disable, Enable,
                             Maintenance})
        kinds << kept(kind);
    return kinds;
}

QString CEventWords::shown(const QString &word)
{
    if (word.isEmpty())
        return word;
    // The lookup goes by the UTF-8 bytes of the source text, the same form that kept() decodes, so
    // a stored word finds its translation again.
    return QCoreApplication::translate("CEventWords", word.toUtf8().constData());
}

QString CEventWords::shownContent(const QString &content)
{
    // The patterns are built from this array in the same order, so one index serves for the
    // pattern and for the template to translate.
    static const char *const withValueContents[] = {DeviceEventContent, CommandContent, RemoteControlContent};
    // The patterns are compiled once, on the first call, since a log window may ask for many rows.
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> list;
        for (const char *text : withValueContents)
            list << patternOf(text);
        return list;
    }();
    for (int i = 0; i < patterns.size(); ++i) {
        const QRegularExpressionMatch match = patterns.at(i).match(content);
        if (!match.hasMatch())
            continue;
        // The first captured text is the whole match; dropping it leaves the value of %1 at index
        // 0, as withValues() expects.
        QStringList values = match.capturedTexts().mid(1);
        // Every value is looked up, the numbers and codes too; those without a translation come
        // back unchanged.
        for (QString &value : values)
            value = shown(value);
        // For "编码:12" the second pattern matches, the values are "12" alone, and the translated
        // template gets 12 in place of its %1.
        return withValues(QCoreApplication::translate("CEventWords", withValueContents[i]), values);
    }
    return shown(content);
}
