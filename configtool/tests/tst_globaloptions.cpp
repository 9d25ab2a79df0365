/*
 * Pins down how CGlobal turns stored configuration words into option texts, finds an option's
 * position, and loads the lists and titles for the property editors. The results depend on the
 * project type held in the CConfig singleton, so slots that depend on it call setFamily first.
 * CGlobal is a singleton too: its lists, titles and panel codes last from one slot to the next,
 * and tests that check them clear or set them beforehand. The expected texts are Chinese literals,
 * so the file has to stay UTF-8.
 */
#include "CConfig.h"
#include "CGlobal.h"

#include <QtTest>

#include <climits>

class TestGlobalOptions : public QObject
{
    Q_OBJECT

private:
    static CGlobal *global() { return CGlobal::instance(); }
    // The value stays in force after the slot ends; a new slot that depends on the family must set
    // its own.
    static void setFamily(int projectType) { CConfig::instance()->m_nControllerType = projectType; }

private slots:
    void decodesOptionWords_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<int>("config3");
        QTest::addColumn<int>("config4");
        QTest::addColumn<QString>("text");

        // The second word packs two options: 128 enables the output, and the rest is the flash
        // position. 135 is 128 + 7, so enabled and 7T; the 191 further down is 128 + 63, so
        // enabled and 63T. The level is stored one above its position, so 2 is the second entry.
        QTest::newRow("250 023 level 2, enabled, 7T") << 250 << 0 << "023" << 2 << 135
                                                     << "灵敏度2级&使能输出&7T";
        QTest::newRow("250 050 level 1, disabled, no flash") << 250 << 0 << "050" << 1 << 0
                                                            << "灵敏度1级&禁止输出&不闪";
        // '&&' is three empty parts. One word that cannot be decoded empties the whole text: here
        // the level is 0, although 135 alone would be readable.
        QTest::newRow("250 023 level 0") << 250 << 0 << "023" << 0 << 135 << "&&";
        QTest::newRow("250 023 level 3") << 250 << 0 << "023" << 3 << 1 << "&&";
        // 256 is twice 128 and would point past the two entries of the output list.
        QTest::newRow("250 023 output bit out of list") << 250 << 0 << "023" << 1 << 256 << "&&";
        QTest::newRow("250 023 negative word") << 250 << 0 << "023" << 1 << -1 << "&&";
        // Here the first word is not used, and the text has two parts with a single '&', unlike
        // the rows that end in an empty third part.
        QTest::newRow("250 031 normal flash") << 250 << 0 << "031" << 0 << 1 << "禁止输出&正常";
        QTest::newRow("250 032 enabled 63T") << 250 << 0 << "032" << 0 << 191 << "使能输出&63T";
        QTest::newRow("250 072 closed, 30 s") << 250 << 0 << "072" << 1 << 30 << "常闭&30S&";
        QTest::newRow("250 193 open, 60 s") << 250 << 0 << "193" << 0 << 60 << "常开&60S&";
        // The delay list has 61 entries, 0 to 60, so 61 is the first value outside it, and the
        // valid contact setting is dropped with it.
        QTest::newRow("250 072 delay 61") << 250 << 0 << "072" << 0 << 61 << "&&";
        // Codes 16 and 3 give the same text, so a stored code is not simply a list position. 5 and
        // 12 lie between the accepted values and give empty parts.
        QTest::newRow("250 153 code 16") << 250 << 0 << "153" << 16 << 2
                                         << "常开，启动后检测&触点输出&";
        QTest::newRow("250 153 code 3") << 250 << 0 << "153" << 3 << 2 << "常开，启动后检测&触点输出&";
        QTest::newRow("250 209 code 17") << 250 << 0 << "209" << 17 << 0 << "常闭，启动后检测&持续输出&";
        QTest::newRow("250 074 code 5") << 250 << 0 << "074" << 5 << 0 << "&&";
        QTest::newRow("250 074 code 12") << 250 << 0 << "074" << 12 << 0 << "&&";
        QTest::newRow("250 083 long tone, sound only") << 250 << 0 << "083" << 3 << 2 << "长响&单声&";
        QTest::newRow("250 235 allowed") << 250 << 0 << "235" << 2 << 0 << "允许&&";
        QTest::newRow("250 235 level 0") << 250 << 0 << "235" << 0 << 0 << "&&";
        QTest::newRow("250 type without options") << 250 << 0 << "100" << 1 << 1 << "&&";
        QTest::newRow("250 Orvx code") << 250 << 0 << "1" << 1 << 0 << "&&";
        // For family 240 a single word holds everything: 130 is 128 + 2, with 128 for LED off and
        // 2 for the level.
        QTest::newRow("240 52 level 2, LED off") << 240 << 0 << "52" << 130 << 0 << "灵敏度2级&Led关闭&";
        // An unknown word falls back to the first level and a normal LED for this type, whereas
        // type 2 below answers word 3 with empty parts.
        QTest::newRow("240 52 unknown word") << 240 << 0 << "52" << 0 << 0 << "灵敏度1级&Led正常&";
        // The code 001 is treated like 1, so leading zeros do not matter here.
        QTest::newRow("240 001 LED off") << 240 << 0 << "001" << 129 << 0 << "灵敏度1级&Led关闭&";
        QTest::newRow("240 3 LED off") << 240 << 0 << "3" << 129 << 0 << "&Led关闭&";
        QTest::newRow("240 3 other") << 240 << 0 << "3" << 1 << 0 << "&Led正常&";
        // 7 and 8 select the two heat modes, and adding 128 turns the LED off: 135 is 128 + 7 and
        // 136 is 128 + 8.
        QTest::newRow("240 2 rate of rise") << 240 << 0 << "2" << 7 << 0 << "&Led开启&差定温";
        QTest::newRow("240 2 fixed, LED off") << 240 << 0 << "2" << 136 << 0 << "&Led关闭&定温";
        QTest::newRow("240 2 both") << 240 << 0 << "2" << 135 << 0 << "&Led关闭&差定温";
        QTest::newRow("240 2 word 3") << 240 << 0 << "2" << 3 << 0 << "&&";
        QTest::newRow("240 KorSeries code") << 240 << 0 << "023" << 1 << 0 << "&&";
        QTest::newRow("other family") << 31 << 0 << "023" << 1 << 0 << "&&";
        // Mode 1 describes panel outputs. The device type is empty, both families decode the
        // words, and the positions count from 0 in both lists.
        QTest::newRow("panel output") << 250 << 1 << "" << 1 << 0 << "持续输出&检线关闭";
        QTest::newRow("panel output, Orvx") << 240 << 1 << "" << 0 << 1 << "脉冲输出&检线打开";
        QTest::newRow("panel out of list") << 250 << 1 << "" << 2 << 0 << "&&";
        // The level and permission words are stored one above their position:
        // the lowest integer a database can hold must not wrap round.
        QTest::newRow("250 023 lowest level word") << 250 << 0 << "023" << INT_MIN << 135 << "&&";
        QTest::newRow("250 235 lowest word") << 250 << 0 << "235" << INT_MIN << 0 << "&&";
        QTest::newRow("250 023 lowest option word") << 250 << 0 << "023" << 1 << INT_MIN << "&&";
        QTest::newRow("unknown mode") << 250 << 2 << "023" << 1 << 0 << "&&";
    }

    void decodesOptionWords()
    {
        QFETCH(int, projectType);
        QFETCH(int, mode);
        QFETCH(QString, deviceType);
        QFETCH(int, config3);
        QFETCH(int, config4);
        QFETCH(QString, text);
        setFamily(projectType);
        // The words are passed as decimal strings, so the numbers in the table, including INT_MIN,
        // have to be parsed back before they are decoded.
        QCOMPARE(global()->devicePropertyText(mode, deviceType, QString::number(config3),
                                              QString::number(config4)),
                 text);
    }

    void findsOptionPositions_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("editor");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");

        QTest::newRow("250 editor 2 output enable") << 250 << 0 << 2 << "023" << "使能输出" << 1;
        // The text belongs to the second list but editor 1 searches the first. Family 250 answers
        // a failed search with 0, which cannot be told from a match on the first entry.
        QTest::newRow("250 editor 1 text of list B") << 250 << 0 << 1 << "023" << "使能输出" << 0;
        QTest::newRow("250 flash 5T") << 250 << 0 << 3 << "050" << "5T" << 5;
        QTest::newRow("250 delay") << 250 << 0 << 2 << "161" << "42S" << 42;
        QTest::newRow("250 input mode") << 250 << 0 << 1 << "186" << "自回答" << 2;
        QTest::newRow("250 unknown type") << 250 << 0 << 1 << "100" << "常开" << 0;
        QTest::newRow("240 LED") << 240 << 0 << 2 << "1" << "Led关闭" << 1;
        QTest::newRow("240 heat mode") << 240 << 0 << 3 << "2" << "差定温" << 1;
        // Family 240 answers -1 when nothing is found, unlike the 0 of family 250, so callers have
        // to be ready for both.
        QTest::newRow("240 empty text") << 240 << 0 << 1 << "3" << "" << -1;
        QTest::newRow("240 unknown type") << 240 << 0 << 1 << "5" << "灵敏度1级" << -1;
        // Editor 0 finds texts of either panel list: this one comes from the line check list and
        // the next from the output mode list, and both are at position 1.
        QTest::newRow("panel line check") << 250 << 1 << 0 << "" << "检线打开" << 1;
        QTest::newRow("panel output mode") << 250 << 1 << 0 << "" << "持续输出" << 1;
        QTest::newRow("panel unknown text") << 250 << 1 << 0 << "" << "x" << 0;
        QTest::newRow("unknown mode") << 240 << 3 << 1 << "1" << "Led关闭" << 0;
    }

    void findsOptionPositions()
    {
        QFETCH(int, projectType);
        QFETCH(int, mode);
        QFETCH(int, editor);
        QFETCH(QString, deviceType);
        QFETCH(QString, text);
        QFETCH(int, index);
        setFamily(projectType);
        QCOMPARE(global()->propertyOptionIndex(mode, editor, deviceType, text), index);
    }

    void loadsListsAndTitles_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("titles");
        // The sizes match the ranges decoded above: 2 levels, 2 output states and 64 flash
        // settings.
        QTest::newRow("250 detector") << 250 << "023" << QList<int>{2, 2, 64}
                                      << QStringList{"灵敏度级别", "输出使能", "闪光设置"};
        // A type with fewer than three options gets an empty string for each unused title,
        // replacing the old one.
        QTest::newRow("250 strobe") << 250 << "031" << QList<int>{2, 64, 0}
                                    << QStringList{"输出使能", "闪光设置", ""};
        QTest::newRow("250 contact") << 250 << "188" << QList<int>{2, 61, 0}
                                     << QStringList{"输入设定", "输入延时", ""};
        QTest::newRow("250 module") << 250 << "155" << QList<int>{5, 3, 0}
                                    << QStringList{"输入设定", "输出", ""};
        QTest::newRow("250 sounder") << 250 << "084" << QList<int>{4, 3, 0}
                                     << QStringList{"声模式", "工作模式", ""};
        QTest::newRow("250 line check") << 250 << "235" << QList<int>{2, 0, 0}
                                        << QStringList{"检线设定", "", ""};
        // With no options at all, the titles are left as they were, so t1 to t3 survive. Family
        // 240 also leaves them alone while it fills the lists.
        QTest::newRow("250 no options keeps titles") << 250 << "100" << QList<int>{0, 0, 0}
                                                     << QStringList{"t1", "t2", "t3"};
        QTest::newRow("240 detector") << 240 << "51" << QList<int>{2, 2, 1}
                                      << QStringList{"t1", "t2", "t3"};
        QTest::newRow("240 heat") << 240 << "002" << QList<int>{1, 2, 2}
                                  << QStringList{"t1", "t2", "t3"};
    }

    void loadsListsAndTitles()
    {
        QFETCH(int, projectType);
        QFETCH(QString, deviceType);
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, titles);
        setFamily(projectType);
        CGlobal *g = global();
        // Loading appends, so entries from the previous row would be counted too. The marker
        // titles set below show whether the call wrote to them.
        g->m_listOptionA.clear();
        g->m_listOptionB.clear();
        g->m_listOptionC.clear();
        g->m_strPropertyTitle1 = QStringLiteral("t1");
        g->m_strPropertyTitle2 = QStringLiteral("t2");
        g->m_strPropertyTitle3 = QStringLiteral("t3");
        g->loadPropertyOptions(0, deviceType);
        QCOMPARE((QList<int>{g->m_listOptionA.size(), g->m_listOptionB.size(), g->m_listOptionC.size()}),
                 sizes);
        QCOMPARE((QStringList{g->m_strPropertyTitle1, g->m_strPropertyTitle2, g->m_strPropertyTitle3}),
                 titles);
    }

    void loadingOnlyAppends()
    {
        setFamily(250);
        CGlobal *g = global();
        g->m_listPanelOption1.clear();
        g->m_listPanelOption2.clear();
        // Two calls in a row give the entries twice. Callers that want a fresh list must clear it
        // themselves.
        g->loadPropertyOptions(1, QString());
        g->loadPropertyOptions(1, QString());
        QCOMPARE(g->m_listPanelOption1,
                 (QStringList{"脉冲输出", "持续输出", "脉冲输出", "持续输出"}));
        QCOMPARE(g->m_listPanelOption2.size(), 4);
    }

    void listsTypesWithOptions()
    {
        setFamily(240);
        QCOMPARE(global()->propertyOptionList(), (QStringList{"1", "51", "52", "3", "2"}));
        setFamily(250);
        const QStringList kor = global()->propertyOptionList();
        // The 47 entries include 192 twice, so the count is one more than it would be without that
        // repeat. Code that looks a type up by position gets the first of the two.
        QCOMPARE(kor.size(), 47);
        QCOMPARE(kor.count(QStringLiteral("192")), 2);
        QCOMPARE(kor.first(), QStringLiteral("023"));
        QCOMPARE(kor.last(), QStringLiteral("235"));
        setFamily(31);
        QVERIFY(global()->propertyOptionList().isEmpty());
    }

    void keepsPanelCodes()
    {
        global()->mulDevPropertyCode(1, QStringLiteral("011"), 1, 0, 0);
        QCOMPARE(global()->m_nPanelCode1, 1);
        QCOMPARE(global()->m_nPanelCode2, 0);
        // The third and fourth arguments replace the two stored codes; the 5 at the end shows up
        // in neither.
        global()->mulDevPropertyCode(1, QStringLiteral("011"), 0, 1, 5);
        QCOMPARE(global()->m_nPanelCode1, 0);
        QCOMPARE(global()->m_nPanelCode2, 1);
        // Only the multi-line panel editors (mode 1) store codes.
        global()->mulDevPropertyCode(0, QStringLiteral("023"), 7, 8, 0);
        QCOMPARE(global()->m_nPanelCode1, 0);
        QCOMPARE(global()->m_nPanelCode2, 1);
    }
};

// This creates a QCoreApplication but no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestGlobalOptions)
#include "tst_globaloptions.moc"
