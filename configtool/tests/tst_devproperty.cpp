/*
 * Drives the in-cell editors of a device table's three property columns through a real view,
 * checking what they offer for a controller family and device type and what the model holds after
 * a pick. DeviceTable joins a model, a view and one delegate; select marks rows, while options and
 * pick both go through open to reach the editor. Rows must be selected before pick, because the
 * choice is spread over the selection. The family sits in the shared CConfig instance, so the
 * table built last decides it for all tables alive.
 */
#include "CConfig.h"
#include "DevProperty2.h"
#include "DevProperty3.h"
#include "FlashlightSet.h"

#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// A loop's device table: column 4 the type text, columns 5 to 7 the
// properties.  Rows are written "type|p1|p2|p3".
class DeviceTable
{
public:
    DeviceTable(int family, const QStringList &rows, int column)
    {
        // Set before the delegate is constructed. The value is not restored afterwards, so each
        // table has to set its own.
        CConfig::instance()->m_nControllerType = family;
        m_model.setColumnCount(8);
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            QList<QStandardItem *> items;
            // Text starts at column 4, so cell 0 of "001-光电|||" lands there and columns 0 to 3
            // stay empty. Missing cells become empty strings and surplus ones are dropped: the
            // fifth cell of "051-离子||||" would belong to column 8.
            for (int c = 0; c < 8; ++c)
                items << new QStandardItem(c >= 4 && c - 4 < cells.size() ? cells.at(c - 4) : QString());
            m_model.appendRow(items);
        }
        m_view.setModel(&m_model);
        if (column == 5)
            m_delegate = std::make_unique<FlashlightSet>(&m_view, 0);
        else if (column == 6)
            m_delegate = std::make_unique<DevProperty2>(&m_view, 0);
        else
            m_delegate = std::make_unique<DevProperty3>(&m_view, 0);
        // The view does not take ownership here; m_delegate keeps the delegate alive.
        m_view.setItemDelegateForColumn(column, m_delegate.get());
        m_view.resize(900, 400);
        m_column = column;
    }

    void select(const QList<int> &rows)
    {
        // The Select flag adds to the selection without clearing it, so the rows accumulate. An
        // empty list leaves nothing selected.
        for (int row : rows)
            m_view.selectionModel()->select(m_model.index(row, m_column), QItemSelectionModel::Select);
    }

    QWidget *open(int row)
    {
        const QModelIndex index = m_model.index(row, m_column);
        m_view.edit(index);
        // The view reports an open editor as the widget of its index. The result is null if no
        // editor was opened.
        return m_view.indexWidget(index);
    }

    // Sums up the editor as a list that can be compared: a label becomes the marker "<label>", a
    // combo box its item texts in order, and anything else, null included, an empty list.
    QStringList options(int row)
    {
        QWidget *editor = open(row);
        if (qobject_cast<QLabel *>(editor))
            return {QStringLiteral("<label>")};
        auto *combo = qobject_cast<QComboBox *>(editor);
        QStringList texts;
        for (int i = 0; combo && i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Opens the editor of the row and picks the text as the engineer would.
    bool pick(int row, const QString &text)
    {
        auto *combo = qobject_cast<QComboBox *>(open(row));
        // An option that is not offered makes the pick fail before anything changes. The empty
        // string counts as an option too, and is found only if the combo box has a blank item.
        if (!combo || combo->findText(text) < 0)
            return false;
        combo->setCurrentIndex(combo->findText(text));
        // Qt sends textActivated for user interaction only, not for setCurrentIndex, so the signal
        // is raised by hand.
        emit combo->textActivated(text);
        return true;
    }

    // Reads the model back in the notation the constructor takes, but with exactly four cells per
    // row. Expected rows therefore carry three bars, even where the input had four.
    QStringList rows() const
    {
        QStringList result;
        for (int r = 0; r < m_model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 4; c < 8; ++c)
                cells << m_model.index(r, c).data().toString();
            result << cells.join(QLatin1Char('|'));
        }
        return result;
    }

    DevPropertyDelegate *delegate() const { return m_delegate.get(); }

private:
    // Members are destroyed in reverse order: the delegate goes before the view it was given, and
    // the view before the model it shows.
    QStandardItemModel m_model;
    QTableView m_view;
    std::unique_ptr<DevPropertyDelegate> m_delegate;
    int m_column = 5;
};

// Gives 64 entries, two words and then "2T" to "63T", so that the number in an entry equals its
// index.
QStringList flashes()
{
    QStringList list{QStringLiteral("不闪"), QStringLiteral("正常")};
    for (int n = 2; n <= 63; ++n)
        list << QString::number(n) + QLatin1Char('T');
    return list;
}

} // namespace

class TestDevProperty : public QObject
{
    Q_OBJECT

private slots:
    void offeredOptions_data();
    void offeredOptions();
    void choiceIsWrittenWithPartnerDefaults_data();
    void choiceIsWrittenWithPartnerDefaults();
    void updateSignalsFollowTheCells();
    void openingPreselectsTheCellsOption();
};

void TestDevProperty::offeredOptions_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("options");
    const QStringList label{QStringLiteral("<label>")};
    QTest::newRow("orvx 1 col5") << 240 << "001-光电" << 5 << QStringList{"灵敏度1级", "灵敏度2级"};
    QTest::newRow("orvx 1 col6") << 240 << "001-光电" << 6 << QStringList{"Led正常", "Led关闭"};
    // One blank option is still a combo box, which differs from the label expected for types
    // without a choice.
    QTest::newRow("orvx 1 col7") << 240 << "001-光电" << 7 << QStringList{QString()};
    QTest::newRow("orvx 2 col6") << 240 << "002-感温" << 6 << QStringList{"Led开启", "Led关闭"};
    QTest::newRow("orvx 2 col7") << 240 << "002-感温" << 7 << QStringList{"定温", "差定温"};
    for (int column : {5, 6, 7})
        QTest::addRow("orvx 4 col%d", column) << 240 << "004-消火栓" << column << label;
    // The text before the dash is not a number, so no options are expected.
    QTest::newRow("orvx non-number") << 240 << "abc-坏" << 5 << label;
    QTest::newRow("kor 023 col5") << 250 << "023-感烟" << 5 << QStringList{"灵敏度1级", "灵敏度2级"};
    QTest::newRow("kor 023 col6") << 250 << "023-感烟" << 6 << QStringList{"禁止输出", "使能输出"};
    QTest::newRow("kor 023 col7") << 250 << "023-感烟" << 7 << flashes();
    QTest::newRow("kor 235 col5") << 250 << "235-许可" << 5 << QStringList{"禁止", "允许"};
    QTest::newRow("kor 235 col6") << 250 << "235-许可" << 6 << label;
    QTest::newRow("kor 235 col7") << 250 << "235-许可" << 7 << label;
    QTest::newRow("kor 082 col6") << 250 << "082-声光" << 6 << QStringList{"声光", "单光", "单声"};
    // The same type text has options under family 240, so this row shows that the family alone can
    // take them away.
    QTest::newRow("other family") << 230 << "001-光电" << 5 << label;
}

void TestDevProperty::offeredOptions()
{
    QFETCH(int, family);
    QFETCH(QString, type);
    QFETCH(int, column);
    QFETCH(QStringList, options);
    DeviceTable table(family, {type + "|||"}, column);
    QCOMPARE(table.options(0), options);
}

// Each row gives the table before the pick, the selected rows, the edited row, the choice and the
// whole table afterwards. Comparing the whole table also catches writes to rows that should stay
// untouched.
void TestDevProperty::choiceIsWrittenWithPartnerDefaults_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("sensitivity fills an empty LED column")
        << 240 << QStringList{"051-离子||||"} << 5 << QList<int>{0} << 0 << "灵敏度2级"
        << QStringList{"051-离子|灵敏度2级|Led正常|"};
    QTest::newRow("a set LED column stays")
        << 240 << QStringList{"051-离子||Led关闭|"} << 5 << QList<int>{0} << 0 << "灵敏度2级"
        << QStringList{"051-离子|灵敏度2级|Led关闭|"};
    // The partner column depends on the type: an LED choice fills column 7 for type 002, but
    // column 5 for type 001 in the next case.
    QTest::newRow("LED of a heat detector fills its heat mode")
        << 240 << QStringList{"002-感温|||"} << 6 << QList<int>{0} << 0 << "Led开启"
        << QStringList{"002-感温||Led开启|定温"};
    QTest::newRow("LED of a smoke detector fills its sensitivity")
        << 240 << QStringList{"001-光电|||"} << 6 << QList<int>{0} << 0 << "Led关闭"
        << QStringList{"001-光电|灵敏度1级|Led关闭|"};
    QTest::newRow("heat mode fills the LED column")
        << 240 << QStringList{"002-感温|||"} << 7 << QList<int>{0} << 0 << "差定温"
        << QStringList{"002-感温||Led开启|差定温"};
    QTest::newRow("only rows of the edited type take the choice")
        << 240 << QStringList{"001-光电|灵敏度1级|Led正常|", "003-手报||Led正常|", "003-手报||Led正常|"}
        << 6 << QList<int>{0, 1, 2} << 1 << "Led关闭"
        << QStringList{"001-光电|灵敏度1级|Led正常|", "003-手报||Led关闭|", "003-手报||Led关闭|"};
    // Row 0 has the edited type and loses only its "x", keeping its LED text. Row 1 has another
    // type, so its own sensitivity stays while its LED text is cleared.
    QTest::newRow("empty choice clears partners of other types")
        << 240 << QStringList{"003-手报|x|Led正常|", "051-离子|灵敏度1级|Led正常|"}
        << 5 << QList<int>{0, 1} << 0 << ""
        << QStringList{"003-手报||Led正常|", "051-离子|灵敏度1级||"};
    // Type 004 differs from the edited type, yet its old text in column 5 is blanked because that
    // type offers no options there.
    QTest::newRow("a type without options is emptied")
        << 240 << QStringList{"001-光电|||", "004-消火栓|旧||"} << 5 << QList<int>{0, 1} << 0 << "灵敏度1级"
        << QStringList{"001-光电|灵敏度1级|Led正常|", "004-消火栓|||"};
    QTest::newRow("korseries gets no partner default")
        << 250 << QStringList{"023-感烟|||"} << 5 << QList<int>{0} << 0 << "灵敏度2级"
        << QStringList{"023-感烟|灵敏度2级||"};
    QTest::newRow("korseries flash")
        << 250 << QStringList{"023-感烟|||", "023-感烟|||"} << 7 << QList<int>{0, 1} << 0 << "63T"
        << QStringList{"023-感烟|||63T", "023-感烟|||63T"};
    // With no selection the edited row stands in for it: row 1 gets the choice and the LED
    // default, row 0 stays empty.
    QTest::newRow("nothing selected edits the cell alone")
        << 240 << QStringList{"001-光电|||", "001-光电|||"} << 5 << QList<int>{} << 1 << "灵敏度2级"
        << QStringList{"001-光电|||", "001-光电|灵敏度2级|Led正常|"};
}

void TestDevProperty::choiceIsWrittenWithPartnerDefaults()
{
    QFETCH(int, family);
    QFETCH(QStringList, rows);
    QFETCH(int, column);
    QFETCH(QList<int>, selected);
    QFETCH(int, edited);
    QFETCH(QString, choice);
    QFETCH(QStringList, after);
    DeviceTable table(family, rows, column);
    table.select(selected);
    QVERIFY(table.pick(edited, choice));
    QCOMPARE(table.rows(), after);
}

void TestDevProperty::updateSignalsFollowTheCells()
{
    DeviceTable table(240, {"001-光电|||", "001-光电|||", "001-光电|||", "001-光电|||"}, 6);
    QStringList log;
    QObject::connect(table.delegate(), &DevPropertyDelegate::sendBeforeUpdate,
                     [&log](int row, int column, int count) {
                         log << QStringLiteral("before %1 %2 %3").arg(row).arg(column).arg(count);
                     });
    // The two signals order their arguments differently: sendBeforeUpdate has the column before
    // the count, sendUpdate the count before the column.
    QObject::connect(table.delegate(), &DevPropertyDelegate::sendUpdate,
                     [&log](const QString &text, int row, int count, int column) {
                         log << QStringLiteral("update '%1' %2 %3 %4").arg(text).arg(row).arg(count).arg(column);
                     });
    table.select({1, 2, 3});
    QVERIFY(table.pick(2, QStringLiteral("Led关闭")));
    // Both signals name the first selected row, 1, and the count, 3, although row 2 was edited.
    // The text sent with the update is empty, not the choice.
    QCOMPARE(log, (QStringList{"before 1 6 3", "update '' 1 3 6"}));
    QCOMPARE(table.rows().at(0), QStringLiteral("001-光电|||"));
    QCOMPARE(table.rows().at(3), QStringLiteral("001-光电|灵敏度1级|Led关闭|"));
}

void TestDevProperty::openingPreselectsTheCellsOption()
{
    DeviceTable table(250, {"023-感烟|||正常", "023-感烟|||"}, 7);
    auto *combo = qobject_cast<QComboBox *>(table.open(0));
    QVERIFY(combo);
    // This text is the second option, index 1, so a combo box left on its first entry would fail
    // here.
    QCOMPARE(combo->currentText(), QStringLiteral("正常"));
    DeviceTable empty(250, {"023-感烟|||"}, 7);
    combo = qobject_cast<QComboBox *>(empty.open(0));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDevProperty)
#include "tst_devproperty.moc"
