/*
 * Feeds tables of texts to the functions of CDeviceOptionWords and compares the strings they
 * return with literal words. Each test slot gets its rows from the _data function of the same
 * name, so a column name has to agree in addColumn, QFETCH and QTEST. Choices run from three
 * column texts through encode to a word list and a known flag. The defaults test chains two
 * functions, typeDefaults and then encode, so for the listed types a change in one that does not
 * suit the other shows up here.
 */
#include "CDeviceOptionWords.h"

#include <QtTest>

// Every choice the property columns offer turns into the words the controller
// stores, and every type's starting texts turn into that type's reset words.
class TestDeviceOptionWords : public QObject
{
    Q_OBJECT

private slots:
    void encodesChoices_data();
    void encodesChoices();
    void inputOutputCodes_data();
    void inputOutputCodes();
    void typeDefaultsEncodeToTheirResetWords_data();
    void typeDefaultsEncodeToTheirResetWords();
    void typeCodeOfATypeText_data();
    void typeCodeOfATypeText();
};

void TestDeviceOptionWords::encodesChoices_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text5");
    QTest::addColumn<QString>("text6");
    QTest::addColumn<QString>("text7");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("known");

    const QString none;
    // Streams the values in the same order as the addColumn calls, which Qt Test requires. The
    // flag defaults to true, so only rows with unrecognised texts spell out false. A type without
    // options also counts as known, with an empty word list.
    auto row = [&](const char *name, int family, int type, const QString &a, const QString &b,
                   const QString &c, const QStringList &words, bool known = true) {
        QTest::newRow(name) << family << type << a << b << c << words << known;
    };
    // Orvx series: config3 only, bit 7 for the LED off.
    row("240 smoke level 1 led on", 240, 1, "灵敏度1级", "Led正常", none, {"1", "0"});
    // Level 2 gives 2 and the switched-off LED adds 128, so config3 becomes 130.
    row("240 smoke level 2 led off", 240, 1, "灵敏度2级", "Led关闭", none, {"130", "0"});
    row("240 type 51 level 2", 240, 51, "灵敏度2级", "Led正常", none, {"2", "0"});
    row("240 type 52 level 1 led off", 240, 52, "灵敏度1级", "Led关闭", none, {"129", "0"});
    // Type 2 takes its number from text7, 7 for 差定温 and 8 for 定温. The LED off adds 128 again: 128
    // + 8 = 136 and 128 + 7 = 135.
    row("240 heat fixed led on", 240, 2, none, "Led开启", "定温", {"8", "0"});
    row("240 heat rate led on", 240, 2, none, "Led开启", "差定温", {"7", "0"});
    row("240 heat fixed led off", 240, 2, none, "Led关闭", "定温", {"136", "0"});
    row("240 heat rate led off", 240, 2, none, "Led关闭", "差定温", {"135", "0"});
    row("240 type 3 led on", 240, 3, none, "Led正常", none, {"1", "0"});
    row("240 type 3 led off", 240, 3, none, "Led关闭", none, {"129", "0"});
    row("240 type 5 has none", 240, 5, none, none, none, {});
    row("240 unknown sensitivity", 240, 1, "灵敏度9级", "Led正常", none, {"0", "0"}, false);
    // Type 2 knows "Led开启" where type 1 uses "Led正常", so this pair matches nothing. The list then
    // holds one word instead of two, which is why a caller has to look at known before it indexes
    // words.
    row("240 heat unknown pair", 240, 2, none, "Led正常", "定温", {"0"}, false);
    // KorSeries detectors: sensitivity in config3, output enable and flash in config4.
    row("250 023 level 2 enabled 5T", 250, 23, "灵敏度2级", "使能输出", "5T", {"2", "133"});
    row("250 023 level 1 disabled still", 250, 23, "灵敏度1级", "禁止输出", "不闪", {"1", "0"});
    row("250 050 normal flash", 250, 50, "灵敏度1级", "禁止输出", "正常", {"1", "1"});
    row("250 050 63T", 250, 50, "灵敏度1级", "禁止输出", "63T", {"1", "63"});
    // Types 31 and 32 have no sensitivity, so the enable text moves up to text5 and the flash text
    // to text6, while config3 stays 0.
    row("250 031 enabled normal", 250, 31, "使能输出", "正常", none, {"0", "129"});
    row("250 032 disabled 2T", 250, 32, "禁止输出", "2T", none, {"0", "2"});
    row("250 072 closed 60S", 250, 72, "常闭", "60S", none, {"1", "60"});
    row("250 193 open 0S", 250, 193, "常开", "0S", none, {"0", "0"});
    // The 17 is 1 for normally closed plus 16 for checking only after the start.
    row("250 074 closed after start pulse", 250, 74, "常闭，启动后检测", "脉冲输出", none, {"17", "1"});
    row("250 209 self answer contact", 250, 209, "自回答", "触点输出", none, {"2", "2"});
    row("250 083 long tone sound only", 250, 83, "长响", "单声", none, {"3", "2"});
    row("250 082 first tone both", 250, 82, "0.25S On 0.55 Off", "声光", none, {"0", "0"});
    row("250 235 allowed", 250, 235, "允许", none, none, {"2", "0"});
    row("250 235 forbidden", 250, 235, "禁止", none, none, {"1", "0"});
    row("250 100 has none", 250, 100, none, none, none, {});
    // Texts that are no option: the formulas still give words, marked unknown.
    row("250 023 unknown sensitivity", 250, 23, "x", "使能输出", "正常", {"0", "129"}, false);
    // A text that is not found counts as -1 in the sum, so config4 becomes -1 * 128 + 1 = -127.
    // Words like this are only recognisable as unusable by the known flag.
    row("250 031 unknown enable", 250, 31, "x", "正常", none, {"0", "-127"}, false);
    row("250 072 unknown delay", 250, 72, "常开", "61S", none, {"0", "-1"}, false);
    row("250 235 unknown permission", 250, 235, "x", none, none, {"0", "0"}, false);
    row("other family has none", 230, 1, "灵敏度1级", "Led正常", none, {});
}

void TestDeviceOptionWords::encodesChoices()
{
    QFETCH(int, family);
    QFETCH(int, type);
    QFETCH(QString, text5);
    QFETCH(QString, text6);
    QFETCH(QString, text7);
    const CDeviceOptionWords::Encoding encoding = CDeviceOptionWords::encode(family, type, text5, text6, text7);
    // QTEST compares with the data column of the given name, so the expected values need no QFETCH
    // of their own.
    QTEST(encoding.words, "words");
    QTEST(encoding.known, "known");
}

void TestDeviceOptionWords::inputOutputCodes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("open always") << "常开，随时检测" << "持续输出" << QStringList{"0", "0"};
    QTest::newRow("closed always") << "常闭，随时检测" << "脉冲输出" << QStringList{"1", "1"};
    QTest::newRow("self answer") << "自回答" << "触点输出" << QStringList{"2", "2"};
    // The input code is a sum: closed adds 1 and "after start" adds 16, which gives 0, 1, 16 and
    // 17. Self answer stands apart with the code 2.
    QTest::newRow("open after start") << "常开，启动后检测" << "持续输出" << QStringList{"16", "0"};
    QTest::newRow("closed after start") << "常闭，启动后检测" << "持续输出" << QStringList{"17", "0"};
    // The option texts contain the full-width comma. The same words with an ASCII comma have to
    // miss, and a miss is reported as -1 for input and output separately.
    QTest::newRow("ascii comma is not the option") << "常开,随时检测" << "x" << QStringList{"-1", "-1"};
}

void TestDeviceOptionWords::inputOutputCodes()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QTEST(CDeviceOptionWords::encodeIoModes(input, output), "codes");
}

void TestDeviceOptionWords::typeDefaultsEncodeToTheirResetWords_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("words");
    const QString none;
    auto row = [](const char *name, int family, int type, const QStringList &texts, const QStringList &words) {
        QTest::newRow(name) << family << type << texts << words;
    };
    row("240 1", 240, 1, {"灵敏度1级", "Led正常", none}, {"1", "0"});
    row("240 51", 240, 51, {"灵敏度1级", "Led正常", none}, {"1", "0"});
    row("240 52", 240, 52, {"灵敏度1级", "Led正常", none}, {"1", "0"});
    row("240 2", 240, 2, {none, "Led开启", "定温"}, {"8", "0"});
    row("240 3", 240, 3, {none, "Led正常", none}, {"1", "0"});
    row("240 4", 240, 4, {none, none, none}, {});
    row("250 23", 250, 23, {"灵敏度2级", "禁止输出", "正常"}, {"2", "1"});
    row("250 50", 250, 50, {"灵敏度2级", "禁止输出", "正常"}, {"2", "1"});
    row("250 31", 250, 31, {"禁止输出", "正常", none}, {"0", "1"});
    row("250 161", 250, 161, {"常开", "0S", none}, {"0", "0"});
    row("250 185", 250, 185, {"常开，随时检测", "持续输出", none}, {"0", "0"});
    row("250 84", 250, 84, {"0.25S On 0.55 Off", "声光", none}, {"0", "0"});
    row("250 235", 250, 235, {"禁止", none, none}, {"1", "0"});
    row("250 100", 250, 100, {none, none, none}, {});
    // typeDefaults treats a family it does not know like 250, whereas encode returns no words for
    // family 230. The test below has to bridge that difference.
    row("other family counts as 250", 230, 23, {"灵敏度2级", "禁止输出", "正常"}, {"2", "1"});
}

void TestDeviceOptionWords::typeDefaultsEncodeToTheirResetWords()
{
    QFETCH(int, family);
    QFETCH(int, type);
    QFETCH(QStringList, texts);
    const QStringList defaults = CDeviceOptionWords::typeDefaults(family, type);
    // A mismatch ends the test here. The indexing below uses the row's own list, so each row has
    // to hold exactly three texts, even for a type without options.
    QCOMPARE(defaults, texts);
    // Passing 230 straight to encode would give an empty list, so a family other than 240 is
    // encoded as the 250 whose defaults it received.
    const int encodingFamily = family == 240 ? 240 : 250;
    const auto encoding = CDeviceOptionWords::encode(encodingFamily, type, texts[0], texts[1], texts[2]);
    QTEST(encoding.words, "words");
    QVERIFY(encoding.known);
}

void TestDeviceOptionWords::typeCodeOfATypeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // The leading zero does not make the number octal: "023" has to give 23, not 19. Text without
    // a leading number gives 0, as does an empty text.
    QTest::newRow("catalogue text") << "023-感烟" << 23;
    QTest::newRow("bare code") << "235" << 235;
    QTest::newRow("not a number") << "abc-x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestDeviceOptionWords::typeCodeOfATypeText()
{
    QFETCH(QString, text);
    QTEST(CDeviceOptionWords::typeCode(text), "code");
}

QTEST_GUILESS_MAIN(TestDeviceOptionWords)
#include "tst_deviceoptionwords.moc"
