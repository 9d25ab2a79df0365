/*
 * Paints a device table and samples pixels of column 12 to find which families and types get a
 * percentage bar, how far it is filled and how selection shows; a last test checks that the cell
 * resists editing. DirtinessTable sets the shared family, fills the model and installs the
 * delegate. Selection and delegate changes must come before grab, since at only reads the image
 * grab returned.
 */
#include "CConfig.h"
#include "ProgressBarDelegate.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// A loop's device table with the dirtiness column drawn by the delegate.
struct DirtinessTable
{
    QStandardItemModel model{0, 13};
    QTableView view;
    std::unique_ptr<ProgressBarDelegate> delegate;

    DirtinessTable(int family, const QList<QPair<QString, int>> &rows)
    {
        CConfig::instance()->m_nControllerType = family;
        for (const auto &row : rows) {
            QList<QStandardItem *> items;
            for (int c = 0; c < 13; ++c)
                items << new QStandardItem();
            items[4]->setText(row.first);
            // Stored as an int under the display role; setText would turn it into a string.
            items[12]->setData(row.second, Qt::DisplayRole);
            model.appendRow(items);
        }
        view.setModel(&model);
        delegate = std::make_unique<ProgressBarDelegate>(&view);
        view.setItemDelegateForColumn(12, delegate.get());
        view.setColumnWidth(12, 200);
        view.verticalHeader()->setDefaultSectionSize(30);
        // Wide enough to bring column 12 into the viewport, as only visible cells are painted.
        view.resize(1800, 300);
        view.setEditTriggers(QAbstractItemView::DoubleClicked);
    }

    QImage grab()
    {
        view.show();
        // Grabbing the viewport, not the whole view, leaves out the headers, so visualRect
        // coordinates fit the image directly.
        return view.viewport()->grab().toImage();
    }

    // The colour a bar shows at a fraction of its length, just under its top
    // edge, clear of the right-aligned percentage text.
    static QRgb at(const QImage &image, const QRect &cell, double fraction)
    {
        // The bar is taken to sit 4 pixels inside the cell on each side, so this inset has to
        // match what the delegate paints.
        const QRect bar = cell.adjusted(4, 4, -4, -4);
        return image.pixel(bar.left() + int(bar.width() * fraction), bar.top() + 3);
    }
};

} // namespace

class TestDirtinessBar : public QObject
{
    Q_OBJECT

private slots:
    void dirtinessBars_data();
    void dirtinessBars();
    void selectedBarIsHighlighted();
    void dirtinessCannotBeEdited();
};

void TestDirtinessBar::dirtinessBars_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("bar");
    QTest::newRow("orvx type 3") << 240 << "003-感烟" << true;
    QTest::newRow("orvx type 1") << 240 << "001-光电" << true;
    QTest::newRow("orvx type 2") << 240 << "002-感温" << false;
    QTest::newRow("kor type 23") << 250 << "023-感烟" << true;
    QTest::newRow("kor type 50") << 250 << "050-感温" << true;
    QTest::newRow("kor type 3") << 250 << "003-感烟" << false;
    QTest::newRow("other family") << 230 << "003-感烟" << false;
}

void TestDirtinessBar::dirtinessBars()
{
    QFETCH(int, family);
    QFETCH(QString, type);
    QFETCH(bool, bar);
    // Rows: a full and an empty bar of a barred type give the two colours a
    // bar is made of; the row under test holds 37.
    const QString barred = family == 250 ? QStringLiteral("023-x") : QStringLiteral("003-x");
    DirtinessTable table(family == 230 ? 240 : family, {{barred, 100}, {barred, 0}, {type, 37}});
    // For family 230 the table was built as 240, so the real family is set here and a new delegate
    // is constructed under it.
    CConfig::instance()->m_nControllerType = family;
    table.delegate = std::make_unique<ProgressBarDelegate>(&table.view);
    // The assignment above destroyed the delegate the view was using, so the new one has to be
    // installed before painting.
    table.view.setItemDelegateForColumn(12, table.delegate.get());
    const QImage image = table.grab();
    const QRect full = table.view.visualRect(table.model.index(0, 12));
    const QRect empty = table.view.visualRect(table.model.index(1, 12));
    const QRect tested = table.view.visualRect(table.model.index(2, 12));
    const QRgb filled = DirtinessTable::at(image, full, 0.1);
    const QRgb unfilled = DirtinessTable::at(image, empty, 0.1);
    if (family == 230) {
        // No bar at all in another family: the full row is plain too.
        QCOMPARE(filled, unfilled);
        return;
    }
    QVERIFY(filled != unfilled);
    if (bar) {
        // The value 37 fills the bar to 0.37 of its length: samples at 0.1 and 0.3 fall in the
        // filled part, those at 0.45 and 0.6 beyond it.
        QCOMPARE(DirtinessTable::at(image, tested, 0.1), filled);
        QCOMPARE(DirtinessTable::at(image, tested, 0.3), filled);
        QCOMPARE(DirtinessTable::at(image, tested, 0.45), unfilled);
        QCOMPARE(DirtinessTable::at(image, tested, 0.6), unfilled);
    } else {
        // Only the filled colour is ruled out, because a plain cell may share its background with
        // an empty bar.
        QVERIFY(DirtinessTable::at(image, tested, 0.1) != filled);
        QVERIFY(DirtinessTable::at(image, tested, 0.3) != filled);
    }
}

void TestDirtinessBar::selectedBarIsHighlighted()
{
    DirtinessTable table(240, {{"003-x", 37}, {"003-x", 37}});
    table.view.selectionModel()->select(table.model.index(0, 12), QItemSelectionModel::Select);
    const QImage image = table.grab();
    const QRect selected = table.view.visualRect(table.model.index(0, 12));
    const QRect plain = table.view.visualRect(table.model.index(1, 12));
    const QPalette palette = table.view.palette();
    // Two pixels in from the corner lies within the 4-pixel margin around the bar, so this reads
    // the cell background.
    const QRgb corner = image.pixel(selected.topLeft() + QPoint(2, 2));
    // Either colour group is accepted, since whether the window is active depends on the platform
    // running the test.
    QVERIFY(corner == palette.color(QPalette::Active, QPalette::Highlight).rgb()
            || corner == palette.color(QPalette::Inactive, QPalette::Highlight).rgb());
    QVERIFY(image.pixel(plain.topLeft() + QPoint(2, 2)) != corner);
    // The bar is drawn over the highlight.
    QCOMPARE(DirtinessTable::at(image, selected, 0.1), DirtinessTable::at(image, plain, 0.1));
}

void TestDirtinessBar::dirtinessCannotBeEdited()
{
    DirtinessTable table(240, {{"003-x", 37}});
    table.view.show();
    const QModelIndex index = table.model.index(0, 12);
    table.view.edit(index);
    auto *editor = qobject_cast<QLineEdit *>(table.view.indexWidget(index));
    QVERIFY(editor);
    // An editor does open, but it is disabled and empty instead of showing 37.
    QVERIFY(!editor->isEnabled());
    QVERIFY(editor->text().isEmpty());
    // Committing the empty editor must leave the model alone; had its text been written, toInt
    // would give 0 instead of 37.
    table.delegate->setModelData(editor, &table.model, index);
    QCOMPARE(table.model.index(0, 12).data().toInt(), 37);
}

QTEST_MAIN(TestDirtinessBar)
#include "tst_dirtinessbar.moc"
