/*
 * Turns the stored option words of a device or panel into texts joined by "&", and supplies the
 * matching choice lists and titles. For project type 250 a three-digit code is sorted into a
 * group, the group selects up to three lists, and the words become positions in them. Project type
 * 240 goes by the numeric device type and the first word alone. Nothing is kept between calls, so
 * reordering a list changes which text a stored word reads as.
 */
#include "CDeviceOptionTexts.h"

#include <QCoreApplication>

namespace {

// Two separators between three empty fields. korText also appends it to a lone text to stand for
// the two missing fields.
const QString kNone = QStringLiteral("&&");

// Uses the context of CGlobal's own tr(), so the translations of these texts must stay filed under
// that class name.
QString tr(const char *text)
{
    return QCoreApplication::translate("CGlobal", text);
}

QStringList translated(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << tr(text);
    return list;
}

// Numbered texts whose position is their value: "nT" flashes, "nS" delays.
QStringList numbered(int first, int last, QChar unit)
{
    QStringList list;
    for (int n = first; n <= last; ++n)
        list << QString::number(n) + unit;
    return list;
}

QStringList sensitivity() { return translated({"灵敏度1级", "灵敏度2级"}); }
QStringList outputEnable() { return translated({"禁止输出", "使能输出"}); }
// The position equals the stored value: 0 is no flashing, 1 is normal, and numbered() goes on with
// "2T" at position 2 up to "63T" at 63. Starting it at another number would shift the texts.
QStringList flash() { return translated({"不闪", "正常"}) + numbered(2, 63, QLatin1Char('T')); }

const QStringList kContactCodes = {"072", "161", "187", "188", "189", "192", "193"};
const QStringList kInputOutputCodes = {"074", "153", "154", "155", "162", "180", "181",
                                       "182", "183", "184", "185", "186", "190", "191",
                                       "194", "195", "196", "197", "198", "199", "200",
                                       "201", "202", "203", "204", "205", "206", "207",
                                       "208", "209"};

// The entry at a position, or nothing when the position is outside the list.
// Positions are 64-bit so that a stored word of INT_MIN shifted by one stays
// a plain negative position instead of overflowing.
bool entryAt(const QStringList &list, qint64 position, QString *entry)
{
    if (position < 0 || position >= list.size())
        return false;
    *entry = list.at(int(position));
    return true;
}

} // namespace

// Compares the code as text, so "23" without its leading zero ends in NoGroup. The two code lists
// share no code, so the order of the tests has no effect.
CDeviceOptionTexts::KorGroup CDeviceOptionTexts::korGroup(const QString &deviceType)
{
    if (deviceType == QLatin1String("023") || deviceType == QLatin1String("050"))
        return DetectorGroup;
    if (deviceType == QLatin1String("031") || deviceType == QLatin1String("032"))
        return OutputGroup;
    if (kContactCodes.contains(deviceType))
        return ContactGroup;
    if (kInputOutputCodes.contains(deviceType))
        return InputOutputGroup;
    if (deviceType == QLatin1String("082") || deviceType == QLatin1String("083")
        || deviceType == QLatin1String("084"))
        return SounderGroup;
    if (deviceType == QLatin1String("235"))
        return PermissionGroup;
    return NoGroup;
}

CDeviceOptionTexts::Options CDeviceOptionTexts::optionsFor(int projectType,
                                                           const QString &deviceType)
{
    Options options;
    // Marks all three lists as used. A group with fewer lists must clear the surplus flags after
    // this call, not before it.
    const auto use = [&options](const QStringList &a, const QStringList &b, const QStringList &c) {
        options.lists[0] = a;
        options.lists[1] = b;
        options.lists[2] = c;
        options.usesList[0] = options.usesList[1] = options.usesList[2] = true;
    };
    const auto title = [&options](const char *t1, const char *t2, const char *t3) {
        options.titles[0] = tr(t1);
        options.titles[1] = *t2 ? tr(t2) : QString();
        options.titles[2] = *t3 ? tr(t3) : QString();
        options.setsTitles = true;
    };
    // A list with one blank entry, not a list without entries: the column then offers a single
    // empty choice, and value(0) in orvxText finds it.
    const QStringList empty{QString()};

    if (projectType == 240) {
        // A code that is not a number converts to 0 and ends in the default branch. No titles are
        // set for this project type.
        switch (deviceType.toInt()) {
        case 1: case 51: case 52:
            use(sensitivity(), translated({"Led正常", "Led关闭"}), empty);
            break;
        case 3:
            use(empty, translated({"Led正常", "Led关闭"}), empty);
            break;
        case 2:
            use(empty, translated({"Led开启", "Led关闭"}), translated({"定温", "差定温"}));
            break;
        default:
            break;
        }
        return options;
    }
    if (projectType != 250)
        return options;

    switch (korGroup(deviceType)) {
    case DetectorGroup:
        title("灵敏度级别", "输出使能", "闪光设置");
        use(sensitivity(), outputEnable(), flash());
        break;
    case OutputGroup:
        title("输出使能", "闪光设置", "");
        use(outputEnable(), flash(), {});
        options.usesList[2] = false;
        break;
    case ContactGroup:
        title("输入设定", "输入延时", "");
        use(translated({"常开", "常闭"}), numbered(0, 60, QLatin1Char('S')), {});
        options.usesList[2] = false;
        break;
    case InputOutputGroup:
        title("输入设定", "输出", "");
        use(translated({"常开，随时检测", "常闭，随时检测", "自回答", "常开，启动后检测",
                        "常闭，启动后检测"}),
            translated({"持续输出", "脉冲输出", "触点输出"}), {});
        options.usesList[2] = false;
        break;
    case SounderGroup:
        title("声模式", "工作模式", "");
        use(translated({"0.25S On 0.55 Off", "0.5S On 1S Off", "0.55S On 4.5S Off", "长响"}),
            translated({"声光", "单光", "单声"}), {});
        options.usesList[2] = false;
        break;
    case PermissionGroup:
        title("检线设定", "", "");
        use(translated({"禁止", "允许"}), {}, {});
        options.usesList[1] = options.usesList[2] = false;
        break;
    case NoGroup:
        break;
    }
    return options;
}

QStringList CDeviceOptionTexts::panelOutputModes()
{
    return translated({"脉冲输出", "持续输出"});
}

QStringList CDeviceOptionTexts::panelLineChecks()
{
    return translated({"检线关闭", "检线打开"});
}

// Both words are positions counted from 0: config3 1 with config4 0 gives "持续输出&检线关闭" before
// translation. One word outside its list makes the whole text "&&".
QString CDeviceOptionTexts::panelText(int config3, int config4)
{
    QString output;
    QString lineCheck;
    if (!entryAt(panelOutputModes(), config3, &output)
        || !entryAt(panelLineChecks(), config4, &lineCheck))
        return kNone;
    return output + QLatin1Char('&') + lineCheck;
}

QString CDeviceOptionTexts::deviceText(int projectType, const QString &deviceType, int config3,
                                       int config4)
{
    const Options options = optionsFor(projectType, deviceType);
    if (projectType == 240)
        return orvxText(options, deviceType.toInt(), config3);
    if (projectType == 250)
        return korText(korGroup(deviceType), options, config3, config4);
    return kNone;
}

// Matches whole stored values, so one that no case names reads as the first entry of each list.
// For type 1, 130 sets a and b to 1 and gives "灵敏度2级&Led关闭&", whose last field is the blank entry.
// For type 2, 135 sets b and c to 1 and gives "&Led关闭&差定温".
QString CDeviceOptionTexts::orvxText(const Options &options, int deviceType, int config3)
{
    int a = 0;
    int b = 0;
    int c = 0;
    switch (deviceType) {
    case 1: case 51: case 52:
        // Sensitivity level 1 or 2, plus 128 with the LED off.
        a = (config3 == 2 || config3 == 130) ? 1 : 0;
        b = (config3 == 129 || config3 == 130) ? 1 : 0;
        break;
    case 3:
        b = config3 == 129 ? 1 : 0;
        break;
    case 2:
        // Heat mode 8 fixed or 7 rate of rise, plus 128 with the LED off.
        if (config3 == 3)
            return kNone;
        b = (config3 == 136 || config3 == 135) ? 1 : 0;
        c = (config3 == 7 || config3 == 135) ? 1 : 0;
        break;
    default:
        return kNone;
    }
    return options.lists[0].value(a) + QLatin1Char('&') + options.lists[1].value(b)
        + QLatin1Char('&') + options.lists[2].value(c);
}

QString CDeviceOptionTexts::korText(KorGroup group, const Options &options, int config3,
                                    int config4)
{
    const QStringList &a = options.lists[0];
    const QStringList &b = options.lists[1];
    const QStringList &c = options.lists[2];
    QString first;
    QString second;
    QString third;
    switch (group) {
    case DetectorGroup:
        // The first word counts from 1 here. The second packs two values: the quotient by 128 is
        // the output position and the remainder the flash position, so 130 reads as 1 and 2,
        // "使能输出" and "2T". Remainders from 64 up lie past the flash list, and a negative word
        // makes at least one part negative; both give "&&".
        if (!entryAt(a, qint64(config3) - 1, &first) || !entryAt(b, config4 / 128, &second)
            || !entryAt(c, config4 % 128, &third))
            return kNone;
        return first + QLatin1Char('&') + second + QLatin1Char('&') + third;
    case OutputGroup:
        if (!entryAt(a, config4 / 128, &first) || !entryAt(b, config4 % 128, &second))
            return kNone;
        return first + QLatin1Char('&') + second;
    // Both words serve directly as positions from 0. The closing separator stands for the empty
    // third field.
    case ContactGroup:
    case SounderGroup:
        if (!entryAt(a, config3, &first) || !entryAt(b, config4, &second))
            return kNone;
        return first + QLatin1Char('&') + second + QLatin1Char('&');
    case InputOutputGroup: {
        // Codes above 10 carry bit 4 (checked only after start): 16, 17 are positions 3, 4.
        const int position = config3 <= 10 ? config3 : config3 - 13;
        // Words without an input text are refused here: 5 to 10 lie past the five entries, 11 and
        // 12 become -2 and -1, and 18 becomes 5.
        if (!entryAt(a, position, &first) || !entryAt(b, config4, &second))
            return kNone;
        return first + QLatin1Char('&') + second + QLatin1Char('&');
    }
    case PermissionGroup:
        // Counts from 1, so 2 is "允许", while 0 becomes position -1 and gives "&&".
        if (!entryAt(a, qint64(config3) - 1, &first))
            return kNone;
        return first + kNone;
    case NoGroup:
        break;
    }
    return kNone;
}

// Has to stay in step with korGroup and optionsFor: a code added here alone would be listed as
// having options and still get none.
QStringList CDeviceOptionTexts::typesWithOptions(int projectType)
{
    if (projectType == 240)
        return {"1", "51", "52", "3", "2"};
    if (projectType != 250)
        return {};
    return QStringList{"023", "050", "031", "032"} + kContactCodes
        + QStringList{"074", "153", "154", "155", "162", "180", "181", "182", "183", "184",
                      "185", "186", "190", "191", "192", "193", "194", "195", "196", "197",
                      "198", "199", "200", "201", "202", "203", "204", "205", "206", "207",
                      "208", "209", "082", "083", "084", "235"};
}
