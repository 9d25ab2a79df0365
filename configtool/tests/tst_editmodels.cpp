/*
 * Checks the image that modeDevice returns for the device type column, and the way
 * ItemSelectionModel applies a selection and announces one cell of it through sendSelectIndex. The
 * symbol tests read two single-colour files from a temporary folder that initTestCase sets in
 * CConfig, so a blue pixel means the type's own symbol and a red one the default. The selection
 * tests call select directly under a signal spy, and the last one clicks in a shown view.
 */
#include "CConfig.h"
#include "CTempAppFolder.h"
#include "ItemSelectionModel.h"
#include "modeDevice.h"

#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

namespace {

// One plain colour lets a test recognise the file by a single pixel, even after scaling. Saving
// fails if the folder does not exist, so the folder must be made first.
bool writeSymbol(const QString &path, Qt::GlobalColor colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

} // namespace

class TestEditModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void symbolOfTheTypeColumn_data();
    void symbolOfTheTypeColumn();
    void otherRolesAndColumnsAreTheModels();

    void singleIndexRequestOnlyAnnounces();
    void selectionIsAppliedAndAnnounced_data();
    void selectionIsAppliedAndAnnounced();
    void mouseClicksSelectAsUsual();

private:
    CTempAppFolder m_app;
};

void TestEditModels::initTestCase()
{
    QVERIFY(m_app.isValid());
    QVERIFY(m_app.makeFolder(QStringLiteral("devico")));
    QVERIFY(writeSymbol(m_app.filePath(QStringLiteral("devico/00.png")), Qt::red));
    QVERIFY(writeSymbol(m_app.filePath(QStringLiteral("devico/smoke.png")), Qt::blue));
    CConfig *config = CConfig::instance();
    config->setApplicationFolder(m_app.path());
    config->m_mapDeviceType.clear();
    config->m_mapDeviceType.insert(1, DeviceTypeInfo(1, QStringLiteral("烟感"), QStringLiteral("smoke"), true));
    // Names a symbol file that is not written, for the rows where the type is known but its file
    // is missing.
    config->m_mapDeviceType.insert(7, DeviceTypeInfo(7, QStringLiteral("无图"), QStringLiteral("missing"), true));
}

// The column that carries the symbol depends on the kind: 4 for kinds 4 and 8, 2 for kind 3, 3 for
// kind 23.
void TestEditModels::symbolOfTheTypeColumn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // "own", "default", "empty" (an unreadable file: nothing drawn), "none" (no value).
    QTest::addColumn<QString>("symbol");

    QTest::newRow("loop devices, known type") << 4 << 0 << 4 << "001-烟感" << "own";
    QTest::newRow("loop devices, letters") << 4 << 0 << 4 << "abc" << "default";
    QTest::newRow("loop devices, unknown type") << 4 << 0 << 4 << "033" << "default";
    QTest::newRow("loop devices, symbol file missing") << 4 << 0 << 4 << "007" << "default";
    QTest::newRow("hand keys, empty cell") << 3 << 0 << 2 << "" << "none";
    QTest::newRow("hand keys, unknown type") << 3 << 0 << 2 << "033" << "default";
    // The same missing file gives the default symbol in kind 4, but an empty image in kinds 3 and
    // 23.
    QTest::newRow("hand keys, symbol file missing") << 3 << 0 << 2 << "007" << "empty";
    // Flag 1 turns the symbol off in kind 3, even for a known type.
    QTest::newRow("hand keys of an overview") << 3 << 1 << 2 << "001" << "none";
    QTest::newRow("KorSeries loop, known type") << 23 << 0 << 3 << "001" << "own";
    QTest::newRow("KorSeries loop, symbol file missing") << 23 << 0 << 3 << "007" << "empty";
    QTest::newRow("KorSeries loop, unknown type") << 23 << 0 << 3 << "abc" << "default";
    QTest::newRow("zones never") << 10 << 0 << 4 << "001" << "none";
    QTest::newRow("network nodes") << 8 << 0 << 4 << "001" << "own";
}

void TestEditModels::symbolOfTheTypeColumn()
{
    QFETCH(int, kind);
    QFETCH(int, flag);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, symbol);
    modeDevice model(kind, nullptr, flag);
    model.setRowCount(1);
    model.setColumnCount(6);
    model.setData(model.index(0, column), text);
    const QVariant value = model.data(model.index(0, column), Qt::DecorationRole);
    if (symbol == QLatin1String("none")) {
        // Tested on the variant itself, because converting an invalid one to QImage would also
        // give a null image, which is the "empty" case.
        QVERIFY(!value.isValid());
        return;
    }
    const QImage image = value.value<QImage>();
    if (symbol == QLatin1String("empty")) {
        QVERIFY(image.isNull());
        return;
    }
    // The 8 by 8 file comes back as 20 by 20, so pixel (10, 10) lies in the middle of the plain
    // colour.
    QCOMPARE(image.size(), QSize(20, 20));
    QCOMPARE(QColor(image.pixel(10, 10)), QColor(symbol == QLatin1String("own") ? Qt::blue : Qt::red));
}

void TestEditModels::otherRolesAndColumnsAreTheModels()
{
    modeDevice model(4);
    model.setRowCount(1);
    model.setColumnCount(6);
    model.setData(model.index(0, 3), QStringLiteral("001"));
    model.setData(model.index(0, 4), QStringLiteral("001"));
    // Column 3 holds the same text as column 4 but is not the type column of kind 4, so it gets no
    // symbol.
    QVERIFY(!model.data(model.index(0, 3), Qt::DecorationRole).isValid());
    QCOMPARE(model.data(model.index(0, 4), Qt::DisplayRole).toString(), QStringLiteral("001"));
    QVERIFY(!model.data(QModelIndex(), Qt::DecorationRole).isValid());
    // The tester runs its checks as it is constructed and reports a broken model rule as a test
    // failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestEditModels::singleIndexRequestOnlyAnnounces()
{
    QStandardItemModel model(3, 3);
    ItemSelectionModel selection(&model);
    QSignalSpy spy(&selection, &ItemSelectionModel::sendSelectIndex);
    // The overload for a single index must leave the selection empty, where the base class would
    // select the cell; what remains is the signal.
    selection.select(model.index(1, 1), QItemSelectionModel::ClearAndSelect);
    QVERIFY(selection.selectedIndexes().isEmpty());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toModelIndex(), model.index(1, 1));
}

// The rectangles count cells: x and width are columns, y and height are rows. For the 2 by 2 block
// the announced cell is row 0, column 1, its top right corner.
void TestEditModels::selectionIsAppliedAndAnnounced_data()
{
    QTest::addColumn<QRect>("cells");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QPoint>("announced");

    QTest::newRow("one cell") << QRect(1, 2, 1, 1) << 1 << QPoint(1, 2);
    QTest::newRow("a drag over two cells") << QRect(0, 0, 1, 2) << 2 << QPoint(0, 1);
    QTest::newRow("a block") << QRect(0, 0, 2, 2) << 4 << QPoint(1, 0);
}

void TestEditModels::selectionIsAppliedAndAnnounced()
{
    QFETCH(QRect, cells);
    QFETCH(int, selected);
    QFETCH(QPoint, announced);
    QStandardItemModel model(3, 3);
    ItemSelectionModel selection(&model, nullptr);
    QSignalSpy spy(&selection, &ItemSelectionModel::sendSelectIndex);
    // QRect's bottom and right are inclusive, as QItemSelection expects: a height of 2 from row 0
    // ends at row 1.
    const QItemSelection block(model.index(cells.top(), cells.left()), model.index(cells.bottom(), cells.right()));
    selection.select(block, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(selection.selectedIndexes().size(), selected);
    QCOMPARE(spy.count(), 1);
    // x is the column, y the row.
    QCOMPARE(spy.at(0).at(0).toModelIndex(), model.index(announced.y(), announced.x()));
    // An empty selection has no cell to announce, so the signal count stays at 1.
    selection.select(QItemSelection(), QItemSelectionModel::Select);
    QCOMPARE(spy.count(), 1);
}

void TestEditModels::mouseClicksSelectAsUsual()
{
    QStandardItemModel model(4, 2);
    QTableView view;
    view.setModel(&model);
    view.setSelectionModel(new ItemSelectionModel(&model));
    view.show();
    // The clicks are aimed by cell rectangles, so the window must be laid out and on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(0, 1)).center());
    QCOMPARE(view.selectionModel()->selectedIndexes(), QModelIndexList{model.index(0, 1)});
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(model.index(2, 0)).center());
    // The second click replaces the first selection instead of adding to it.
    QCOMPARE(view.selectionModel()->selectedIndexes(), QModelIndexList{model.index(2, 0)});
}

QTEST_MAIN(TestEditModels)
#include "tst_editmodels.moc"
