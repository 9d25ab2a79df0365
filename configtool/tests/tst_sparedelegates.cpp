/*
 * Checks two item delegates and a colour combo box on their own, without the dialogs that would
 * host them. Each test builds its widget or delegate and a small QStandardItemModel on the stack,
 * calls the delegate interface directly and reads the model back. No state passes from one test to
 * the next, so the order of the slots does not matter.
 */
#include "ColorListEditor.h"
#include "FunSwitchDelegate.h"
#include "WordWrapDelegate.h"

#include <QComboBox>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class TestSpareDelegates : public QObject
{
    Q_OBJECT

private slots:
    void colourEditorFindsNamedColours_data();
    void colourEditorFindsNamedColours();
    void wordWrapCellsAreTall();
    void funSwitchLocksTheFirstRows_data();
    void funSwitchLocksTheFirstRows();
    void funSwitchWritesItsGroupOnly();
};

void TestSpareDelegates::colourEditorFindsNamedColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("named");
    QTest::newRow("red") << QColor(Qt::red) << true;
    // QColor(1, 2, 3) equals none of Qt's named colours, so the editor must select nothing (index
    // -1) and color() must come back invalid.
    QTest::newRow("no name") << QColor(1, 2, 3) << false;
}

void TestSpareDelegates::colourEditorFindsNamedColours()
{
    QFETCH(QColor, colour);
    QFETCH(bool, named);
    ColorListEditor editor;
    QCOMPARE(editor.count(), QColor::colorNames().size());
    editor.setColor(colour);
    QCOMPARE(editor.currentIndex() >= 0, named);
    QCOMPARE(editor.color().isValid(), named);
    if (named)
        QCOMPARE(editor.color(), colour);
    // Qt's item views read and write an editor through its USER property, so renaming or unmarking
    // "color" would cut the editor off from the model.
    QCOMPARE(editor.metaObject()->userProperty().name(), "color");
}

void TestSpareDelegates::wordWrapCellsAreTall()
{
    WordWrapDelegate delegate;
    QStandardItemModel model(1, 1);
    QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QSize(0, 1300));
}

void TestSpareDelegates::funSwitchLocksTheFirstRows_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("lock");
    QTest::addColumn<bool>("editable");
    // Column 1 holds the number and column 12 the lock. With lock "1", number 2 gets no editor
    // while 3 does; a number that does not parse stays editable.
    QTest::newRow("number 2 locked") << "2" << "1" << false;
    QTest::newRow("number 3") << "3" << "1" << true;
    QTest::newRow("unlocked") << "1" << "0" << true;
    QTest::newRow("non-numeric number") << "x" << "1" << true;
}

void TestSpareDelegates::funSwitchLocksTheFirstRows()
{
    QFETCH(QString, number);
    QFETCH(QString, lock);
    QFETCH(bool, editable);
    QStandardItemModel model(1, 13);
    model.setData(model.index(0, 1), number);
    model.setData(model.index(0, 12), lock);
    FunSwitchDelegate delegate;
    QWidget parent;
    QWidget *editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 5));
    QCOMPARE(editor != nullptr, editable);
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        QCOMPARE(combo->count(), 2);
}

void TestSpareDelegates::funSwitchWritesItsGroupOnly()
{
    QStandardItemModel model(4, 13);
    const QStringList groups{"A", "A", "B", "A"};
    for (int row = 0; row < 4; ++row) {
        model.setData(model.index(row, 8), groups.at(row));
        model.setData(model.index(row, 12), row == 0 ? "1" : "0");
    }
    QTableView view;
    view.setModel(&model);
    // Select adds to the selection, so after the loop the cells of all four rows are selected, not
    // just the last.
    for (int row = 0; row < 4; ++row)
        view.selectionModel()->select(model.index(row, 5), QItemSelectionModel::Select);
    FunSwitchDelegate delegate(&view);
    QSignalSpy updates(&delegate, &FunSwitchDelegate::sendUpdate);
    QComboBox combo;
    combo.addItems(delegate.options());
    combo.setCurrentIndex(1);
    // The index names row 3, group A. Row 1 shares that group and is written too; row 0 is locked
    // and row 2 belongs to B, so both stay empty. Two rows written give two sendUpdate signals.
    delegate.setModelData(&combo, &model, model.index(3, 5));
    QCOMPARE(model.index(0, 5).data().toString(), QString());
    QCOMPARE(model.index(1, 5).data().toString(), QStringLiteral("01-检线开启"));
    QCOMPARE(model.index(2, 5).data().toString(), QString());
    QCOMPARE(model.index(3, 5).data().toString(), QStringLiteral("01-检线开启"));
    QCOMPARE(updates.count(), 2);
}

QTEST_MAIN(TestSpareDelegates)
#include "tst_sparedelegates.moc"
