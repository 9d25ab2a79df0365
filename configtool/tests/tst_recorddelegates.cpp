/*
 * Checks how two item delegates turn a device type or a long text into what a table cell shows.
 * initTestCase fills the shared CConfig with a few types, icon files in a temporary folder and a
 * name lookup, and the tests then ask QDelegateDevtype for texts, icons, a painted image and an
 * editor. The width of a type number is kept in CGlobal and decides how a text is read, so init
 * sets it back before each test. QDelegateCell is painted into an image whose rows are searched
 * for lines of text.
 */
#include "CConfig.h"
#include "CGlobal.h"
#include "CTempAppFolder.h"
#include "QDelegateCell.h"
#include "QDelegateDevtype.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

#include <memory>

using Cell = QDelegateDevtype::Cell;
Q_DECLARE_METATYPE(Cell)

class TestRecordDelegates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void cellFor_data();
    void cellFor();
    void undefinedTypesAreLeftOut();
    void paintDrawsIconAndName();
    void editorListsTheTypesAndWritesTheNumber();
    void cellTextWrapsCentred();

private:
    // Paints one cell without a view, on a white image, so whatever is not white came from the
    // delegate.
    static QImage paint(QAbstractItemDelegate *delegate, const QModelIndex &index, const QSize &size);

    std::unique_ptr<CTempAppFolder> m_app;
};

void TestRecordDelegates::initTestCase()
{
    // The folder must last as long as the tests run, because CConfig keeps pointing at its path.
    m_app = std::make_unique<CTempAppFolder>();
    QVERIFY(m_app->makeFolder(QStringLiteral("devico")));
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // Type 5 is given the picture name "none" below and has no file here, which makes it the case
    // for the fallback icon.
    for (const char *name : {"devico/12.png", "devico/94.png", "devico/00.png"})
        QVERIFY(icon.save(m_app->filePath(QLatin1String(name))));
    CConfig *config = CConfig::instance();
    config->setApplicationFolder(m_app->path());
    config->m_hashPixmap.clear();
    config->m_mapDeviceType.clear();
    config->m_mapDeviceType.insert(0, DeviceTypeInfo(0, QStringLiteral("无"), QStringLiteral("00"), true));
    config->m_mapDeviceType.insert(5, DeviceTypeInfo(5, QStringLiteral("烟感"), QStringLiteral("none"), true));
    config->m_mapDeviceType.insert(12, DeviceTypeInfo(12, QStringLiteral("声光"), QStringLiteral("12"), true));
    config->m_mapDeviceType.insert(94, DeviceTypeInfo(94, QStringLiteral("全部闪灯"), QStringLiteral("94"), true));
    // Types 20 and 22 must be left out for their names, while 21 stays: the match on UNDEFINE is
    // case sensitive.
    config->m_mapDeviceType.insert(20, DeviceTypeInfo(20, QStringLiteral("UNDEFINE20"), QString(), true));
    config->m_mapDeviceType.insert(21, DeviceTypeInfo(21, QStringLiteral("undefine21"), QString(), true));
    config->m_mapDeviceType.insert(22, DeviceTypeInfo(22, QStringLiteral("型未定义"), QString(), true));
    // The lookup knows type 5 under another name than the map does, so a test can tell which of
    // the two a text came from.
    QDelegateDevtype::setTypeNameLookup([](quint8 type) {
        return type == 5 ? QStringLiteral("感烟探测器") : QString();
    });
}

void TestRecordDelegates::init()
{
    // cellFor changes the width to 2 in its last rows. init runs before each data row as well, so
    // no later test inherits that.
    CGlobal::instance()->deviceTypeWidth = 3;
}

void TestRecordDelegates::cleanupTestCase()
{
    QDelegateDevtype::setTypeNameLookup(nullptr);
    // The config is shared beyond this object, and pixmaps must be gone before the application
    // object is.
    CConfig::instance()->m_hashPixmap.clear();
}

void TestRecordDelegates::cellFor_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("type number") << 3 << "12" << 12 << QStringList{"声光"};
    // Up to the set width the text is a plain number, so "012" and "12" are the same type.
    QTest::newRow("padded number") << 3 << "012" << 12 << QStringList{"声光"};
    QTest::newRow("94: name and fixed text") << 3 << "094" << 94 << QStringList{"全部闪灯", "All Strobe"};
    // Type 96 is not in the map, so the fixed text stands alone; 94 above has both a name and a
    // fixed text.
    QTest::newRow("96 without name") << 3 << "96" << 96 << QStringList{"Whole Zone"};
    QTest::newRow("98") << 3 << "98" << 98 << QStringList{"Whole Panel"};
    QTest::newRow("empty: type 0") << 3 << "" << 0 << QStringList{"无"};
    QTest::newRow("not a number: type 0") << 3 << "ab" << 0 << QStringList{"无"};
    // An unknown number keeps its icon number but has no text at all, unlike an unknown short
    // code, which gives one empty text.
    QTest::newRow("unknown number") << 3 << "77" << 77 << QStringList{};
    // The code ends in 05, so the lookup is asked for type 5. An icon of -1 means none is drawn.
    QTest::newRow("short code ending 05") << 3 << "1205" << -1 << QStringList{"感烟探测器"};
    QTest::newRow("short code unknown") << 3 << "120077" << -1 << QStringList{""};
    // The last three digits, 012, pick icon 12, and the code itself is the text. The next row
    // starts with 90 and gets no icon.
    QTest::newRow("long code") << 3 << "0101012" << 12 << QStringList{"0101012"};
    QTest::newRow("long code from 90") << 3 << "9001012" << -1 << QStringList{"9001012"};
    // With width 2 three digits are already too long for a type number. In the row below the last
    // two digits pick icon 12.
    QTest::newRow("orvx width 2: 012 is a code") << 2 << "012" << -1 << QStringList{""};
    QTest::newRow("orvx long code") << 2 << "01010112" << 12 << QStringList{"01010112"};
}

void TestRecordDelegates::cellFor()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QFETCH(QStringList, texts);
    CGlobal::instance()->deviceTypeWidth = width;
    QDelegateDevtype delegate(1);
    const Cell cell = delegate.cellFor(text);
    QCOMPARE(cell.iconType, icon);
    QCOMPARE(cell.texts, texts);
}

void TestRecordDelegates::undefinedTypesAreLeftOut()
{
    QDelegateDevtype delegate(1);
    QCOMPARE(delegate.cellFor(QStringLiteral("20")).texts, QStringList());
    QVERIFY(delegate.iconFor(20).isNull());
    QCOMPARE(delegate.cellFor(QStringLiteral("22")).texts, QStringList());
    QCOMPARE(delegate.cellFor(QStringLiteral("21")).texts, QStringList{QStringLiteral("undefine21")});
    QVERIFY(!delegate.iconFor(12).isNull());
    // A type whose picture file is missing gets the fallback icon.
    QVERIFY(!delegate.iconFor(5).isNull());
}

QImage TestRecordDelegates::paint(QAbstractItemDelegate *delegate, const QModelIndex &index, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled;
    delegate->paint(&painter, option, index);
    return image;
}

void TestRecordDelegates::paintDrawsIconAndName()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), QStringLiteral("12"));
    model.setData(model.index(1, 0), QStringLiteral("9001012"));
    model.setData(model.index(1, 0), QColor(Qt::green), Qt::BackgroundRole);
    QDelegateDevtype delegate(1);
    const QImage withIcon = paint(&delegate, model.index(0, 0), QSize(200, 30));
    // The icon sits 5 px in, its top 8 px above the centre line.
    QCOMPARE(withIcon.pixelColor(10, 12), QColor(Qt::red));
    // In a cell 30 px high the centre line is at 15 and the icon starts at y = 7, so (10, 12) lies
    // on it and (3, 12) just left of it.
    QCOMPARE(withIcon.pixelColor(3, 12), QColor(Qt::white));
    const QImage coloured = paint(&delegate, model.index(1, 0), QSize(200, 30));
    QCOMPARE(coloured.pixelColor(10, 12), QColor(Qt::green));
    // The far corner shows that the background fills the whole cell. This code has no icon, so
    // (10, 12) is green as well.
    QCOMPARE(coloured.pixelColor(199, 0), QColor(Qt::green));
}

void TestRecordDelegates::editorListsTheTypesAndWritesTheNumber()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("002"));
    QDelegateDevtype delegate(1);
    QWidget parent;
    QStyleOptionViewItem option;
    option.rect = QRect(3, 4, 120, 30);
    // The editor is also a child of the parent widget. It is destroyed first and takes itself off
    // the parent, so it is not deleted twice.
    std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, model.index(0, 0)));
    auto *box = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(box);
    // Of the seven types in the map 20 and 22 are left out. The rest stand in the order 0, 5, 12,
    // 21, 94, which puts 94 at position 4.
    QCOMPARE(box->count(), 5);
    QCOMPARE(box->itemText(4), QStringLiteral("全部闪灯"));
    delegate.updateEditorGeometry(box, option, model.index(0, 0));
    QCOMPARE(box->geometry(), option.rect);
    // The spy is connected before setEditorData because that call itself has to emit commitData
    // once.
    QSignalSpy commits(&delegate, &QAbstractItemDelegate::commitData);
    delegate.setEditorData(box, model.index(0, 0));
    QCOMPARE(box->currentIndex(), 2);
    QCOMPARE(commits.count(), 1);
    // The number in front of the name is what gets written: "012" becomes the integer 12, not a
    // text.
    box->setItemText(2, QStringLiteral("012声光"));
    delegate.setModelData(box, &model, model.index(0, 0));
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole), QVariant(12));
}

void TestRecordDelegates::cellTextWrapsCentred()
{
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("word word word word word word word word"));
    QDelegateCell delegate;
    const QImage image = paint(&delegate, model.index(0, 0), QSize(120, 240));
    // Several lines, none reaching the top and bottom edges of the cell.
    int firstInk = -1, lastInk = -1, lines = 0;
    bool inLine = false;
    // A line is a run of rows with ink, and a blank row ends it. The letters of "word" do not
    // reach below the baseline, so neighbouring lines stay apart.
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixelColor(x, y) != QColor(Qt::white);
        if (ink && firstInk < 0)
            firstInk = y;
        if (ink)
            lastInk = y;
        if (ink && !inLine)
            ++lines;
        inLine = ink;
    }
    QVERIFY2(lines >= 3, qPrintable(QString::number(lines)));
    QVERIFY(firstInk > 0);
    QVERIFY(lastInk < image.height() - 1);
    // The margins above and below may differ by 4 px: ink from row 80 to row 157 of 240 leaves 80
    // and 82, which passes.
    QVERIFY(qAbs(firstInk - (image.height() - 1 - lastInk)) <= 4);
}

QTEST_MAIN(TestRecordDelegates)
#include "tst_recorddelegates.moc"
