/*
 * Checks the translation between CFormula objects and two texts: the compact record, which must
 * also read back, and the readable display line. The slots come in pairs: a _data slot fills a
 * table, and the slot it is named after runs once per row, fetching the columns by name. Formulas
 * are written in the FormulaNotation text, so parseFormula builds the object to encode and
 * describe turns a decoded one back into a string that can be compared. Rows share no formula; the
 * test slots build their own.
 */
#include "CFormula.h"
#include "CFormulaDisplayText.h"
#include "CFormulaText.h"
#include "FormulaNotation.h"

#include <QtTest>

#include <memory>

using namespace FormulaNotation;

namespace {

// The notation is type|inputs|outputs, with 'x' between terms, '+' between groups and ';' between
// outputs. An element lists kind, state, first zone, first device, last zone, last device, step,
// delay and 'n' for neighbour; trailing fields may be left out. So 13:7:000012::000014::0:30:n is
// kind 13, state 7, zones 12 to 14 without devices, step 0 and a delay of 30.
const QString kWorkedExample = QStringLiteral(
    "1|11:0:000012:05::x11:55:000012:06::+960:48:8:30::|13:7:000012::000014::0:30:n;901:1:2:7:::0:3");

} // namespace

class tst_FormulaText : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void recordFields_data();
    void recordFields();
    void steppedElementsSurviveRoundTrips_data();
    void steppedElementsSurviveRoundTrips();
    void malformedTermsAreDroppedWhole_data();
    void malformedTermsAreDroppedWhole();
    void displayText_data();
    void displayText();
};

void tst_FormulaText::encode_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("code");
    // Input 11:0:000012:05 becomes 12,5,11: zone, device, kind, without leading zeros. State 55
    // puts 'l' in front, and the output over whole zones writes 0 for a missing device, giving
    // 12,0,14,0,13 and then n30s.
    QTest::newRow("worked example") << 250 << kWorkedExample
                                    << "12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;";
    // The 'r' behind the type turns '=' into '><='. That still holds a single '=', so the split
    // between inputs and outputs works as before.
    QTest::newRow("restorable") << 250 << "1r|11:0:000012:05::|13:6:000001:::" << "12,5,11><=1,0,13,g;";
    // The letter of a state depends on the family. Here 7 is 't', 4 is 'k' and 2 has none; the 240
    // row below writes 3 as 't', 8 as 'k' and 4 without a letter.
    QTest::newRow("mixed letters, KorSeries")
        << 250 << "100|11:1:000001:01::x11:7:000001:02::x11:6:000001:03::x11:4:000001:04::x11:2:000001:05::x11:55:000001:06::|"
        << "f1,1,11xt1,2,11xa1,3,11xk1,4,11x1,5,11xl1,6,11=";
    QTest::newRow("mixed letters, Orvx") << 240 << "100|11:3:000001:01::x11:8:000001:02::x11:4:000001:03::|"
                                         << "t1,1,11xk1,2,11x1,3,11=";
    // The empty last zone means that both ends lie in zone 12. The record spells out both ends, so
    // the zone appears twice.
    QTest::newRow("device range in a zone") << 250 << "1|13:0:000012:03::09|" << "12,3,12,9,13=";
    QTest::newRow("zone range with step") << 250 << "1|13:0:000012::000015::2|" << "12,0,15,0,13,2=";
    QTest::newRow("special inputs") << 250 << "100|900:40:2:7::x902:51:999999:05::x903:6:900001:00::x950:11:0:0::x951:16:0:0::|"
                                    << "h2,7xu5xpxrxj=";
    QTest::newRow("no inputs") << 250 << "1||904:8:000001:::" << "=1,0,904,e;";
    QTest::newRow("no outputs, restorable") << 250 << "3r|11:0:000001:01::|" << "1,1,11><=";
    // An output without a zone gets 0,0 in front of its kind, as 906 does. A step comes after the
    // action: 905 with state 8 and step 2 gives 1,0,905,e,2.
    QTest::newRow("output actions") << 250 << "1||13:6:000001:01::;13:9:000001:02::;13:8:000001:03::;906:7:::::0:10;905:8:000001::::2"
                                    << "=1,1,13,g;1,2,13,d;1,3,13,e;0,0,906,10s;1,0,905,e,2;";
    QTest::newRow("LED steady") << 250 << "1||901:2:3:12:::0:1" << "=h3,12,c,1;";
    // Kinds 901 and 904 have no input term, but their separators stay, which leaves an empty term
    // before 'x' and an empty group after '+'.
    QTest::newRow("input kinds without a term") << 250 << "1|901:1:1:1::x11:0:000001:01::+904:0:1:1::|"
                                                << "x1,1,11+=";
}

void tst_FormulaText::encode()
{
    QFETCH(int, family);
    QFETCH(QString, formula);
    // The caller owns what parseFormula returns. The unique_ptr also frees it when QTEST leaves
    // the function on a mismatch.
    std::unique_ptr<CFormula> f(parseFormula(formula));
    QTEST(CFormulaText(CFormulaCodes::forControllerType(family)).encode(*f), "code");
}

void tst_FormulaText::decode_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("formula");
    QTest::newRow("worked example") << 250 << 1 << "12,5,11xl12,6,11+z8:30=12,0,14,0,13,n30s;h2,7,b,3;=desc=t1=0"
                                    << kWorkedExample;
    QTest::newRow("restorable") << 250 << 1 << "12,5,11><=1,0,13,g;" << "1r|11:0:000012:05::|13:6:000001:::";
    // State 2 is written without a letter, so nothing in the record tells it from state 0, and
    // x1,5,11 reads back as 11:0.
    QTest::newRow("mixed, supervise comes back as 0") << 250 << 100 << "f1,1,11xt1,2,11xa1,3,11xk1,4,11x1,5,11xl1,6,11="
                                                      << "100|11:1:000001:01::x11:7:000001:02::x11:6:000001:03::x11:4:000001:04::x11:0:000001:05::x11:55:000001:06::|";
    QTest::newRow("mixed, Orvx codes") << 240 << 100 << "t1,1,11xk1,2,11xj=" << "100|11:3:000001:01::x11:8:000001:02::x951:12:0:0::|";
    // With devices given, equal zones are folded: 12,3,12,9 sets DevNum1 to 09 and leaves Zone1
    // empty, the same form the encode table starts from.
    QTest::newRow("device range keeps Zone1 empty") << 250 << 1 << "12,3,12,9,13=" << "1|13:0:000012:03::09|";
    // describe adds the delay after a step even when it is 0, hence ':2:0' here where the encode
    // table has ':2'.
    QTest::newRow("zone range with step") << 250 << 1 << "12,0,15,0,13,2=" << "1|13:0:000012::000015::2:0|";
    QTest::newRow("indicator button") << 250 << 100 << "u5=" << "100|902:51:999999:05::|";
    QTest::newRow("special inputs") << 250 << 100 << "h2,7xpxr=" << "100|900:40:2:7::x903:6:900001:00::x950:11:0:0::|";
    // The empty term before the first 'x' adds no element, while the empty group between the two
    // '+' is kept as a group without elements.
    QTest::newRow("empty terms and groups are numbered") << 250 << 1 << "x1,1,11++1,2,11=" << "1|11:0:000001:01::++11:0:000001:02::|";
    QTest::newRow("no inputs") << 250 << 1 << "=1,0,904,e;" << "1||904:8:000001:::";
    QTest::newRow("output ranges and step") << 250 << 1 << "=1,1,1,9,13,ng,3;1,0,906,10s;" << "1||13:6:000001:01::09:3:0:n;906:7:000001::::0:10";
    QTest::newRow("LED steady") << 250 << 1 << "=h3,12,c,1;" << "1||901:2:3:12:::0:1";
    QTest::newRow("stepped device without range") << 250 << 1 << "1,1,11,2=1,1,13,e,2;"
                                                  << "1|11:0:000001:01:::2:0|13:8:000001:01:::2:0";
    // Without devices the equal end zone has to stay. Folding it away would turn 1,0,1,0,11,2 into
    // a stepped element without a range, the form that the row above writes with four fields.
    QTest::newRow("stepped range of one whole zone keeps its end zone")
        << 250 << 1 << "1,0,1,0,11,2=1,0,1,0,13,e,2;" << "1|11:0:000001::000001::2:0|13:8:000001::000001::2:0";
}

void tst_FormulaText::decode()
{
    QFETCH(int, family);
    QFETCH(int, type);
    QFETCH(QString, record);
    CFormula f;
    // The record has no field for the type, so it comes from its own column and is set separately;
    // describe prints it as the first part.
    f.Type = static_cast<quint8>(type);
    QVERIFY(CFormulaText(CFormulaCodes::forControllerType(family)).decode(record, &f));
    QTEST(describe(f), "formula");
}

void tst_FormulaText::recordFields_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lifetime");
    QTest::newRow("worked example") << "12,5,11=1,0,13,g;=desc=t1=0" << true << "desc" << "t1" << 0;
    QTest::newRow("two fields") << "12,5,11=1,0,13,g;" << true << "" << "" << 0;
    QTest::newRow("quotes kept") << "=1,0,13,g;=it's \"x\"=o'k=12" << true << "it's \"x\"" << "o'k" << 12;
    QTest::newRow("no '='") << "abc" << false << "" << "" << 0;
    // Both element fields are empty here and 'xx' is no number. The record is still accepted, and
    // the lifetime falls back to 0.
    QTest::newRow("lifetime not a number") << "==d=t=xx" << true << "d" << "t" << 0;
}

void tst_FormulaText::recordFields()
{
    QFETCH(QString, record);
    QFETCH(bool, read);
    CFormula f;
    QCOMPARE(CFormulaText(CFormulaCodes::forControllerType(250)).decode(record, &f), read);
    if (!read) {
        // A record without '=' is refused and must leave no elements behind. The other columns
        // mean nothing for it, so the slot ends here.
        QVERIFY(f.Inputs.isEmpty() && f.Outputs.isEmpty());
        return;
    }
    QTEST(f.Description, "description");
    QTEST(f.Title, "title");
    QTEST(f.Lifetime, "lifetime");
}

void tst_FormulaText::steppedElementsSurviveRoundTrips_data()
{
    QTest::addColumn<QString>("formula");
    // What the device element editor stores for a stepped range of zone 1
    // to zone 1 (every device), and a stepped element without a range.
    QTest::newRow("stepped range of one whole zone") << "1|11:0:000001::000001::2|13:8:000001::000001::2";
    QTest::newRow("stepped device without range") << "1|11:0:000001:01:::2|13:8:000001:01:::2";
    QTest::newRow("stepped zones") << "1|11:0:000001::000009::2|13:8:000001::000009::2";
}

void tst_FormulaText::steppedElementsSurviveRoundTrips()
{
    QFETCH(QString, formula);
    const CFormulaText text(CFormulaCodes::forControllerType(250));
    std::unique_ptr<CFormula> sent(parseFormula(formula));
    // The baseline is describe's own text, not the formula column, because the two spell a step
    // differently ('2' against '2:0').
    const QString first = describe(*sent);
    // Download and upload, three times over.
    for (int trip = 1; trip <= 3; ++trip) {
        auto back = std::make_unique<CFormula>();
        back->Type = sent->Type;
        QVERIFY(text.decode(text.record(*sent), back.get()));
        QCOMPARE(describe(*back), first);
        // The next trip sends what this one read, so a small loss that shows up only on a second
        // encoding is caught as well.
        sent = std::move(back);
    }
}

void tst_FormulaText::malformedTermsAreDroppedWhole_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("formula");
    QTest::newRow("key without key number") << "h2=" << "100||";
    // Only the bad term goes: z8 lacks its minute, yet 1,1,11 in the same group is kept.
    QTest::newRow("timer without minute") << "z8x1,1,11=" << "100|11:0:000001:01::|";
    QTest::newRow("device type not a number") << "1,1,b'=" << "100||";
    // Six fields is the longest input in these tables, as in 1,0,1,0,11,2: two zone and device
    // pairs, kind and step. An output has the action as well, so the next row needs eight fields
    // to be too long.
    QTest::newRow("seven fields") << "1,1,1,1,11,2,3=" << "100||";
    QTest::newRow("eight output fields") << "=1,1,1,1,13,e,2,3;" << "100||";
    QTest::newRow("LED without colour") << "=h2,7,b;1,0,13,g;" << "100||13:6:000001:::";
    QTest::newRow("delay not a number") << "=1,0,13,'s;1,0,13,30s;" << "100||13:7:000001::::0:30";
    QTest::newRow("delay missing") << "=1,0,13,s;" << "100||";
    QTest::newRow("output without action") << "=1,0,13,q;" << "100||";
}

void tst_FormulaText::malformedTermsAreDroppedWhole()
{
    QFETCH(QString, record);
    CFormula f;
    f.Type = 100;
    // This has to be set up before decode. It swallows one matching warning and fails the row if
    // none comes, so a term dropped silently does not pass.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^formula term dropped:")));
    // decode returns true in spite of the dropped term: a malformed term does not make the record
    // unreadable.
    QVERIFY(CFormulaText(CFormulaCodes::forControllerType(250)).decode(record, &f));
    QTEST(describe(f), "formula");
}

void tst_FormulaText::displayText_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("text");
    const QString alarm = QStringLiteral("1|11:0:000012:05::x11:55:000012:06::|13:7:000012::000014::0:30:n");
    QTest::newRow("KorSeries alarm formula") << 250 << alarm
        << "Z:000012 D:05 011 x Dis Z:000012 D:06 011 = Z:000012 D:*~Z:000014 D:* 013 Neighbor 30s";
    QTest::newRow("Orvx type numbers") << 240 << alarm
        << "Z:000012 D:05 11 x Dis Z:000012 D:06 11 = Z:000012 D:*~Z:000014 D:* 13 Neighbor 30s";
    QTest::newRow("groups and restore") << 250 << "3r|11:0:000001:01::+12:0:000002:::|13:6:000003:01::"
                                        << "Z:000001 D:01 011 + Z:000002 D:* 012 <=> Z:000003 D:01 013 stop";
    // State 1 reads Alarm for kind 11 but Supervise for kind 22, because the word also depends on
    // what the callback returns for the kind (1 or 2). State 55 is DisableAlarm in this mixed
    // formula and Dis in the type 1 formula above.
    QTest::newRow("mixed events") << 250 << "100|11:1:000001:01::x22:1:000001:02::x11:55:000001:03::x11:7:000001:04::x11:6:000001:05::x11:4:000001:06::x11:2:000001:07::|"
        << "Alarm Z:000001 D:01 011 x Supervise Z:000001 D:02 022 x DisableAlarm Z:000001 D:03 011 x Trouble Z:000001 D:04 011 x "
           "Active Z:000001 D:05 011 x Start Z:000001 D:06 011 x Z:000001 D:07 011 =";
    // An element without any address reads All. A missing device becomes '*', and a missing end
    // zone is filled from the first zone, so 000001:03::09 shows Z:000001 on both sides of '~'.
    QTest::newRow("ranges and steps") << 250 << "1|11:0:000001:03::09:2|13:9:::::3;13:8:000001:::03"
        << "Z:000001 D:03~Z:000001 D:09 011 Step:2 = All 013 Step:3 disable Z:000001 D:*~Z:000001 D:03 013 enable";
    QTest::newRow("special inputs") << 250 << "100|900:40:2:7::x902:51:999999:5::x903:6:900001:00::x950:11:0:0::x951:16:0:0::x960:48:8:30::|"
        << "ZCP #2 No.7 BUTTON x BUTTON 05 x Input Point x Reset x Selfcheck x Timer 08:30 =";
    // State 9 reads disable, so the text ends with the 906 output, and 907 adds nothing to it. The
    // LED's last number, 3 or absent, is not shown either.
    QTest::newRow("special outputs") << 250 << "1||901:1:2:7:::0:3;901:2:2:8;904:7:::::0:5;905:6;906:9;907:6"
        << "= ZCP #2 No.7 LED blink ZCP #2 No.8 LED steady NAC1 5s NAC2 stop Fire Relay disable";
    QTest::newRow("no outputs, restorable") << 250 << "1r|11:0:000001:01::|" << "Z:000001 D:01 011 <=>";
}

void tst_FormulaText::displayText()
{
    QFETCH(int, family);
    QFETCH(QString, formula);
    std::unique_ptr<CFormula> f(parseFormula(formula));
    // Type 11 reports alarms, type 22 is supervised.
    const CFormulaDisplayText text(CFormulaCodes::forControllerType(family),
                                   [](int type) { return quint8(type == 11 ? 1 : 2); });
    QTEST(text.text(*f), "text");
}

// No application object is created, as nothing here needs an event loop. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(tst_FormulaText)
#include "tst_formulatext.moc"
