/*
 * Exercises the value classes CElement and CFormula, and CLinkage, the evaluator for fixed-width
 * formula text. The formula slots build elements by hand and ask what the classes derive from
 * them: the address form, whether the formula can restore itself, and which groups are marked. The
 * evaluator slots feed inputs one at a time and watch the remaining groups and the triggered flag.
 * No database, link or global setting is involved.
 */
#include "CFormula.h"
#include "CLinkage.h"
#include "FormulaCodes.h"

#include <QtTest>

#include <memory>

namespace {

// The caller gets a plain pointer and has to place it in a formula or a smart pointer. Omitted
// address parts stay empty strings, which is how the tests express a missing zone or device.
CElement *element(int kind, int state, const QString &zone0 = QString(), const QString &device0 = QString(),
                  const QString &zone1 = QString(), const QString &device1 = QString(), int step = 0)
{
    auto *e = new CElement;
    e->DevType = kind;
    e->State = static_cast<quint8>(state);
    e->Zone0 = zone0;
    e->DevNum0 = device0;
    e->Zone1 = zone1;
    e->DevNum1 = device1;
    e->Step = step;
    return e;
}

} // namespace

// The formula and element values and the fixed-width evaluator.
class tst_FormulaValues : public QObject
{
    Q_OBJECT

private slots:
    void newElementHasNoAddress()
    {
        const CElement e;
        QCOMPARE(e.addressKind(), 5);
        QVERIFY(!e.isAddressed());
        QCOMPARE(e.DelayTime, QStringLiteral("0"));
        const CFormula f;
        QCOMPARE(f.Id, -1);
        QCOMPARE(int(f.Type), 1);
    }

    // The kind follows from which parts are filled, and also from the step: zones 12 to 15 give 1,
    // but 4 with step 2. In these rows isAddressed is true just where Zone1 or DevNum1 is filled,
    // so a single device gives false although its kind is 3.
    void addressKind_data()
    {
        QTest::addColumn<QString>("zone0");
        QTest::addColumn<QString>("device0");
        QTest::addColumn<QString>("zone1");
        QTest::addColumn<QString>("device1");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("addressed");
        QTest::newRow("whole zone") << "000012" << "" << "" << "" << 0 << 0 << false;
        QTest::newRow("one device") << "000012" << "05" << "" << "" << 0 << 3 << false;
        QTest::newRow("device range") << "000012" << "05" << "" << "09" << 0 << 2 << true;
        QTest::newRow("stepped zone range") << "000012" << "" << "000015" << "" << 2 << 4 << true;
        QTest::newRow("zone range") << "000012" << "" << "000015" << "" << 0 << 1 << true;
        QTest::newRow("device without zone") << "0" << "3" << "" << "" << 0 << 0 << false;
        QTest::newRow("not numbers") << "ab" << "cd" << "" << "" << 0 << 5 << false;
        // With all four parts filled the kind is 0, the same as for a whole zone; isAddressed is
        // what separates the two rows.
        QTest::newRow("all four") << "000012" << "01" << "000013" << "02" << 0 << 0 << true;
    }

    void addressKind()
    {
        QFETCH(QString, zone0);
        QFETCH(QString, device0);
        QFETCH(QString, zone1);
        QFETCH(QString, device1);
        QFETCH(int, step);
        std::unique_ptr<CElement> e(element(1, 0, zone0, device0, zone1, device1, step));
        QTEST(e->addressKind(), "kind");
        QTEST(e->isAddressed(), "addressed");
    }

    // Types 3, 6 and 1 are answered by the type here: 3 needs no inputs, and 1 stays false even
    // with an element in state 6. For type 100 the elements count.
    void canAutoRestore_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("restorable");
        QTest::newRow("fault formula") << 3 << QList<int>{} << QList<int>{} << true;
        QTest::newRow("action formula") << 6 << QList<int>{11} << QList<int>{0} << true;
        QTest::newRow("alarm formula") << 1 << QList<int>{11} << QList<int>{6} << false;
        QTest::newRow("mixed with action") << 100 << QList<int>{11, 12} << QList<int>{1, 6} << true;
        QTest::newRow("mixed, alarms only") << 100 << QList<int>{11} << QList<int>{1} << false;
        // State 6 makes the earlier mixed row restorable, but here a 950 element follows it and
        // the answer is false.
        QTest::newRow("mixed with reset after action") << 100 << QList<int>{11, 950} << QList<int>{6, 11} << false;
        QTest::newRow("mixed with input point") << 100 << QList<int>{903, 11} << QList<int>{6, 8} << true;
    }

    void canAutoRestore()
    {
        QFETCH(int, type);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, states);
        CFormula f;
        f.Type = static_cast<quint8>(type);
        QList<CElement *> group;
        // kinds and states are read side by side, so a row must give both lists the same length.
        for (int i = 0; i < kinds.size(); ++i)
            group.append(element(kinds[i], states[i], "000001", "01"));
        f.Inputs.append(group);
        QTEST(f.canAutoRestore(), "restorable");
    }

    void cloneSharesNoElement()
    {
        auto *source = new CFormula;
        source->Id = 7;
        source->Title = QStringLiteral("t");
        source->LifetimeUsed = 3;
        source->IsExample = true;
        source->Inputs.append(QList<CElement *>{element(11, 0, "000001", "01"), element(11, 0, "000001", "02")});
        source->Inputs.append(QList<CElement *>{element(12, 0, "000002"), element(950, 11), element(960, 48, "8", "30")});
        source->Outputs.append(element(13, 7, "000003"));
        source->Outputs.first()->Step = 2;
        std::unique_ptr<CFormula> copy(source->clone());
        const CElement *firstSource = source->Inputs[0][0];
        // The source goes before the copy is read. If clone had copied only the pointers, the
        // checks below would read freed elements. firstSource is kept merely as an address to
        // compare and is not dereferenced.
        delete source;
        QCOMPARE(copy->Inputs.size(), 2);
        QCOMPARE(copy->Inputs[0].size(), 2);
        QCOMPARE(copy->Inputs[1].size(), 3);
        QVERIFY(copy->Inputs[0][0] != firstSource);
        QCOMPARE(copy->Inputs[1][2]->DevNum0, QStringLiteral("30"));
        QCOMPARE(copy->Id, 7);
        QCOMPARE(copy->LifetimeUsed, 3);
        QVERIFY(copy->IsExample);
        // This holds only if the Step of 2 set on the source's output was copied along with the
        // element.
        QVERIFY(copy->hasOutputStep());
    }

    // A group counts as marked when all its elements are: one of two is not enough. A formula
    // without groups has no marked group, but a group without elements counts as one, since
    // nothing in it is unmarked.
    void markedGroups()
    {
        CFormula f;
        QVERIFY(!f.hasMarkedGroup());
        f.Inputs.append(QList<CElement *>{element(11, 0), element(11, 0)});
        f.Inputs[0][0]->Marked = true;
        QVERIFY(!f.hasMarkedGroup());
        f.Inputs[0][1]->Marked = true;
        QVERIFY(f.hasMarkedGroup());
        CFormula empty;
        empty.Inputs.append(QList<CElement *>());
        QVERIFY(empty.hasMarkedGroup());
    }

    void fixedWidthGroupsAndOutputs()
    {
        // Inputs are 11 characters wide and outputs 14. Outputs follow each other without a
        // separator, so the width alone divides d from e. Within a group the 'x' is removed, and
        // the first group comes back as the 22 characters of a and b.
        const QString a = QStringLiteral("AAAAAAAAAAA"), b = QStringLiteral("BBBBBBBBBBB"),
                      c = QStringLiteral("CCCCCCCCCCC"), d = QStringLiteral("DDDDDDDDDDDDDD"),
                      e = QStringLiteral("EEEEEEEEEEEEEE");
        CLinkage linkage(1, 2, a + "x" + b + "+" + c + "=" + d + e);
        QCOMPARE(linkage.groups(), (QStringList{a + b, c}));
        QCOMPARE(linkage.outputs(), (QStringList{d, e}));
        QVERIFY(!linkage.isTriggered());
    }

    void fixedWidthFeeding()
    {
        const QString a = QStringLiteral("AAAAAAAAAAA"), b = QStringLiteral("BBBBBBBBBBB"),
                      c = QStringLiteral("CCCCCCCCCCC"), d = QStringLiteral("DDDDDDDDDDDDDD");
        const QString text = a + "x" + b + "+" + c + "=" + d;
        CLinkage single(1, 0, text);
        // c is a group of its own, so feeding it completes that group, returns the output and sets
        // the triggered flag. The flag stays set until resetTriggered.
        QCOMPARE(single.outputsFor(c), QStringList{d});
        QVERIFY(single.isTriggered());
        single.resetTriggered();
        QVERIFY(!single.isTriggered());

        CLinkage both(1, 0, text);
        both.feedInput(a);
        QVERIFY(!both.isTriggered());
        // Feeding a strikes it from its group, which then holds only b and now stands behind c.
        // Feeding b empties that group, and this triggers the formula.
        QCOMPARE(both.groups(), (QStringList{c, b}));
        both.feedInput(b);
        QVERIFY(both.isTriggered());
    }
};

QTEST_APPLESS_MAIN(tst_FormulaValues)
#include "tst_formulavalues.moc"
