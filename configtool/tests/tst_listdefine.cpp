/*
 * Checks the dialog that overwrites a block of character positions in the selected cells of a
 * table, with equal, rising or falling numbers. The static blockText is tested on single texts
 * first; the other tests build a Zones table, drive the dialog through its child widgets and read
 * the outcome from the model and the signals. Positions count from 0 and the end position belongs
 * to the block.
 */
#include "ListDefineDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// A one-column table of texts with the listed rows selected in list order.
struct Zones
{
    // Rows are selected one by one so that the selection keeps the order of the list, which
    // decides the cell that gets the first value. The model must be set before selecting, because
    // setModel gives the view its selection model.
    Zones(const QStringList &texts, const QList<int> &selected)
        : model(texts.size(), 1)
    {
        for (int row = 0; row < texts.size(); ++row)
            model.setData(model.index(row, 0), texts.at(row));
        view.setModel(&model);
        for (int row : selected)
            view.selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
    }
    QStringList texts() const
    {
        QStringList all;
        for (int row = 0; row < model.rowCount(); ++row)
            all << model.index(row, 0).data().toString();
        return all;
    }

    // Declared before the view, so it is destroyed after it: the view uses the model without
    // owning it.
    QStandardItemModel model;
    QTableView view;
};

// Finds a widget by type and object name and gives null if there is none. The callers use the
// result directly, so the names in the dialog and in these tests must change together.
template<typename T>
T *child(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

} // namespace

class TestListDefine : public QObject
{
    Q_OBJECT

private slots:
    void blockText_data();
    void blockText();
    void appliesToEverySelectedCell_data();
    void appliesToEverySelectedCell();
    void positionsStayInOrder();
    void startValueTakesDigitsOnly();
    void cancelChangesNothing();
};

void TestListDefine::blockText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("result");

    // The block 1 to 2 is two characters wide, so 7 is padded to 07 and replaces the last two: 3 +
    // 07.
    QTest::newRow("worked example, first") << "305" << 1 << 2 << qint64(7) << 3 << "307";
    QTest::newRow("worked example, second") << "412" << 1 << 2 << qint64(8) << 3 << "408";
    QTest::newRow("whole field") << "000123" << 0 << 5 << qint64(42) << 6 << "000042";
    QTest::newRow("star kept") << "00*123" << 0 << 5 << qint64(42) << 6 << "00*123";
    QTest::newRow("star kept, cut") << "00*12345" << 0 << 5 << qint64(1) << 6 << "00*123";
    // The block starts beyond the end of the text. The gap is not filled: 05 follows the 1
    // directly and gives 105, although the length is 6.
    QTest::newRow("short text") << "1" << 3 << 4 << qint64(5) << 6 << "105";
    QTest::newRow("value wider than block") << "123456" << 5 << 5 << qint64(10) << 6 << "123451";
    // A wider value pushes the rest to the right and the end is cut to the length: 12 + 10 + 456
    // is 1210456, cut to 121045.
    QTest::newRow("value wider in the middle") << "123456" << 2 << 2 << qint64(10) << 6 << "121045";
}

void TestListDefine::blockText()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(qint64, value);
    QFETCH(int, length);
    QFETCH(QString, result);
    QCOMPARE(ListDefineDialog::blockText(text, start, end, value, length), result);
}

void TestListDefine::appliesToEverySelectedCell_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("result");

    QTest::newRow("worked example") << 3 << QStringList{"305", "412"} << QList<int>{0, 1} << 1 << 2 << "7"
                                    << int(ListDefineDialog::Rising) << QStringList{"307", "408"};
    QTest::newRow("equal over the whole field") << 6 << QStringList{"000001", "000002", "000003"}
                                                << QList<int>{0, 1, 2} << 0 << 5 << "000001"
                                                << int(ListDefineDialog::Equal)
                                                << QStringList{"000001", "000001", "000001"};
    // The values would run 1, 0, -1; falling is held at 0 for the third cell.
    QTest::newRow("falling stops at 0") << 6 << QStringList{"000009", "000009", "000009"} << QList<int>{0, 1, 2}
                                        << 0 << 5 << "1" << int(ListDefineDialog::Falling)
                                        << QStringList{"000001", "000000", "000000"};
    // The cell with a star is skipped but still uses up its number: 10 goes to the first cell, 11
    // is spent on the second, 12 goes to the third.
    QTest::newRow("star cell kept, value advances") << 6 << QStringList{"000009", "00*009", "000009"}
                                                    << QList<int>{0, 1, 2} << 4 << 5 << "10"
                                                    << int(ListDefineDialog::Rising)
                                                    << QStringList{"000010", "00*009", "000012"};
    // Row 2 was selected first and gets 5, row 0 gets 6, and the unselected row 1 stays as it is.
    QTest::newRow("selection order, not row order") << 6 << QStringList{"000000", "000000", "000000"}
                                                    << QList<int>{2, 0} << 0 << 5 << "5"
                                                    << int(ListDefineDialog::Rising)
                                                    << QStringList{"000006", "000000", "000005"};
    // The second value is 10 in a block of one: 10 + 10 is 1010, cut to the length 3 as 101.
    QTest::newRow("block of one grows past nine") << 3 << QStringList{"100", "100"} << QList<int>{0, 1} << 2 << 2
                                                  << "9" << int(ListDefineDialog::Rising)
                                                  << QStringList{"109", "101"};
    QTest::newRow("empty start value counts as 0") << 6 << QStringList{"123456"} << QList<int>{0} << 0 << 1 << ""
                                                   << int(ListDefineDialog::Rising) << QStringList{"003456"};
}

void TestListDefine::appliesToEverySelectedCell()
{
    QFETCH(int, length);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, selected);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(QStringList, result);
    Zones zones(texts, selected);
    auto *dialog = new ListDefineDialog(&zones.view, QString(), length);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("按块修改"));
    // The block covers the whole field at first, so the start value shows the full text of the
    // first selected cell.
    QCOMPARE(child<QLineEdit>(*dialog, "edtStart")->text(), texts.at(selected.first()));
    QSignalSpy updates(dialog, &ListDefineDialog::sendUpdate);
    QSignalSpy befores(dialog, &ListDefineDialog::sendBeforeUpdate);
    child<QComboBox>(*dialog, "cmbEnd")->setCurrentIndex(end);
    child<QComboBox>(*dialog, "cmbStart")->setCurrentIndex(start);
    // The mode is used as a combo index, so the entries must stand in the order of the enumerator
    // values.
    child<QComboBox>(*dialog, "cmbMode")->setCurrentIndex(mode);
    // Set after both positions, because changing a position fills this field again from the cell
    // text and would overwrite the value.
    child<QLineEdit>(*dialog, "edtStart")->setText(value);
    child<QPushButton>(*dialog, "btnOk")->click();
    QCOMPARE(zones.texts(), result);
    // Both signals come once for each selected cell, including a cell whose star keeps its text
    // unchanged.
    QCOMPARE(updates.count(), selected.size());
    QCOMPARE(befores.count(), selected.size());
    for (int i = 0; i < selected.size(); ++i) {
        const QList<QVariant> update = updates.at(i);
        QCOMPARE(update.at(0).toString(), result.at(selected.at(i)));
        QCOMPARE(update.at(1).toInt(), -1);
        QCOMPARE(update.at(2).toInt(), selected.at(i));
        QCOMPARE(update.at(3).toInt(), 0);
        QCOMPARE(befores.at(i), (QList<QVariant>{selected.at(i), 0, 1}));
    }
    QVERIFY(!dialog->isVisible());
}

// Moving one position past the other drags the other along. From 0 to 5, start 2 gives 3456; end 1
// pulls start back to 1 and gives 2; start 4 pushes end to 4 and gives 5.
void TestListDefine::positionsStayInOrder()
{
    Zones zones({"123456"}, {0});
    ListDefineDialog dialog(&zones.view, QString(), 6);
    auto *start = child<QComboBox>(dialog, "cmbStart");
    auto *end = child<QComboBox>(dialog, "cmbEnd");
    auto *value = child<QLineEdit>(dialog, "edtStart");
    QCOMPARE(start->count(), 6);
    QCOMPARE(start->currentIndex(), 0);
    QCOMPARE(end->currentIndex(), 5);
    start->setCurrentIndex(2);
    QCOMPARE(value->text(), QStringLiteral("3456"));
    end->setCurrentIndex(1);
    QCOMPARE(start->currentIndex(), 1);
    QCOMPARE(value->text(), QStringLiteral("2"));
    start->setCurrentIndex(4);
    QCOMPARE(end->currentIndex(), 4);
    QCOMPARE(value->text(), QStringLiteral("5"));
}

// Typed or pasted from outside: only digits, at most the field length.
void TestListDefine::startValueTakesDigitsOnly()
{
    Zones zones({"000001"}, {0});
    ListDefineDialog dialog(&zones.view, QString(), 6);
    auto *value = child<QLineEdit>(dialog, "edtStart");
    value->clear();
    // Each key is judged alone: x, the minus and the space are dropped, and the last 4 exceeds the
    // six digits allowed.
    QTest::keyClicks(value, QStringLiteral("4x2-9 1234"));
    QCOMPARE(value->text(), QStringLiteral("429123"));
    value->clear();
    // Inserted text is judged as a whole, so the letters cause the digits 12 to be refused with
    // them.
    value->insert(QStringLiteral("12ab"));
    QCOMPARE(value->text(), QString());
}

void TestListDefine::cancelChangesNothing()
{
    Zones zones({"000001", "000002"}, {0, 1});
    ListDefineDialog dialog(&zones.view, QString(), 6);
    QSignalSpy updates(&dialog, &ListDefineDialog::sendUpdate);
    // A changed value makes sure there is something to discard when the dialog is cancelled.
    child<QLineEdit>(dialog, "edtStart")->setText(QStringLiteral("9"));
    child<QPushButton>(dialog, "btnCancel")->click();
    QCOMPARE(zones.texts(), (QStringList{"000001", "000002"}));
    QCOMPARE(updates.count(), 0);
}

QTEST_MAIN(TestListDefine)
#include "tst_listdefine.moc"
