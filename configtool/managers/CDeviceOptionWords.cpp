/*
 * Encodes option texts by their position: each text is searched in a list from CDeviceOptionTexts,
 * and the indexes found are combined into numbers. The order of those lists is therefore part of
 * the stored format. encode() picks the formulas by controller type, and a Lookup made for the
 * call records whether a text was missing. typeDefaults() goes the other way round and supplies
 * starting texts, which encode() recognises only if they equal an option exactly.
 */
#include "CDeviceOptionWords.h"

#include "CDeviceOptionTexts.h"

#include <QCoreApplication>

namespace {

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

// The option lists are asked for by a code of at least three digits, so 1 becomes "001" and 74
// becomes "074".
QString code3(int deviceType)
{
    return QString::number(deviceType).rightJustified(3, QLatin1Char('0'));
}

// Looks texts up in their lists and remembers whether every one was found.
class Lookup
{
public:
    // A miss returns -1 and clears the flag for good, so several lookups can be made first and
    // known() asked once after them. Each encoding needs a fresh Lookup.
    int operator()(const QStringList &list, const QString &text)
    {
        const int index = list.indexOf(text);
        if (index < 0)
            m_bKnown = false;
        return index;
    }
    bool known() const { return m_bKnown; }

private:
    bool m_bKnown = true;
};

QStringList pair(int config3, int config4)
{
    return {QString::number(config3), QString::number(config4)};
}

CDeviceOptionWords::Encoding encodeOrvx(int deviceType, const QString &text5, const QString &text6,
                                        const QString &text7)
{
    const CDeviceOptionTexts::Options options = CDeviceOptionTexts::optionsFor(240, code3(deviceType));
    Lookup index;
    CDeviceOptionWords::Encoding result;
    switch (deviceType) {
    case 1:
    case 51:
    case 52: {
        const int level = index(options.lists[0], text5);
        const int ledOff = index(options.lists[1], text6);
        // The level counts from 1 and the LED choice adds 128: the second level with the second
        // LED option gives 1 + 1 + 128 = 130. After a miss the sum is not used, as the -1 would
        // distort it.
        result.words = index.known() ? pair(level + 1 + 128 * ledOff, 0) : pair(0, 0);
        break;
    }
    case 2: {
        const int ledOff = index(options.lists[1], text6);
        // The first option gives 8 and a later one 7, so with the second LED option the word is
        // 136 or 135. A miss (-1) would also pick 7, which is why known() decides before the sum
        // is used.
        const int rateOfRise = index(options.lists[2], text7);
        // Only the four pairs of LED and heat mode name a setting.
        result.words = index.known() ? pair((rateOfRise ? 7 : 8) + 128 * ledOff, 0) : QStringList{"0"};
        break;
    }
    case 3: {
        const int ledOff = index(options.lists[1], text6);
        // The word is 1 or 129; columns 5 and 7 are not looked up, so their texts cannot make the
        // result unknown.
        result.words = index.known() ? pair(1 + 128 * ledOff, 0) : pair(0, 0);
        break;
    }
    // No lookup is made here, so the words stay empty while known stays true.
    default:
        break;
    }
    result.known = index.known();
    return result;
}

// KorSeries words follow the formulas even for a text that is not found (it
// counts as index -1); the caller learns of it through known.
CDeviceOptionWords::Encoding encodeKor(int deviceType, const QString &text5, const QString &text6,
                                       const QString &text7)
{
    const QString code = code3(deviceType);
    const CDeviceOptionTexts::Options options = CDeviceOptionTexts::optionsFor(250, code);
    Lookup index;
    CDeviceOptionWords::Encoding result;
    switch (CDeviceOptionTexts::korGroup(code)) {
    case CDeviceOptionTexts::DetectorGroup: {
        const int level = index(options.lists[0], text5);
        const int enable = index(options.lists[1], text6);
        const int flash = index(options.lists[2], text7);
        // The third level, second enable option and second flash option give "3" and "129". A
        // level that is not found gives 0 as the first word.
        result.words = pair(level + 1, 128 * enable + flash);
        break;
    }
    case CDeviceOptionTexts::OutputGroup: {
        // Here the enable and flash choices sit one column further left than in the detector
        // group, but they form the second word in the same way.
        const int enable = index(options.lists[0], text5);
        const int flash = index(options.lists[1], text6);
        result.words = pair(0, 128 * enable + flash);
        break;
    }
    case CDeviceOptionTexts::ContactGroup:
    case CDeviceOptionTexts::SounderGroup: {
        const int first = index(options.lists[0], text5);
        const int second = index(options.lists[1], text6);
        // The bare indexes are the words, so a text that is not found shows up as "-1".
        result.words = pair(first, second);
        break;
    }
    case CDeviceOptionTexts::InputOutputGroup: {
        bool known = true;
        result.words = CDeviceOptionWords::encodeIoModes(text5, text6, &known);
        result.known = known;
        // encodeIoModes() does its lookups with a Lookup of its own. Leaving through the end of
        // this function would overwrite its answer with that of the unused one here, which is
        // always true.
        return result;
    }
    case CDeviceOptionTexts::PermissionGroup:
        // A miss gives -1 + 1 = 0, so only known tells it from a regular word.
        result.words = pair(index(options.lists[0], text5) + 1, 0);
        break;
    case CDeviceOptionTexts::NoGroup:
        break;
    }
    result.known = index.known();
    return result;
}

} // namespace

// A controller type other than the two below gets no words, and known stays true because nothing
// was looked up.
CDeviceOptionWords::Encoding CDeviceOptionWords::encode(int controllerType, int deviceType,
                                                        const QString &text5, const QString &text6,
                                                        const QString &text7)
{
    if (controllerType == 240)
        return encodeOrvx(deviceType, text5, text6, text7);
    if (controllerType == 250)
        return encodeKor(deviceType, text5, text6, text7);
    return {};
}

QStringList CDeviceOptionWords::encodeIoModes(const QString &inputMode, const QString &outputMode,
                                              bool *known)
{
    // Every input/output device uses the lists of code 074, whatever its own code is.
    const CDeviceOptionTexts::Options options = CDeviceOptionTexts::optionsFor(250, QStringLiteral("074"));
    Lookup index;
    // Indexes 0 to 2 are sent as they are, while 3 becomes 16 and 4 becomes 17. A miss stays -1.
    const int input = index(options.lists[0], inputMode);
    const int output = index(options.lists[1], outputMode);
    if (known)
        *known = index.known();
    // The last two inputs are checked only after start: bit 4 set.
    return pair(input <= 2 ? input : input + 13, output);
}

// The list holds three entries in every case, with an empty text for an unused column, so a caller
// can take them by position.
QStringList CDeviceOptionWords::typeDefaults(int controllerType, int deviceType)
{
    if (controllerType == 240) {
        switch (deviceType) {
        case 1:
        case 51:
        case 52:
            return {tr("灵敏度1级"), tr("Led正常"), QString()};
        case 2:
            return {QString(), tr("Led开启"), tr("定温")};
        case 3:
            return {QString(), tr("Led正常"), QString()};
        default:
            return {QString(), QString(), QString()};
        }
    }
    switch (CDeviceOptionTexts::korGroup(code3(deviceType))) {
    case CDeviceOptionTexts::DetectorGroup:
        return translated({"灵敏度2级", "禁止输出", "正常"});
    case CDeviceOptionTexts::OutputGroup:
        return {tr("禁止输出"), tr("正常"), QString()};
    case CDeviceOptionTexts::ContactGroup:
        return {tr("常开"), QStringLiteral("0S"), QString()};
    case CDeviceOptionTexts::InputOutputGroup:
        return {tr("常开，随时检测"), tr("持续输出"), QString()};
    case CDeviceOptionTexts::SounderGroup:
        return {tr("0.25S On 0.55 Off"), tr("声光"), QString()};
    case CDeviceOptionTexts::PermissionGroup:
        return {tr("禁止"), QString(), QString()};
    case CDeviceOptionTexts::NoGroup:
        break;
    }
    return {QString(), QString(), QString()};
}

// A text starting with "074" gives 74; code3() restores the zeros where the option lists need
// them.
int CDeviceOptionWords::typeCode(const QString &deviceTypeText)
{
    return deviceTypeText.left(3).toInt();
}
